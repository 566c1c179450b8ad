/*
 * Reads sales, purchases, cash movements, registers and the catalogue with SQL and shapes each row
 * into JSON, and turns such a body into a sorted-key text and a 56-bit signature. The readers step
 * a prepared statement, convert columns through small helpers that keep SQL nulls as JSON nulls,
 * and collect the members in an `Objeto`. For a signature, the text goes into an `Escritor`, which
 * passes full buffers to a `HashEnHilo`, and `firma_de` cuts the digest down to an integer. The
 * catalogue has two routes, one through a JSON body and one straight from the rows; both must give
 * the same bytes, or their signatures stop agreeing.
 */
#include "infrastructure/sync/sync_queries.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "domain/arca/instantanea_fiscal.h"
#include "domain/value_objects/decimal.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/formas_almacenamiento.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/security/sha256.h"

namespace varnel::sync_queries {

namespace {

using namespace std::chrono;

// A stored decimal column as the number to send, holding the value to `escala` decimals (money
// 2, quantities 3), or none. A clean stored value (what every write leaves) is taken as it is.
std::optional<double> real(const Sentencia& s, int c, int escala) {
    // `escala` indexes POTENCIAS, so it must lie between 0 and 3. With scale 2, 12.35 becomes 1235
    // units, 1235 / 100 gives the same double back and it is returned untouched;
    // 0.30000000000000004 becomes 30 units, 0.3 differs from it, and Decimal does the rounding.
    // The limit is 2^52, below which a double still has room for the unit digit.
    sqlite3_stmt* st = s.nativa();
    if (sqlite3_column_type(st, c) == SQLITE_NULL) return std::nullopt;
    static constexpr double POTENCIAS[] = {1.0, 10.0, 100.0, 1000.0};
    const double v = sqlite3_column_double(st, c);
    if (v == 0) return 0.0;  // no "-0.0"
    const double p = POTENCIAS[escala];
    const double unidades = std::nearbyint(v * p);
    if (std::fabs(unidades) < 4503599627370496.0 && unidades / p == v) return v;
    return Decimal::desde_real(v, escala).a_real();
}

template <class T>
Json opcional(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json numero(const Sentencia& s, int c, int escala) { return opcional(real(s, c, escala)); }

// Zero goes out as the double 0.0, the same form that `real` gives a zero column.
Json numero(const Decimal& d) { return d.es_cero() ? Json(0.0) : Json(d.a_real()); }

Json texto(const Sentencia& s, int c) {
    if (s.es_nulo(c)) return nullptr;
    return s.texto(c);
}

// The null test comes first so that a missing number reaches the service as null and not as 0.
Json entero(const Sentencia& s, int c) {
    if (s.es_nulo(c)) return nullptr;
    return s.entero(c);
}

Json momento(const Sentencia& s, int c) {
    if (s.es_nulo(c)) return nullptr;
    return iso_sin_zona(s.instante(c));
}

// An object of members in the given order, built without searching for each key.
class Objeto {
public:
    explicit Objeto(std::size_t miembros) { o_.reserve(miembros); }
    // Appends without looking for an equal key, so the caller must give each key once.
    Objeto& operator()(const char* clave, Json valor) {
        o_.emplace_back(clave, std::move(valor));
        return *this;
    }
    // Moves the members out, so it is the last call on the object.
    Json fin() { return Json(std::move(o_)); }

private:
    Json::object_t o_;
};

// ---- Sales ----

constexpr const char* COLUMNAS_VENTA =
    "SELECT id, numero, tipo_comprobante, punto_venta, fecha, subtotal, descuento, impuestos, total, "
    "condicion_venta, estado, motivo_anulacion FROM ventas ";

// The ids travel as one JSON array in a single parameter, so the SQL text is the same for any
// batch size. The LEFT JOIN keeps a line whose product row is missing, with a null name.
constexpr const char* LINEAS_DE_VENTAS =
    "SELECT d.venta_id, p.nombre, d.cantidad, d.precio_unitario, d.subtotal, d.incluido_en_menu "
    "FROM venta_detalle d LEFT JOIN productos p ON p.id = d.producto_id "
    "WHERE d.venta_id IN (SELECT value FROM json_each(?1)) ORDER BY d.venta_id, d.id";

// The order by payment id within a sale decides the order in which its media appear in the body.
constexpr const char* PAGOS_DE_VENTAS =
    "SELECT vp.venta_id, fp.tipo, vp.monto FROM venta_pagos vp "
    "LEFT JOIN formas_pago fp ON fp.id = vp.forma_pago_id "
    "WHERE vp.venta_id IN (SELECT value FROM json_each(?1)) ORDER BY vp.venta_id, vp.id";

// Reads the sale headers of `s` and completes them with their lines and payment media: one
// statement for all the lines and one for all the payments.
std::vector<Json> leer_ventas(Contexto& ctx, Sentencia& s) {
    std::vector<Json> ventas;
    std::vector<int64_t> ids;
    while (s.siguiente()) {
        const int64_t id = s.entero(0);
        ids.push_back(id);
        // Column numbers follow COLUMNAS_VENTA. `detalles` and `pagos` start as empty arrays, so a
        // sale without lines or payments sends [] and the loops below can append without creating
        // them.
        ventas.push_back(Objeto(14)("id_local", id)("numero", s.entero(1))("tipo_comprobante", texto(s, 2))(
                             "punto_venta", entero(s, 3))("fecha", momento(s, 4))("subtotal", numero(s, 5, 2))(
                             "descuento", numero(s, 6, 2))("impuestos", numero(s, 7, 2))("total", numero(s, 8, 2))(
                             "condicion_venta", texto(s, 9))("estado", texto(s, 10))(
                             "motivo_anulacion", texto(s, 11))("detalles", Json::array())("pagos", Json::array())
                             .fin());
    }
    if (ventas.empty()) return ventas;

    // From sale id to its index in `ventas`. Both statements below filter by these same ids, so
    // `at` finds the sale of every row they return.
    std::unordered_map<int64_t, std::size_t> posicion;
    posicion.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) posicion.emplace(ids[i], i);
    const std::string lista = lista_json(ids);

    auto lineas = ctx.preparar(LINEAS_DE_VENTAS);
    lineas.vincular(1, lista);
    while (lineas.siguiente()) {
        Json& venta = ventas[posicion.at(lineas.entero(0))];
        venta["detalles"].push_back(Objeto(5)("producto_nombre", texto(lineas, 1))("cantidad", numero(lineas, 2, 3))(
                                        "precio_unitario", numero(lineas, 3, 2))("subtotal", numero(lineas, 4, 2))(
                                        "incluido_en_menu", lineas.bandera(5))
                                        .fin());
    }

    // Per sale, the media in the order of their first payment, each with its payments added.
    std::vector<std::vector<std::pair<Json, Decimal>>> medios(ventas.size());
    auto pagos = ctx.preparar(PAGOS_DE_VENTAS);
    pagos.vincular(1, lista);
    while (pagos.siguiente()) {
        auto& de_venta = medios[posicion.at(pagos.entero(0))];
        // Media are told apart by `tipo` and not by the payment form's id: two forms with the same
        // type are merged, and payments with a null type gather under a null medium. Payments A
        // 100, B 50, A 20 end as A 120, B 50.
        Json medio = texto(pagos, 1);
        // Amounts are added as Decimal and become doubles only when the member is written, so the
        // sum does not gather binary rounding errors.
        const Decimal monto = pagos.decimal(2, 2);
        const auto it = std::find_if(de_venta.begin(), de_venta.end(), [&](const auto& m) { return m.first == medio; });
        if (it == de_venta.end()) de_venta.emplace_back(std::move(medio), monto);
        else it->second += monto;
    }
    for (std::size_t i = 0; i < ventas.size(); ++i) {
        Json& lista_pagos = ventas[i]["pagos"];
        for (auto& [medio, importe] : medios[i])
            lista_pagos.push_back(Objeto(2)("medio", std::move(medio))("importe", numero(importe.cuantizar(2))).fin());
    }
    return ventas;
}

// ---- Purchases ----

constexpr const char* COLUMNAS_COMPRA =
    "SELECT c.id, pr.razon_social, c.nro_comprobante, c.tipo_comprobante, c.fecha, c.total, c.estado, "
    "c.motivo_anulacion FROM compras c LEFT JOIN proveedores pr ON pr.id = c.proveedor_id ";

// One joined row holds the whole purchase, so no further statement is needed. A purchase without a
// matching supplier row keeps its place with a null name.
std::vector<Json> leer_compras(Sentencia& s) {
    std::vector<Json> compras;
    while (s.siguiente()) {
        compras.push_back(Objeto(8)("id_local", s.entero(0))("proveedor_nombre", texto(s, 1))(
                              "nro_comprobante", texto(s, 2))("tipo_comprobante", texto(s, 3))(
                              "fecha", formatear_fecha(s.fecha(4)))("total", numero(s, 5, 2))("estado", texto(s, 6))(
                              "motivo_anulacion", texto(s, 7))
                              .fin());
    }
    return compras;
}

// Counts back whole 24-hour days from the current instant, not from midnight: at 15:00 the bound
// is also 15:00.
InstanteUtc hace_dias(Contexto& ctx, int dias) { return ctx.ahora_utc() - days(dias); }

// ---- Signature ----

// The text of a body, written into a buffer. With `vaciar`, a full buffer is handed to it with
// the count of bytes written, and it may give another buffer back in its place: a large text goes
// in pieces that stay in the cache. Without, the buffer grows.
class Escritor {
public:
    using Vaciar = std::function<void(std::string& buffer, std::size_t usado)>;

