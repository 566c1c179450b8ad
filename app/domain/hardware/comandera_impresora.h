#pragma once

#include <optional>
#include <string>

#include "domain/entities/comanda.h"
#include "domain/entities/comandera.h"

namespace varnel {

// The printer of a preparation station (`Comandera.impresora`). A failure is answered with
// false, never raised; the caller records the ticket as failed.
class IComanderaImpresora {
public:
    virtual ~IComanderaImpresora() = default;

    // Whether the test page was printed on the station's printer.
    virtual bool probar(const Comandera& comandera) noexcept = 0;

    // Whether the kitchen ticket was printed on the station's printer.
    virtual bool imprimir(const Comanda& comanda, const Comandera& comandera,
                          const std::optional<std::string>& mozo_nombre = std::nullopt) noexcept = 0;
};

}  // namespace varnel
