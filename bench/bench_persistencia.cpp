// Our data base layers beside the same statements on the raw SQLite API, in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "carpeta_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"

namespace {

using namespace varnel;

constexpr const char* INSERTAR = "INSERT INTO items (codigo, nombre, precio) VALUES (?, ?, ?)";
constexpr const char* LEER = "SELECT id, codigo, nombre, precio FROM items WHERE codigo = ?";
constexpr int FILAS = 10000;

// A fresh file with an indexed table of FILAS rows; removed at the end.
struct Archivo : bench::CarpetaBench {
    Archivo() {
        SessionFactory factory(crear_engine(ruta));
        auto ctx = factory.crear();
        ctx->ejecutar_script(
            "CREATE TABLE items (id INTEGER PRIMARY KEY, codigo VARCHAR(30) NOT NULL UNIQUE,"
            " nombre VARCHAR(200) NOT NULL, precio NUMERIC(12,2) NOT NULL)");
        for (int i = 0; i < FILAS; ++i)
            ctx->preparar(INSERTAR)
                .vincular_todos("C" + std::to_string(i), "Producto " + std::to_string(i), Decimal("12.50"))
                .ejecutar();
        ctx->commit();
    }
};

using bench::abrir_crudo;

void BM_InsertarYConfirmar_Capas(benchmark::State& state) {
    Archivo archivo;
    SessionFactory factory(crear_engine(archivo.ruta));
    auto ctx = factory.crear();
    SqlUnitOfWork uow(*ctx);
    int64_t n = FILAS;
    for (auto _ : state) {
        ctx->preparar(INSERTAR)
            .vincular_todos("N" + std::to_string(++n), "Nuevo", Decimal("99.90"))
            .ejecutar();
        uow.commit();
    }
}

void BM_InsertarYConfirmar_Crudo(benchmark::State& state) {
    Archivo archivo;
    sqlite3* db = abrir_crudo(archivo.ruta);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(db, INSERTAR, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    int64_t n = FILAS;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::string codigo = "N" + std::to_string(++n);
        sqlite3_bind_text(stmt, 1, codigo.c_str(), static_cast<int>(codigo.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, "Nuevo", -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 3, 99.90);
        if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("insert");
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

void BM_LecturaIndexada_Capas(benchmark::State& state) {
    Archivo archivo;
    SessionFactory factory(crear_engine(archivo.ruta));
    auto ctx = factory.crear();
    int i = 0;
    for (auto _ : state) {
        auto s = ctx->preparar(LEER);
        s.vincular(1, "C" + std::to_string(i++ % FILAS));
        if (!s.siguiente()) state.SkipWithError("fila");
        benchmark::DoNotOptimize(s.entero(0));
        benchmark::DoNotOptimize(s.texto(1));
        benchmark::DoNotOptimize(s.texto(2));
        benchmark::DoNotOptimize(s.decimal(3, 2));
    }
}

void BM_LecturaIndexada_Crudo(benchmark::State& state) {
    Archivo archivo;
    sqlite3* db = abrir_crudo(archivo.ruta);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(db, LEER, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    int i = 0;
    for (auto _ : state) {
        std::string codigo = "C" + std::to_string(i++ % FILAS);
        sqlite3_bind_text(stmt, 1, codigo.c_str(), static_cast<int>(codigo.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_ROW) state.SkipWithError("fila");
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
        benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2))));
        benchmark::DoNotOptimize(sqlite3_column_double(stmt, 3));
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_InsertarYConfirmar_Capas);
BENCHMARK(BM_InsertarYConfirmar_Crudo);
BENCHMARK(BM_LecturaIndexada_Capas);
BENCHMARK(BM_LecturaIndexada_Crudo);

BENCHMARK_MAIN();
