/*
 * Keeps a terminal's stock in step with the other terminals of its depot by way of the movement
 * log. Local movements are read out as JSON to be sent; remote ones are checked, then applied to
 * the product or parked until a product with that code exists. Both remote movements and
 * corrections to a target stock go through one routine that moves the stock and logs it. The
 * `origen` of a log row keeps those rows out of the outgoing batches, and the remote sequence
 * number keeps a movement from being applied twice.
 */
#include "infrastructure/sync/stock_compartido_store.h"

#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <utility>

#include "domain/arca/instantanea_fiscal.h"
#include "domain/entities/enums.h"
#include "domain/sync/miembros_json.h"
#include "domain/texto.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/sql_producto_repository.h"

namespace varnel::stock_compartido_store {

namespace {

using namespace std::chrono;

// Both limits count characters, not bytes, as they are applied by `primeros_caracteres`.
constexpr std::size_t MAX_MOTIVO = 200;
constexpr std::size_t MAX_TERMINAL = 60;

const std::string MOVIMIENTO = "un movimiento de stock";

[[noreturn]] void invalido(const std::string& motivo) { miembros_json::invalida(MOVIMIENTO, motivo); }

// The first `n` characters of a UTF-8 text.
std::string primeros_caracteres(const std::string& texto, std::size_t n) {
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // before a lead byte. With "año" and n = 2, the count reaches 2 at the two-byte "ñ", and
        // the "o" at byte 3 ends the result: "añ", three bytes long.
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80 && caracteres++ == n) return texto.substr(0, i);
    }
    return texto;
}

// A missing text and a blank one both come out as null, so neither is stored or sent as a reason.
std::optional<std::string> texto_acotado(const std::optional<std::string>& texto, std::size_t n) {
    if (!texto || es_blanco(*texto)) return std::nullopt;
    return primeros_caracteres(*texto, n);
}

// Signed change of a movement: exact from the stock before and after when both were kept,
// else the quantity with the direction of its kind.
Decimal delta_de(std::string_view tipo, const Decimal& cantidad, const std::optional<Decimal>& anterior,
                 const std::optional<Decimal>& resultante) {
    // For example, a stock that went from 10 to 7 gives -3, whatever kind and quantity the row
    // holds.
    if (anterior && resultante) return *resultante - *anterior;
    // A kind the enum does not know counts as an entry: the quantity keeps its sign.
    const auto t = try_parse<TipoMovimientoStock>(tipo);
    return t && TIPOS_MOVIMIENTO_EGRESO.contiene(*t) ? -cantidad : cantidad;
}

std::optional<int64_t> producto_de(Contexto& ctx, const std::string& codigo) {
    auto s = ctx.preparar("SELECT id FROM productos WHERE codigo_interno = ?");
    s.vincular(1, codigo);
    if (!s.siguiente()) return std::nullopt;
    return s.entero(0);
}

// A remote movement or a correction: the stock moves by `delta` in one statement and the log
// records it with the stock it left, no user, and the given origin, kind, sequence and terminal.
struct Registro {
    TipoMovimientoStock tipo;
    std::string_view origen;
    std::optional<std::string> motivo;
    InstanteUtc fecha;
    std::optional<int64_t> secuencia;
    std::optional<std::string> terminal;
};

// The caller must pass the id of an existing product, as the result of `mover_stock` is
// dereferenced unchecked. The stock before is worked out backwards from the one returned: a delta
// of -3 that leaves 7 is logged as quantity 3, before 10, after 7. The sign survives only in the
// kind and in those two stocks.
void registrar(Contexto& ctx, int64_t producto_id, const Decimal& delta, const Registro& r) {
    const Decimal resultante = *SqlProductoRepository(ctx).mover_stock(producto_id, delta, true);
    ctx.preparar(
           "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, motivo, fecha, usuario_id, stock_anterior, "
           "stock_resultante, origen, remoto_secuencia, terminal_origen) VALUES (?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)")
        .vincular_todos(producto_id, r.tipo, delta.abs(), r.motivo, r.fecha, resultante - delta, resultante, r.origen,
                        r.secuencia, r.terminal)
        .ejecutar();
}