    // The size of `buf_` is the room available, not the amount written; the written part ends at
    // `p_`. Since `p_` points into `buf_`, whatever resizes or exchanges the buffer must set it
    // again.
    explicit Escritor(std::size_t capacidad, Vaciar vaciar = {}) : capacidad_(capacidad), vaciar_(std::move(vaciar)) {
        buf_.resize(capacidad);
        p_ = buf_.data();
    }

    // Room for `n` more bytes at the returned place.
    char* reservar(std::size_t n) {
        // May hand over or reallocate the buffer, so a place returned earlier is no longer valid
        // after this call. It does not advance `p_`; the caller does so after writing.
        if (static_cast<std::size_t>(buf_.data() + buf_.size() - p_) < n) hacer_lugar(n);
        return p_;
    }

    // The increment is a separate step after the write because `reservar` may itself move `p_`.
    void caracter(char c) { *reservar(1) = c, ++p_; }
    template <std::size_t N>
    void literal(const char (&s)[N]) {
        // N counts the terminating zero of the literal, which must not reach the text.
        std::memcpy(reservar(N - 1), s, N - 1);
        p_ += N - 1;
    }
    void bandera(bool b) {
        if (b) literal("true");
        else literal("false");
    }
    void nulo() { literal("null"); }

    // As the JSON library writes a string: control characters, '"' and '\\' escaped, every
    // other byte as it is.
    void texto(std::string_view t) {
        static constexpr char HEX[] = "0123456789abcdef";
        char* p = reservar(t.size() * 6 + 2);
        *p++ = '"';
        for (const char ch : t) {
            // Where char is signed, the bytes of non-ASCII characters are negative and would pass
            // for control characters without this cast.
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 0x20 && c != '"' && c != '\\') {
                *p++ = ch;
                continue;
            }
            *p++ = '\\';
            switch (c) {
                case '"': *p++ = '"'; break;
                case '\\': *p++ = '\\'; break;
                case '\b': *p++ = 'b'; break;
                case '\f': *p++ = 'f'; break;
                case '\n': *p++ = 'n'; break;
                case '\r': *p++ = 'r'; break;
                case '\t': *p++ = 't'; break;
                default: *p++ = 'u', *p++ = '0', *p++ = '0', *p++ = HEX[c >> 4], *p++ = HEX[c & 0xF];
            }
        }
        *p++ = '"';
        p_ = p;
    }

