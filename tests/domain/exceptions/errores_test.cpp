/*
 * Throws and builds domain errors to check that handlers written for a base class also receive the
 * derived one, and that the text passed to the constructor comes back unchanged.
 */
#include "domain/exceptions/errores.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(Errores, SubclaseDeSyncLaAtrapaSuBaseYDomainError) {
    try {
        throw TransferenciaDeOtraTerminalError("Ya la confirmó otra caja");
    } catch (const SyncNoDisponibleError& e) {
        EXPECT_STREQ(e.what(), "Ya la confirmó otra caja");
    }
    try {
        throw TransferenciaDeOtraTerminalError("x");
    } catch (const DomainError& e) {
        EXPECT_EQ(e.mensaje(), "x");
    }
}

TEST(Errores, ElMensajeSeConservaTalCual) {
    const std::string texto = "Stock insuficiente para 'Café': disponible 1, solicitado 2";
    StockInsuficienteError e(texto);
    EXPECT_EQ(std::string(e.what()), texto);
    // The pointer form of dynamic_cast yields null on a mismatch, so a stock error cannot be
    // caught as a DatosInvalidosError.
    EXPECT_EQ(dynamic_cast<const DatosInvalidosError*>(static_cast<const DomainError*>(&e)),
              nullptr);
}

}  // namespace
}  // namespace varnel
