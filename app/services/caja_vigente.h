#pragma once

#include <string>

#include "domain/entities/caja.h"
#include "domain/entities/usuario.h"
#include "domain/exceptions/errores.h"
#include "domain/value_objects/dinero.h"
#include "services/caja_service.h"

namespace varnel {

// The register a caller was given, read again inside the caller's transaction: a register
// closed since it was read is refused instead of being written back as open.
inline Caja caja_vigente(CajaService& caja_service, const Caja& caja) {
    std::optional<Caja> guardada = caja.id() ? caja_service.obtener_por_id(*caja.id()) : std::nullopt;
    if (!guardada || guardada->estado() != EstadoCaja::ABIERTA)
        throw CajaCerradaError("No se pueden registrar movimientos en una caja que no está abierta");
    return *std::move(guardada);
}

}  // namespace varnel