    template <class T>
    void entero(T valor) {
        // A 64-bit integer takes at most 20 characters, sign included, so the conversion cannot
        // run out of room.
        char* p = reservar(24);
        p_ = std::to_chars(p, p + 24, valor).ptr;
    }

    // As the JSON library writes a double (shortest text that reads back, ".0" on a whole
    // number, null when not finite). A value of at most three decimals well inside the range
    // of exact decimals, which is what the stored amounts are, is written from its digits; the
    // library's conversion would give the same text.
    void real(double x) {
        char* p = reservar(64);
        if (!std::isfinite(x)) {
            nulo();
            return;
        }
        // Zero keeps its sign here, as -0.0, and is handled apart because the thousandths path
        // below starts at 0.001.
        if (x == 0) {
            p_ = escribir_cero(p, x);
            return;
        }
        // The value as a whole number of thousandths: 12.35 gives 12350. Under the 1e12 limit
        // below, the count stays under 2^53, so the double holds it exactly and it fits in
        // int64_t.
        const double milesimas = std::nearbyint(x * 1000.0);
        const double a = std::fabs(x);
        if (a >= 0.001 && a < 1e12) {
            // How far the three-decimal value is from x, exactly: well below half the gap to
            // the next double on either side, that value is the shortest that reads back as x.
            const double resto = std::fma(x, 1000.0, -milesimas);
            // The gap towards zero is never larger than the one on the other side. `resto` is
            // scaled by 1000, so the factor 400 means 0.4 of that gap. For 0.30000000000000004,
            // `resto` is about 4.4e-14 against a limit of about 2.2e-14, so the short text 0.3 is
            // refused and the library writes all the digits.
            const double hueco = a - std::nextafter(a, 0.0);
            if (std::fabs(resto) < 400.0 * hueco) {
                p_ = escribir_milesimas(p, static_cast<int64_t>(milesimas));
                return;
            }
        }
        p_ = nlohmann::detail::to_chars(p, p + 64, x);
    }

