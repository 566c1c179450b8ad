#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "infrastructure/persistence/contexto.h"
#include "support/mensaje_de.h"

namespace varnel::pruebas {

// The message of the `Error` that `operacion` throws, after checking that what `confirmado`
// reads is unchanged and that `ctx` holds no open transaction.
template <class Error>
std::string rechazo_sin_cambios(const std::function<std::string()>& confirmado, const Contexto& ctx,
                                const std::function<void()>& operacion) {
    const std::string antes = confirmado();
    const std::string mensaje = test::mensaje_de<Error>(operacion);
    EXPECT_EQ(confirmado(), antes);
    EXPECT_FALSE(ctx.en_transaccion());
    return mensaje;
}

}  // namespace varnel::pruebas
