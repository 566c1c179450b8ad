#include "infrastructure/sync/sync_queries.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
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

// A stored decimal column as a JSON number holding the value to `escala` decimals (money 2,
// quantities 3), or null. A clean stored value (what every write leaves) is taken as it is.
Json numero(const Sentencia& s, int c, int escala) {
    sqlite3_stmt* st = s.nativa();
    if (sqlite3_column_type(st, c) == SQLITE_NULL) return nullptr;
    static constexpr double POTENCIAS[] = {1.0, 10.0, 100.0, 1000.0};
    const double v = sqlite3_column_double(st, c);
    if (v == 0) return 0.0;  // no "-0.0"
    const double p = POTENCIAS[escala];
    const double unidades = std::nearbyint(v * p);
    if (std::fabs(unidades) < 4503599627370496.0 && unidades / p == v) return v;
    return Decimal::desde_real(v, escala).a_real();
}

Json numero(const Decimal& d) { return d.es_cero() ? Json(0.0) : Json(d.a_real()); }

Json texto(const Sentencia& s, int c) {
    if (s.es_nulo(c)) return nullptr;
    return s.texto(c);
}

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
    Objeto& operator()(const char* clave, Json valor) {
        o_.emplace_back(clave, std::move(valor));
        return *this;
    }
    Json fin() { return Json(std::move(o_)); }

private:
    Json::object_t o_;
};

// ---- Sales ----

constexpr const char* COLUMNAS_VENTA =
    "SELECT id, numero, tipo_comprobante, punto_venta, fecha, subtotal, descuento, impuestos, total, "
    "condicion_venta, estado, motivo_anulacion FROM ventas ";

constexpr const char* LINEAS_DE_VENTAS =
    "SELECT d.venta_id, p.nombre, d.cantidad, d.precio_unitario, d.subtotal, d.incluido_en_menu "
    "FROM venta_detalle d LEFT JOIN productos p ON p.id = d.producto_id "
    "WHERE d.venta_id IN (SELECT value FROM json_each(?1)) ORDER BY d.venta_id, d.id";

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
        ventas.push_back(Objeto(14)("id_local", id)("numero", s.entero(1))("tipo_comprobante", texto(s, 2))(
                             "punto_venta", entero(s, 3))("fecha", momento(s, 4))("subtotal", numero(s, 5, 2))(
                             "descuento", numero(s, 6, 2))("impuestos", numero(s, 7, 2))("total", numero(s, 8, 2))(
                             "condicion_venta", texto(s, 9))("estado", texto(s, 10))(
                             "motivo_anulacion", texto(s, 11))("detalles", Json::array())("pagos", Json::array())
                             .fin());
    }
    if (ventas.empty()) return ventas;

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
        Json medio = texto(pagos, 1);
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

InstanteUtc hace_dias(Contexto& ctx, int dias) { return ctx.ahora_utc() - days(dias); }

// ---- Signature ----

void escribir_texto(std::string& out, const std::string& t) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    // Runs of characters that need no escape go in one append.
    std::size_t desde = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(t, desde, i - desde);
        desde = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                const char u[] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
                out.append(u, sizeof u);
            }
        }
    }
    out.append(t, desde, t.size() - desde);
    out += '"';
}

template <class T>
void escribir_numero(std::string& out, T valor) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, valor);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// The JSON text of `j` as the serialiser of the JSON library writes it (same numbers, same
// escapes), but with every object's keys sorted.
void escribir(std::string& out, const Json& j) {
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
                std::size_t k = n++;
                for (; k > 0 && m.first < miembros[k - 1]->first; --k) miembros[k] = miembros[k - 1];
                miembros[k] = &m;
            }
            out += '{';
            for (std::size_t i = 0; i < n; ++i) {
                if (i) out += ',';
                escribir_texto(out, miembros[i]->first);
                out += ':';
                escribir(out, miembros[i]->second);
            }
            out += '}';
            return;
        }
        case Json::value_t::array: {
            out += '[';
            bool primero = true;
            for (const auto& e : j) {
                if (!primero) out += ',';
                primero = false;
                escribir(out, e);
            }
            out += ']';
            return;
        }
        case Json::value_t::string: escribir_texto(out, j.get_ref<const std::string&>()); return;
        case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; return;
        case Json::value_t::number_integer: escribir_numero(out, j.get<int64_t>()); return;
        case Json::value_t::number_unsigned: escribir_numero(out, j.get<uint64_t>()); return;
        case Json::value_t::number_float: {
            const double x = j.get<double>();
            if (!std::isfinite(x)) {
                out += "null";
                return;
            }
            char buf[64];
            const char* fin = nlohmann::detail::to_chars(buf, buf + sizeof buf, x);
            out.append(buf, static_cast<std::size_t>(fin - buf));
            return;
        }
        default: out += "null"; return;
    }
}

}  // namespace