    std::string_view escrito() const { return {buf_.data(), static_cast<std::size_t>(p_ - buf_.data())}; }
    // Uses up the writer. It returns the complete text only when there is no `vaciar_`, since
    // otherwise the earlier pieces have already been handed over.
    std::string texto_entero() && {
        buf_.resize(static_cast<std::size_t>(p_ - buf_.data()));
        return std::move(buf_);
    }
    // Whoever writes through a callback must call this once more after the last write, because the
    // destructor does not hand over what remains. The buffer that comes back may be smaller, even
    // empty, so it is brought up to the working size before `p_` is set to its start.
    void vaciar() {
        if (!vaciar_) return;
        vaciar_(buf_, escrito().size());
        if (buf_.size() < capacidad_) buf_.resize(capacidad_);
        p_ = buf_.data();
    }

private:
    static char* escribir_cero(char* p, double x) {
        if (std::signbit(x)) *p++ = '-';
        std::memcpy(p, "0.0", 3);
        return p + 3;
    }

    // `m` thousandths as "entero.decimales", trailing zeros of the decimals dropped but one.
    static char* escribir_milesimas(char* p, int64_t m) {
        // The sign is written first because the whole part may be 0 and would lose it: -500 gives
        // -0.5.
        if (m < 0) *p++ = '-', m = -m;
        p = std::to_chars(p, p + 20, m / 1000).ptr;
        *p++ = '.';
        // Digits are written until nothing remains: 12350 leaves 350 and gives 12.35, 1005 leaves
        // 5 and gives 1.005, and 2000 leaves 0 and gives 2.0.
        int resto = static_cast<int>(m % 1000);
        if (resto == 0) {
            *p++ = '0';
            return p;
        }
        *p++ = static_cast<char>('0' + resto / 100);
        resto %= 100;
        if (resto == 0) return p;
        *p++ = static_cast<char>('0' + resto / 10);
        resto %= 10;
        if (resto != 0) *p++ = static_cast<char>('0' + resto);
        return p;
    }

    void hacer_lugar(std::size_t n) {
        // Handing over comes before growing, and only when something has been written, so no empty
        // piece goes out. A single reservation larger than the buffer still falls through to the
        // growth below.
        if (vaciar_ && p_ != buf_.data()) {
            vaciar();
            if (buf_.size() >= n) return;
        }
        // The position is kept as a count because the resize may move the buffer.
        const auto usado = static_cast<std::size_t>(p_ - buf_.data());
        buf_.resize(std::max(buf_.size() * 2, usado + n));
        p_ = buf_.data() + usado;
    }

    std::size_t capacidad_;
    std::string buf_;
    char* p_;
    Vaciar vaciar_;
};

// The SHA-256 of a text handed over in pieces, taken on a thread of its own while the caller
// writes the next piece. The pieces pass through one slot by exchange of buffers, never copied;
// the thread starts with the second piece, so a small text is hashed on the caller's thread.
class HashEnHilo {
public:
    HashEnHilo() = default;
    HashEnHilo(const HashEnHilo&) = delete;
    HashEnHilo& operator=(const HashEnHilo&) = delete;
    // Joins the thread also when writing the text throws; destroying a std::thread that is still
    // joinable would end the program.
    ~HashEnHilo() { cerrar(); }

    // Takes the first `largo` bytes of `pieza` and leaves another buffer in its place.
    void entregar(std::string& pieza, std::size_t largo) {
        // The first piece only waits in the slot, and the writer gets the slot's empty string
        // back. If no second piece comes, `digesto` hashes it without a thread.
        if (!primera_) {
            primera_ = true;
            std::swap(pieza, casilla_);
            largo_ = largo;
            return;
        }
        if (!hilo_.joinable()) {
            // Set without the lock because the thread does not exist yet; its start makes the
            // earlier writes visible to it.
            lleno_ = true;  // the first piece waits in the slot
            hilo_ = std::thread([this] { trabajar(); });
        }
        std::unique_lock bloqueo(mutex_);
        // Waits until the worker has emptied the slot, which keeps the writer at most one waiting
        // piece ahead of the hash and keeps the pieces in order.
        cambio_.wait(bloqueo, [&] { return !lleno_; });
        std::swap(pieza, casilla_);
        largo_ = largo;
        lleno_ = true;
        cambio_.notify_all();
    }

    // The 32-byte digest of every piece handed over.
    std::string digesto() {
        // Without a thread there was at most one piece. With none, the result is the digest of the
        // empty text.
        if (!hilo_.joinable()) {
            if (primera_) hash_.actualizar(std::string_view(casilla_.data(), largo_));
            return hash_.bytes();
        }
        // Joining first lets the worker finish the piece still in the slot, and makes `error_` and
        // `hash_` readable here without the lock.
        cerrar();
        if (error_) std::rethrow_exception(error_);
        return hash_.bytes();
    }

private:
    // Can be called twice: after `digesto` has joined the thread, the destructor finds nothing to
    // join.
    void cerrar() {
        if (!hilo_.joinable()) return;
        {
            std::lock_guard bloqueo(mutex_);
            // Set under the lock so that the worker cannot miss the notice between testing its
            // condition and going to sleep.
            fin_ = true;
        }
        cambio_.notify_all();
        hilo_.join();
    }

