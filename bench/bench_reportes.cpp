// The sales reports over a year of sales holding 1,000,000 lines (125,000 sales of eight lines,
// 5,000 products), beside the same statements on the raw SQLite API, on the same file with the
// same pragmas, interleaved in one run:
// - ventas_por_periodo: every confirmed sale with its lines (the lines of a product share it) and
//   payments. The project's side reads the year in contiguous slices on several connections at
//   once (counter conexiones), in one snapshot; the raw side steps the same queries on one
//   connection and reads every column. The trace check runs the project's one-connection read,
//   and the parallel answer is checked once to equal it. The release of the answer is not part
//   of the call: it is timed apart (liberar_p50_ms).
// - productos_mas_vendidos: the project's side groups the year's lines in contiguous slices on
//   several connections at once, in one snapshot, and joins them in order; the raw side steps the
//   same queries on one connection and reads every column. As above, the trace check runs the
//   project's one-connection read and the parallel answer is checked once to equal it.
// Each raw side is checked once against the project's by an SQL trace. Goal: each report under
// 500 ms.
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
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
#include "traza_sql.h"

namespace {

using namespace varnel;
using namespace std::chrono;

constexpr int PRODUCTOS = 5000;
constexpr int VENTAS = 125000;
constexpr int LINEAS_POR_VENTA = 8;
constexpr int MUESTRAS = 10;
constexpr year_month_day DESDE{year{2025}, month{1}, day{1}};
constexpr year_month_day HASTA{year{2025}, month{12}, day{31}};

// The statements the report service and its repositories run, in their order.
constexpr const char* PERMISO =
    "SELECT 1 FROM permisos p JOIN rol_permisos rp ON rp.permiso_id = p.id WHERE p.codigo = ? AND rp.rol_id = ?";
constexpr const char* CABECERAS =
    "SELECT id, numero, tipo_comprobante, punto_venta, usuario_id, caja_id, cliente_id,"
    " condicion_venta, estado, descuento, fecha, motivo_anulacion, mesa_numero, abierta_en,"
    " mozo_id, nota_mesa FROM ventas WHERE estado IN ('confirmada') AND fecha >= ? AND fecha <= ?"
    " ORDER BY fecha DESC, id DESC";
constexpr const char* LINEAS =
    "SELECT d.venta_id, d.id, d.producto_id, d.cantidad, d.precio_unitario, d.descuento_pct,"
    " d.alicuota_iva, d.nota, d.agregado_en, d.cantidad_enviada, d.mesa_origen, d.incluido_en_menu"
    " FROM ventas v JOIN venta_detalle d ON d.venta_id = v.id WHERE v.estado IN ('confirmada')"
    " AND v.fecha >= ? AND v.fecha <= ? ORDER BY v.fecha DESC, v.id DESC, d.id";
constexpr const char* PRODUCTOS_DE_LINEAS =
    "SELECT id, codigo_interno, nombre, precio_venta, alicuota_iva, codigo_barras, codigo_barras_2, "
    "codigo_barras_3, unidad_medida, unidades_por_bulto, es_pesable, es_favorito, stock_actual, "
    "stock_minimo, activo, disponible_mozos, descripcion, es_combo, excluido_de_promociones, "
    "es_menu, menu_productos, rubro_id, marca_id, proveedor_id, precio_costo, comanda_destino, "
    "comandera_id, tope_descuento FROM productos WHERE id IN (SELECT value FROM json_each(?))";
constexpr const char* PAGOS =
    "SELECT p.venta_id, p.id, p.forma_pago_id, p.monto, p.referencia, p.cuotas, p.coeficiente_aplicado"
    " FROM ventas v JOIN venta_pagos p ON p.venta_id = v.id WHERE v.estado IN ('confirmada')"
    " AND v.fecha >= ? AND v.fecha <= ? ORDER BY v.fecha DESC, v.id DESC, p.id";
constexpr const char* VENDIDAS =
    "SELECT d.producto_id, d.cantidad, d.precio_unitario, d.descuento_pct, d.incluido_en_menu"
    " FROM ventas v JOIN venta_detalle d ON d.venta_id = v.id"
    " WHERE v.estado = 'confirmada' AND v.fecha >= ? AND v.fecha <= ?"
    " ORDER BY v.fecha DESC, v.id DESC, d.id";
constexpr const char* NOMBRES =
    "SELECT id, nombre FROM productos WHERE id IN (SELECT value FROM json_each(?))";

struct Archivo : bench::CarpetaBench {
    int64_t admin = 0;

