/*
 * Tables of inputs and expected results pin three text helpers: matching a query against several
 * fields, splitting a quantity typed before an asterisk, and adding a discount to a name. Each
 * loop names its case with SCOPED_TRACE, so a failure tells which input broke.
 */
#include "ui/busqueda.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/cantidad_busqueda.h"

namespace varnel {
namespace {

struct CasoCoincidencia {
    const char* consulta;
    std::vector<std::optional<QString>> campos;
    bool esperado;
};

TEST(CoincideBusqueda, CadaPalabraEnAlgunCampo) {
    // A blank query matches even with no fields. Otherwise each word needs a field that contains
    // it, in any order: "lata coca" finds "lata" in the second field and "coca" in the first. A
    // field without a value matches nothing.
    const CasoCoincidencia casos[] = {
        {"", {}, true},
        {"   ", {}, true},
        {"coca", {}, false},
        {"coca", {std::nullopt, QString()}, false},
        {"coca lata", {QStringLiteral("Coca Cola"), QStringLiteral("Lata 354")}, true},
        {"lata coca", {QStringLiteral("Coca Cola"), QStringLiteral("Lata 354")}, true},
        {"coca zero", {QStringLiteral("Coca Cola")}, false},
        {"QUESO\u00a0rallado", {QStringLiteral("queso rallado")}, true},  // no-break space splits
        {"LIMÓN", {QStringLiteral("limón")}, true},                        // Unicode lower case
        {"limon", {QStringLiteral("Limón")}, false},                       // no accent folding
        {"354", {std::nullopt, QStringLiteral("Lata 354")}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.consulta);
        EXPECT_EQ(coincide_busqueda(QString::fromUtf8(c.consulta), c.campos), c.esperado);
    }
    EXPECT_TRUE(coincide_busqueda(QStringLiteral("cola"), {QStringLiteral("Coca Cola"), std::nullopt}));
}

struct CasoCantidad {
    const char* texto;
    bool requerir_resto;
    const char* cantidad;
    const char* resto;
};

TEST(ExtraerCantidad, PrefijoAntesDelPrimerAsterisco) {
    // Only the first asterisk splits: "2*3*x" gives 2 and "3*x". A prefix that is not a usable
    // positive number gives quantity 1 and keeps the text whole, as in "0*pan". "5*" has nothing
    // after the asterisk, so it counts as a quantity only when `requerir_resto` is false.
    const CasoCantidad casos[] = {
        {"2*pan lactal", true, "2", "pan lactal"},
        {"1,5*queso", true, "1.5", "queso"},
        {"  3 * pan  ", true, "3", "pan"},
        {"2*3*x", true, "2", "3*x"},
        {"1e1*x", true, "10", "x"},
        {"0*pan", true, "1", "0*pan"},
        {"-1*pan", true, "1", "-1*pan"},
        {"abc*pan", true, "1", "abc*pan"},
        {"1.000,5*x", true, "1", "1.000,5*x"},
        {"*pan", true, "1", "*pan"},
        {"1e999999*x", true, "1", "1e999999*x"},
        {"pan", true, "1", "pan"},
        {"5*", true, "1", "5*"},
        {"5*", false, "5", ""},
        {" 5 *  ", false, "5", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto [cantidad, resto] = extraer_cantidad(QString::fromUtf8(c.texto), c.requerir_resto);
        EXPECT_EQ(cantidad, Decimal(c.cantidad));
        EXPECT_EQ(resto, QString::fromUtf8(c.resto));
    }
}

TEST(NombreConDescuento, PorcentajeSinCerosFinales) {
    // Zero and negative percentages leave the name alone. Only zeros after the decimal point are
    // cut: "12.50" becomes 12.5 but "100.00" stays 100.
    const std::pair<const char*, const char*> casos[] = {
        {"0", "Empanada"},
        {"-5", "Empanada"},
        {"15.00", "Empanada  (-15%)"},
        {"12.50", "Empanada  (-12.5%)"},
        {"100.00", "Empanada  (-100%)"},
        {"0.01", "Empanada  (-0.01%)"},
    };
    for (const auto& [pct, esperado] : casos) {
        SCOPED_TRACE(pct);
        EXPECT_EQ(nombre_con_descuento(QStringLiteral("Empanada"), Decimal(pct)), QString::fromUtf8(esperado));
    }
}

}  // namespace
}  // namespace varnel
