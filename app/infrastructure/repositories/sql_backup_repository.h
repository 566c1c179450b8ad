/*
 * Declares the backup log repository, which adds entries and lists the newest first on a borrowed
 * context that has to outlive it.
 */
#pragma once

#include "domain/repositories/backup_repository.h"

namespace varnel {

class Contexto;

class SqlBackupRepository : public IBackupRepository {
public:
    explicit SqlBackupRepository(Contexto& ctx) : ctx_(ctx) {}

    BackupLogEntry registrar(const std::string& ruta, int64_t tamano_bytes, const std::string& tipo,
                             const std::string& estado,
                             const std::optional<std::string>& detalle_error = std::nullopt) override;
    // A limit of zero or less gives an empty list.
    std::vector<BackupLogEntry> listar_recientes(int limite = 50) override;

private:
    Contexto& ctx_;
};

}  // namespace varnel
