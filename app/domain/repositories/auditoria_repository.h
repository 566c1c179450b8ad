#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/auditoria.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

// Append-only audit log; rows join the caller's transaction.
class IAuditoriaRepository {
public:
    virtual ~IAuditoriaRepository() = default;

    // Writes one row dated now; an absent or empty detail is stored as NULL.
    virtual RegistroAuditoria registrar(int64_t usuario_id, const std::string& accion,
                                        const std::string& entidad, int64_t entidad_id,
                                        const std::optional<DetalleAuditoria>& detalle = std::nullopt) = 0;
    // Rows of the action with desde <= fecha <= hasta, in chronological order.
    virtual std::vector<RegistroAuditoria> listar_por_accion(const std::string& accion,
                                                             InstanteUtc desde, InstanteUtc hasta) = 0;
};

}  // namespace varnel
