/*
 * Pins the label tables that turn a stored value into the text shown for it. One test compares the
 * stored values and their order with fixed lists, and the other looks up single values through
 * both forms of the lookup, UTF-8 and QString. The tables are shared constants, so neither test
 * needs set-up. Together they fix a rule for callers: a value with no entry comes back unchanged.
 */
#include "ui/resources/etiquetas.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace varnel {
namespace {

// Keeps the table's iteration order, so one comparison catches a moved, added or missing entry.
std::vector<std::string> valores(const TablaEtiquetas& t) {
    std::vector<std::string> v;
    for (const auto& e : t) v.emplace_back(e.valor);
    return v;
}

TEST(Etiquetas, ConservanElOrdenDeLasTablas) {
    EXPECT_EQ(valores(ETIQUETAS_COMPROBANTE),
              (std::vector<std::string>{"ticket", "factura_a", "factura_b", "factura_c",
                                        "nota_credito", "nota_debito"}));
    EXPECT_EQ(valores(ETIQUETAS_TIPO_FORMA_PAGO),
              (std::vector<std::string>{"efectivo", "tarjeta", "transferencia", "mercado_pago",
                                        "transferencia_mp", "cuenta_corriente"}));
    EXPECT_EQ(valores(ETIQUETAS_CONDICION_IVA),
              (std::vector<std::string>{"responsable_inscripto", "monotributista", "exento",
                                        "consumidor_final"}));
    EXPECT_EQ(ETIQUETAS_TIPO_MOVIMIENTO_STOCK.size(), 16u);
    EXPECT_EQ(valores(ETIQUETAS_TIPO_MOVIMIENTO_STOCK).back(), "anulacion_ajuste");
}

TEST(Etiquetas, TraducenYCaenEnElValorGuardado) {
    struct Caso {
        const TablaEtiquetas* tabla;
        const char* valor;
        const char* texto;
    };
    // The two sale states expected as themselves have no label and exercise the fallback; the
    // empty value stays empty in the same way.
    const Caso casos[] = {
        {&ETIQUETAS_TIPO_MOVIMIENTO_STOCK, "ajuste_negativo", "Ajuste (\xE2\x88\x92)"},
        {&ETIQUETAS_TIPO_MOVIMIENTO_STOCK, "transf_salida", "Transferencia enviada"},
        {&ETIQUETAS_ESTADO_VENTA, "a_pagar", "a_pagar"},
        {&ETIQUETAS_ESTADO_VENTA, "parcialmente_pagada", "parcialmente_pagada"},
        {&ETIQUETAS_ESTADO_CAJA, "pendiente_aprobacion", "Pendiente de aprobación"},
        {&ETIQUETAS_ESTADO_STOCK, "bajo", "Stock bajo"},
        {&ETIQUETAS_ESTADO_COMPRA, "anulada", "Anulada"},
        {&ETIQUETAS_COMPROBANTE, "nota_credito", "Nota de crédito"},
        {&ABREVIATURAS_COMPROBANTE, "ticket", "PSP"},
        {&ABREVIATURAS_COMPROBANTE, "factura_b", "FCB"},
        {&ETIQUETAS_CONDICION_IVA, "consumidor_final", "Consumidor Final"},
        {&ETIQUETAS_TIPO_FORMA_PAGO, "transferencia_mp", "Transferencia MP"},
        {&ETIQUETAS_TIPO_FORMA_PAGO, "", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(c.tabla->etiqueta(std::string_view(c.valor)), c.texto) << c.valor;
        EXPECT_EQ(c.tabla->etiqueta(QString::fromUtf8(c.valor)), QString::fromUtf8(c.texto));
    }
    // "Ajuste (" fills positions 0 to 7, so position 8 must be the single character U+2212, the
    // true minus sign and not a hyphen.
    EXPECT_EQ(ETIQUETAS_TIPO_MOVIMIENTO_STOCK.etiqueta(QStringLiteral("ajuste_negativo")).at(8),
              QChar(0x2212));
}

}  // namespace
}  // namespace varnel
