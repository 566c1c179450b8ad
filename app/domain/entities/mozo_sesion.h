#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/tiempo/tiempo.h"

namespace varnel {

// One sign-in of a waiter's device. The stored row also holds the SHA-256 of the bearer
// token, which the record does not carry.
struct MozoSesion {
    std::optional<int64_t> id{};
    int64_t mozo_id = 0;
    std::string dispositivo{};
    InstanteUtc creada_en{};
    InstanteUtc ultimo_uso_en{};
    InstanteUtc expira_en{};
    bool revocada = false;

    friend bool operator==(const MozoSesion&, const MozoSesion&) = default;
};

}  // namespace varnel
