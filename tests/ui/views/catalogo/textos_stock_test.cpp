/*
 * Checks the wording the stock screens show for quantities, signs, units, reasons and the shared
 * stock notice. Each test calls free functions that turn plain values into text, so no window or
 * database takes part and the tests share no state. Most inputs sit in tables run by a loop, with
 * a label streamed into the assertion so a failure tells which row broke.
 */
#include "ui/views/catalogo/textos_stock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace varnel {
namespace {

using namespace std::chrono;

// The second argument picks the format: three fixed decimals when true, the integer part when
// false.
TEST(TextosStockTest, CantidadConTresDecimalesSiEsPesableYSinoLaParteEnteraHaciaCero) {
    struct Caso {
        const char* cantidad;
        bool pesable;
        const char* texto;
    };
    // Without decimals the value is cut, not rounded, so 2.7 gives 2 and -2.7 gives -2. The cut of
    // -0.5 must come out as plain 0, with no minus sign left over. With decimals, 3.0005 is a tie
    // at the third place and goes up to 3.001, where rounding to even would give 3.000.
    const Caso casos[] = {
        {"2.5", false, "2"},     {"2.7", false, "2"},    {"-0.5", false, "0"}, {"-2.7", false, "-2"},
        {"1.25", true, "1.250"}, {"0", true, "0.000"},   {"3.0005", true, "3.001"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(texto_cantidad(Decimal(c.cantidad), c.pesable).toStdString(), c.texto) << c.cantidad;
}

TEST(TextosStockTest, ElSignoSigueAlTipoYUnaAnulacionSigueAlCambioQueHizo) {
    struct Caso {
        TipoMovimientoStock tipo;
        const char* anterior;
        const char* resultante;
        const char* texto;
    };
    // The stored quantity is 2 in each row, so the sign has to come from the type or from the two
    // stock levels. Only the annulment appears in both directions: 3 to 5 reads +2 and 5 to 3
    // reads -2 for the same type.
    const Caso casos[] = {
        {TipoMovimientoStock::MERMA, "5", "3", "-2"},
        {TipoMovimientoStock::VENTA, "5", "3", "-2"},
        {TipoMovimientoStock::AJUSTE_POSITIVO, "3", "5", "+2"},
        {TipoMovimientoStock::INVENTARIO, "3", "5", "+2"},
        // The annulment of a "merma" puts stock back; that of an "ajuste_positivo" takes it out.
        {TipoMovimientoStock::ANULACION_AJUSTE, "3", "5", "+2"},
        {TipoMovimientoStock::ANULACION_AJUSTE, "5", "3", "-2"},
    };
    for (const Caso& c : casos) {
        StockMovimiento m;
        m.tipo = c.tipo;
        m.cantidad = Decimal(2);
        m.stock_anterior = Decimal(c.anterior);
        m.stock_resultante = Decimal(c.resultante);
        EXPECT_EQ(texto_cantidad_con_signo(m, false).toStdString(), c.texto) << to_string(c.tipo);
    }
}

// The rest of the word is lowered as well, so UNIDAD becomes Unidad. The accented initial takes
// more than one byte in UTF-8 and must be raised as a character, and an empty unit must pass
// through without reading a first letter.
TEST(TextosStockTest, UnidadConSoloLaPrimeraLetraEnMayuscula) {
    EXPECT_EQ(texto_unidad("kg"), "Kg");
    EXPECT_EQ(texto_unidad("UNIDAD"), "Unidad");
    EXPECT_EQ(texto_unidad("ítem"), "Ítem");
    EXPECT_EQ(texto_unidad(""), "");
}

// The lists are compared whole, so their order counts too. Merma and Rotura are offered only for
// egreso, and they name their own movement type; Otro names none and gives nullopt, which a caller
// has to handle.
TEST(TextosStockTest, MotivosPorDireccionYElTipoQueRegistran) {
    EXPECT_EQ(motivos_de_direccion("ingreso"),
              (QStringList{"Corrección de inventario", "Error de carga", "Diferencia de stock", "Otro"}));
    EXPECT_EQ(motivos_de_direccion("egreso"), (QStringList{"Corrección de inventario", "Merma", "Rotura", "Error de carga",
                                                           "Diferencia de stock", "Otro"}));
    EXPECT_EQ(tipo_de_motivo("Merma"), TipoMovimientoStock::MERMA);
    EXPECT_EQ(tipo_de_motivo("Rotura"), TipoMovimientoStock::ROTURA);
    EXPECT_EQ(tipo_de_motivo("Otro"), std::nullopt);
}

TEST(TextosStockTest, IndicadorDeStockCompartido) {
    // A fixed now keeps the ages exact, since the function takes the current time as an argument.
    const FechaHoraLocal ahora = local_days{2026y / 3 / 10} + 15h + 30min;
    const auto hace = [&](seconds s) { return std::optional<FechaHoraLocal>(ahora - s); };
    struct Caso {
        const char* nombre;
        EstadoStockCompartido estado;
        const char* texto;
        bool advertencia;
    };
    const std::string dep = "Central";
    // The first row has 3 pending movements, yet the text speaks only of the awaited opening
    // balance: that state hides the rest. Ages stay in seconds up to 119 and turn to whole minutes
    // from 120, cut downwards, so 659 s reads 10 min. Corrections by themselves raise no warning,
    // and without a date for the reconciliation they are left out of the text.
    const Caso casos[] = {
        {"sin unirse", {dep, false, hace(5s), false, 3, 0, std::nullopt},
         "Stock compartido con las otras cajas de «Central»: esperando el saldo inicial del depósito.", true},
        {"sin actualizar", {dep, true, std::nullopt, true, 0, 0, std::nullopt},
         "Stock compartido con las otras cajas de «Central» · todavía sin actualizar.", true},
        {"119 s", {dep, true, hace(119s), false, 0, 0, std::nullopt},
         "Stock compartido con las otras cajas de «Central» · actualizado hace 119 s.", false},
        {"120 s", {dep, true, hace(120s), false, 0, 0, std::nullopt},
         "Stock compartido con las otras cajas de «Central» · actualizado hace 2 min.", false},
        {"atrasado", {dep, true, hace(659s), true, 0, 0, std::nullopt},
         "Stock compartido con las otras cajas de «Central» · sin actualizar hace 10 min: puede no incluir las ventas "
         "recientes de las otras cajas.",
         true},
        {"pendientes", {dep, true, hace(30s), false, 2, 0, std::nullopt},
         "Stock compartido con las otras cajas de «Central» · actualizado hace 30 s · 2 movimiento(s) de productos que "
         "no existen en esta PC: dalos de alta con el mismo código.",
         true},
        {"corregidos", {dep, true, hace(30s), false, 0, 4, local_days{2026y / 3 / 9} + 8h + 5min},
         "Stock compartido con las otras cajas de «Central» · actualizado hace 30 s · la conciliación del 09/03 08:05 "
         "corrigió 4 producto(s), ver Movimientos.",
         false},
        {"corregidos sin fecha", {dep, true, hace(30s), false, 0, 4, std::nullopt},
         "Stock compartido con las otras cajas de «Central» · actualizado hace 30 s.", false},
    };
    for (const Caso& c : casos) {
        const TextoEstadoCompartido t = texto_estado_compartido(c.estado, ahora);
        EXPECT_EQ(t.texto.toStdString(), c.texto) << c.nombre;
        EXPECT_EQ(t.advertencia, c.advertencia) << c.nombre;
    }
}

}  // namespace
}  // namespace varnel
