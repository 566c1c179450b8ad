#pragma once

#include <chrono>

#include "domain/value_objects/decimal.h"

namespace varnel {

// The scale.
class IBalanza {
public:
    virtual ~IBalanza() = default;

    // The stable weight. BalanzaNoConfiguradaError without a scale, BalanzaTimeoutError when
    // no stable reading comes within `timeout`; the port's own error when it cannot be opened.
    virtual Decimal leer_peso(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) = 0;

    virtual bool probar_conexion() = 0;
};

}  // namespace varnel
