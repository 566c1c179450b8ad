#pragma once

#include "domain/hardware/cajon_monedero.h"

namespace varnel {

// The drawer when none is enabled.
class NullCajonMonedero final : public ICajonMonedero {
public:
    void abrir() noexcept override;
    bool probar_conexion() override { return true; }
};

}  // namespace varnel
