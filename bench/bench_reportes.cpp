// The sales reports over a year of sales holding 1,000,000 lines (125,000 sales of eight lines,
// 5,000 products, a promotion on every tenth sale), as the reports screen waits for them, beside
// what a careful program on the raw SQLite API would do for the same figures, on the same file
// with SQLite's own file system and default checkpointing, reading on as many connections as the
// project's side (up to four, each over an equal span of the year), interleaved in one run:
// - ventas_por_periodo: the rows of "Ventas por período": each confirmed sale with the number its
//   voucher shows, its customer, waiter, payment methods and total. The project's side is the
//   service call the screen makes (the voucher numbers come with it) and the release of its
//   answer; the raw side sums each sale's lines in SQL (integer cents), reads the invoice number
//   in the same statement and the payment methods in a second one, keeps the rows and releases
//   them. Their figures are checked equal once.
// - productos_mas_vendidos: the project's side groups the year's lines, read in order, and
//   releases the answer; the raw side reads the same ordered lines and groups them itself (an SQL
//   GROUP BY over a million lines sorts them in a temporary tree and takes four times as long).
//   Their figures are checked equal once.
// Goal: each report within twice its raw side.
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "carpeta_bench.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/formas_almacenamiento.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "medicion.h"
#include "productos_crudos.h"
#include "services/autorizacion.h"
#include "services/reporte_service.h"

namespace {

using namespace varnel;
using namespace std::chrono;

constexpr int PRODUCTOS = 5000;
constexpr int VENTAS = 125000;
constexpr int LINEAS_POR_VENTA = 8;
constexpr int MUESTRAS = 10;
constexpr year_month_day DESDE{year{2025}, month{1}, day{1}};
constexpr year_month_day HASTA{year{2025}, month{12}, day{31}};

struct Archivo : bench::CarpetaBench {
    int64_t admin = 0;

    Archivo() {
        sembrar();
        // A year of sales was written long before the report: its pages are in the file, not in
        // the write-ahead log.
        sqlite3* db = bench::abrir_crudo(ruta);
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error("checkpoint");
    }

    void sembrar() {
        SessionFactory factory(crear_engine(ruta));
        auto ctx = factory.crear();
        bench::migrar_y_sembrar(*ctx);
        const std::string productos = std::to_string(PRODUCTOS);
        ctx->ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
            " SELECT 'admin', 'x', 'Admin', id, 1 FROM roles WHERE nombre = 'Administrador';"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + productos + ")"
            " INSERT INTO productos (codigo_interno, nombre, precio_venta, precio_costo, stock_actual)"
            " SELECT 'P' || i, 'Producto ' || i, 100 + i % 900, 50, 1000 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(VENTAS) + ")"
            " INSERT INTO ventas (id, numero, tipo_comprobante, punto_venta, usuario_id, fecha, subtotal,"
            " descuento, impuestos, total, creado_en, actualizado_en)"
            " SELECT i, i, 'ticket', 1, 1,"
            " strftime('%Y-%m-%d %H:%M:%f', '2025-01-02', '+' || (i * 248) || ' seconds') || '000',"
            " 826.45, CASE WHEN i % 10 = 0 THEN 25.5 ELSE 0 END, 173.55, 1000, '2025-01-01 00:00:00.000000',"
            " '2025-01-01 00:00:00.000000' FROM n;"
            "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, descuento_pct, alicuota_iva,"
            " subtotal)"
            " SELECT v.id, 1 + (v.id * 37 + l.i * 613) % " + productos + ", 1 + l.i % 3, 125.35,"
            " CASE WHEN l.i = 3 THEN 12.5 ELSE 0 END, 21, 125 * (1 + l.i % 3) FROM ventas v, (WITH RECURSIVE"
            " k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(LINEAS_POR_VENTA) + ")"
            " SELECT i FROM k) l;"
            "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto)"
            " SELECT id, (SELECT id FROM formas_pago WHERE tipo = 'efectivo' ORDER BY id LIMIT 1), 1000"
            " FROM ventas;");
        {
            auto s = ctx->preparar("SELECT id FROM usuarios WHERE username = 'admin'");
            s.siguiente();
            admin = s.entero(0);
        }
        ctx->commit();
    }
};

// The report service on its own context, as the composition root builds it.
struct Reportes {
    std::unique_ptr<Contexto> ctx;
    SqlProductoRepository productos;
    SqlVentaRepository ventas;
    SqlCajaRepository cajas;
    SqlClienteRepository clientes;
    SqlFacturaRepository facturas;
    SqlAutorizacionRepository autorizacion;
    Autorizador autorizador;
    ReporteService service;
    Usuario usuario;

