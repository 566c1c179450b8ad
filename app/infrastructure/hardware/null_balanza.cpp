/*
 * Refuses readings with an exception whose text directs the user to the settings, while the
 * connection test merely logs and answers false.
 */
#include "infrastructure/hardware/null_balanza.h"

#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"

namespace varnel {

Decimal NullBalanza::leer_peso(std::chrono::milliseconds) {
    throw BalanzaNoConfiguradaError(
        "No hay una balanza configurada. Configurala en Configuración → Hardware.");
}

bool NullBalanza::probar_conexion() {
    spdlog::info("NullBalanza: probar_conexion() -> False (no hay balanza configurada)");
    return false;
}

}  // namespace varnel
