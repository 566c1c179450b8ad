/*
 * Declares the audit repository, which appends and lists entries on a context it borrows and
 * offers no way to change or delete them.
 */
#pragma once

#include "domain/repositories/auditoria_repository.h"

namespace varnel {

class Contexto;

class SqlAuditoriaRepository : public IAuditoriaRepository {
public:
    explicit SqlAuditoriaRepository(Contexto& ctx) : ctx_(ctx) {}

    RegistroAuditoria registrar(int64_t usuario_id, const std::string& accion, const std::string& entidad,
                                int64_t entidad_id,
                                const std::optional<DetalleAuditoria>& detalle = std::nullopt) override;
    std::vector<RegistroAuditoria> listar_por_accion(const std::string& accion, InstanteUtc desde,
                                                     InstanteUtc hasta) override;

private:
    // Held by reference, so the context has to outlive the repository.
    Contexto& ctx_;
};

}  // namespace varnel