    Reportes(const SessionFactory& factory, int64_t admin)
        : ctx(factory.crear()),
          productos(*ctx),
          ventas(*ctx, productos),
          cajas(*ctx),
          clientes(*ctx),
          facturas(*ctx),
          autorizacion(*ctx),
          autorizador(autorizacion),
          service(DependenciasReporteService{.venta_repo = ventas,
                                             .caja_repo = cajas,
                                             .cliente_repo = clientes,
                                             .factura_repo = facturas,
                                             .autorizador = autorizador}),
          usuario(*SqlUsuarioRepository(*ctx).obtener_por_id(admin)) {}
};

// The raw side: statements prepared once on a plain connection, over a span of the year (the
// whole year unless told).
class Crudo {
  public:
    explicit Crudo(const std::string& ruta, std::optional<std::pair<InstanteUtc, InstanteUtc>> tramo = std::nullopt)
        : db_(bench::abrir_crudo(ruta)) {
        const auto [inicio, fin] = tramo ? *tramo : rango_utc(DESDE, HASTA);
        inicio_ = formatear_instante(inicio);
        fin_ = formatear_instante(fin);
    }
    ~Crudo() {
        for (auto& [sql, s] : sentencias_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    Crudo(const Crudo&) = delete;
    Crudo& operator=(const Crudo&) = delete;

    // The statement, bound to the span's bounds.
    sqlite3_stmt* periodo(const char* sql) {
        sqlite3_stmt* s = preparar(sql);
        sqlite3_bind_text(s, 1, inicio_.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, fin_.c_str(), -1, SQLITE_STATIC);
        return s;
    }
    sqlite3_stmt* preparar(const char* sql) {
        auto& s = sentencias_[sql];
        if (!s && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return s;
    }
    bool permiso(int64_t rol_id) { return bench::rol_tiene_permiso(preparar(bench::PERMISO_DEL_ROL), permisos::REPORTES_VER, rol_id); }

  private:
    sqlite3* db_;
    std::string inicio_, fin_;
    std::map<std::string, sqlite3_stmt*> sentencias_;
};

// As many connections as the project's side reads on, each over an equal span of the year,
// newest span first.
struct CrudoEnParalelo {
    std::vector<std::unique_ptr<Crudo>> partes;

    explicit CrudoEnParalelo(const std::string& ruta) {
        const auto [inicio, fin] = rango_utc(DESDE, HASTA);
        const int n = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        const auto paso = (fin - inicio) / n;
        for (int k = n - 1; k >= 0; --k) {
            const InstanteUtc desde = inicio + paso * k;
            const InstanteUtc hasta = k == n - 1 ? fin : inicio + paso * (k + 1) - std::chrono::microseconds{1};
            partes.push_back(std::make_unique<Crudo>(ruta, std::pair{desde, hasta}));
        }
    }
    // Runs f(part, k) for every part on a thread of its own and waits.
    template <class F>
    void en_cada(F&& f) {
        std::vector<std::jthread> hilos;
        for (std::size_t k = 0; k < partes.size(); ++k) hilos.emplace_back([&, k] { f(*partes[k], k); });
    }
};

std::string texto_de(sqlite3_stmt* s, int c) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : std::string();
}
std::optional<int64_t> entero_de(sqlite3_stmt* s, int c) {
    if (sqlite3_column_type(s, c) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(s, c);
}

// A sale as the raw program keeps it.
struct VentaCruda {
    int64_t id = 0;
    int64_t numero = 0;
    std::string tipo, fecha;
    std::optional<int64_t> cliente, mozo;
    int64_t centavos = 0;
    std::vector<int64_t> formas;
};

// Each sale's total in integer cents: price x quantity to the cent, then the line discount to the
// cent, halves away from zero, less the sale's discount; the invoice's number beside it.
constexpr const char* VENTAS_CON_TOTAL =
    "SELECT v.id, CASE WHEN v.tipo_comprobante <> 'ticket' THEN COALESCE(f.numero, v.numero) ELSE v.numero END,"
    " v.tipo_comprobante, v.fecha, v.cliente_id, v.mozo_id,"
    " COALESCE((SELECT SUM(((CAST(d.precio_unitario * 100 + 0.5 AS INTEGER) * CAST(d.cantidad * 1000 + 0.5 AS INTEGER)"
    " + 500) / 1000 * (10000 - CAST(d.descuento_pct * 100 + 0.5 AS INTEGER)) + 5000) / 10000)"
    " FROM venta_detalle d WHERE d.venta_id = v.id AND d.incluido_en_menu = 0), 0)"
    " - CAST(v.descuento * 100 + 0.5 AS INTEGER)"
    " FROM ventas v LEFT JOIN facturas f ON f.venta_id = v.id"
    " WHERE v.estado = 'confirmada' AND v.fecha >= ? AND v.fecha <= ? ORDER BY v.fecha DESC, v.id DESC";
constexpr const char* FORMAS_DE_PAGO =
    "SELECT p.venta_id, p.forma_pago_id FROM ventas v JOIN venta_pagos p ON p.venta_id = v.id"
    " WHERE v.estado = 'confirmada' AND v.fecha >= ? AND v.fecha <= ? ORDER BY v.fecha DESC, v.id DESC, p.id";

// The sales of one span with their totals and payment methods.
std::vector<VentaCruda> ventas_del_tramo(Crudo& c) {
    std::vector<VentaCruda> ventas;
    sqlite3_stmt* s = c.periodo(VENTAS_CON_TOTAL);
    while (sqlite3_step(s) == SQLITE_ROW)
        ventas.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), texto_de(s, 2), texto_de(s, 3),
                          entero_de(s, 4), entero_de(s, 5), sqlite3_column_int64(s, 6), {}});
    sqlite3_reset(s);
    s = c.periodo(FORMAS_DE_PAGO);
    std::size_t i = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int64_t venta = sqlite3_column_int64(s, 0);
        while (i < ventas.size() && ventas[i].id != venta) ++i;
        if (i < ventas.size()) ventas[i].formas.push_back(sqlite3_column_int64(s, 1));
    }
    sqlite3_reset(s);
    return ventas;
}

