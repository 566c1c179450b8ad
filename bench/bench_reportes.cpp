// The sales reports over a year of sales holding 1,000,000 lines (125,000 sales of eight lines,
// 5,000 products), beside the raw SQL aggregate over the same rows, interleaved in one run:
// - ventas_por_periodo (every confirmed sale with its lines and payments) beside one pass over
//   the same sales, lines and payments;
// - productos_mas_vendidos beside the GROUP BY of the same lines.
// Goal: each report under 500 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "carpeta_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "medicion.h"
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

// The year's rows lie between these instants (UTC), well inside the local calendar year.
constexpr const char* INICIO = "2025-01-02 00:00:00.000000";
constexpr const char* FIN = "2025-12-30 23:59:59.999999";

constexpr const char* VENTAS_CRUDO =
    "SELECT COUNT(*), SUM(v.total), SUM(d.lineas), SUM(d.monto), SUM(p.pagado) FROM ventas v"
    " JOIN (SELECT venta_id, COUNT(*) AS lineas, SUM(subtotal) AS monto FROM venta_detalle GROUP BY venta_id) d"
    " ON d.venta_id = v.id"
    " JOIN (SELECT venta_id, SUM(monto) AS pagado FROM venta_pagos GROUP BY venta_id) p ON p.venta_id = v.id"
    " WHERE v.estado = 'confirmada' AND v.fecha >= ? AND v.fecha <= ?";
constexpr const char* PRODUCTOS_CRUDO =
    "SELECT d.producto_id, p.nombre, SUM(d.cantidad) AS cantidad, SUM(d.subtotal) FROM ventas v"
    " JOIN venta_detalle d ON d.venta_id = v.id JOIN productos p ON p.id = d.producto_id"
    " WHERE v.estado = 'confirmada' AND v.fecha >= ? AND v.fecha <= ?"
    " GROUP BY d.producto_id ORDER BY cantidad DESC";

struct Archivo : bench::CarpetaBench {
    int64_t admin = 0;

    Archivo() {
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

// Runs a raw aggregate to its end; answers the rows read.
int64_t agregar_crudo(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_bind_text(s, 1, INICIO, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, FIN, -1, SQLITE_STATIC);
    int64_t filas = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++filas;
        benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
        benchmark::DoNotOptimize(sqlite3_column_double(s, 3));
    }
    sqlite3_finalize(s);
    return filas;
}

template <class Proyecto>
void medir(benchmark::State& state, const char* crudo_sql, Proyecto&& proyecto) {
    Archivo archivo;
    SessionFactory factory(crear_engine(archivo.ruta));
    Reportes reportes(factory, archivo.admin);
    sqlite3* db = bench::abrir_crudo(archivo.ruta);
    state.counters["filas"] = static_cast<double>(proyecto(reportes));
    agregar_crudo(db, crudo_sql);
    for (auto _ : state) {
        bench::Muestras m_proyecto, m_crudo;
        for (int i = 0; i < MUESTRAS; ++i) {
            m_proyecto.agregar(bench::cronometrar([&] { proyecto(reportes); }));
            m_crudo.agregar(bench::cronometrar([&] { agregar_crudo(db, crudo_sql); }));
        }
        bench::informar(state, m_proyecto, &m_crudo);
    }
    sqlite3_close(db);
}

void BM_VentasPorPeriodo(benchmark::State& state) {
    medir(state, VENTAS_CRUDO, [](Reportes& r) {
        const auto ventas = r.service.ventas_por_periodo(r.usuario, DESDE, HASTA);
        std::size_t lineas = 0;
        for (const auto& v : ventas) lineas += v.items.size();
        if (lineas != static_cast<std::size_t>(VENTAS) * LINEAS_POR_VENTA)
            throw std::runtime_error("faltan líneas: " + std::to_string(lineas));
        return static_cast<int64_t>(ventas.size());
    });
}
BENCHMARK(BM_VentasPorPeriodo)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProductosMasVendidos(benchmark::State& state) {
    medir(state, PRODUCTOS_CRUDO, [](Reportes& r) {
        return static_cast<int64_t>(r.service.productos_mas_vendidos(r.usuario, DESDE, HASTA).size());
    });
}
BENCHMARK(BM_ProductosMasVendidos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
