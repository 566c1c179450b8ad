#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/tiempo/tiempo.h"

namespace varnel {

// One attempt of the local data base backup.
struct BackupLogEntry {
    std::optional<int64_t> id;
    InstanteUtc fecha{};
    std::string ruta;
    int64_t tamano_bytes = 0;
    std::string tipo;    // "manual" or "automatico"
    std::string estado;  // "ok" or "error"
    std::optional<std::string> detalle_error;

    friend bool operator==(const BackupLogEntry&, const BackupLogEntry&) = default;
};

}  // namespace varnel