std::vector<VentaCruda> ventas_crudas(CrudoEnParalelo& c, int64_t rol_id) {
    std::vector<VentaCruda> ventas;
    if (!c.partes[0]->permiso(rol_id)) return ventas;
    std::vector<std::vector<VentaCruda>> de_cada(c.partes.size());
    c.en_cada([&](Crudo& parte, std::size_t k) { de_cada[k] = ventas_del_tramo(parte); });
    for (auto& tramo : de_cada) std::move(tramo.begin(), tramo.end(), std::back_inserter(ventas));
    return ventas;
}

// A product's figures as the raw program groups them.
struct VendidoCrudo {
    int64_t producto_id = 0;
    std::string nombre;
    int64_t milesimas = 0;
    int64_t centavos = 0;
};

constexpr const char* LINEAS_VENDIDAS =
    "SELECT d.producto_id, d.cantidad, d.precio_unitario, d.descuento_pct, d.incluido_en_menu"
    " FROM ventas v JOIN venta_detalle d ON d.venta_id = v.id"
    " WHERE v.estado = 'confirmada' AND v.fecha >= ? AND v.fecha <= ? ORDER BY v.fecha DESC, v.id DESC, d.id";
constexpr const char* NOMBRES = "SELECT id, nombre FROM productos WHERE id IN (SELECT value FROM json_each(?))";

int64_t escalado(double v, double potencia) { return static_cast<int64_t>(std::llround(v * potencia)); }
int64_t a_la_mitad(int64_t x, int64_t divisor) { return x >= 0 ? (x + divisor / 2) / divisor : -((-x + divisor / 2) / divisor); }

// One span's lines walked in order and grouped by product in the order first met.
struct Agrupadas {
    std::vector<VendidoCrudo> vendidos;
    std::unordered_map<int64_t, std::size_t> lugar;

    VendidoCrudo& de(int64_t producto) {
        auto [it, nuevo] = lugar.try_emplace(producto, vendidos.size());
        if (nuevo) vendidos.push_back({producto, {}, 0, 0});
        return vendidos[it->second];
    }
};

Agrupadas agrupar_tramo(Crudo& c) {
    Agrupadas a;
    sqlite3_stmt* s = c.periodo(LINEAS_VENDIDAS);
    while (sqlite3_step(s) == SQLITE_ROW) {
        VendidoCrudo& v = a.de(sqlite3_column_int64(s, 0));
        const int64_t cantidad = escalado(sqlite3_column_double(s, 1), 1000);
        v.milesimas += cantidad;
        if (sqlite3_column_int64(s, 4) != 0) continue;
        const int64_t referencia = a_la_mitad(escalado(sqlite3_column_double(s, 2), 100) * cantidad, 1000);
        v.centavos += a_la_mitad(referencia * (10000 - escalado(sqlite3_column_double(s, 3), 100)), 10000);
    }
    sqlite3_reset(s);
    return a;
}

