/*
 * Pins the stored text of the domain enumerations to their enumerators and checks the two constant
 * sets that classify stock movements. The shared template walks a literal list in order, parses
 * each text, compares the result with its ordinal and writes it back. A second test covers near
 * misses that must not parse, the wording of the error and a value outside the enumeration. The
 * last one compares set membership with a table that holds a row per movement type. Because the
 * expected texts are literals and not taken from the code under test, a renamed text or a
 * reordered enumerator fails here.
 */
#include "domain/entities/enums.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "domain/value_objects/condicion_iva.h"
#include "domain/value_objects/redondeo.h"

#include "support/mensaje_de.h"

namespace varnel {
namespace {

using test::mensaje_de;

// Every stored value, in declaration order, reads back as its enumerator and writes back as itself.
template <class E>
void ida_y_vuelta(std::string_view nombre, std::initializer_list<std::string_view> guardados) {
    // All instantiations share these lines, so the traces for type and text are what tells a
    // reader which enumeration and which value broke.
    SCOPED_TRACE(nombre);
    // A value added to an enumeration without its text in the list stops here, before the loop can
    // pile up secondary failures. ASSERT returns from this helper only, so the calls for the
    // remaining enumerations still run.
    ASSERT_EQ(valores_enum<E>().size(), guardados.size());
    std::size_t orden = 0;
    for (const auto texto : guardados) {
        SCOPED_TRACE(texto);
        const E e = parse<E>(texto);
        // Requires numeric values 0, 1, 2 and so on in list order: "CAE" must be 0 and "CAEA" 1.
        // The increment inside the macro is sound because EXPECT_EQ evaluates its arguments once.
        EXPECT_EQ(static_cast<std::size_t>(e), orden++);
        EXPECT_EQ(to_string(e), texto);
        // Comparing an optional with a plain value is false when it is empty, so this checks both
        // that the text parsed and what it parsed to.
        EXPECT_EQ(try_parse<E>(texto), e);
    }
    // Unknown text is reported in two ways: the optional form comes back empty, the plain form
    // throws.
    EXPECT_FALSE(try_parse<E>("").has_value());
    EXPECT_THROW(parse<E>("desconocido"), std::invalid_argument);
}

// Nothing enumerates the types themselves, so a new enumeration is covered only once it gets its
// own call here. The order inside a list is part of what is asserted.
TEST(Enums, CadaValorGuardadoIdaYVuelta) {
    ida_y_vuelta<TipoComprobante>("TipoComprobante", {"ticket", "factura_a", "factura_b",
                                                      "factura_c", "nota_credito", "nota_debito"});
    ida_y_vuelta<TipoProveedor>("TipoProveedor", {"productos", "servicios"});
    ida_y_vuelta<EstadoVenta>(
        "EstadoVenta", {"borrador", "parcialmente_pagada", "a_pagar", "confirmada", "anulada"});
    ida_y_vuelta<CondicionVenta>("CondicionVenta", {"contado", "cuenta_corriente"});
    ida_y_vuelta<TipoAplicacionPago>("TipoAplicacionPago", {"efectivo", "debito", "credito"});
    ida_y_vuelta<EstadoCaja>("EstadoCaja", {"cerrada", "abierta", "pendiente_aprobacion"});
    ida_y_vuelta<TipoMovimientoCaja>("TipoMovimientoCaja", {"ingreso", "egreso", "venta"});
    ida_y_vuelta<ModoAutorizacion>("ModoAutorizacion", {"CAE", "CAEA"});
    ida_y_vuelta<EstadoFactura>("EstadoFactura", {"emitiendo", "autorizada_cae", "autorizada_caea",
                                                  "regularizada", "error_regularizacion"});
    ida_y_vuelta<EstadoCompra>("EstadoCompra", {"borrador", "confirmada", "anulada"});
    ida_y_vuelta<TipoMovimientoCuentaCorriente>("TipoMovimientoCuentaCorriente", {"cargo", "pago"});
    ida_y_vuelta<TipoHistorialPrecio>("TipoHistorialPrecio", {"costo", "venta"});
    ida_y_vuelta<OrigenHistorialPrecio>("OrigenHistorialPrecio", {"manual", "masivo", "compra"});
    ida_y_vuelta<TipoDescuentoPromocion>("TipoDescuentoPromocion", {"porcentaje", "monto_fijo"});
    ida_y_vuelta<ComandaDestino>("ComandaDestino", {"automatico", "especifica", "no_imprimir"});
    ida_y_vuelta<TipoComanda>("TipoComanda", {"pedido", "anulacion", "reimpresion"});
    ida_y_vuelta<EstadoComanda>("EstadoComanda", {"pendiente", "impresa", "error"});
    ida_y_vuelta<EstadoPromocion>("EstadoPromocion", {"activa", "inactiva", "vencida"});
    ida_y_vuelta<EstadoStock>("EstadoStock", {"normal", "bajo", "sin_stock", "negativo"});
    ida_y_vuelta<TipoMovimientoStock>(
        "TipoMovimientoStock",
        {"compra", "devolucion_cliente", "ajuste_positivo", "inventario", "transf_entrada", "venta",
         "devolucion_proveedor", "ajuste_negativo", "merma", "rotura", "vencimiento",
         "consumo_interno", "transf_salida", "anulacion_venta", "anulacion_compra",
         "anulacion_ajuste"});
    ida_y_vuelta<CondicionIva>(
        "CondicionIva", {"responsable_inscripto", "monotributista", "exento", "consumidor_final"});
    ida_y_vuelta<ModoRedondeo>("ModoRedondeo", {"mas_cercano", "arriba", "abajo"});
    ida_y_vuelta<Terminacion>("Terminacion",
                              {"ninguna", "termina_99", "termina_90", "termina_00", "termina_9"});
}

TEST(Enums, LosTextosSonExactos) {
    // The stored text shortens the word while the enumerator spells it out, so neither can be
    // derived from the other, and the long spelling is refused below.
    EXPECT_EQ(parse<TipoMovimientoStock>("transf_entrada"),
              TipoMovimientoStock::TRANSFERENCIA_ENTRADA);
    EXPECT_EQ(to_string(TipoMovimientoStock::TRANSFERENCIA_SALIDA), "transf_salida");
    EXPECT_FALSE(try_parse<TipoMovimientoStock>("transferencia_entrada").has_value());
    // Matching is exact: case is not folded and surrounding blanks are not trimmed.
    EXPECT_FALSE(try_parse<ModoAutorizacion>("cae").has_value());
    EXPECT_FALSE(try_parse<EstadoCaja>("Abierta").has_value());
    EXPECT_FALSE(try_parse<EstadoCaja>(" abierta").has_value());
    // The message names the enumeration and quotes the rejected text, which lets a bad stored
    // value be traced.
    EXPECT_EQ(mensaje_de<std::invalid_argument>([] { parse<EstadoCaja>("abirta"); }),
              "Valor inválido para EstadoCaja: 'abirta'");
    // EstadoCaja has values 0 to 2, so 7 matches no enumerator and has no text; the conversion
    // must throw instead of inventing one.
    EXPECT_THROW(to_string(static_cast<EstadoCaja>(7)), std::invalid_argument);
}

TEST(Enums, ConjuntosDeMovimientosDeStock) {
    using enum TipoMovimientoStock;
    struct Caso {
        TipoMovimientoStock tipo;
        bool egreso;
        bool no_anulable;
    };
    // A reversal moves stock against what it reverses: VENTA is an exit, so ANULACION_VENTA is
    // not, while ANULACION_COMPRA is one because COMPRA is not. The three reversals cannot
    // themselves be reversed.
    const Caso casos[] = {
        {COMPRA, false, true},
        {DEVOLUCION_CLIENTE, false, false},
        {AJUSTE_POSITIVO, false, false},
        {INVENTARIO, false, false},
        {TRANSFERENCIA_ENTRADA, false, true},
        {VENTA, true, true},
        {DEVOLUCION_PROVEEDOR, true, false},
        {AJUSTE_NEGATIVO, true, false},
        {MERMA, true, false},
        {ROTURA, true, false},
        {VENCIMIENTO, true, false},
        {CONSUMO_INTERNO, true, false},
        {TRANSFERENCIA_SALIDA, true, true},
        {ANULACION_VENTA, false, true},
        {ANULACION_COMPRA, true, true},
        {ANULACION_AJUSTE, false, true},
    };
    // Forces a new movement type to be given a row, and with it an explicit decision about both
    // sets.
    ASSERT_EQ(std::size(casos), valores_enum<TipoMovimientoStock>().size());
    for (const auto& c : casos) {
        SCOPED_TRACE(to_string(c.tipo));
        EXPECT_EQ(TIPOS_MOVIMIENTO_EGRESO.contiene(c.tipo), c.egreso);
        EXPECT_EQ(TIPOS_MOVIMIENTO_NO_ANULABLES.contiene(c.tipo), c.no_anulable);
    }
    // The totals must equal the true marks in the table, nine in one column and seven in the
    // other.
    EXPECT_EQ(TIPOS_MOVIMIENTO_EGRESO.size(), 9u);
    EXPECT_EQ(TIPOS_MOVIMIENTO_NO_ANULABLES.size(), 7u);
}

}  // namespace
}  // namespace varnel
