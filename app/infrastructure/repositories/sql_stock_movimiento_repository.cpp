/*
 * Keeps the journal of stock movements: one method inserts, the others query, and nothing here
 * changes or removes a row. Reads share a SELECT that joins product and user names, then add their
 * own filter and order. The insert gets the same names through RETURNING, so a new movement comes
 * back complete without a second query. A movement that cancels another points to it by
 * referencia_id, and a uniqueness rule turns a second cancellation into a readable message.
 */
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/sentencia.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// The movement with its product's name and, for the user's name, the user's full name, else
// the terminal it came from, else empty.
constexpr std::string_view SELECCION =
    "SELECT m.id, m.producto_id, p.nombre, m.tipo, m.cantidad, m.usuario_id, m.fecha, m.motivo, "
    "m.referencia_id, m.stock_anterior, m.stock_resultante, "
    "coalesce(u.nombre_completo, m.terminal_origen, ''), m.origen "
    "FROM stock_movimientos AS m JOIN productos AS p ON p.id = m.producto_id "
    "LEFT JOIN usuarios AS u ON u.id = m.usuario_id ";

// Follows the column order of SELECCION. The user is optional, as the LEFT JOIN keeps movements
// without one, and usuario_nombre can be read as plain text because coalesce ends in an empty
// string.
StockMovimiento leer_movimiento(const Sentencia& s) {
    StockMovimiento m;
    m.id = s.entero(0);
    m.producto_id = s.entero(1);
    m.producto_nombre = s.texto(2);
    m.tipo = s.enumerado<TipoMovimientoStock>(3);
    m.cantidad = s.decimal(4, 3);
    m.usuario_id = s.entero_opcional(5);
    m.fecha = s.instante(6);
    m.motivo = s.texto_opcional(7);
    m.referencia_id = s.entero_opcional(8);
    m.stock_anterior = s.decimal_opcional(9, 3);
    m.stock_resultante = s.decimal_opcional(10, 3);
    m.usuario_nombre = s.texto(11);
    m.origen = s.texto(12);
    return m;
}

std::vector<StockMovimiento> leer_todos(Sentencia& s) { return leer_filas(s, leer_movimiento); }

}  // namespace

StockMovimiento SqlStockMovimientoRepository::registrar(
    int64_t producto_id, TipoMovimientoStock tipo, const Decimal& cantidad,
    std::optional<int64_t> usuario_id, std::optional<Decimal> stock_anterior,
    std::optional<Decimal> stock_resultante, std::optional<std::string> motivo,
    std::optional<int64_t> referencia_id) {
    // uuid and origen come from the column defaults; the names from their own tables. The
    // statement returns them with the id, the rest is what was written.
    const std::vector<ReglaUnicidad> reglas = {
        {"stock_movimientos.referencia_id", "Este movimiento ya fue anulado"}};
    // Kept in a variable because the same instant is bound to the row and returned in m.fecha.
    const InstanteUtc ahora = ctx_.ahora_utc();
    StockMovimiento m;
    con_unicidad(ctx_, reglas, [&] {
        auto s = ctx_.preparar(
            "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, motivo, referencia_id, "
            "fecha, usuario_id, stock_anterior, stock_resultante) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "RETURNING id, origen, (SELECT nombre FROM productos WHERE id = producto_id), "
            "coalesce((SELECT nombre_completo FROM usuarios WHERE id = usuario_id), terminal_origen, '')");
        // The order follows the column list of the INSERT, not the parameters of registrar: motivo
        // and referencia_id come before the date and the user.
        s.vincular_todos(producto_id, tipo, cantidad, motivo, referencia_id, ahora, usuario_id, stock_anterior,
                         stock_resultante);
        // RETURNING gives one row for the inserted movement, so having none is treated as a
        // database error rather than returning an object without an id.
        if (!s.siguiente()) throw ErrorBaseDatos("Movimiento de stock sin fila insertada");
        m.id = s.entero(0);
        m.origen = s.texto(1);
        // The subquery gives null when no product has that id, which becomes an empty name here.
        m.producto_nombre = s.texto_opcional(2).value_or("");
        m.usuario_nombre = s.texto(3);
        // Steps on until no row is left, so the INSERT runs to its end instead of staying open on
        // its returned row.
        while (s.siguiente()) {
        }
    });
    m.producto_id = producto_id;
    m.tipo = tipo;
    // Quantities use 3 decimals, the same figure leer_movimiento passes, so the returned object
    // agrees with a later read.
    m.cantidad = almacenado::decimal(cantidad, 3);
    m.usuario_id = usuario_id;
    m.fecha = ahora;
    m.motivo = almacenado::texto(motivo);
    m.referencia_id = referencia_id;
    m.stock_anterior = almacenado::decimal(stock_anterior, 3);
    m.stock_resultante = almacenado::decimal(stock_resultante, 3);
    return m;
}

std::optional<StockMovimiento> SqlStockMovimientoRepository::obtener_por_id(int64_t movimiento_id) {
    auto s = ctx_.preparar(std::string(SELECCION) + "WHERE m.id = ?");
    s.vincular(1, movimiento_id);
    return leer_fila(s, leer_movimiento);
}

bool SqlStockMovimientoRepository::tiene_anulacion(int64_t movimiento_id) {
    // The kind and origin are written as literals so that the unique partial index answers.
    auto s = ctx_.preparar(
        "SELECT 1 FROM stock_movimientos WHERE referencia_id = ? AND tipo = 'anulacion_ajuste' "
        "AND origen = 'local'");
    s.vincular(1, movimiento_id);
    // Finding a first row is answer enough, so no column is read.
    return s.siguiente();
}

std::vector<StockMovimiento> SqlStockMovimientoRepository::listar_recientes(int limite) {
    // Movements with the same date are ordered by id: of 8 and 9 at one instant, 9 comes first.
    // Without that second key, a LIMIT could cut such a group differently between calls.
    auto s = ctx_.preparar(std::string(SELECCION) + "ORDER BY m.fecha DESC, m.id DESC LIMIT ?");
    s.vincular(1, limite);
    return leer_todos(s);
}

std::vector<StockMovimiento> SqlStockMovimientoRepository::listar_por_producto(int64_t producto_id,
                                                                               int limite) {
    // Filters before the limit applies, so limite counts movements of this product only.
    auto s = ctx_.preparar(std::string(SELECCION) +
                           "WHERE m.producto_id = ? ORDER BY m.fecha DESC, m.id DESC LIMIT ?");
    s.vincular_todos(producto_id, limite);
    return leer_todos(s);
}

std::vector<StockMovimiento> SqlStockMovimientoRepository::listar_por_referencia(TipoMovimientoStock tipo,
                                                                                 int64_t referencia_id) {
    // Only rows of local origin are considered, the same restriction tiene_anulacion applies. The
    // order is ascending by id, unlike the two lists above, which start with the newest.
    auto s = ctx_.preparar(std::string(SELECCION) +
                           "WHERE m.tipo = ? AND m.referencia_id = ? AND m.origen = 'local' ORDER BY m.id");
    s.vincular_todos(tipo, referencia_id);
    return leer_todos(s);
}

}  // namespace varnel