// A movement of another terminal as it is applied or parked.
struct Remoto {
    // `aplicar_pendientes` fills this by position, so the order of the fields must match the order
    // there.
    int64_t secuencia = 0;
    std::string codigo;
    Decimal delta;
    std::string tipo;
    std::optional<std::string> motivo;
    InstanteUtc fecha;
    std::string terminal;
};

// The log itself is the record of what was applied: a row with this sequence means the stock has
// already moved.
bool ya_aplicado(Contexto& ctx, int64_t secuencia) {
    auto s = ctx.preparar("SELECT 1 FROM stock_movimientos WHERE remoto_secuencia = ?");
    s.vincular(1, secuencia);
    return s.siguiente();
}

// Applies a movement whose product exists and drops its parked copy, if any.
void aplicar(Contexto& ctx, int64_t producto_id, const Remoto& r) {
    const auto conocido = try_parse<TipoMovimientoStock>(r.tipo);
    // A kind unknown to this program still has to move the stock, so it is logged as an adjustment
    // chosen by the sign of the delta; zero counts as positive.
    const TipoMovimientoStock tipo =
        conocido ? *conocido : r.delta.es_negativo() ? TipoMovimientoStock::AJUSTE_NEGATIVO : TipoMovimientoStock::AJUSTE_POSITIVO;
    // Origin "remoto" keeps the row out of the queries for local movements, so it is not sent back
    // as this terminal's own.
    registrar(ctx, producto_id, r.delta, {tipo, "remoto", r.motivo, r.fecha, r.secuencia, r.terminal});
    ctx.preparar("DELETE FROM stock_remoto_pendiente WHERE remoto_secuencia = ?").vincular(1, r.secuencia).ejecutar();
}

// A missing member and a JSON null are treated alike.
std::optional<Json> opcional(const Json& m, const char* nombre) {
    const auto it = m.find(nombre);
    if (it == m.end() || it->is_null()) return std::nullopt;
    return *it;
}

// Which terminal made it: its own label, else its point of sale, else none known.
std::string etiqueta_terminal(const Json& m) {
    if (const auto t = opcional(m, "terminal_origen"); t && t->is_string() && !es_blanco(t->get<std::string>()))
        return primeros_caracteres(t->get<std::string>(), MAX_TERMINAL);
    // A point of sale of 0 counts as not known. For example, 3 gives "Caja PV 3".
    if (const auto pv = opcional(m, "punto_venta"); pv && pv->is_number_integer() && pv->get<int64_t>() != 0)
        return "Caja PV " + std::to_string(pv->get<int64_t>());
    return "Otra caja";
}

// Reads two digits from position `i`, or gives -1 when the text ends too soon or either one is not
// a digit. Callers can thus pass any position and test the result once.
int dos_digitos(const std::string& t, std::size_t i) {
    if (i + 1 >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i])) ||
        !std::isdigit(static_cast<unsigned char>(t[i + 1])))
        return -1;
    return (t[i] - '0') * 10 + (t[i + 1] - '0');
}

}  // namespace

