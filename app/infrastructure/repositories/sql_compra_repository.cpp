/*
 * Stores purchases as a header row in compras plus lines in compra_detalle. Reads load headers
 * through leer and then attach lines with leer_lineas, which fetches current products through
 * productos_. guardar inserts a purchase without id; for one with an id it first writes state and
 * annulment reason and marks it as pending, then rewrites the other fields and the lines only if
 * the state being saved is BORRADOR. The write paths build their result in the same form the read
 * paths give. eliminar removes lines, header and mark together.
 */
#include "infrastructure/repositories/sql_compra_repository.h"

#include <map>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/sync/pendientes_store.h"

namespace varnel {

namespace {

// Marking and clearing must use this same key, or deleting a purchase would leave its mark behind.
constexpr const char* ENTIDAD_PENDIENTE = "compras";

// The header columns read by leer_cabecera.
constexpr const char* CABECERA =
    "id, proveedor_id, nro_comprobante, tipo_comprobante, usuario_id, fecha, estado, "
    "motivo_anulacion, afecta_stock, descuento, impuestos";

// Positions follow CABECERA, which serves both the SELECT in leer and the RETURNING in guardar.
// The total column is written on save but not read here; Compra works it out with calcular_total.
Compra leer_cabecera(const Sentencia& s) {
    Compra c;
    c.id = s.entero(0);
    c.proveedor_id = s.entero(1);
    c.nro_comprobante = s.texto(2);
    c.tipo_comprobante = s.texto(3);
    c.usuario_id = s.entero(4);
    c.fecha = s.fecha(5);
    c.estado = s.enumerado<EstadoCompra>(6);
    c.motivo_anulacion = s.texto_opcional(7);
    c.afecta_stock = s.bandera(8);
    c.descuento = s.dinero(9);
    c.impuestos = s.dinero(10);
    return c;
}

}  // namespace

SqlCompraRepository::SqlCompraRepository(Contexto& ctx)
    : ctx_(ctx), productos_(std::make_unique<SqlProductoRepository>(ctx)) {}

// Defined here because the header only forward-declares SqlProductoRepository, and unique_ptr
// needs the complete type to delete it.
SqlCompraRepository::~SqlCompraRepository() = default;

// resto is pasted into the SQL and parametros fill its placeholders in order. The template body
// can live in this file because the method is private and its calls are all here.
template <class... A>
std::vector<Compra> SqlCompraRepository::leer(const std::string& resto, const A&... parametros) {
    std::vector<Compra> compras;
    {
        auto s = ctx_.preparar(std::string("SELECT ") + CABECERA + " FROM compras " + resto);
        s.vincular_todos(parametros...);
        compras = leer_filas(s, leer_cabecera);
    }
    // Runs after the header statement is closed. The id is present because leer_cabecera sets it
    // from column 0.
    for (auto& c : compras) c.items = leer_lineas(*c.id);
    return compras;
}

// Returns the lines in insertion order, so the result can be shorter than the stored set when a
// product no longer exists.
std::vector<CompraDetalle> SqlCompraRepository::leer_lineas(int64_t compra_id) {
    // Holds a raw row, so that the line query is finished before the product lookups start on the
    // same context.
    struct Fila {
        int64_t id;
        std::optional<int64_t> producto_id;
        std::optional<std::string> concepto;
        Decimal cantidad;
        Dinero precio_unitario;
    };
    std::vector<Fila> filas;
    {
        auto s = ctx_.preparar(
            "SELECT id, producto_id, concepto, cantidad, precio_unitario FROM compra_detalle "
            "WHERE compra_id = ? ORDER BY id");
        s.vincular(1, compra_id);
        filas = leer_filas(s, [](const Sentencia& f) {
            return Fila{f.entero(0), f.entero_opcional(1), f.texto_opcional(2), f.decimal(3, 3),
                        f.dinero(4)};
        });
    }
    // Each product once per purchase, in its current stored form.
    std::map<int64_t, std::optional<Producto>> leidos;
    std::vector<CompraDetalle> lineas;
    for (auto& f : filas) {
        CompraDetalle linea{std::nullopt, f.cantidad, f.precio_unitario, f.id, std::nullopt};
        if (f.producto_id) {
            // try_emplace adds an empty entry the first time an id appears and reports it as
            // nuevo. Lines for products 7, 7 and 9 cause two lookups. A missing product stays in
            // the map as nullopt, so it is not looked up again either.
            auto [it, nuevo] = leidos.try_emplace(*f.producto_id);
            if (nuevo) it->second = productos_->obtener_por_id(*f.producto_id);
            if (!it->second) continue;  // the product is gone: the line is left out
            linea.producto = it->second;
        } else {
            // The concept is filled only for lines without a product.
            linea.concepto = std::move(f.concepto);
        }
        lineas.push_back(std::move(linea));
    }
    return lineas;
}

// Only adds rows: the header must already exist, and guardar deletes the old lines before calling
// this for a draft.
std::vector<CompraDetalle> SqlCompraRepository::insertar_lineas(int64_t compra_id, const Compra& compra) {
    // The lines as leer_lineas would give them: only their products are read.
    std::map<int64_t, std::optional<Producto>> leidos;
    std::vector<CompraDetalle> lineas;
    for (const auto& item : compra.items) {
        std::optional<int64_t> producto_id;
        if (item.producto) producto_id = item.producto->id;
        // The subtotal is stored with the line, but leer_lineas does not read it.
        ctx_.preparar(
                "INSERT INTO compra_detalle (compra_id, producto_id, concepto, cantidad, "
                "precio_unitario, subtotal) VALUES (?, ?, ?, ?, ?, ?)")
            .vincular_todos(compra_id, producto_id, item.concepto, item.cantidad,
                            item.precio_unitario.monto(), item.subtotal().monto())
            .ejecutar();
        // ultimo_id is taken here, straight after the insert and before the product lookup uses
        // the context.
        CompraDetalle linea{std::nullopt, almacenado::decimal(item.cantidad, 3),
                            almacenado::dinero(item.precio_unitario), ctx_.ultimo_id(), std::nullopt};
        if (producto_id) {
            auto [it, nuevo] = leidos.try_emplace(*producto_id);
            if (nuevo) it->second = productos_->obtener_por_id(*producto_id);
            // The row is already written at this point; only the returned list leaves it out, as
            // leer_lineas does.
            if (!it->second) continue;
            linea.producto = it->second;
        } else {
            linea.concepto = almacenado::texto(item.concepto);
        }
        lineas.push_back(std::move(linea));
    }
    return lineas;
}

std::optional<Compra> SqlCompraRepository::obtener_por_id(int64_t compra_id) {
    return primero(leer("WHERE id = ?", compra_id));
}

// Purchases of the same date are ordered by id, the latest first.
std::vector<Compra> SqlCompraRepository::listar_recientes(int limite) {
    return leer("ORDER BY fecha DESC, id DESC LIMIT ?", limite);
}

Compra SqlCompraRepository::guardar(const Compra& c) {
    // One instant for the whole save, so a new purchase has equal creation and update times.
    const auto ahora = ctx_.ahora_utc();
    // The header as written; a new purchase has no annulment reason.
    auto escrita = [&](int64_t id, std::optional<std::string> motivo, int64_t usuario_id) {
        Compra g = c;
        g.id = id;
        g.usuario_id = usuario_id;
        g.motivo_anulacion = almacenado::texto(motivo);
        g.descuento = almacenado::dinero(c.descuento);
        g.impuestos = almacenado::dinero(c.impuestos);
        return g;
    };
    if (!c.id) {
        ctx_.preparar(
                "INSERT INTO compras (proveedor_id, nro_comprobante, tipo_comprobante, fecha, "
                "total, usuario_id, estado, afecta_stock, descuento, impuestos, creado_en, "
                "actualizado_en) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .vincular_todos(c.proveedor_id, c.nro_comprobante, c.tipo_comprobante, c.fecha,
                            c.calcular_total().monto(), c.usuario_id, c.estado, c.afecta_stock,
                            c.descuento.monto(), c.impuestos.monto(), ahora, ahora)
            .ejecutar();
        const int64_t id = ctx_.ultimo_id();
        Compra guardada = escrita(id, std::nullopt, c.usuario_id);
        guardada.items = insertar_lineas(id, c);
        return guardada;
    }
    const int64_t id = *c.id;
    // The columns this update leaves as stored come back with it.
    std::optional<Compra> guardada;
    {
        // This step runs whatever the state. RETURNING gives back the stored header and also
        // proves that the purchase exists: no row means an unknown id.
        auto s = ctx_.preparar(
            std::string("UPDATE compras SET estado = ?, motivo_anulacion = ?, actualizado_en = ? "
                        "WHERE id = ? RETURNING ") +
            CABECERA);
        s.vincular_todos(c.estado, c.motivo_anulacion, ahora, id);
        guardada = leer_fila(s, leer_cabecera);
        if (guardada) s.ejecutar();
    }
    // Thrown before marking, so an unknown id never gets into the pending list.
    if (!guardada) throw RegistroInexistente("Compra", id);
    pendientes_store::marcar(ctx_, ENTIDAD_PENDIENTE, id);
    // The state tested is the one in c, not the one stored before. Saving an edited draft as
    // CONFIRMADA therefore keeps the stored supplier, amounts and lines and returns those; edits
    // have to be saved as BORRADOR first.
    if (c.estado == EstadoCompra::BORRADOR) {
        ctx_.preparar(
                "UPDATE compras SET proveedor_id = ?, nro_comprobante = ?, "
                "tipo_comprobante = ?, fecha = ?, total = ?, afecta_stock = ?, "
                "descuento = ?, impuestos = ? WHERE id = ?")
            .vincular_todos(c.proveedor_id, c.nro_comprobante, c.tipo_comprobante, c.fecha,
                            c.calcular_total().monto(), c.afecta_stock, c.descuento.monto(),
                            c.impuestos.monto(), id)
            .ejecutar();
        // The old lines must go before insertar_lineas runs, or a draft with 3 lines saved again
        // would hold 6.
        ctx_.preparar("DELETE FROM compra_detalle WHERE compra_id = ?").vincular(1, id).ejecutar();
        // The update does not write usuario_id, so the stored user is returned instead of the one
        // in c.
        Compra reescrita = escrita(id, c.motivo_anulacion, guardada->usuario_id);
        reescrita.items = insertar_lineas(id, c);
        return reescrita;
    }
    // Past the draft the lines stay as they were stored.
    guardada->items = leer_lineas(id);
    return std::move(*guardada);
}

void SqlCompraRepository::eliminar(int64_t compra_id) {
    {
        auto existe = ctx_.preparar("SELECT 1 FROM compras WHERE id = ?");
        existe.vincular(1, compra_id);
        // An unknown id is not an error: nothing is deleted and no mark is cleared.
        if (!existe.siguiente()) return;
    }
    // Lines refer to the header through compra_id, so they are deleted first.
    ctx_.preparar("DELETE FROM compra_detalle WHERE compra_id = ?").vincular(1, compra_id).ejecutar();
    ctx_.preparar("DELETE FROM compras WHERE id = ?").vincular(1, compra_id).ejecutar();
    pendientes_store::limpiar(ctx_, ENTIDAD_PENDIENTE, {compra_id});
}

// Collects products from confirmed purchases that affect stock, dated desde or later, that day
// included. Lines that carry only a concept have no product and are filtered out.
std::set<int64_t> SqlCompraRepository::listar_producto_ids_con_compra_confirmada_desde(
    std::chrono::year_month_day desde) {
    auto s = ctx_.preparar(
        "SELECT DISTINCT d.producto_id FROM compra_detalle d JOIN compras c ON c.id = d.compra_id "
        "WHERE c.estado = ? AND c.fecha >= ? AND c.afecta_stock = 1 AND d.producto_id IS NOT NULL");
    s.vincular_todos(EstadoCompra::CONFIRMADA, desde);
    std::set<int64_t> ids;
    while (s.siguiente()) ids.insert(s.entero(0));
    return ids;
}

}  // namespace varnel
