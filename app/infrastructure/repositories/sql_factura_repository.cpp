/*
 * Stores invoices, finds them by sale and hands out voucher numbers. guardar writes the number it
 * finds in the invoice and does not ask for one, so a caller that needs a new number calls
 * siguiente_numero first. After the insert only the authorisation data and the state can change.
 * Inserts return a copy of the argument completed with the new id, while updates return the row as
 * the data base holds it.
 */
#include "infrastructure/repositories/sql_factura_repository.h"

#include <string>
#include <utility>

#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// The columns read by factura_de_fila.
constexpr const char* CAMPOS =
    "id, venta_id, tipo_comprobante, punto_venta, numero, estado, modo, cae, cae_vencimiento";

// A mode stored as NULL or as empty text becomes nullopt. The null test comes first, so the text
// is read only when there is one, and enumerado never sees an empty value.
Factura factura_de_fila(const Sentencia& f) {
    return Factura{.id = f.entero(0),
                   .venta_id = f.entero(1),
                   .tipo_comprobante = f.enumerado<TipoComprobante>(2),
                   .punto_venta = f.entero(3),
                   .numero = f.entero(4),
                   .estado = f.enumerado<EstadoFactura>(5),
                   .modo = f.es_nulo(6) || f.texto(6).empty()
                               ? std::nullopt
                               : std::optional(f.enumerado<ModoAutorizacion>(6)),
                   .cae = f.texto_opcional(7),
                   .cae_vencimiento = f.fecha_opcional(8)};
}

}  // namespace

// condicion starts with a space and holds one placeholder, filled by valor. No matching row gives
// nullopt.
std::optional<Factura> SqlFacturaRepository::leer(const char* condicion, int64_t valor) {
    auto s = ctx_.preparar(std::string("SELECT ") + CAMPOS + " FROM facturas" + condicion);
    s.vincular(1, valor);
    return leer_fila(s, factura_de_fila);
}

std::optional<Factura> SqlFacturaRepository::obtener_por_venta_id(int64_t venta_id) {
    return leer(" WHERE venta_id = ?", venta_id);
}

// Maps sale id to invoice number. The period applies to the date of the sale, not to the invoice's
// issue date, and sales that are not confirmed or have no invoice are absent.
std::map<int64_t, int64_t> SqlFacturaRepository::numeros_por_periodo(std::chrono::year_month_day desde,
                                                                     std::chrono::year_month_day hasta) {
    // The two calendar dates become the bounds compared with v.fecha; the comparison includes both
    // ends.
    const auto [inicio, fin] = rango_utc(desde, hasta);
    auto s = ctx_.preparar(
        "SELECT f.venta_id, f.numero FROM facturas f JOIN ventas v ON v.id = f.venta_id"
        " WHERE v.estado = 'confirmada' AND v.fecha >= ? AND v.fecha <= ?");
    s.vincular_todos(inicio, fin);
    std::map<int64_t, int64_t> numeros;
    while (s.siguiente()) numeros.emplace(s.entero(0), s.entero(1));
    return numeros;
}

// Not through guardar_conocido: a second invoice for one sale must reach the caller as the
// data base's own uniqueness failure, with the context left for the caller to roll back.
Factura SqlFacturaRepository::guardar(const Factura& f) {
    if (!f.id) {
        // A missing mode is bound as NULL: the required column refuses an unauthorised invoice.
        ctx_.preparar(
                "INSERT INTO facturas (venta_id, tipo_comprobante, punto_venta, numero, cae,"
                " cae_vencimiento, modo, estado, fecha_emision)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .vincular_todos(f.venta_id, f.tipo_comprobante, f.punto_venta, f.numero, f.cae,
                            f.cae_vencimiento, f.modo, f.estado, ctx_.ahora_utc())
            .ejecutar();
        Factura guardada = f;
        guardada.id = ctx_.ultimo_id();
        // The caller gets the code in stored form, as a later read would give it.
        guardada.cae = almacenado::texto(f.cae);
        return guardada;
    }
    // Sale, type, point of sale and number never change: the statement returns them as stored.
    const int64_t id = *f.id;
    auto s = ctx_.preparar(
        std::string("UPDATE facturas SET cae = ?, cae_vencimiento = ?, modo = ?, estado = ?"
                    " WHERE id = ? RETURNING ") +
        CAMPOS);
    s.vincular_todos(f.cae, f.cae_vencimiento, f.modo, f.estado, id);
    std::optional<Factura> guardada = leer_fila(s, factura_de_fila);
    // RETURNING yields a row only if the id matched, so an empty result means the invoice does not
    // exist.
    if (!guardada) throw RegistroInexistente("Factura", id);
    // The stored row is already copied into guardada, so the result does not depend on this call.
    s.ejecutar();
    return std::move(*guardada);
}

// The first call for a point of sale and type inserts the counter and returns 1. Later calls hit
// the conflict and add 1, so a stored 41 becomes 42 and 42 is returned. Doing both in one
// statement leaves no gap between reading and advancing in which two calls could get the same
// number.
int64_t SqlFacturaRepository::siguiente_numero(int64_t punto_venta,
                                               TipoComprobante tipo_comprobante) {
    auto s = ctx_.preparar(
        "INSERT INTO numeracion_comprobantes (punto_venta, tipo_comprobante, ultimo_numero)"
        " VALUES (?, ?, 1)"
        " ON CONFLICT (punto_venta, tipo_comprobante)"
        " DO UPDATE SET ultimo_numero = ultimo_numero + 1"
        " RETURNING ultimo_numero");
    s.vincular_todos(punto_venta, tipo_comprobante);
    // The statement returns a row whether it inserts or updates, so no row is treated as a data
    // base failure, not as a number.
    if (!s.siguiente()) throw ErrorBaseDatos("El contador de comprobantes no devolvió un número");
    return s.entero(0);
}

}  // namespace varnel
