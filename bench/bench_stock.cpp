// Stock moves on 100,000 generated products: the repository and the service beside the same SQL
// run straight on the SQLite API in the same process.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "services/autorizacion.h"
#include "services/stock_service.h"

namespace {

using namespace varnel;

constexpr int PRODUCTOS = 100000;
// A kind appears in 1 of 40 names: the common word matches 2,500 products.

const std::array<const char*, 40> CLASES = {
    "leche", "yerba", "queso", "arroz", "fideos", "harina", "aceite", "azucar", "cafe", "te",
    "galletitas", "gaseosa", "agua", "jugo", "cerveza", "vino", "pan", "manteca", "dulce", "mermelada",
    "atun", "arvejas", "lentejas", "polenta", "sal", "vinagre", "mayonesa", "ketchup", "mostaza",
    "jabon", "shampoo", "detergente", "lavandina", "papel", "servilletas", "chocolate", "alfajor",
    "caramelos", "chicles", "helado"};
const std::array<const char*, 20> VARIEDADES = {
    "entera", "descremada", "suave", "intensa", "clasica", "light", "organica", "premium", "familiar",
    "extra", "fina", "gruesa", "natural", "saborizada", "sin tacc", "integral", "blanca", "negra",
    "dorada", "roja"};
const std::array<const char*, 25> MARCAS = {
    "Serena", "Andina", "Del Valle", "La Paulina", "Sancor", "Arcoiris", "Pampa", "Litoral", "Norte",
    "Patagonia", "Cuyo", "Delta", "Sierra", "Llanura", "Puna", "Chaco", "Oeste", "Sur", "Centro",
    "Rio", "Lago", "Monte", "Campo", "Isla", "Bahia"};

std::string codigo_barras(int i) { return "779" + std::to_string(1000000000 + i); }

// The data base, generated once for the whole run.
struct Catalogo {
    std::filesystem::path carpeta;
    std::unique_ptr<SessionFactory> factory;
    std::unique_ptr<Contexto> ctx;
    std::unique_ptr<SqlProductoRepository> repo;
    sqlite3* crudo = nullptr;

    Catalogo() {
        std::string plantilla = (std::filesystem::temp_directory_path() / "bench_catalogo_XXXXXX").string();
        carpeta = mkdtemp(plantilla.data());
        const std::string ruta = (carpeta / "varnel.db").string();
        factory = std::make_unique<SessionFactory>(crear_engine(ruta));
        ctx = factory->crear();
        Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx);
        ctx->ejecutar_script("CREATE TABLE IF NOT EXISTS comanderas (id INTEGER PRIMARY KEY)");
        generar();
        ctx->ejecutar_script(
            "INSERT INTO roles (id, nombre) VALUES (1, 'Inventario');"
            "INSERT INTO permisos (id, codigo) VALUES (1, 'stock.ajustar');"
            "INSERT INTO rol_permisos (rol_id, permiso_id) VALUES (1, 1);"
            "INSERT INTO usuarios (id, username, password_hash, nombre_completo, rol_id) "
            "VALUES (1, 'stock', 'x', 'Encargado de stock', 1);");
        ctx->commit();
        repo = std::make_unique<SqlProductoRepository>(*ctx);
        sqlite3_open(ruta.c_str(), &crudo);
        sqlite3_exec(crudo, "PRAGMA foreign_keys=ON; PRAGMA busy_timeout=30000; PRAGMA synchronous=NORMAL",
                     nullptr, nullptr, nullptr);
    }
    ~Catalogo() {
        sqlite3_close(crudo);
        repo.reset();
        ctx.reset();
        factory.reset();
        std::filesystem::remove_all(carpeta);
    }

    void generar() {
        std::mt19937 azar(42);
        auto s = ctx->preparar(
            "INSERT INTO productos (codigo_interno, nombre, precio_venta, precio_costo, codigo_barras, "
            "codigo_barras_2, stock_actual, creado_en, actualizado_en) "
            "VALUES (?, ?, ?, ?, ?, ?, 100, '2024-03-15 12:00:00.000000', '2024-03-15 12:00:00.000000')");
        for (int i = 1; i <= PRODUCTOS; ++i) {
            std::string nombre = CLASES[azar() % CLASES.size()];
            nombre[0] = static_cast<char>(nombre[0] - 'a' + 'A');
            nombre += std::string(" ") + VARIEDADES[azar() % VARIEDADES.size()] + " " +
                      MARCAS[azar() % MARCAS.size()] + " " + std::to_string(100 + azar() % 900) + " g";
            std::optional<std::string> segundo;
            if (i % 4 == 0) segundo = "780" + std::to_string(1000000000 + i);
            s.vincular_todos(std::to_string(i), nombre, Decimal::desde_coeficiente(100 + azar() % 900000, 2),
                             Decimal::desde_coeficiente(50 + azar() % 500000, 2), codigo_barras(i), segundo);
            s.ejecutar();
            sqlite3_reset(s.nativa());
        }
    }
};

