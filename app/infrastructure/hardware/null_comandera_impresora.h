#pragma once

#include "domain/hardware/comandera_impresora.h"

namespace varnel {

// The kitchen printer when none is enabled: logs each request and answers true, so the
// ticket is recorded as printed.
class NullComanderaImpresora final : public IComanderaImpresora {
public:
    bool probar(const Comandera& comandera) noexcept override;
    bool imprimir(const Comanda& comanda, const Comandera& comandera,
                  const std::optional<std::string>& mozo_nombre) noexcept override;
};

}  // namespace varnel