// Splits the text into a local time and an offset, brings the local part to the one form passed to
// `instante_de_iso`, and subtracts the offset. "2024-05-01T10:30-03:00" becomes
// "2024-05-01T10:30:00" with an offset of -180 minutes, which is 13:30 UTC.
InstanteUtc fecha_remota(const std::string& texto) {
    const auto ilegible = [&]() -> InstanteUtc { invalido("fecha ilegible: '" + texto + "'"); };
    if (texto.size() < 10) return ilegible();
    if (texto.size() == 10) {
        // A date alone means midnight UTC of that day.
        const auto dia = instante_de_iso(texto + "T00:00:00");
        return dia ? *dia : ilegible();
    }
    if (texto[10] != 'T' && texto[10] != 't' && texto[10] != ' ') return ilegible();

    // The zone: "Z", or an offset "+HH:MM", "+HHMM" or "+HH" (or "-"), after the time of day.
    std::size_t fin = texto.size();
    minutes desfase{0};
    // The search starts after the separator, at position 11, so the hyphens of the date are not
    // taken for the sign of an offset.
    const std::size_t zona = texto.find_first_of("Zz+-", 11);
    if (zona != std::string::npos) {
        const std::string z = texto.substr(zona);
        if (z != "Z" && z != "z") {
            const int hh = dos_digitos(z, 1);
            int mm = 0;
            if (z.size() == 6 && z[3] == ':') mm = dos_digitos(z, 4);
            else if (z.size() == 5) mm = dos_digitos(z, 3);
            else if (z.size() != 3) return ilegible();
            // The -1 of `dos_digitos` is caught here too, so a non-digit in the hours or minutes
            // is refused with the values out of range.
            if (hh < 0 || hh > 23 || mm < 0 || mm > 59) return ilegible();
            desfase = hours(hh) + minutes(mm);
            if (z[0] == '-') desfase = -desfase;
        }
        fin = zona;
    }

    std::string local = texto.substr(0, fin);
    local[10] = 'T';
    if (local.size() == 16) local += ":00";  // hours and minutes only
    // Position 19 holds the point after "YYYY-MM-DDTHH:MM:SS"; six digits after it end at 26.
    if (local.size() > 26 && local[19] == '.') local.resize(26);  // past microseconds: truncated
    const auto momento = instante_de_iso(local);
    if (!momento) return ilegible();
    // Local time is ahead of UTC for a positive offset, hence the subtraction: 10:00+02:00 is
    // 08:00 UTC.
    return *momento - desfase;
}

// An empty log gives 0, which as a starting id selects every movement with a positive id.
int64_t ultimo_id_local(Contexto& ctx) {
    auto s = ctx.preparar("SELECT COALESCE(MAX(id), 0) FROM stock_movimientos");
    s.siguiente();
    return s.entero(0);
}

CantidadesPorCodigo stock_por_codigo(Contexto& ctx) {
    CantidadesPorCodigo stock;
    auto s = ctx.preparar("SELECT codigo_interno, stock_actual FROM productos");
    while (s.siguiente()) stock.emplace(s.texto(0), s.decimal(1, 3));
    return stock;
}

SaldoLocal saldo_local(Contexto& ctx) {
    // One statement reads both, so a movement committed meanwhile is in neither or in both.
    auto s = ctx.preparar(
        "SELECT NULL, COALESCE((SELECT MAX(id) FROM stock_movimientos), 0) "
        "UNION ALL SELECT codigo_interno, stock_actual FROM productos");
    SaldoLocal saldo;
    // The first row is taken as the one with the highest id, in column 1; the rows after it hold a
    // code and its stock.
    s.siguiente();
    saldo.ultimo_id = s.entero(1);
    while (s.siguiente()) saldo.stock.emplace(s.texto(0), s.decimal(1, 3));
    return saldo;
}