std::vector<Json> ventas_pendientes(Contexto& ctx, int64_t desde_id, int64_t limite) {
    auto s = ctx.preparar(std::string(COLUMNAS_VENTA) + "WHERE id > ?1 ORDER BY id LIMIT ?2");
    s.vincular_todos(desde_id, limite);
    return leer_ventas(ctx, s);
}

std::vector<Json> ventas_por_id_local(Contexto& ctx, const std::vector<int64_t>& ids) {
    if (ids.empty()) return {};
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
        cajas.push_back(Objeto(8)("id_local", s.entero(0))("fecha_apertura", momento(s, 1))(
                            "fecha_cierre", momento(s, 2))("monto_inicial", numero(s, 3, 2))(
                            "monto_final_declarado", numero(s, 4, 2))("monto_final_sistema", numero(s, 5, 2))(
                            "diferencia", numero(s, 6, 2))("estado", texto(s, 7))
                            .fin());
    }
    return cajas;
}

Json catalogo_completo(Contexto& ctx) {
    Json productos = Json::array();
    auto p = ctx.preparar(
        "SELECT p.id, p.codigo_interno, p.codigo_barras, p.nombre, r.nombre, p.precio_costo, p.precio_venta, "
        "p.stock_actual, p.stock_minimo, p.activo FROM productos p LEFT JOIN rubros r ON r.id = p.rubro_id "
        "ORDER BY p.id");
    while (p.siguiente()) {
        productos.push_back(Objeto(10)("id_local", p.entero(0))("codigo_interno", texto(p, 1))(
                                "codigo_barras", texto(p, 2))("nombre", texto(p, 3))("rubro", texto(p, 4))(
                                "precio_costo", numero(p, 5, 2))("precio_venta", numero(p, 6, 2))(
                                "stock_actual", numero(p, 7, 3))("stock_minimo", numero(p, 8, 3))(
                                "activo", p.bandera(9))
                                .fin());
    }

    // A charge adds to what the customer owes; every other movement takes from it.
    std::unordered_map<int64_t, Json> saldos;
    auto m = ctx.preparar(
        "SELECT cliente_id, ROUND(SUM(CASE WHEN tipo = 'cargo' THEN monto ELSE -monto END), 2) "
        "FROM movimientos_cuenta_corriente GROUP BY cliente_id");
    while (m.siguiente()) saldos.emplace(m.entero(0), numero(m, 1, 2));

    Json clientes = Json::array();
    auto c = ctx.preparar(
        "SELECT id, codigo, razon_social, nombre_fantasia, tipo_doc, nro_doc, email, telefono, activo "
        "FROM clientes ORDER BY id");
    while (c.siguiente()) {
        const int64_t id = c.entero(0);
        const auto saldo = saldos.find(id);
        clientes.push_back(Objeto(10)("id_local", id)("codigo", texto(c, 1))("razon_social", texto(c, 2))(
                               "nombre_fantasia", texto(c, 3))("tipo_doc", texto(c, 4))("nro_doc", texto(c, 5))(
                               "email", texto(c, 6))("telefono", texto(c, 7))(
                               "saldo", saldo == saldos.end() ? Json(0.0) : saldo->second)("activo", c.bandera(8))
                               .fin());
    }
    return Objeto(2)("productos", std::move(productos))("clientes", std::move(clientes)).fin();
}

IdentidadTerminal identidad_terminal(const TerminalConfig& terminal, const EmpresaConfig& empresa) {
    if (!terminal.deposito_id) return {};
    return {terminal.deposito_id, empresa.punto_venta_default};
}

namespace {
Json opcional(const std::optional<int64_t>& v) { return v ? Json(*v) : Json(nullptr); }
}  // namespace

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

std::string texto_canonico(const Json& cuerpo) {
    std::string out;
    out.reserve(1 << 16);
    escribir(out, cuerpo);
    return out;
}

int64_t firma(const Json& cuerpo) {
    const std::string digesto = sha256_bytes(texto_canonico(cuerpo));
    uint64_t valor = 0;
    for (int i = 0; i < 7; ++i) valor = (valor << 8) | static_cast<unsigned char>(digesto[static_cast<std::size_t>(i)]);
    return static_cast<int64_t>(valor);
}

}  // namespace varnel::sync_queries
