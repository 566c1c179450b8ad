#include "infrastructure/persistence/funciones_reportes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/entities/venta_detalle.h"
#include "infrastructure/persistence/sentencia.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

// The sums taken in SQL equal the domain's over the same values read back: whatever a value's
// storage (integer, real with more decimals than its scale, text), inside and past the bounds of
// the integer arithmetic, and past 64 bits.
TEST(FuncionesReportes, LasSumasEnSqlSonLasDelDominioSobreLoLeido) {
    pruebas::BaseTemporal base;
    auto ctx = base.contexto();
    ctx->ejecutar_script("CREATE TEMP TABLE l (g INTEGER, cantidad, precio, descuento, menu)");
    struct Fila {
        int g;
        const char* cantidad;
        const char* precio;
        const char* descuento;
        int menu;
    };
    const Fila filas[] = {
        {1, "2", "125", "0", 0},               // integers
        {1, "1.2345", "0.15", "12.5", 0},      // a quantity past its scale, a tie on the cent
        {1, "0.5", "1.15", "33.335", 0},       // a discount past its scale
        {1, "3", "10.01", "0", 1},             // consumed inside a menu: zero
        {2, "0.125", "2.675", "100", 0},
        {2, "1", "-40.5", "10", 0},            // negative price
        {2, "7", "21474836.48", "0", 0},       // a price past the integer bounds
        {2, "300000", "1.01", "150", 0},       // a quantity past them, a discount out of range
        {3, "999999999.999", "99999999999.99", "0", 0},  // past 64 bits of cents
        {3, "999999999.999", "99999999999.99", "0", 0},
    };
    for (const Fila& f : filas) {
        auto s = ctx->preparar("INSERT INTO l VALUES (?, ?, ?, ?, ?)");
        s.vincular(1, f.g);
        const std::string valores[] = {f.cantidad, f.precio, f.descuento};
        for (int i = 0; i < 3; ++i) {
            // Whole values as integers, the others as text made REAL below.
            if (valores[i].find('.') == std::string::npos)
                s.vincular(i + 2, std::stoll(valores[i]));
            else
                s.vincular(i + 2, std::string_view(valores[i]));
        }
        s.vincular(5, f.menu);
        s.ejecutar();
    }
    ctx->ejecutar_script("UPDATE l SET cantidad = CAST(cantidad AS REAL) WHERE typeof(cantidad) = 'text';"
                         "UPDATE l SET precio = CAST(precio AS REAL) WHERE typeof(precio) = 'text';"
                         "UPDATE l SET descuento = CAST(descuento AS REAL) WHERE typeof(descuento) = 'text';"
                         "INSERT INTO l VALUES (4, '2.5', '3.333', '1', 0);");  // text as stored

    for (int g = 1; g <= 4; ++g) {
        SCOPED_TRACE(g);
        Decimal cantidades(0), subtotales(0);
        {
            auto s = ctx->preparar("SELECT cantidad, precio, descuento, menu FROM l WHERE g = ?");
            s.vincular(1, g);
            while (s.siguiente()) {
                VentaDetalle d;
                d.cantidad = s.decimal(0, 3);
                d.precio_unitario = s.dinero(1);
                d.descuento_pct = s.decimal(2, 2);
                d.incluido_en_menu = s.bandera(3);
                cantidades = cantidades + d.cantidad;
                subtotales = subtotales + d.subtotal().monto();
            }
        }
        auto s = ctx->preparar(
            "SELECT varnel_suma(cantidad, 3), varnel_subtotales(cantidad, precio, descuento, menu), typeof(varnel_subtotales(cantidad, precio, descuento, menu)) FROM l WHERE g = ?");
        s.vincular(1, g);
        ASSERT_TRUE(s.siguiente());
        EXPECT_EQ(suma_exacta(s, 0, 3).to_string(), cantidades.cuantizar(3).to_string());
        EXPECT_EQ(suma_exacta(s, 1, 2).to_string(), subtotales.cuantizar(2).to_string());
        EXPECT_EQ(s.texto(2), g == 3 ? "text" : "integer");
    }
    auto vacia = ctx->preparar("SELECT varnel_subtotales(cantidad, precio, descuento, menu) FROM l WHERE g = 99");
    ASSERT_TRUE(vacia.siguiente());
    EXPECT_TRUE(vacia.es_nulo(0));
    EXPECT_EQ(suma_exacta(vacia, 0, 2).to_string(), "0.00");
    EXPECT_THROW(ctx->preparar("SELECT varnel_suma(cantidad, 16) FROM l").siguiente(), std::exception);
}

}  // namespace
}  // namespace varnel