// Works in three steps: reads the batch, gives a UUID to rows that lack one, then builds the JSON.
// The UUID is stored and not just sent, so the same movement carries the same one if it is read
// again after the caller commits. Rows come in ascending id, so the last `id_local` can serve as
// the next `desde_id`.
std::vector<Json> movimientos_locales_pendientes(Contexto& ctx, int64_t desde_id, int64_t limite) {
    struct Fila {
        int64_t id;
        std::optional<std::string> uuid;
        std::string codigo, tipo;
        Decimal cantidad;
        std::optional<std::string> motivo;
        InstanteUtc fecha;
        std::optional<Decimal> anterior, resultante;
    };
    std::vector<Fila> filas;
    std::vector<int64_t> sin_uuid;
    {
        // The block ends the SELECT before the UPDATE below writes to the same table.
        auto s = ctx.preparar(
            "SELECT m.id, m.uuid, p.codigo_interno, m.tipo, m.cantidad, m.motivo, m.fecha, m.stock_anterior, "
            "m.stock_resultante FROM stock_movimientos m JOIN productos p ON p.id = m.producto_id "
            "WHERE m.origen = 'local' AND m.id > ?1 ORDER BY m.id LIMIT ?2");
        s.vincular_todos(desde_id, limite);
        while (s.siguiente()) {
            filas.push_back({s.entero(0), s.texto_opcional(1), s.texto(2), s.texto(3), s.decimal(4, 3),
                             s.texto_opcional(5), s.instante(6), s.decimal_opcional(7, 3), s.decimal_opcional(8, 3)});
            if (!filas.back().uuid) sin_uuid.push_back(filas.back().id);
        }
    }
    if (!sin_uuid.empty()) {
        // Old rows without one get a random version-4 UUID, as the column's default gives.
        auto s = ctx.preparar(
            "UPDATE stock_movimientos SET uuid = lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || "
            "'-4' || substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || "
            "substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6))) "
            "WHERE uuid IS NULL AND id IN (SELECT value FROM json_each(?1)) RETURNING id, uuid");
        // Only the rows of this batch are touched, and the test for NULL in the statement keeps a
        // UUID already given from being replaced.
        s.vincular(1, lista_json(sin_uuid));
        std::map<int64_t, std::string> dados;
        while (s.siguiente()) dados.emplace(s.entero(0), s.texto(1));
        // `at` throws if the UPDATE returned no row for an id, so no movement leaves without a
        // UUID.
        for (Fila& f : filas)
            if (!f.uuid) f.uuid = dados.at(f.id);
    }

    std::vector<Json> movimientos;
    movimientos.reserve(filas.size());
    for (const Fila& f : filas) {
        const Decimal delta = delta_de(f.tipo, f.cantidad, f.anterior, f.resultante).cuantizar(3);
        const auto motivo = texto_acotado(f.motivo, MAX_MOTIVO);
        Json m = Json::object();
        m["id_local"] = f.id;
        m["uuid"] = *f.uuid;
        m["codigo_interno"] = f.codigo;
        m["delta"] = delta.es_cero() ? 0.0 : delta.a_real();
        m["tipo"] = f.tipo;
        // The member is present even without a reason, as an explicit null.
        m["motivo"] = motivo ? Json(*motivo) : Json(nullptr);
        m["fecha"] = iso_sin_zona(f.fecha);
        movimientos.push_back(std::move(m));
    }
    return movimientos;
}

// Net change per product of all local movements after `desde_id`, with no limit on rows. It uses
// the same sign rule as the outgoing batch. Products without such movements are absent from the
// result, not zero.
CantidadesPorCodigo deltas_locales_pendientes(Contexto& ctx, int64_t desde_id) {
    auto s = ctx.preparar(
        "SELECT p.codigo_interno, m.tipo, m.cantidad, m.stock_anterior, m.stock_resultante "
        "FROM stock_movimientos m JOIN productos p ON p.id = m.producto_id WHERE m.origen = 'local' AND m.id > ?1");
    s.vincular(1, desde_id);
    CantidadesPorCodigo deltas;
    while (s.siguiente()) {
        const Decimal d = delta_de(s.texto(1), s.decimal(2, 3), s.decimal_opcional(3, 3), s.decimal_opcional(4, 3));
        // `emplace` leaves an existing entry as it is and returns it, so later movements are added
        // to it: -2 and then +5 for one code end as +3.
        auto [it, nuevo] = deltas.emplace(s.texto(0), d);
        if (!nuevo) it->second += d;
    }
    return deltas;
}

// Corrects the stock by a logged adjustment, not by overwriting it: a target of 12 with 15 in
// stock records a negative adjustment of 3. The result is false only when no product has that
// code; a stock already on target gives true.
bool llevar_a(Contexto& ctx, const std::string& codigo, const Decimal& objetivo, const std::string& motivo) {
    const auto id = producto_de(ctx, codigo);
    if (!id) return false;
    const Decimal diferencia = (objetivo - SqlProductoRepository(ctx).obtener_stock(*id)).cuantizar(3);
    // No difference means no row, so repeating the call with the same target does not grow the
    // log.
    if (!diferencia.es_cero()) {
        const auto tipo = diferencia.es_negativo() ? TipoMovimientoStock::AJUSTE_NEGATIVO : TipoMovimientoStock::AJUSTE_POSITIVO;
        // Origin "conciliacion" keeps the correction from going out as a local movement; it has no
        // remote sequence or terminal.
        registrar(ctx, *id, diferencia, {tipo, "conciliacion", motivo, ctx.ahora_utc(), std::nullopt, std::nullopt});
    }
    return true;
}

