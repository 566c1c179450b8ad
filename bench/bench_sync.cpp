// The sync bodies on a generated file: the catalogue of 100,000 products (40 rubros, a barcode
// each) with 2,000 customers and 20,000 current-account movements, built and signed as the sync
// cycle does; and a batch of 500 sales (three lines and two payments each) of 5,000. Beside each,
// raw SQLite runs the same statements with the same values on the same file and reads every
// column of every row (texts copied out), interleaved; each raw side is checked once against the
// project's by an SQL trace.
//   CatalogoYFirma    firma_catalogo: the signature of the body, what every cycle computes
//   CatalogoAEnviar   catalogo_completo and cuerpo_catalogo: the body a cycle builds to push it
//                     when that signature changed
//   LoteDeVentas      ventas_pendientes of 500 from the middle of the table
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/sync/sync_queries.h"
#include "medicion.h"
#include "productos_crudos.h"
#include "ventas_crudas.h"
#include "traza_sql.h"

namespace {

using namespace varnel;
namespace q = sync_queries;

constexpr int PRODUCTOS = 100000;
constexpr int CLIENTES = 2000;
constexpr int MOVIMIENTOS_CC = 20000;
constexpr int VENTAS = 5000;
constexpr int LOTE = 500;
constexpr int64_t DESDE = 2000;  // the batch's cursor

constexpr const char* PRODUCTOS_SQL =
    "SELECT p.id, p.codigo_interno, p.codigo_barras, p.nombre, r.nombre, p.precio_costo, p.precio_venta, "
    "p.stock_actual, p.stock_minimo, p.activo FROM productos p LEFT JOIN rubros r ON r.id = p.rubro_id "
    "ORDER BY p.id";
constexpr const char* SALDOS_SQL =
    "SELECT cliente_id, ROUND(SUM(CASE WHEN tipo = 'cargo' THEN monto ELSE -monto END), 2) "
    "FROM movimientos_cuenta_corriente GROUP BY cliente_id";
constexpr const char* CLIENTES_SQL =
    "SELECT id, codigo, razon_social, nombre_fantasia, tipo_doc, nro_doc, email, telefono, activo "
    "FROM clientes ORDER BY id";

std::string n(int v) { return std::to_string(v); }

// The data base, generated once for the whole run, with the sync worker's context on it and a
// raw connection opened as the engine opens its own.
struct Archivo {
    bench::CarpetaBench carpeta;
    std::unique_ptr<SessionFactory> factory;
    std::unique_ptr<Contexto> ctx;
    sqlite3* crudo = nullptr;

    Archivo() {
        factory = std::make_unique<SessionFactory>(crear_engine(carpeta.ruta));
        ctx = factory->crear();
        bench::migrar_y_sembrar(*ctx);
        ctx->ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
            " SELECT 'admin', 'x', 'Admin', id, 1 FROM roles WHERE nombre = 'Administrador';"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
            " INSERT INTO rubros (nombre) SELECT 'Rubro ' || i FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n(PRODUCTOS) + ")"
            " INSERT INTO productos (codigo_interno, codigo_barras, nombre, rubro_id, precio_venta, precio_costo,"
            " stock_actual, stock_minimo, activo)"
            " SELECT 'P' || i, printf('779%010d', i), 'Producto de almacén número ' || i, 1 + i % 40,"
            " (100 + i % 900) + (i % 100) / 100.0, 50.25, (i % 700) / 4.0, 5, i % 50 <> 0 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n(CLIENTES) + ")"
            " INSERT INTO clientes (codigo, tipo_doc, nro_doc, razon_social, nombre_fantasia, email, telefono)"
            " SELECT 'C' || i, 'DNI', 20000000 + i, 'Cliente Número ' || i, CASE WHEN i % 3 = 0 THEN 'Fantasía '"
            " || i END, 'cliente' || i || '@correo.com.ar', '11-4000-' || i FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n(MOVIMIENTOS_CC) + ")"
            " INSERT INTO movimientos_cuenta_corriente (cliente_id, tipo, monto, concepto, fecha, usuario_id)"
            " SELECT 1 + i % " + n(CLIENTES) + ", CASE WHEN i % 3 = 2 THEN 'pago' ELSE 'cargo' END,"
            " 100 + i % 900 + 0.25, 'Movimiento', '2025-01-01 00:00:00.000000', 1 FROM n;" +
            bench::script_ventas(VENTAS, PRODUCTOS));
        ctx->commit();
        crudo = bench::abrir_crudo_como_engine(carpeta.ruta);
    }
    ~Archivo() {
        sqlite3_close(crudo);
        ctx.reset();
        factory.reset();
    }
};

Archivo& archivo() {
    static Archivo a;
    return a;
}

// Times both sides interleaved, `veces` samples each, after checking once that they run the same
// statements.
template <class Proyecto, class Crudo>
void medir(benchmark::State& state, int veces, Proyecto&& proyecto, Crudo&& crudo) {
    Archivo& a = archivo();
    proyecto();
    crudo();
    if (!bench::mismas_sentencias(state, a.ctx->conexion().getHandle(), proyecto, a.crudo, crudo)) return;
    for (auto _ : state) {
        bench::Muestras m_proyecto, m_crudo;
        for (int i = 0; i < veces; ++i) {
            m_proyecto.agregar(bench::cronometrar(proyecto));
            m_crudo.agregar(bench::cronometrar(crudo));
        }
        bench::informar(state, m_proyecto, &m_crudo);
    }
}

// The catalogue's three statements on the raw side, each row read.
template <class Proyecto>
void medir_catalogo(benchmark::State& state, Proyecto&& proyecto) {
    Archivo& a = archivo();
    sqlite3_stmt* saldos = bench::preparar_crudo(a.crudo, SALDOS_SQL);
    sqlite3_stmt* clientes = bench::preparar_crudo(a.crudo, CLIENTES_SQL);
    sqlite3_stmt* productos = bench::preparar_crudo(a.crudo, PRODUCTOS_SQL);
    medir(state, 30, proyecto, [&] {
        bench::leer_todo_crudo(saldos);
        bench::leer_todo_crudo(clientes);
        bench::leer_todo_crudo(productos);
    });
    sqlite3_finalize(saldos);
    sqlite3_finalize(clientes);
    sqlite3_finalize(productos);
}

void BM_CatalogoYFirma(benchmark::State& state) {
    medir_catalogo(state, [] { benchmark::DoNotOptimize(q::firma_catalogo(*archivo().ctx, {4, 2})); });
}
BENCHMARK(BM_CatalogoYFirma)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CatalogoAEnviar(benchmark::State& state) {
    medir_catalogo(state, [] {
        const q::Json cuerpo = q::cuerpo_catalogo(q::catalogo_completo(*archivo().ctx), {4, 2});
        benchmark::DoNotOptimize(cuerpo.size());
    });
}
BENCHMARK(BM_CatalogoAEnviar)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoteDeVentas(benchmark::State& state) {
    Archivo& a = archivo();
    bench::LoteVentasCrudo lote(a.crudo);
    medir(
        state, 300, [&] { benchmark::DoNotOptimize(q::ventas_pendientes(*a.ctx, DESDE, LOTE)); },
        [&] { lote.leer(DESDE, LOTE); });
}
BENCHMARK(BM_LoteDeVentas)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