    void trabajar() {
        std::string propia;
        for (;;) {
            std::size_t largo = 0;
            {
                std::unique_lock bloqueo(mutex_);
                cambio_.wait(bloqueo, [&] { return lleno_ || fin_; });
                // A full slot takes priority over `fin_`, so the last piece is hashed before the
                // thread ends.
                if (!lleno_) return;
                // The worker leaves its previous buffer in the slot, from where the next exchange
                // returns it to the writer; the same few buffers go round. Hashing happens after
                // the lock is released, so the writer can refill the slot meanwhile.
                std::swap(propia, casilla_);
                largo = largo_;
                lleno_ = false;
            }
            cambio_.notify_all();
            // After a failure the worker keeps emptying the slot without hashing. If it stopped,
            // `entregar` would wait forever for room.
            if (error_) continue;
            try {
                hash_.actualizar(std::string_view(propia.data(), largo));
            } catch (...) {
                error_ = std::current_exception();
            }
        }
    }

    // Used by one thread at a time: by the worker while it runs, and by the caller when there is
    // no worker or after the join.
    Sha256Incremental hash_;
    std::mutex mutex_;
    std::condition_variable cambio_;
    std::string casilla_;
    std::size_t largo_ = 0;
    // Tells that a piece was handed over; only the caller's thread uses it, so it needs no lock.
    bool primera_ = false;
    // Once the thread runs, `mutex_` guards this flag together with `fin_`, `casilla_` and
    // `largo_`.
    bool lleno_ = false;
    bool fin_ = false;
    std::exception_ptr error_;  // of the thread, read after it ends
    std::thread hilo_;
};

// The JSON text of `j` as the serialiser of the JSON library writes it (same numbers, same
// escapes), but with every object's keys sorted.
void escribir(Escritor& out, const Json& j) {
    switch (j.type()) {
        case Json::value_t::object: {
            // The members by key: on the stack for the small objects of the bodies (a row has
            // at most a dozen), sorted by insertion.
            using Miembro = const Json::object_t::value_type*;
            const auto& o = j.get_ref<const Json::object_t&>();
            std::array<Miembro, 24> pila;
            std::vector<Miembro> monton;
            Miembro* miembros = pila.data();
            if (o.size() > pila.size()) {
                monton.resize(o.size());
                miembros = monton.data();
            }
            std::size_t n = 0;
            for (const auto& m : o) {
                // Shifts larger keys up and drops the new one in its place, moving pointers and
                // not members. Keys compare byte by byte: productos, clientes, deposito_id,
                // punto_venta come out as clientes, deposito_id, productos, punto_venta.
                std::size_t k = n++;
                for (; k > 0 && m.first < miembros[k - 1]->first; --k) miembros[k] = miembros[k - 1];
                miembros[k] = &m;
            }
            out.caracter('{');
            for (std::size_t i = 0; i < n; ++i) {
                if (i) out.caracter(',');
                out.texto(miembros[i]->first);
                out.caracter(':');
                escribir(out, miembros[i]->second);
            }
            out.caracter('}');
            return;
        }
        case Json::value_t::array: {
            out.caracter('[');
            bool primero = true;
            // Elements keep their order, so the same rows in another order give another signature.
            for (const auto& e : j) {
                if (!primero) out.caracter(',');
                primero = false;
                escribir(out, e);
            }
            out.caracter(']');
            return;
        }
        case Json::value_t::string: out.texto(j.get_ref<const std::string&>()); return;
        case Json::value_t::boolean: out.bandera(j.get<bool>()); return;
        case Json::value_t::number_integer: out.entero(j.get<int64_t>()); return;
        case Json::value_t::number_unsigned: out.entero(j.get<uint64_t>()); return;
        case Json::value_t::number_float: out.real(j.get<double>()); return;
        default: out.nulo(); return;
    }
}

void escribir_texto(Escritor& out, const Sentencia& s, int c) {
    sqlite3_stmt* st = s.nativa();
    if (sqlite3_column_type(st, c) == SQLITE_NULL) return out.nulo();
    // The text must be asked for before the byte count: the first call may convert the column, and
    // the count then refers to the converted UTF-8. SQLite owns the bytes only until the row
    // changes, so they are written at once.
    const auto* datos = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    out.texto(std::string_view(datos, static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
}

void escribir(Escritor& out, const std::optional<double>& x) {
    if (x) out.real(*x);
    else out.nulo();
}

void escribir(Escritor& out, const std::optional<int64_t>& v) {
    if (v) out.entero(*v);
    else out.nulo();
}

// ---- Catalogue ----

// Every customer by id with its balance: a charge adds to what the customer owes; every other
// movement takes from it. Two statements.
template <class Cliente>
void leer_clientes(Contexto& ctx, Cliente&& cliente) {
    // Balances are gathered first, so each customer costs a map lookup instead of a statement. A
    // charge of 100 and another movement of 30 leave 70.
    std::unordered_map<int64_t, std::optional<double>> saldos;
    auto m = ctx.preparar(
        "SELECT cliente_id, ROUND(SUM(CASE WHEN tipo = 'cargo' THEN monto ELSE -monto END), 2) "
        "FROM movimientos_cuenta_corriente GROUP BY cliente_id");
    while (m.siguiente()) saldos.emplace(m.entero(0), real(m, 1, 2));

    // Both `escribir_catalogo` and `catalogo_completo` read these columns by number, so a change
    // in their order must be made in both.
    auto c = ctx.preparar(
        "SELECT id, codigo, razon_social, nombre_fantasia, tipo_doc, nro_doc, email, telefono, activo "
        "FROM clientes ORDER BY id");
    while (c.siguiente()) {
        const auto saldo = saldos.find(c.entero(0));
        // A customer without movements owes 0.0, while one whose sum is null keeps the null.
        cliente(static_cast<const Sentencia&>(c), saldo == saldos.end() ? std::optional<double>(0.0) : saldo->second);
    }
}

// Every product by id with its rubro's name.
template <class Producto>
void leer_productos(Contexto& ctx, Producto&& producto) {
    // The column numbers are shared in the same way as those of the customers.
    auto p = ctx.preparar(
        "SELECT p.id, p.codigo_interno, p.codigo_barras, p.nombre, r.nombre, p.precio_costo, p.precio_venta, "
        "p.stock_actual, p.stock_minimo, p.activo FROM productos p LEFT JOIN rubros r ON r.id = p.rubro_id "
        "ORDER BY p.id");
    while (p.siguiente()) producto(static_cast<const Sentencia&>(p));
}

// The catalogue body's text as `escribir` writes the body that catalogo_completo and
// cuerpo_catalogo build from the same rows: members by key.
void escribir_catalogo(Escritor& out, Contexto& ctx, const IdentidadTerminal& identidad) {
    // The keys are sorted by hand here. A member added to `catalogo_completo` or `cuerpo_catalogo`
    // must also be added here, at its alphabetical place, or `firma_catalogo` no longer equals
    // `firma` of the built body.
    out.literal("{\"clientes\":[");
    bool primero = true;
    leer_clientes(ctx, [&](const Sentencia& c, const std::optional<double>& saldo) {
        // `exchange` returns true only for the first row, so commas fall between elements and an
        // empty table gives [].
        if (!std::exchange(primero, false)) out.caracter(',');
        out.literal("{\"activo\":");
        out.bandera(c.bandera(8));
        out.literal(",\"codigo\":");
        escribir_texto(out, c, 1);
        out.literal(",\"email\":");
        escribir_texto(out, c, 6);
        out.literal(",\"id_local\":");
        out.entero(c.entero(0));
        out.literal(",\"nombre_fantasia\":");
        escribir_texto(out, c, 3);
        out.literal(",\"nro_doc\":");
        escribir_texto(out, c, 5);
        out.literal(",\"razon_social\":");
        escribir_texto(out, c, 2);
        out.literal(",\"saldo\":");
        escribir(out, saldo);
        out.literal(",\"telefono\":");
        escribir_texto(out, c, 7);
        out.literal(",\"tipo_doc\":");
        escribir_texto(out, c, 4);
        out.caracter('}');
    });
    out.literal("],\"deposito_id\":");
    escribir(out, identidad.deposito_id);
    out.literal(",\"productos\":[");
    // The flag is shared by both lists and must be set again, or the first product would follow a
    // stray comma.
    primero = true;
    leer_productos(ctx, [&](const Sentencia& p) {
        if (!std::exchange(primero, false)) out.caracter(',');
        out.literal("{\"activo\":");
        out.bandera(p.bandera(9));
        out.literal(",\"codigo_barras\":");
        escribir_texto(out, p, 2);
        out.literal(",\"codigo_interno\":");
        escribir_texto(out, p, 1);
        out.literal(",\"id_local\":");
        out.entero(p.entero(0));
        out.literal(",\"nombre\":");
        escribir_texto(out, p, 3);
        out.literal(",\"precio_costo\":");
        // The scales, 2 for prices and 3 for stock, must match those passed to `numero` in
        // `catalogo_completo`, or the same row could give two texts.
        escribir(out, real(p, 5, 2));
        out.literal(",\"precio_venta\":");
        escribir(out, real(p, 6, 2));
        out.literal(",\"rubro\":");
        escribir_texto(out, p, 4);
        out.literal(",\"stock_actual\":");
        escribir(out, real(p, 7, 3));
        out.literal(",\"stock_minimo\":");
        escribir(out, real(p, 8, 3));
        out.caracter('}');
    });
    out.literal("],\"punto_venta\":");
    escribir(out, identidad.punto_venta);
    out.caracter('}');
}

// The signature of the text that `escribir_cuerpo` writes: the first 7 bytes of its SHA-256,
// big-endian. The text goes to the hash in pieces of 64 KiB, hashed while the next is written.
template <class Escribir>
int64_t firma_de(Escribir&& escribir_cuerpo) {
    // Declared before the writer, whose callback refers to it.
    HashEnHilo hash;
    Escritor out(1 << 16, [&](std::string& pieza, std::size_t largo) { hash.entregar(pieza, largo); });
    escribir_cuerpo(out);
    // Hands over the tail that never filled a buffer; without it the digest would lack the end of
    // the text.
    out.vaciar();
    const std::string digesto = hash.digesto();
    uint64_t valor = 0;
    // Each round shifts the earlier bytes up by eight bits: 0x12 then 0x34 gives 0x1234. Seven
    // bytes leave the top byte at zero, so the result is never negative as int64_t.
    for (int i = 0; i < 7; ++i) valor = (valor << 8) | static_cast<unsigned char>(digesto[static_cast<std::size_t>(i)]);
    return static_cast<int64_t>(valor);
}

}  // namespace

// `desde_id` itself is left out: 100 with a limit of 50 gives up to 50 sales from id 101 on. Sales
// are not filtered by state, so cancelled ones go too, with `estado` and `motivo_anulacion`.
std::vector<Json> ventas_pendientes(Contexto& ctx, int64_t desde_id, int64_t limite) {
    auto s = ctx.preparar(std::string(COLUMNAS_VENTA) + "WHERE id > ?1 ORDER BY id LIMIT ?2");
    s.vincular_todos(desde_id, limite);
    return leer_ventas(ctx, s);
}

std::vector<Json> ventas_por_id_local(Contexto& ctx, const std::vector<int64_t>& ids) {
    if (ids.empty()) return {};
    // The list works as a set: an id given twice still returns its sale once.
    auto s = ctx.preparar(std::string(COLUMNAS_VENTA) + "WHERE id IN (SELECT value FROM json_each(?1)) ORDER BY id");
    s.vincular(1, lista_json(ids));
    return leer_ventas(ctx, s);
}

std::vector<int64_t> ids_ventas_recientes(Contexto& ctx, int64_t hasta_id, int dias) {
    auto s = ctx.preparar("SELECT id FROM ventas WHERE id <= ?1 AND fecha >= ?2 ORDER BY id");
    s.vincular_todos(hasta_id, hace_dias(ctx, dias));
    std::vector<int64_t> ids;
    while (s.siguiente()) ids.push_back(s.entero(0));
    return ids;
}

// Pages by id like the sales, leaving out `desde_id`. The ids are qualified because the supplier
// table is joined in.
std::vector<Json> compras_pendientes(Contexto& ctx, int64_t desde_id, int64_t limite) {
    auto s = ctx.preparar(std::string(COLUMNAS_COMPRA) + "WHERE c.id > ?1 ORDER BY c.id LIMIT ?2");
    s.vincular_todos(desde_id, limite);
    return leer_compras(s);
}

std::vector<Json> compras_por_id_local(Contexto& ctx, const std::vector<int64_t>& ids) {
    if (ids.empty()) return {};
    auto s = ctx.preparar(std::string(COLUMNAS_COMPRA) +
                          "WHERE c.id IN (SELECT value FROM json_each(?1)) ORDER BY c.id");
    s.vincular(1, lista_json(ids));
    return leer_compras(s);
}

// Each movement is complete in its own row; one not tied to a sale or a register sends null for
// that id.
std::vector<Json> movimientos_caja_pendientes(Contexto& ctx, int64_t desde_id, int64_t limite) {
    auto s = ctx.preparar(
        "SELECT id, tipo, concepto, monto, fecha, venta_id, caja_id FROM movimientos_caja "
        "WHERE id > ?1 ORDER BY id LIMIT ?2");
    s.vincular_todos(desde_id, limite);
    std::vector<Json> movimientos;
    while (s.siguiente()) {
        movimientos.push_back(Objeto(7)("id_local", s.entero(0))("tipo", texto(s, 1))("concepto", texto(s, 2))(
                                  "monto", numero(s, 3, 2))("fecha", momento(s, 4))("venta_id_local", entero(s, 5))(
                                  "caja_id_local", entero(s, 6))
                                  .fin());
    }
    return movimientos;
}

Json cajas_recientes(Contexto& ctx, int dias) {
    auto s = ctx.preparar(
        "SELECT id, fecha_apertura, fecha_cierre, monto_inicial, monto_final_declarado, monto_final_sistema, "
        "diferencia, estado FROM cajas WHERE fecha_apertura >= ?1 OR estado = 'abierta' ORDER BY id");
    s.vincular(1, hace_dias(ctx, dias));
    Json cajas = Json::array();
    while (s.siguiente()) {
        // The closing columns pass through helpers that keep nulls, so a register without closing
        // data sends null and not zero amounts.
        cajas.push_back(Objeto(8)("id_local", s.entero(0))("fecha_apertura", momento(s, 1))(
                            "fecha_cierre", momento(s, 2))("monto_inicial", numero(s, 3, 2))(
                            "monto_final_declarado", numero(s, 4, 2))("monto_final_sistema", numero(s, 5, 2))(
                            "diferencia", numero(s, 6, 2))("estado", texto(s, 7))
                            .fin());
    }
    return cajas;
}

Json catalogo_completo(Contexto& ctx) {
    // The order of these two reads and of the members does not affect the signature, since the
    // text sorts the keys; the order of the rows does, and both queries fix it by id.
    Json clientes = Json::array();
    leer_clientes(ctx, [&](const Sentencia& c, const std::optional<double>& saldo) {
        clientes.push_back(Objeto(10)("id_local", c.entero(0))("codigo", texto(c, 1))("razon_social", texto(c, 2))(
                               "nombre_fantasia", texto(c, 3))("tipo_doc", texto(c, 4))("nro_doc", texto(c, 5))(
                               "email", texto(c, 6))("telefono", texto(c, 7))("saldo", opcional(saldo))(
                               "activo", c.bandera(8))
                               .fin());
    });
    Json productos = Json::array();
    leer_productos(ctx, [&](const Sentencia& p) {
        productos.push_back(Objeto(10)("id_local", p.entero(0))("codigo_interno", texto(p, 1))(
                                "codigo_barras", texto(p, 2))("nombre", texto(p, 3))("rubro", texto(p, 4))(
                                "precio_costo", numero(p, 5, 2))("precio_venta", numero(p, 6, 2))(
                                "stock_actual", numero(p, 7, 3))("stock_minimo", numero(p, 8, 3))(
                                "activo", p.bandera(9))
                                .fin());
    });
    return Objeto(2)("productos", std::move(productos))("clientes", std::move(clientes)).fin();
}

IdentidadTerminal identidad_terminal(const TerminalConfig& terminal, const EmpresaConfig& empresa) {
    if (!terminal.deposito_id) return {};
    return {terminal.deposito_id, empresa.punto_venta_default};
}

// Takes the catalogue by value and moves both lists out, so a caller that moves its own in copies
// no rows. `at` throws if either list is missing.
Json cuerpo_catalogo(Json catalogo, const IdentidadTerminal& identidad) {
    return Objeto(4)("productos", std::move(catalogo.at("productos")))("clientes", std::move(catalogo.at("clientes")))(
               "deposito_id", opcional(identidad.deposito_id))("punto_venta", opcional(identidad.punto_venta))
        .fin();
}

Json cuerpo_cajas(Json cajas, const IdentidadTerminal& identidad) {
    return Objeto(3)("deposito_id", opcional(identidad.deposito_id))("punto_venta", opcional(identidad.punto_venta))(
               "cajas", std::move(cajas))
        .fin();
}

// Without a callback the buffer grows from 64 KiB and ends up holding the whole text.
std::string texto_canonico(const Json& cuerpo) {
    Escritor out(1 << 16);
    escribir(out, cuerpo);
    return std::move(out).texto_entero();
}

// Uses the same writer as `texto_canonico`, so it signs exactly those bytes while keeping only a
// few pieces in memory.
int64_t firma(const Json& cuerpo) {
    return firma_de([&](Escritor& out) { escribir(out, cuerpo); });
}

std::string texto_canonico_catalogo(Contexto& ctx, const IdentidadTerminal& identidad) {
    Escritor out(1 << 16);
    escribir_catalogo(out, ctx, identidad);
    return std::move(out).texto_entero();
}

// Rows are read, written and hashed in one pass, so neither the body nor the whole text is held in
// memory.
int64_t firma_catalogo(Contexto& ctx, const IdentidadTerminal& identidad) {
    return firma_de([&](Escritor& out) { escribir_catalogo(out, ctx, identidad); });
}

}  // namespace varnel::sync_queries
