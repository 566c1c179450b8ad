/*
 * Appends price changes to a history table and answers questions about it: which products changed
 * since a moment, when each was last changed, and what a batch of changes held. Rows written
 * together share a lote_id, which is what the two batch queries rest on. Times are taken from the
 * context's clock when a change is registered.
 */
#include "infrastructure/repositories/sql_historial_precio_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sentencia.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

constexpr std::string_view SELECCION =
    "SELECT id, producto_id, tipo, precio_anterior, precio_nuevo, origen, usuario_id, fecha, "
    "lote_id FROM historial_precios ";

// Reads by position, so the indexes must follow the column order of SELECCION. Prices come back
// with two decimals.
HistorialPrecio leer_historial(const Sentencia& s) {
    HistorialPrecio h;
    h.id = s.entero(0);
    h.producto_id = s.entero(1);
    h.tipo = s.enumerado<TipoHistorialPrecio>(2);
    h.precio_anterior = s.decimal(3, 2);
    h.precio_nuevo = s.decimal(4, 2);
    h.origen = s.enumerado<OrigenHistorialPrecio>(5);
    h.usuario_id = s.entero(6);
    h.fecha = s.instante(7);
    h.lote_id = s.texto_opcional(8);
    return h;
}

}  // namespace

// Inserts one change and returns it without a second read. Prices and batch id pass through the
// almacenado helpers, to match what leer_historial would give for the same row.
HistorialPrecio SqlHistorialPrecioRepository::registrar(int64_t producto_id, TipoHistorialPrecio tipo,
                                                        const Decimal& precio_anterior,
                                                        const Decimal& precio_nuevo,
                                                        OrigenHistorialPrecio origen,
                                                        int64_t usuario_id,
                                                        std::optional<std::string> lote_id) {
    // Taken once, so the stored row and the returned record carry the same instant.
    const InstanteUtc ahora = ctx_.ahora_utc();
    ctx_.preparar("INSERT INTO historial_precios (producto_id, tipo, precio_anterior, precio_nuevo, "
                  "origen, lote_id, usuario_id, fecha) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .vincular_todos(producto_id, tipo, precio_anterior, precio_nuevo, origen, lote_id,
                        usuario_id, ahora)
        .ejecutar();
    HistorialPrecio h;
    h.id = ctx_.ultimo_id();
    h.producto_id = producto_id;
    h.tipo = tipo;
    h.precio_anterior = almacenado::decimal(precio_anterior, 2);
    h.precio_nuevo = almacenado::decimal(precio_nuevo, 2);
    h.origen = origen;
    h.usuario_id = usuario_id;
    h.fecha = ahora;
    h.lote_id = almacenado::texto(lote_id);
    return h;
}

// The start moment is included, and a product changed several times appears once.
std::set<int64_t> SqlHistorialPrecioRepository::listar_producto_ids_con_cambio(
    TipoHistorialPrecio tipo, InstanteUtc desde) {
    auto s = ctx_.preparar(
        "SELECT DISTINCT producto_id FROM historial_precios WHERE tipo = ? AND fecha >= ?");
    s.vincular_todos(tipo, desde);
    std::set<int64_t> ids;
    while (s.siguiente()) ids.insert(s.entero(0));
    return ids;
}

// Products without any history get no entry in the map, so callers must handle a missing key.
std::map<int64_t, InstanteUtc> SqlHistorialPrecioRepository::obtener_ultimas_fechas(
    const std::vector<int64_t>& producto_ids) {
    std::map<int64_t, InstanteUtc> fechas;
    if (producto_ids.empty()) return fechas;
    auto s = ctx_.preparar(
        "SELECT producto_id, max(fecha) FROM historial_precios "
        "WHERE producto_id IN (SELECT value FROM json_each(?)) GROUP BY producto_id");
    // The ids travel as one JSON array in a single parameter, which keeps the SQL text the same
    // for any number of ids.
    s.vincular(1, lista_json(producto_ids));
    while (s.siguiente()) fechas.emplace(s.entero(0), s.instante(1));
    return fechas;
}

std::vector<ResumenLote> SqlHistorialPrecioRepository::listar_lotes(int limite) {
    // A batch is dated by its earliest row: changes at 10:00 and 10:05 give one summary at 10:00
    // with a count of 2. Should a batch hold several users, the smallest id is reported. Changes
    // without a batch are left out.
    auto s = ctx_.preparar(
        "SELECT lote_id, min(fecha) AS primera, min(usuario_id), count(*) FROM historial_precios "
        "WHERE lote_id IS NOT NULL GROUP BY lote_id ORDER BY primera DESC LIMIT ?");
    s.vincular(1, limite);
    return leer_filas(s, [](const Sentencia& f) {
        return ResumenLote{f.texto(0), f.instante(1), f.entero(2), f.entero(3)};
    });
}

std::vector<HistorialPrecio> SqlHistorialPrecioRepository::listar_por_lote(const std::string& lote_id) {
    // The id settles the order of changes that share an instant.
    auto s = ctx_.preparar(std::string(SELECCION) + "WHERE lote_id = ? ORDER BY fecha, id");
    s.vincular(1, lote_id);
    return leer_filas(s, leer_historial);
}

}  // namespace varnel
