#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/backup_log.h"

namespace varnel {

// Append-only log of backup attempts; rows join the caller's transaction.
class IBackupRepository {
public:
    virtual ~IBackupRepository() = default;

    virtual BackupLogEntry registrar(const std::string& ruta, int64_t tamano_bytes,
                                     const std::string& tipo, const std::string& estado,
                                     const std::optional<std::string>& detalle_error = std::nullopt) = 0;
    // The newest `limite` rows, newest first.
    virtual std::vector<BackupLogEntry> listar_recientes(int limite = 50) = 0;
};

}  // namespace varnel