// True means the movement is in the log, now or from before; false means it was parked. All
// members are read before the first write, so one that is malformed throws with nothing staged.
bool aplicar_remoto(Contexto& ctx, const Json& movimiento) {
    namespace mj = miembros_json;
    Remoto r;
    r.secuencia = mj::entero(movimiento, "secuencia", MOVIMIENTO);
    // Checked before the other members are read, so a repeated delivery is accepted by its
    // sequence alone.
    if (ya_aplicado(ctx, r.secuencia)) return true;
    r.terminal = etiqueta_terminal(movimiento);
    r.delta = mj::decimal(movimiento, "delta", MOVIMIENTO).cuantizar(3);
    r.codigo = mj::texto(movimiento, "codigo_interno", MOVIMIENTO);
    r.tipo = mj::texto(movimiento, "tipo", MOVIMIENTO);
    r.fecha = fecha_remota(mj::texto(movimiento, "fecha", MOVIMIENTO));
    // The reason is optional: one that is not a string is dropped and the movement still goes
    // through.
    if (const auto m = opcional(movimiento, "motivo"); m && m->is_string()) {
        r.motivo = texto_acotado(m->get<std::string>(), MAX_MOTIVO);
    }

    if (const auto producto = producto_de(ctx, r.codigo)) {
        aplicar(ctx, *producto, r);
        return true;
    }
    // No product has this code yet. If the movement is delivered again while parked, the first
    // copy stays and the new one is ignored.
    ctx.preparar(
           "INSERT INTO stock_remoto_pendiente (remoto_secuencia, codigo_interno, delta, tipo, motivo, fecha, "
           "terminal_origen) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (remoto_secuencia) DO NOTHING")
        .vincular_todos(r.secuencia, r.codigo, r.delta, r.tipo, r.motivo, r.fecha, r.terminal)
        .ejecutar();
    return false;
}

int64_t contar_pendientes(Contexto& ctx) {
    auto s = ctx.preparar("SELECT COUNT(*) FROM stock_remoto_pendiente");
    s.siguiente();
    return s.entero(0);
}

// Retries the parked movements whose product now exists, in the order of their remote sequence,
// and returns how many moved the stock. The others stay parked for a later call.
int64_t aplicar_pendientes(Contexto& ctx) {
    std::vector<std::pair<int64_t, Remoto>> listos;
    {
        // The rows are collected first because applying each one deletes from the table this query
        // reads.
        auto s = ctx.preparar(
            "SELECT p.id, r.remoto_secuencia, r.codigo_interno, r.delta, r.tipo, r.motivo, r.fecha, r.terminal_origen "
            "FROM stock_remoto_pendiente r JOIN productos p ON p.codigo_interno = r.codigo_interno "
            "ORDER BY r.remoto_secuencia");
        while (s.siguiente()) {
            listos.emplace_back(s.entero(0), Remoto{s.entero(1), s.texto(2), s.decimal(3, 3), s.texto(4),
                                                    s.texto_opcional(5), s.instante(6),
                                                    s.texto_opcional(7).value_or("Otra caja")});
        }
    }
    int64_t aplicados = 0;
    for (const auto& [producto_id, r] : listos) {
        // Already in the log: only the parked copy goes, without moving the stock again or
        // counting it.
        if (ya_aplicado(ctx, r.secuencia)) {
            ctx.preparar("DELETE FROM stock_remoto_pendiente WHERE remoto_secuencia = ?").vincular(1, r.secuencia).ejecutar();
            continue;
        }
        aplicar(ctx, producto_id, r);
        ++aplicados;
    }
    return aplicados;
}

}  // namespace varnel::stock_compartido_store
