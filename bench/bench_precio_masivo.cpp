// The mass price change preview, paid at every keystroke of its screen, over 100,000 active
// products: PrecioMasivoService.previsualizar beside the same statements (the permission check and
// the read of every active product) run straight on the SQLite API, interleaved in one case.
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "carpeta_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_compra_repository.h"
#include "infrastructure/repositories/sql_historial_precio_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "medicion.h"
#include "productos_crudos.h"
#include "services/autorizacion.h"
#include "services/precio_masivo_service.h"
#include "traza_sql.h"

namespace {

using namespace varnel;

// Fills a temporary SQLite database with the full product count, then times the price preview two
// ways by turns, so that both sides meet the same state of the machine. `Base` holds the data, the
// context the service runs on and a second, raw connection to the same file. `BM_Previsualizar`
// first runs a check over both sides and takes samples only if it passes. The raw statements
// belong to the benchmark and must be finalised before `Base` closes their connection.
constexpr int PRODUCTOS = 100000;

// Members are destroyed in reverse order, so the context goes before the factory that made it, and
// the folder goes last.
struct Base {
    bench::CarpetaBench carpeta;
    std::unique_ptr<SessionFactory> factory;
    std::unique_ptr<Contexto> ctx;
    sqlite3* crudo = nullptr;

    Base() {
        factory = std::make_unique<SessionFactory>(crear_engine(carpeta.ruta));
        ctx = factory->crear();
        Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx);
        // The fixed seed repeats one sequence of numbers, so separate runs work over like prices.
        std::mt19937 azar(42);
        auto s = ctx->preparar(
            "INSERT INTO productos (codigo_interno, nombre, precio_venta, precio_costo, codigo_barras, stock_actual, "
            "creado_en, actualizado_en) VALUES (?, ?, ?, ?, ?, 100, '2024-03-15 12:00:00.000000', "
            "'2024-03-15 12:00:00.000000')");
        for (int i = 1; i <= PRODUCTOS; ++i) {
            // Sale coefficients run from 100 to 900099 and cost coefficients from 50 to 500049;
            // with two decimals that is 1.00 to 9000.99 and 0.50 to 5000.49, so neither is ever
            // zero. Product 1 gets barcode 7791000000001: the large base keeps each code at 13
            // digits.
            s.vincular_todos(std::to_string(i), "Producto de prueba " + std::to_string(i),
                             Decimal::desde_coeficiente(100 + azar() % 900000, 2),
                             Decimal::desde_coeficiente(50 + azar() % 500000, 2), "779" + std::to_string(1000000000 + i));
            s.ejecutar();
            // SQLite refuses new bindings on a statement that was stepped and not reset.
            sqlite3_reset(s.nativa());
        }
        // These ids must match the user and role set in `BM_Previsualizar` and the role 1 that
        // `leer_crudo` checks.
        ctx->ejecutar_script(
            "INSERT INTO roles (id, nombre) VALUES (1, 'Precios');"
            "INSERT INTO permisos (id, codigo) VALUES (1, 'productos.modificar_precios_masivo');"
            "INSERT INTO rol_permisos (rol_id, permiso_id) VALUES (1, 1);"
            "INSERT INTO usuarios (id, username, password_hash, nombre_completo, rol_id) "
            "VALUES (1, 'precios', 'x', 'Encargado de precios', 1);");
        // The raw connection opened next can see only committed rows.
        ctx->commit();
        crudo = bench::abrir_crudo(carpeta.ruta);
    }
    // The body runs before any member is destroyed, so the file is closed while its folder still
    // exists.
    ~Base() { sqlite3_close(crudo); }
};

// The permission check, then every column of every active product.
size_t leer_crudo(sqlite3_stmt* permisos, sqlite3_stmt* productos) {
    // The check is part of each call, so its cost counts in each raw sample.
    if (!bench::rol_tiene_permiso(permisos, "productos.modificar_precios_masivo", 1))
        throw std::runtime_error("sin permiso");
    size_t filas = 0;
    while (sqlite3_step(productos) == SQLITE_ROW) {
        ++filas;
        bench::leer_columnas_crudas(productos);
    }
    // Rewinds the statement for the next sample and ends its read of the database.
    sqlite3_reset(productos);
    return filas;
}

// The caller owns the returned statement and must finalise it. The persistent flag tells SQLite
// that it will be kept and reused; a failed compile throws with the connection's message.
sqlite3_stmt* preparar(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return s;
}

void BM_Previsualizar(benchmark::State& state) {
    Base base;
    SqlProductoRepository productos(*base.ctx);
    SqlCompraRepository compras(*base.ctx);
    SqlHistorialPrecioRepository historial(*base.ctx);
    SqlAutorizacionRepository autorizacion(*base.ctx);
    SqlAuditoriaRepository auditoria(*base.ctx);
    SqlRubroRepository rubros(*base.ctx);
    SqlUnitOfWork uow(*base.ctx);
    Autorizador autorizador(autorizacion);
    PrecioMasivoService service(productos, compras, historial, autorizador, uow, auditoria, rubros);
    Usuario usuario;
    usuario.id = 1;
    usuario.rol_id = 1;
    ModificacionPrecio m;
    m.valor = Decimal("12.5");
    m.aplicar_redondeo = true;
    m.redondeo_multiplo = Decimal(10);
    m.terminacion = Terminacion::TERMINA_99;
    // Both raw statements are compiled once, outside the samples, so the raw side pays for
    // execution and not for parsing.
    sqlite3_stmt* permisos = preparar(base.crudo, bench::PERMISO_DEL_ROL);
    sqlite3_stmt* s =
        preparar(base.crudo, std::string("SELECT ") + bench::COLUMNAS_PRODUCTO + " FROM productos WHERE activo = 1");
    const auto proyecto_una_vez = [&] { benchmark::DoNotOptimize(service.previsualizar(usuario, FiltrosPrecio{}, m)); };
    const auto crudo_una_vez = [&] { benchmark::DoNotOptimize(leer_crudo(permisos, s)); };
    if (!bench::mismas_sentencias(state, base.ctx->conexion().getHandle(), proyecto_una_vez, base.crudo, crudo_una_vez)) {
        sqlite3_finalize(permisos);
        sqlite3_finalize(s);
        return;
    }
    bench::Muestras proyecto;
    bench::Muestras crudo;
    size_t filas = 0;
    for (auto _ : state) {
        // The result is destroyed inside the lambda, so freeing its rows is timed too.
        proyecto.agregar(bench::cronometrar([&] {
            auto r = service.previsualizar(usuario, FiltrosPrecio{}, m);
            filas = r.size();
            benchmark::DoNotOptimize(r);
        }));
        crudo.agregar(bench::cronometrar(crudo_una_vez));
    }
    sqlite3_finalize(permisos);
    sqlite3_finalize(s);
    state.counters["filas"] = static_cast<double>(filas);
    bench::informar(state, proyecto, &crudo);
}
BENCHMARK(BM_Previsualizar)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
