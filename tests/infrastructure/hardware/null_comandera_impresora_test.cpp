/*
 * Runs a test print and two kitchen orders through the IComanderaImpresora interface against the
 * null printer, expecting true and exactly one log line per call. Each table entry pairs a lambda
 * that makes the call with the line it must log, which carries the station name and, for orders,
 * the number, type and item count.
 */
#include "infrastructure/hardware/null_comandera_impresora.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capturado.h"

namespace varnel {
namespace {

TEST(NullComanderaImpresoraTest, SimulaCadaImpresionYLaDaPorImpresa) {
    const Comandera cocina{.codigo = "COC", .nombre = "Cocina", .impresora = "EPSON TM-T20"};
    Comanda anulacion{.numero = 3, .tipo = TipoComanda::ANULACION};
    // The quantities add up to 3 but the log says 2: it counts lines, not units.
    anulacion.items = {{.producto_nombre = "Milanesa", .cantidad = Decimal(1)},
                       {.producto_nombre = "Flan", .cantidad = Decimal(2)}};
    // With no tipo given, the order is logged as pedido.
    const Comanda vacia{.numero = 1};

    struct Caso {
        const char* nombre;
        std::function<bool(IComanderaImpresora&)> accion;
        std::string linea;
    };
    const std::vector<Caso> casos = {
        {"prueba", [&](IComanderaImpresora& c) { return c.probar(cocina); },
         "info NullComanderaImpresora: se simula impresión de prueba en 'Cocina' "
         "(impresora 'EPSON TM-T20')"},
        {"anulación con dos líneas",
         [&](IComanderaImpresora& c) { return c.imprimir(anulacion, cocina, "Juan"); },
         "info NullComanderaImpresora: se simula comanda #3 (anulacion) -> 'Cocina' (2 ítem/s)"},
        {"pedido sin líneas", [&](IComanderaImpresora& c) { return c.imprimir(vacia, cocina); },
         "info NullComanderaImpresora: se simula comanda #1 (pedido) -> 'Cocina' (0 ítem/s)"},
    };

    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A new printer and capture per case keep earlier lines out of the exact comparison.
        NullComanderaImpresora comandera;
        pruebas::LogCapturado log;
        EXPECT_TRUE(caso.accion(comandera));
        EXPECT_EQ(log.lineas(), std::vector<std::string>{caso.linea});
    }
}

}  // namespace
}  // namespace varnel
