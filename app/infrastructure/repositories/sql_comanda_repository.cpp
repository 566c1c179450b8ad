/*
 * Stores kitchen tickets as a header row in comandas plus line rows in comanda_detalle, and reads
 * them back as whole objects. Reads go through leer, which loads the headers first and then runs
 * one more query per ticket for its lines. Saves go through guardar, which hands guardar_conocido
 * an insert, an update and a builder for the result. Both write paths end in reemplazar_items, so
 * the stored lines are the ones passed in. Since lines are inserted afresh each time, their ids
 * are not stable from one save to the next.
 */
#include "infrastructure/repositories/sql_comanda_repository.h"

#include <string>
#include <utility>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// leer picks these columns by position, from 0 (id) to 12 (reintentos), so a column added in the
// middle shifts every index after it. The text stops before any WHERE; the callers' tails start
// with a space for that reason.
constexpr const char* COLUMNAS =
    "SELECT id, venta_id, numero, comandera_id, usuario_id, mesa_numero, tipo, estado, mozo_id,"
    " comanda_origen_id, creada_en, impresa_en, reintentos FROM comandas";

}  // namespace

// condicion is pasted into the SQL text, so it must be a literal with exactly one placeholder,
// which id fills.
std::vector<Comanda> SqlComandaRepository::leer(const char* condicion, int64_t id) {
    std::vector<Comanda> comandas;
    {
        // The block destroys the header statement once its rows are in memory, so the line queries
        // below do not run with it still open.
        auto s = ctx_.preparar(std::string(COLUMNAS) + condicion);
        s.vincular(1, id);
        comandas = leer_filas(s, [](const Sentencia& f) {
            return Comanda{.id = f.entero(0),
                           .venta_id = f.entero(1),
                           .numero = f.entero(2),
                           .comandera_id = f.entero(3),
                           .usuario_id = f.entero(4),
                           .mesa_numero = f.entero(5),
                           .tipo = f.enumerado<TipoComanda>(6),
                           .estado = f.enumerado<EstadoComanda>(7),
                           .mozo_id = f.entero_opcional(8),
                           .comanda_origen_id = f.entero_opcional(9),
                           .creada_en = f.instante_opcional(10),
                           .impresa_en = f.instante_opcional(11),
                           .reintentos = f.entero(12)};
        });
    }
    // One query per ticket: a sale with 4 tickets costs 5 statements. Ordering by id keeps the
    // lines in the order they were inserted.
    for (Comanda& comanda : comandas) {
        auto s = ctx_.preparar(
            "SELECT producto_nombre, cantidad, producto_id, nota, id FROM comanda_detalle"
            " WHERE comanda_id = ? ORDER BY id");
        s.vincular(1, *comanda.id);
        comanda.items = leer_filas(s, [](const Sentencia& f) {
            return ComandaDetalle{.producto_nombre = f.texto(0),
                                  .cantidad = f.decimal(1, 3),
                                  .producto_id = f.entero_opcional(2),
                                  .nota = f.texto_opcional(3),
                                  .id = f.entero(4)};
        });
    }
    return comandas;
}

std::optional<Comanda> SqlComandaRepository::obtener_por_id(int64_t comanda_id) {
    return primero(leer(" WHERE id = ?", comanda_id));
}

std::vector<Comanda> SqlComandaRepository::listar_por_venta(int64_t venta_id) {
    return leer(" WHERE venta_id = ? ORDER BY numero, id", venta_id);
}

// MAX over no rows is NULL, which COALESCE turns into 0, so a sale's first ticket gets 1. With 1,
// 2 and 5 stored the answer is 6: gaps are not refilled. Nothing is reserved, so two calls without
// a save in between give the same number. The aggregate yields one row even for an unknown sale,
// which is why siguiente is not checked.
int64_t SqlComandaRepository::proximo_numero(int64_t venta_id) {
    auto s = ctx_.preparar("SELECT COALESCE(MAX(numero), 0) + 1 FROM comandas WHERE venta_id = ?");
    s.vincular(1, venta_id);
    s.siguiente();
    return s.entero(0);
}

// Deletes every line of the ticket and inserts items in vector order; ids carried by the items are
// ignored. An empty vector leaves the ticket without lines.
std::vector<ComandaDetalle> SqlComandaRepository::reemplazar_items(
    int64_t comanda_id, const std::vector<ComandaDetalle>& items) {
    ctx_.preparar("DELETE FROM comanda_detalle WHERE comanda_id = ?")
        .vincular(1, comanda_id)
        .ejecutar();
    // The lines as reading them back would give them.
    std::vector<ComandaDetalle> guardados = items;
    for (ComandaDetalle& item : guardados) {
        ctx_.preparar(
                "INSERT INTO comanda_detalle (comanda_id, producto_id, producto_nombre, cantidad,"
                " nota) VALUES (?, ?, ?, ?, ?)")
            .vincular_todos(comanda_id, item.producto_id, item.producto_nombre, item.cantidad,
                            item.nota)
            .ejecutar();
        // Must directly follow the insert, before another insert replaces the last id.
        item.id = ctx_.ultimo_id();
        // The 3 decimals have to match the ones leer asks for, or a saved line would differ from
        // the same line read later.
        item.cantidad = almacenado::decimal(item.cantidad, 3);
        item.nota = almacenado::texto(item.nota);
    }
    return guardados;
}

// items carries the stored lines from whichever write lambda runs to the last lambda, which moves
// them out. The last one must therefore run after the write, and only once.
Comanda SqlComandaRepository::guardar(const Comanda& c) {
    std::vector<ComandaDetalle> items;
    return guardar_conocido(
        ctx_, "Comanda", c.id,
        [&](Contexto& ctx) {
            ctx.preparar(
                   "INSERT INTO comandas (venta_id, numero, comandera_id, usuario_id, mesa_numero,"
                   " tipo, estado, mozo_id, comanda_origen_id, creada_en, impresa_en, reintentos)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .vincular_todos(c.venta_id, c.numero, c.comandera_id, c.usuario_id, c.mesa_numero,
                                c.tipo, c.estado, c.mozo_id, c.comanda_origen_id, c.creada_en,
                                c.impresa_en, c.reintentos)
                .ejecutar();
            const int64_t id = ctx.ultimo_id();
            items = reemplazar_items(id, c.items);
            return id;
        },
        [&](Contexto& ctx, int64_t id) {
            const bool existe =
                ctx.preparar(
                       "UPDATE comandas SET venta_id = ?, numero = ?, comandera_id = ?,"
                       " usuario_id = ?, mesa_numero = ?, tipo = ?, estado = ?, mozo_id = ?,"
                       " comanda_origen_id = ?, creada_en = ?, impresa_en = ?, reintentos = ?"
                       " WHERE id = ?")
                    .vincular_todos(c.venta_id, c.numero, c.comandera_id, c.usuario_id,
                                    c.mesa_numero, c.tipo, c.estado, c.mozo_id,
                                    c.comanda_origen_id, c.creada_en, c.impresa_en, c.reintentos,
                                    id)
                    .ejecutar() == 1;
            // With an unknown id no header row changes, so the lines are skipped too; otherwise
            // they would be written under a ticket that does not exist.
            if (existe) items = reemplazar_items(id, c.items);
            return existe;
        },
        [&](int64_t id) {
            Comanda guardada = c;
            guardada.id = id;
            guardada.items = std::move(items);
            return guardada;
        });
}

}  // namespace varnel