// The spans grouped each on its connection, joined newest first (a product keeps the place its
// first line gives it); the names read at the end; sorted by quantity, largest first.
std::vector<VendidoCrudo> mas_vendidos_crudo(CrudoEnParalelo& c, int64_t rol_id) {
    if (!c.partes[0]->permiso(rol_id)) return {};
    std::vector<Agrupadas> de_cada(c.partes.size());
    c.en_cada([&](Crudo& parte, std::size_t k) { de_cada[k] = agrupar_tramo(parte); });
    Agrupadas todas;
    for (const Agrupadas& tramo : de_cada)
        for (const VendidoCrudo& v : tramo.vendidos) {
            VendidoCrudo& total = todas.de(v.producto_id);
            total.milesimas += v.milesimas;
            total.centavos += v.centavos;
        }
    std::string ids = "[";
    for (const VendidoCrudo& v : todas.vendidos) ids += (ids.size() > 1 ? "," : "") + std::to_string(v.producto_id);
    ids += "]";
    sqlite3_stmt* s = c.partes[0]->preparar(NOMBRES);
    sqlite3_bind_text(s, 1, ids.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) todas.vendidos[todas.lugar.at(sqlite3_column_int64(s, 0))].nombre = texto_de(s, 1);
    sqlite3_reset(s);
    std::stable_sort(todas.vendidos.begin(), todas.vendidos.end(),
                     [](const VendidoCrudo& a, const VendidoCrudo& b) { return a.milesimas > b.milesimas; });
    return std::move(todas.vendidos);
}

// MUESTRAS samples of each side, interleaved.
template <class Proyecto, class Cruda>
void medir(benchmark::State& state, Proyecto&& proyecto, Cruda&& cruda) {
    for (auto _ : state) {
        bench::Muestras m_proyecto, m_crudo;
        for (int i = 0; i < MUESTRAS; ++i) {
            m_proyecto.agregar(bench::cronometrar(proyecto));
            m_crudo.agregar(bench::cronometrar(cruda));
        }
        bench::informar(state, m_proyecto, &m_crudo);
    }
}

void BM_VentasPorPeriodo(benchmark::State& state) {
    Archivo archivo;
    SessionFactory factory(crear_engine(archivo.ruta));
    Reportes r(factory, archivo.admin);
    CrudoEnParalelo crudo(archivo.ruta);
    std::size_t filas = 0;
    // What the screen waits for: the answer, and its release once the rows are made.
    auto proyecto = [&] { filas = r.service.resumen_ventas_por_periodo(r.usuario, DESDE, HASTA).size(); };
    auto cruda = [&] { benchmark::DoNotOptimize(ventas_crudas(crudo, r.usuario.rol_id).size()); };
    {
        const auto ventas = r.service.resumen_ventas_por_periodo(r.usuario, DESDE, HASTA);
        const auto crudas = ventas_crudas(crudo, r.usuario.rol_id);
        bool iguales = ventas.size() == crudas.size() && ventas.size() == static_cast<std::size_t>(VENTAS);
        for (std::size_t i = 0; iguales && i < ventas.size(); ++i)
            iguales = ventas[i].venta_id == crudas[i].id && ventas[i].numero_comprobante == crudas[i].numero &&
                      ventas[i].total.monto() == Decimal::desde_coeficiente(crudas[i].centavos, 2) &&
                      ventas[i].formas_pago_ids == crudas[i].formas;
        if (!iguales) {
            state.SkipWithError("el lado crudo da otras cifras que el proyecto");
            return;
        }
    }
    medir(state, proyecto, cruda);
    state.counters["filas"] = static_cast<double>(filas);
    state.counters["conexiones"] = static_cast<double>(crudo.partes.size());
}
BENCHMARK(BM_VentasPorPeriodo)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProductosMasVendidos(benchmark::State& state) {
    Archivo archivo;
    SessionFactory factory(crear_engine(archivo.ruta));
    Reportes r(factory, archivo.admin);
    CrudoEnParalelo crudo(archivo.ruta);
    std::size_t productos = 0;
    auto proyecto = [&] { productos = r.service.productos_mas_vendidos(r.usuario, DESDE, HASTA).size(); };
    auto cruda = [&] { benchmark::DoNotOptimize(mas_vendidos_crudo(crudo, r.usuario.rol_id).size()); };
    {
        const auto vendidos = r.service.productos_mas_vendidos(r.usuario, DESDE, HASTA);
        const auto crudos = mas_vendidos_crudo(crudo, r.usuario.rol_id);
        bool iguales = vendidos.size() == crudos.size() && !vendidos.empty();
        for (std::size_t i = 0; iguales && i < vendidos.size(); ++i)
            iguales = vendidos[i].producto_id == crudos[i].producto_id && vendidos[i].producto_nombre == crudos[i].nombre &&
                      vendidos[i].cantidad_total == Decimal::desde_coeficiente(crudos[i].milesimas, 3) &&
                      vendidos[i].monto_total.monto() == Decimal::desde_coeficiente(crudos[i].centavos, 2);
        if (!iguales) {
            state.SkipWithError("el lado crudo da otras cifras que el proyecto");
            return;
        }
    }
    state.counters["conexiones"] = static_cast<double>(crudo.partes.size());
    medir(state, proyecto, cruda);
    state.counters["filas"] = static_cast<double>(productos);
}
BENCHMARK(BM_ProductosMasVendidos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
