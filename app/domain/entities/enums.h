/*
 * Defines the domain's closed sets of values and, beside each enum, the constexpr table pairing
 * its enumerators with their texts. The tables are overloads of one function chosen by the enum's
 * type, so a value of that type is enough to reach the right one. A new enumerator needs its pair
 * added in the same edit. Changing a text can orphan data already stored with it, while renaming
 * an enumerator does not. Two sets at the end classify stock movements by direction and by whether
 * they can be undone on their own.
 */
#pragma once

#include "domain/value_objects/texto_enum.h"

namespace varnel {

// Closed vocabularies of the domain records, stored and exchanged as their text.

// Voucher of a sale or fiscal document.
enum class TipoComprobante { TICKET, FACTURA_A, FACTURA_B, FACTURA_C, NOTA_CREDITO, NOTA_DEBITO };
// The parameter has no name because only its type matters: it picks the overload and its value is
// never read. The using enum stays inside each function because several enums share names such as
// BORRADOR, VENTA and ANULADA, which would clash at namespace scope.
constexpr auto tabla_enum(TipoComprobante) {
    using enum TipoComprobante;
    return crear_tabla_enum<TipoComprobante>("TipoComprobante", {{TICKET, "ticket"},
                                                                 {FACTURA_A, "factura_a"},
                                                                 {FACTURA_B, "factura_b"},
                                                                 {FACTURA_C, "factura_c"},
                                                                 {NOTA_CREDITO, "nota_credito"},
                                                                 {NOTA_DEBITO, "nota_debito"}});
}

// What is bought from a supplier.
enum class TipoProveedor { PRODUCTOS, SERVICIOS };
constexpr auto tabla_enum(TipoProveedor) {
    using enum TipoProveedor;
    return crear_tabla_enum<TipoProveedor>("TipoProveedor",
                                           {{PRODUCTOS, "productos"}, {SERVICIOS, "servicios"}});
}

// State of a sale or of a table's open order.
enum class EstadoVenta { BORRADOR, PARCIALMENTE_PAGADA, A_PAGAR, CONFIRMADA, ANULADA };
// Three of these states have the same names and texts in EstadoCompra, but the scoped types keep a
// sale's state from being assigned to a purchase.
constexpr auto tabla_enum(EstadoVenta) {
    using enum EstadoVenta;
    return crear_tabla_enum<EstadoVenta>("EstadoVenta",
                                         {{BORRADOR, "borrador"},
                                          {PARCIALMENTE_PAGADA, "parcialmente_pagada"},
                                          {A_PAGAR, "a_pagar"},
                                          {CONFIRMADA, "confirmada"},
                                          {ANULADA, "anulada"}});
}

// How a sale is settled.
enum class CondicionVenta { CONTADO, CUENTA_CORRIENTE };
constexpr auto tabla_enum(CondicionVenta) {
    using enum CondicionVenta;
    // The text cuenta_corriente is also a routing word in tipo_forma_pago. They are separate
    // constants, so editing one leaves the other as it was.
    return crear_tabla_enum<CondicionVenta>(
        "CondicionVenta", {{CONTADO, "contado"}, {CUENTA_CORRIENTE, "cuenta_corriente"}});
}

// Surcharge class of a payment method.
enum class TipoAplicacionPago { EFECTIVO, DEBITO, CREDITO };
constexpr auto tabla_enum(TipoAplicacionPago) {
    using enum TipoAplicacionPago;
    // These three texts must stay equal to the routing words in tipo_forma_pago, because a method
    // created by the business takes this value as its FormaPago::tipo.
    return crear_tabla_enum<TipoAplicacionPago>(
        "TipoAplicacionPago", {{EFECTIVO, "efectivo"}, {DEBITO, "debito"}, {CREDITO, "credito"}});
}

// State of a cash register.
enum class EstadoCaja { CERRADA, ABIERTA, PENDIENTE_APROBACION };
constexpr auto tabla_enum(EstadoCaja) {
    using enum EstadoCaja;
    // With a third state besides open and closed, "not abierta" does not imply "cerrada".
    return crear_tabla_enum<EstadoCaja>("EstadoCaja",
                                        {{CERRADA, "cerrada"},
                                         {ABIERTA, "abierta"},
                                         {PENDIENTE_APROBACION, "pendiente_aprobacion"}});
}

// Kind of a cash movement.
enum class TipoMovimientoCaja { INGRESO, EGRESO, VENTA };
constexpr auto tabla_enum(TipoMovimientoCaja) {
    using enum TipoMovimientoCaja;
    // INGRESO has to stay first in the enum: MovimientoCaja value-initialises its tipo, which
    // gives the enumerator numbered zero. A new kind would count as cash coming in, since
    // suma_efectivo excludes only EGRESO.
    return crear_tabla_enum<TipoMovimientoCaja>(
        "TipoMovimientoCaja", {{INGRESO, "ingreso"}, {EGRESO, "egreso"}, {VENTA, "venta"}});
}

// How an invoice was authorised.
enum class ModoAutorizacion { CAE, CAEA };
constexpr auto tabla_enum(ModoAutorizacion) {
    using enum ModoAutorizacion;
    // These texts are upper case, unlike those of the other tables here. There is no "none" entry
    // because Factura::modo is an optional that starts empty.
    return crear_tabla_enum<ModoAutorizacion>("ModoAutorizacion", {{CAE, "CAE"}, {CAEA, "CAEA"}});
}

// State of an invoice record.
enum class EstadoFactura {
    // Starting state of a Factura, and the only one from which autorizar_con_cae proceeds.
    EMITIENDO,
    // Set by autorizar_con_cae together with the CAE, its due date and the mode.
    AUTORIZADA_CAE,
    AUTORIZADA_CAEA,
    REGULARIZADA,
    ERROR_REGULARIZACION
};
constexpr auto tabla_enum(EstadoFactura) {
    using enum EstadoFactura;
    return crear_tabla_enum<EstadoFactura>("EstadoFactura",
                                           {{EMITIENDO, "emitiendo"},
                                            {AUTORIZADA_CAE, "autorizada_cae"},
                                            {AUTORIZADA_CAEA, "autorizada_caea"},
                                            {REGULARIZADA, "regularizada"},
                                            {ERROR_REGULARIZACION, "error_regularizacion"}});
}

// State of a purchase.
enum class EstadoCompra { BORRADOR, CONFIRMADA, ANULADA };
constexpr auto tabla_enum(EstadoCompra) {
    using enum EstadoCompra;
    // Compra moves only forward through these: confirmar leaves borrador and anular leaves
    // confirmada. A draft cannot be annulled directly, and neither method leaves anulada.
    return crear_tabla_enum<EstadoCompra>(
        "EstadoCompra", {{BORRADOR, "borrador"}, {CONFIRMADA, "confirmada"}, {ANULADA, "anulada"}});
}

// Kind of a current-account movement.
enum class TipoMovimientoCuentaCorriente { CARGO, PAGO };
constexpr auto tabla_enum(TipoMovimientoCuentaCorriente) {
    using enum TipoMovimientoCuentaCorriente;
    // Amounts are kept above zero, so a balance must take its sign from here: a cargo of 100 and a
    // pago of 30 leave 70 owed.
    return crear_tabla_enum<TipoMovimientoCuentaCorriente>("TipoMovimientoCuentaCorriente",
                                                           {{CARGO, "cargo"}, {PAGO, "pago"}});
}

// Which price of a product changed.
enum class TipoHistorialPrecio { COSTO, VENTA };
constexpr auto tabla_enum(TipoHistorialPrecio) {
    using enum TipoHistorialPrecio;
    // Both histories of a product share one record type, so code that wants only cost or only sale
    // prices has to filter by this value.
    return crear_tabla_enum<TipoHistorialPrecio>("TipoHistorialPrecio",
                                                 {{COSTO, "costo"}, {VENTA, "venta"}});
}

// What changed a price.
enum class OrigenHistorialPrecio { MANUAL, MASIVO, COMPRA };
constexpr auto tabla_enum(OrigenHistorialPrecio) {
    using enum OrigenHistorialPrecio;
    return crear_tabla_enum<OrigenHistorialPrecio>(
        "OrigenHistorialPrecio", {{MANUAL, "manual"}, {MASIVO, "masivo"}, {COMPRA, "compra"}});
}

// How a promotion's discount value reads.
enum class TipoDescuentoPromocion { PORCENTAJE, MONTO_FIJO };
constexpr auto tabla_enum(TipoDescuentoPromocion) {
    using enum TipoDescuentoPromocion;
    // The same value 10 on a price of 200 means 20 off as porcentaje and 10 off as monto_fijo, so
    // the number is meaningless without its type.
    return crear_tabla_enum<TipoDescuentoPromocion>(
        "TipoDescuentoPromocion", {{PORCENTAJE, "porcentaje"}, {MONTO_FIJO, "monto_fijo"}});
}

// Where the kitchen ticket of a product goes.
enum class ComandaDestino { AUTOMATICO, ESPECIFICA, NO_IMPRIMIR };
constexpr auto tabla_enum(ComandaDestino) {
    using enum ComandaDestino;
    // Not printing is a value of its own, which keeps it distinct from a product simply left on
    // automatico.
    return crear_tabla_enum<ComandaDestino>(
        "ComandaDestino",
        {{AUTOMATICO, "automatico"}, {ESPECIFICA, "especifica"}, {NO_IMPRIMIR, "no_imprimir"}});
}

// What a printed kitchen ticket stands for.
enum class TipoComanda { PEDIDO, ANULACION, REIMPRESION };
constexpr auto tabla_enum(TipoComanda) {
    using enum TipoComanda;
    // Lines of an anulacion hold the cancelled quantity as a positive number, so only this type
    // tells it from an order. A reimpresion points to its source through comanda_origen_id.
    return crear_tabla_enum<TipoComanda>(
        "TipoComanda",
        {{PEDIDO, "pedido"}, {ANULACION, "anulacion"}, {REIMPRESION, "reimpresion"}});
}

// Print state of a kitchen ticket.
enum class EstadoComanda { PENDIENTE, IMPRESA, ERROR };
constexpr auto tabla_enum(EstadoComanda) {
    using enum EstadoComanda;
    // A ticket starts as pendiente; a failure has its own state, so it can be told from one still
    // waiting.
    return crear_tabla_enum<EstadoComanda>(
        "EstadoComanda", {{PENDIENTE, "pendiente"}, {IMPRESA, "impresa"}, {ERROR, "error"}});
}

// State of a promotion on a given day (never stored).
enum class EstadoPromocion { ACTIVA, INACTIVA, VENCIDA };
constexpr auto tabla_enum(EstadoPromocion) {
    using enum EstadoPromocion;
    // The answer depends on the day asked about, so a saved copy would go stale as days pass.
    return crear_tabla_enum<EstadoPromocion>(
        "EstadoPromocion", {{ACTIVA, "activa"}, {INACTIVA, "inactiva"}, {VENCIDA, "vencida"}});
}

// Stock state of a product (never stored).
enum class EstadoStock { NORMAL, BAJO, SIN_STOCK, NEGATIVO };
constexpr auto tabla_enum(EstadoStock) {
    using enum EstadoStock;
    // Producto::estado_stock returns the first state that fits, so a product at zero is sin_stock
    // even when its minimum is above zero.
    return crear_tabla_enum<EstadoStock>(
        "EstadoStock",
        {{NORMAL, "normal"}, {BAJO, "bajo"}, {SIN_STOCK, "sin_stock"}, {NEGATIVO, "negativo"}});
}

// Kind of a stock movement; its quantity is always stored positive.
enum class TipoMovimientoStock {
    // From here to TRANSFERENCIA_ENTRADA the kinds bring stock in. The grouping is only for
    // reading: direction comes from TIPOS_MOVIMIENTO_EGRESO, and an outgoing kind left out of it
    // would count as incoming.
    COMPRA,
    DEVOLUCION_CLIENTE,
    AJUSTE_POSITIVO,
    INVENTARIO,
    TRANSFERENCIA_ENTRADA,
    // From here to TRANSFERENCIA_SALIDA the kinds take stock out, and each is listed in
    // TIPOS_MOVIMIENTO_EGRESO.
    VENTA,
    DEVOLUCION_PROVEEDOR,
    AJUSTE_NEGATIVO,
    MERMA,
    ROTURA,
    VENCIMIENTO,
    CONSUMO_INTERNO,
    TRANSFERENCIA_SALIDA,
    // Undoes an outgoing sale, so it brings stock back in.
    ANULACION_VENTA,
    // Undoes an incoming purchase, so it takes stock out; it is the one reversal listed in
    // TIPOS_MOVIMIENTO_EGRESO.
    ANULACION_COMPRA,
    ANULACION_AJUSTE
};
constexpr auto tabla_enum(TipoMovimientoStock) {
    using enum TipoMovimientoStock;
    // The transfer kinds are shortened to transf_entrada and transf_salida, so a text cannot be
    // derived by lowercasing the enumerator's name.
    return crear_tabla_enum<TipoMovimientoStock>("TipoMovimientoStock",
                                                 {{COMPRA, "compra"},
                                                  {DEVOLUCION_CLIENTE, "devolucion_cliente"},
                                                  {AJUSTE_POSITIVO, "ajuste_positivo"},
                                                  {INVENTARIO, "inventario"},
                                                  {TRANSFERENCIA_ENTRADA, "transf_entrada"},
                                                  {VENTA, "venta"},
                                                  {DEVOLUCION_PROVEEDOR, "devolucion_proveedor"},
                                                  {AJUSTE_NEGATIVO, "ajuste_negativo"},
                                                  {MERMA, "merma"},
                                                  {ROTURA, "rotura"},
                                                  {VENCIMIENTO, "vencimiento"},
                                                  {CONSUMO_INTERNO, "consumo_interno"},
                                                  {TRANSFERENCIA_SALIDA, "transf_salida"},
                                                  {ANULACION_VENTA, "anulacion_venta"},
                                                  {ANULACION_COMPRA, "anulacion_compra"},
                                                  {ANULACION_AJUSTE, "anulacion_ajuste"}});
}

// Kinds that take stock out; every other kind puts stock in.
inline constexpr ConjuntoEnum TIPOS_MOVIMIENTO_EGRESO{std::to_array<TipoMovimientoStock>(
    {TipoMovimientoStock::VENTA, TipoMovimientoStock::DEVOLUCION_PROVEEDOR,
     TipoMovimientoStock::AJUSTE_NEGATIVO, TipoMovimientoStock::MERMA, TipoMovimientoStock::ROTURA,
     TipoMovimientoStock::VENCIMIENTO, TipoMovimientoStock::CONSUMO_INTERNO,
     TipoMovimientoStock::TRANSFERENCIA_SALIDA, TipoMovimientoStock::ANULACION_COMPRA})};

// Kinds undone only with their whole sale, purchase or transfer; a reversal is never reversed.
inline constexpr ConjuntoEnum TIPOS_MOVIMIENTO_NO_ANULABLES{std::to_array<TipoMovimientoStock>(
    {TipoMovimientoStock::VENTA, TipoMovimientoStock::COMPRA,
     TipoMovimientoStock::TRANSFERENCIA_SALIDA, TipoMovimientoStock::TRANSFERENCIA_ENTRADA,
     TipoMovimientoStock::ANULACION_VENTA, TipoMovimientoStock::ANULACION_COMPRA,
     TipoMovimientoStock::ANULACION_AJUSTE})};

}  // namespace varnel
