/*
 * Replaces the opening pulse with a log entry, written through `sin_fallar` because `abrir` is
 * noexcept.
 */
#include "infrastructure/hardware/null_cajon_monedero.h"

#include <spdlog/spdlog.h>

#include "infrastructure/hardware/registro_simulado.h"

namespace varnel {

void NullCajonMonedero::abrir() noexcept {
    registro_simulado::sin_fallar("NullCajonMonedero: abrir", [] {
        spdlog::info("NullCajonMonedero: se simula apertura de cajón");
    });
}

}  // namespace varnel
