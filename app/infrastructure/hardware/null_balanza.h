#pragma once

#include "domain/hardware/balanza.h"

namespace varnel {

// The scale when none is enabled: every reading is refused.
class NullBalanza final : public IBalanza {
public:
    // Always BalanzaNoConfiguradaError, whatever the time-out.
    Decimal leer_peso(std::chrono::milliseconds timeout) override;
    bool probar_conexion() override;
};

}  // namespace varnel