    Archivo() {
        sembrar();
        // A year of sales was written long before the report: its pages are in the file, not in
        // the write-ahead log.
        sqlite3* db = bench::abrir_crudo_como_engine(ruta);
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
            " impuestos, total, creado_en, actualizado_en)"
            " SELECT i, i, 'ticket', 1, 1,"
            " strftime('%Y-%m-%d %H:%M:%f', '2025-01-02', '+' || (i * 248) || ' seconds') || '000',"
            " 826.45, 173.55, 1000, '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000' FROM n;"
            "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, alicuota_iva, subtotal)"
            " SELECT v.id, 1 + (v.id * 37 + l.i * 613) % " + productos + ", 1 + l.i % 3, 125, 21,"
            " 125 * (1 + l.i % 3) FROM ventas v, (WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1"
            " FROM k WHERE i < " + std::to_string(LINEAS_POR_VENTA) + ") SELECT i FROM k) l;"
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

    Reportes(const SessionFactory& factory, int64_t admin, OpcionesLecturaVentas lectura = {})
        : ctx(factory.crear()),
          productos(*ctx),
          ventas(*ctx, productos, lectura),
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

// The raw side: statements prepared once on a plain connection, every column of every row read.
class Crudo {
  public:
    explicit Crudo(const std::string& ruta) : db_(bench::abrir_crudo_como_engine(ruta)) {
        const auto [inicio, fin] = rango_utc(DESDE, HASTA);
        inicio_ = formatear_instante(inicio);
        fin_ = formatear_instante(fin);
    }
    ~Crudo() {
        for (auto& [sql, s] : sentencias_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    Crudo(const Crudo&) = delete;
    Crudo& operator=(const Crudo&) = delete;

    sqlite3* db() const { return db_; }

    // The statement, bound to the year's bounds when it takes them.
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
    // Steps to the end, reading every row; answers the rows.
    static int64_t agotar(sqlite3_stmt* s) {
        int64_t filas = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            bench::leer_columnas(s);
            ++filas;
        }
        sqlite3_reset(s);
        return filas;
    }
    // The check of one permission: its first row, if any.
    void permiso(int64_t rol_id) {
        sqlite3_stmt* s = preparar(PERMISO);
        sqlite3_bind_text(s, 1, permisos::REPORTES_VER, -1, SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, rol_id);
        if (sqlite3_step(s) == SQLITE_ROW) bench::leer_columnas(s);
        sqlite3_reset(s);
    }

  private:
    sqlite3* db_;
    std::string inicio_, fin_;
    std::map<std::string, sqlite3_stmt*> sentencias_;
};

// Steps `lineas` to the end reading every row, then runs `productos` once for the distinct ids of
// column `columna`, bound as a JSON array in the order first met.
void lineas_y_sus_productos(Crudo& c, sqlite3_stmt* lineas, int columna, const char* productos) {
    std::unordered_set<int64_t> vistos;
    std::string ids = "[";
    while (sqlite3_step(lineas) == SQLITE_ROW) {
        bench::leer_columnas(lineas);
        const int64_t id = sqlite3_column_int64(lineas, columna);
        if (!vistos.insert(id).second) continue;
        if (ids.size() > 1) ids += ',';
        ids += std::to_string(id);
    }
    sqlite3_reset(lineas);
    ids += ']';
    sqlite3_stmt* s = c.preparar(productos);
    sqlite3_bind_text(s, 1, ids.c_str(), -1, SQLITE_TRANSIENT);
    Crudo::agotar(s);
}

// The statements of ventas_por_periodo: the sales, their lines, the products met once each,
// their payments.
int64_t ventas_crudo(Crudo& c, int64_t rol_id) {
    c.permiso(rol_id);
    const int64_t ventas = Crudo::agotar(c.periodo(CABECERAS));
    lineas_y_sus_productos(c, c.periodo(LINEAS), 2, PRODUCTOS_DE_LINEAS);
    Crudo::agotar(c.periodo(PAGOS));
    return ventas;
}

// The statements of productos_mas_vendidos: the lines sold, then the names of the products met.
void mas_vendidos_crudo(Crudo& c, int64_t rol_id) {
    c.permiso(rol_id);
    lineas_y_sus_productos(c, c.periodo(VENDIDAS), 0, NOMBRES);
}

// The stored values of a sale's header, lines and payments, for comparing two reads.
std::string huella(const Venta& v) {
    std::string h = std::to_string(*v.id) + '|' + std::to_string(v.fecha->time_since_epoch().count()) + '|' +
                    v.descuento.to_string() + '|' + std::to_string(static_cast<int>(v.estado));
    for (const VentaDetalle& d : v.items)
        h += ";" + std::to_string(*d.id) + ',' + std::to_string(*d.producto->id) + ',' + d.producto->nombre + ',' +
             d.cantidad.to_string() + ',' + d.precio_unitario.to_string() + ',' + d.alicuota_iva.to_string();
    for (const Pago& p : v.pagos)
        h += ";" + std::to_string(*p.id) + ',' + std::to_string(p.forma_pago_id) + ',' + p.monto.to_string();
    return h;
}

void BM_VentasPorPeriodo(benchmark::State& state) {
    Archivo archivo;
    SessionFactory factory(crear_engine(archivo.ruta));
    Reportes r(factory, archivo.admin);
    Crudo crudo(archivo.ruta);
    std::vector<Venta> ventas;
    auto proyecto = [&] { ventas = r.service.ventas_por_periodo(r.usuario, DESDE, HASTA); };
    auto cruda = [&] { ventas_crudo(crudo, r.usuario.rol_id); };
    {
        Reportes una(factory, archivo.admin, {.conexiones = 1});
        std::vector<Venta> esperadas;
        auto en_una = [&] { esperadas = una.service.ventas_por_periodo(una.usuario, DESDE, HASTA); };
        if (!bench::mismas_sentencias(state, una.ctx->conexion().getHandle(), en_una, crudo.db(), cruda)) return;
        proyecto();
        bool iguales = ventas.size() == esperadas.size();
        for (std::size_t i = 0; iguales && i < ventas.size(); ++i) iguales = huella(ventas[i]) == huella(esperadas[i]);
        if (!iguales) {
            state.SkipWithError("la lectura en paralelo difiere de la lectura en una conexión");
            return;
        }
    }
    state.counters["conexiones"] = std::min(4.0, static_cast<double>(std::thread::hardware_concurrency()));
    std::size_t lineas = 0;
    for (const auto& v : ventas) lineas += v.items.size();
    if (lineas != static_cast<std::size_t>(VENTAS) * LINEAS_POR_VENTA)
        throw std::runtime_error("faltan líneas: " + std::to_string(lineas));
    state.counters["filas"] = static_cast<double>(ventas.size());
    for (auto _ : state) {
        bench::Muestras m_proyecto, m_crudo, m_liberar;
        for (int i = 0; i < MUESTRAS; ++i) {
            m_liberar.agregar(bench::cronometrar([&] { std::vector<Venta>().swap(ventas); }));
            m_proyecto.agregar(bench::cronometrar(proyecto));
            m_crudo.agregar(bench::cronometrar(cruda));
        }
        bench::informar(state, m_proyecto, &m_crudo);
        state.counters["liberar_p50_ms"] = m_liberar.percentil(50);
    }
}
BENCHMARK(BM_VentasPorPeriodo)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProductosMasVendidos(benchmark::State& state) {
    Archivo archivo;
    SessionFactory factory(crear_engine(archivo.ruta));
    Reportes r(factory, archivo.admin);
    Crudo crudo(archivo.ruta);
    std::size_t productos = 0;
    auto proyecto = [&] { productos = r.service.productos_mas_vendidos(r.usuario, DESDE, HASTA).size(); };
    auto cruda = [&] { mas_vendidos_crudo(crudo, r.usuario.rol_id); };
    {
        Reportes una(factory, archivo.admin, {.conexiones = 1});
        auto en_una = [&] { una.service.productos_mas_vendidos(una.usuario, DESDE, HASTA); };
        if (!bench::mismas_sentencias(state, una.ctx->conexion().getHandle(), en_una, crudo.db(), cruda)) return;
        auto texto = [](const auto& vendidos) {
            std::string t;
            for (const auto& p : vendidos)
                t += std::to_string(p.producto_id) + '|' + p.producto_nombre + '|' + p.cantidad_total.to_string() + '|' +
                     p.monto_total.to_string() + ';';
            return t;
        };
        const auto vendidos = r.service.productos_mas_vendidos(r.usuario, DESDE, HASTA);
        productos = vendidos.size();
        if (texto(vendidos) !=
            texto(una.service.productos_mas_vendidos(una.usuario, DESDE, HASTA))) {
            state.SkipWithError("la lectura en paralelo difiere de la lectura en una conexión");
            return;
        }
    }
    state.counters["conexiones"] = std::min(4.0, static_cast<double>(std::thread::hardware_concurrency()));
    state.counters["filas"] = static_cast<double>(productos);
    for (auto _ : state) {
        bench::Muestras m_proyecto, m_crudo;
        for (int i = 0; i < MUESTRAS; ++i) {
            m_proyecto.agregar(bench::cronometrar(proyecto));
            m_crudo.agregar(bench::cronometrar(cruda));
        }
        bench::informar(state, m_proyecto, &m_crudo);
    }
}
BENCHMARK(BM_ProductosMasVendidos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
