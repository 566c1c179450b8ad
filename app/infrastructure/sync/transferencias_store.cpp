/*
 * Keeps the transfers of stock between depots in two tables, one for the transfers and one for
 * their lines. A transfer listed by the portal enters once, as an open row with its lines; open
 * rows that drop out of the listing are cancelled, and a caller moves a row to another state with
 * resolver. Rows stored with `reportada` = 0 come back from pendientes_de_reportar until
 * marcar_reportada sets the flag. Two ids run through it: `portal_id` matches rows with the
 * portal's listing, while the local `id` ties the lines to their transfer and is what the other
 * functions take.
 */
#include "infrastructure/sync/transferencias_store.h"

#include <string>
#include <utility>

#include "domain/sync/miembros_json.h"
#include "infrastructure/persistence/contexto.h"

namespace varnel::transferencias_store {

namespace {

namespace mj = miembros_json;

const std::string TRANSFERENCIA = "una transferencia";

// leer_transferencia reads these columns by position, so their order and its indexes must change
// together. The closing space lets a caller append its WHERE directly.
const char* const COLUMNAS =
    "SELECT id, portal_id, rol, estado, deposito_origen, deposito_destino, nota, reportada "
    "FROM transferencias_stock ";

Transferencia leer_transferencia(const Sentencia& s) {
    return {s.entero(0), s.entero(1), s.texto(2), s.texto(3), s.texto(4),
            s.texto(5),  s.texto_opcional(6), s.bandera(7)};
}

// The member as text: a text as is, an integer written out; absent or null gives none.
std::optional<std::string> texto_de(const Json& objeto, const char* nombre) {
    const auto it = objeto.find(nombre);
    if (it == objeto.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    // A boolean, a fraction, a list or an object ends here. No return follows, so this relies on
    // invalida not returning.
    mj::invalida(TRANSFERENCIA, std::string("`") + nombre + "` no es un texto");
}

// The `id` of a depot member (`deposito_origen` or `deposito_destino`), when it has one.
std::optional<int64_t> deposito_de(const Json& datos, const char* nombre) {
    const auto it = datos.find(nombre);
    if (it == datos.end() || !it->is_object()) return std::nullopt;
    const auto id = it->find("id");
    // Unlike texto_de, a wrong type is not an error: an id sent as the text "7" gives none, and
    // the depot then matches no role.
    if (id == it->end() || !id->is_number_integer()) return std::nullopt;
    return id->get<int64_t>();
}

// The `nombre` of a depot member; "" when absent or empty.
std::string nombre_deposito(const Json& datos, const char* nombre) {
    const auto it = datos.find(nombre);
    if (it == datos.end() || !it->is_object()) return "";
    return texto_de(*it, "nombre").value_or("");
}

bool existe(Contexto& ctx, int64_t portal_id) {
    auto s = ctx.preparar("SELECT 1 FROM transferencias_stock WHERE portal_id = ?");
    s.vincular(1, portal_id);
    return s.siguiente();
}

struct Rol {
    const char* rol;
    const char* estado;
};

// The role of this depot in a listed transfer, first match wins; none when it concerns this depot
// in no open role.
std::optional<Rol> rol_de(const Json& datos, std::optional<int64_t> deposito_id) {
    // Two empty optionals compare equal, so without this exit an unset depot would match any
    // transfer whose depot has no id.
    if (!deposito_id) return std::nullopt;
    const auto estado = datos.find("estado");
    const std::string estado_nube = estado != datos.end() && estado->is_string() ? estado->get<std::string>() : "";
    // With deposito_id 3, a transfer from 3 to 5 in "pendiente_envio" gives the origin role. Once
    // it is "en_transito" it gives depot 3 nothing, and depot 5 the destination role.
    if (deposito_de(datos, "deposito_origen") == deposito_id && estado_nube == "pendiente_envio")
        return Rol{ROL_ORIGEN, TRANSFERENCIA_POR_ENVIAR};
    if (deposito_de(datos, "deposito_destino") == deposito_id && estado_nube == "en_transito")
        return Rol{ROL_DESTINO, TRANSFERENCIA_POR_RECIBIR};
    return std::nullopt;
}

}  // namespace

bool registrar_desde_portal(Contexto& ctx, const Json& datos, std::optional<int64_t> deposito_id) {
    const int64_t portal_id = mj::entero(datos, "id", TRANSFERENCIA);
    // A known transfer is left as it is, whatever its local state, so listing it again neither
    // reopens it nor updates its lines.
    if (existe(ctx, portal_id)) return false;
    const auto rol = rol_de(datos, deposito_id);
    if (!rol) return false;

    // Every line is read before anything is written, so a bad one stores nothing.
    std::vector<LineaTransferencia> lineas;
    // Absent or null `items` are accepted and store a transfer without lines; any other value that
    // is not a list is refused.
    if (const auto items = datos.find("items"); items != datos.end() && !items->is_null()) {
        if (!items->is_array()) mj::invalida(TRANSFERENCIA, "`items` no es una lista");
        for (const Json& item : *items) {
            if (!item.is_object()) mj::invalida(TRANSFERENCIA, "un ítem no es un objeto JSON");
            auto codigo = texto_de(item, "codigo_interno");
            if (!codigo) mj::invalida(TRANSFERENCIA, "falta `codigo_interno`");
            // The leading 0 fills the place of the row id, which does not exist before the insert;
            // the last field, the confirmed quantity, starts empty.
            lineas.push_back({0, std::move(*codigo), texto_de(item, "codigo_barras"),
                              texto_de(item, "nombre").value_or(""), mj::decimal(item, "cantidad", TRANSFERENCIA),
                              std::nullopt});
        }
    }

    // `reportada` starts at 1, so pendientes_de_reportar skips the new row until resolver stores
    // it as false.
    ctx.preparar(
           "INSERT INTO transferencias_stock (portal_id, rol, estado, deposito_origen, deposito_destino, nota, "
           "reportada, creada_en) VALUES (?, ?, ?, ?, ?, ?, 1, ?)")
        .vincular_todos(portal_id, rol->rol, rol->estado, nombre_deposito(datos, "deposito_origen"),
                        nombre_deposito(datos, "deposito_destino"), texto_de(datos, "nota"), ctx.ahora_utc())
        .ejecutar();
    // Taken before the lines go in, because their own inserts would move the last id on.
    const int64_t id = ctx.ultimo_id();
    for (const LineaTransferencia& l : lineas) {
        ctx.preparar(
               "INSERT INTO transferencias_stock_items (transferencia_id, codigo_interno, codigo_barras, nombre, "
               "cantidad) VALUES (?, ?, ?, ?, ?)")
            .vincular_todos(id, l.codigo_interno, l.codigo_barras, l.nombre, l.cantidad)
            .ejecutar();
    }
    return true;
}

// With open portal ids 10, 11 and 12 and a listing of {10, 12}, only 11 is cancelled and the
// answer is 1. An empty set cancels every open transfer, so the caller must pass a complete
// listing and not the result of a failed read.
int64_t cancelar_ausentes(Contexto& ctx, const std::set<int64_t>& ids_vigentes) {
    std::vector<int64_t> ausentes;
    {
        // The ids are gathered first and the inner block ends the SELECT, so no UPDATE changes the
        // table while it is being read.
        auto s = ctx.preparar("SELECT id, portal_id FROM transferencias_stock WHERE estado IN (?, ?) ORDER BY id");
        s.vincular_todos(ESTADOS_ABIERTOS[0], ESTADOS_ABIERTOS[1]);
        while (s.siguiente())
            if (!ids_vigentes.contains(s.entero(1))) ausentes.push_back(s.entero(0));
    }
    for (const int64_t id : ausentes) {
        ctx.preparar("UPDATE transferencias_stock SET estado = ?, resuelta_en = ? WHERE id = ?")
            .vincular_todos(TRANSFERENCIA_CANCELADA, ctx.ahora_utc(), id)
            .ejecutar();
    }
    return static_cast<int64_t>(ausentes.size());
}

std::vector<Transferencia> pendientes_de_reportar(Contexto& ctx) {
    auto s = ctx.preparar(std::string(COLUMNAS) + "WHERE reportada = 0 ORDER BY id");
    std::vector<Transferencia> r;
    while (s.siguiente()) r.push_back(leer_transferencia(s));
    return r;
}

// Takes the local transfer id, not the portal's. An unknown id gives an empty list, the same
// answer as a transfer without lines.
std::vector<LineaTransferencia> items_de(Contexto& ctx, int64_t transferencia_id) {
    auto s = ctx.preparar(
        "SELECT id, codigo_interno, codigo_barras, nombre, cantidad, cantidad_confirmada "
        "FROM transferencias_stock_items WHERE transferencia_id = ? ORDER BY id");
    s.vincular(1, transferencia_id);
    std::vector<LineaTransferencia> r;
    while (s.siguiente()) {
        r.push_back({s.entero(0), s.texto(1), s.texto_opcional(2), s.texto(3), s.decimal(4, 3),
                     s.decimal_opcional(5, 3)});
    }
    return r;
}

void marcar_reportada(Contexto& ctx, int64_t transferencia_id) {
    ctx.preparar("UPDATE transferencias_stock SET reportada = 1 WHERE id = ?").vincular(1, transferencia_id).ejecutar();
}

std::optional<Transferencia> obtener(Contexto& ctx, int64_t transferencia_id) {
    auto s = ctx.preparar(std::string(COLUMNAS) + "WHERE id = ?");
    s.vincular(1, transferencia_id);
    if (!s.siguiente()) return std::nullopt;
    return leer_transferencia(s);
}

// Rebuilds the nested list from flat rows: each joined row repeats its transfer, and a new entry
// starts when the id changes. This needs the ORDER BY, which keeps the rows of one transfer
// together; newest transfers come first, their lines in order of insertion.
std::vector<TransferenciaVista> listar(Contexto& ctx, bool solo_abiertas) {
    // One statement: the transfers and their lines in one read.
    auto s = ctx.preparar(
        "SELECT t.id, t.portal_id, t.rol, t.estado, t.deposito_origen, t.deposito_destino, t.nota, "
        "i.id, i.codigo_interno, i.nombre, i.cantidad, i.cantidad_confirmada "
        "FROM transferencias_stock t LEFT JOIN transferencias_stock_items i ON i.transferencia_id = t.id "
        "WHERE ? = 0 OR t.estado IN (?, ?) ORDER BY t.id DESC, i.id");
    // The first value switches the filter: false makes `? = 0` true for every row, true leaves the
    // choice to the two open states.
    s.vincular_todos(solo_abiertas, ESTADOS_ABIERTOS[0], ESTADOS_ABIERTOS[1]);
    std::vector<TransferenciaVista> r;
    while (s.siguiente()) {
        const int64_t id = s.entero(0);
        if (r.empty() || r.back().id != id) {
            r.push_back({id, s.entero(1), s.texto(2), s.texto(3), s.texto(4), s.texto(5), s.texto_opcional(6), {}});
        }
        // The LEFT JOIN gives a transfer without lines one row with a null line id, which must
        // leave its `items` empty.
        if (!s.es_nulo(7))
            r.back().items.push_back({s.texto(8), s.texto(9), s.decimal(10, 3), s.decimal_opcional(11, 3)});
    }
    return r;
}

void confirmar_item(Contexto& ctx, int64_t item_id, const Decimal& cantidad) {
    ctx.preparar("UPDATE transferencias_stock_items SET cantidad_confirmada = ? WHERE id = ?")
        .vincular_todos(cantidad, item_id)
        .ejecutar();
}

// The previous state is part of the WHERE, so the check and the change are one statement. If two
// calls both try to leave "por_enviar" for another state, the second finds no matching row and
// answers false, as an unknown id does.
bool resolver(Contexto& ctx, int64_t transferencia_id, std::string_view estado_previo, std::string_view estado,
              bool reportada) {
    return ctx.preparar(
                  "UPDATE transferencias_stock SET estado = ?, reportada = ?, resuelta_en = ? "
                  "WHERE id = ? AND estado = ?")
               .vincular_todos(estado, reportada, ctx.ahora_utc(), transferencia_id, estado_previo)
               .ejecutar() > 0;
}

}  // namespace varnel::transferencias_store