Catalogo& catalogo() {
    static Catalogo c;
    return c;
}

sqlite3_stmt* preparar_crudo(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(catalogo().crudo, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(catalogo().crudo));
    return s;
}

// Moves inside one open transaction (the unit of work commits once per operation), rolled back
// at the end so both sides start from the same data.
void BM_MoverStock_Repositorio(benchmark::State& state) {
    auto& c = catalogo();
    std::mt19937 azar(11);
    const Decimal delta("-0.5");
    for (auto _ : state) {
        auto r = c.repo->mover_stock(1 + static_cast<int64_t>(azar() % PRODUCTOS), delta, false);
        benchmark::DoNotOptimize(r);
    }
    c.ctx->rollback();
}
BENCHMARK(BM_MoverStock_Repositorio);

void BM_MoverStock_SqlCrudo(benchmark::State& state) {
    auto& c = catalogo();
    sqlite3_stmt* s = preparar_crudo(
        "UPDATE productos SET stock_actual = ROUND(stock_actual + ?1, 3), actualizado_en = ?2 "
        "WHERE id = ?3 AND ROUND(stock_actual + ?1, 3) >= 0 RETURNING stock_actual");
    sqlite3_exec(c.crudo, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::mt19937 azar(11);
    for (auto _ : state) {
        sqlite3_bind_double(s, 1, -0.5);
        sqlite3_bind_text(s, 2, "2024-03-15 12:00:00.000000", -1, SQLITE_STATIC);
        sqlite3_bind_int64(s, 3, 1 + static_cast<int64_t>(azar() % PRODUCTOS));
        while (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(s, 0));
        sqlite3_reset(s);
    }
    sqlite3_exec(c.crudo, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_finalize(s);
}
BENCHMARK(BM_MoverStock_SqlCrudo);

// One manual adjustment with its own commit: permission check, move, movement, commit.
void BM_AjustarManual_Servicio(benchmark::State& state) {
    auto& c = catalogo();
    SqlStockMovimientoRepository movimientos(*c.ctx);
    SqlAutorizacionRepository autorizacion(*c.ctx);
    Autorizador autorizador(autorizacion);
    SqlUnitOfWork uow(*c.ctx);
    StockService stock(*c.repo, movimientos, autorizador, uow);
    Usuario usuario;
    usuario.id = 1;
    usuario.rol_id = 1;
    std::mt19937 azar(13);
    const Decimal delta("1.5");
    for (auto _ : state) {
        Producto p;
        p.id = 1 + static_cast<int64_t>(azar() % PRODUCTOS);
        stock.ajustar_manual(p, delta, "Bench", usuario);
        benchmark::DoNotOptimize(p.stock_actual);
    }
}
BENCHMARK(BM_AjustarManual_Servicio);

void BM_AjustarManual_SqlCrudo(benchmark::State& state) {
    auto& c = catalogo();
    sqlite3_stmt* mover = preparar_crudo(
        "UPDATE productos SET stock_actual = ROUND(stock_actual + ?1, 3), actualizado_en = ?2 "
        "WHERE id = ?3 AND ROUND(stock_actual + ?1, 3) >= 0 RETURNING stock_actual");
    sqlite3_stmt* registrar = preparar_crudo(
        "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, motivo, referencia_id, fecha, "
        "usuario_id, stock_anterior, stock_resultante) VALUES (?, 'ajuste_positivo', 1.5, 'Bench', NULL, ?, 1, ?, ?)");
    std::mt19937 azar(13);
    for (auto _ : state) {
        const int64_t id = 1 + static_cast<int64_t>(azar() % PRODUCTOS);
        sqlite3_exec(c.crudo, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_double(mover, 1, 1.5);
        sqlite3_bind_text(mover, 2, "2024-03-15 12:00:00.000000", -1, SQLITE_STATIC);
        sqlite3_bind_int64(mover, 3, id);
        double despues = 0;
        while (sqlite3_step(mover) == SQLITE_ROW) despues = sqlite3_column_double(mover, 0);
        sqlite3_reset(mover);
        sqlite3_bind_int64(registrar, 1, id);
        sqlite3_bind_text(registrar, 2, "2024-03-15 12:00:00.000000", -1, SQLITE_STATIC);
        sqlite3_bind_double(registrar, 3, despues - 1.5);
        sqlite3_bind_double(registrar, 4, despues);
        sqlite3_step(registrar);
        sqlite3_reset(registrar);
        sqlite3_exec(c.crudo, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(mover);
    sqlite3_finalize(registrar);
}
BENCHMARK(BM_AjustarManual_SqlCrudo);

}  // namespace

BENCHMARK_MAIN();
