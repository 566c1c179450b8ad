/*
 * Simulates the kitchen printer with log entries and reports success for both the test print and
 * real tickets, so callers proceed as if paper had come out.
 */
#include "infrastructure/hardware/null_comandera_impresora.h"

#include <spdlog/spdlog.h>

#include "infrastructure/hardware/registro_simulado.h"

namespace varnel {

bool NullComanderaImpresora::probar(const Comandera& comandera) noexcept {
    // Logging goes through the wrapper because an exception leaving a noexcept method would
    // terminate the program.
    registro_simulado::sin_fallar("NullComanderaImpresora: probar", [&] {
        spdlog::info("NullComanderaImpresora: se simula impresión de prueba en '{}' (impresora '{}')",
                     comandera.nombre, comandera.impresora);
    });
    return true;
}

bool NullComanderaImpresora::imprimir(const Comanda& comanda, const Comandera& comandera,
                                      const std::optional<std::string>&) noexcept {
    // The waiter's name is not logged, and the item figure counts ticket lines, not units.
    registro_simulado::sin_fallar("NullComanderaImpresora: imprimir", [&] {
        spdlog::info("NullComanderaImpresora: se simula comanda #{} ({}) -> '{}' ({} ítem/s)",
                     comanda.numero, to_string(comanda.tipo), comandera.nombre, comanda.items.size());
    });
    return true;
}

}  // namespace varnel
