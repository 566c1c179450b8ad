// Time from process start to the first screen shown, against a data base with 100,000 products
// and 200,000 sales. The program, started with VARNEL_BENCH_ARRANQUE=1, prints
// "VARNEL_PRIMERA_PANTALLA" once its first screen is shown and quits.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "arranque.h"

namespace {

namespace fs = std::filesystem;

void ejecutar(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string texto = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(texto);
    }
}

fs::path preparar_carpeta() {
    const fs::path carpeta = fs::temp_directory_path() / "varnel-bench-arranque";
    if (fs::exists(carpeta / "tolvek.db")) return carpeta;
    fs::create_directories(carpeta / "config");
    fs::copy_file(fs::path(VARNEL_SOURCE_DIR) / "config/config.yaml", carpeta / "config/config.yaml",
                  fs::copy_options::overwrite_existing);
    if (!fs::exists(carpeta / "migrations")) {
        fs::create_directory_symlink(fs::path(VARNEL_SOURCE_DIR) / "migrations", carpeta / "migrations");
    }
    const auto actual = fs::current_path();
    fs::current_path(carpeta);
    varnel::migrar_base(carpeta / "tolvek.db");
    fs::current_path(actual);

    sqlite3* db = nullptr;
    sqlite3_open((carpeta / "tolvek.db").c_str(), &db);
    ejecutar(db, "BEGIN");
    ejecutar(db,
             "INSERT INTO roles (nombre) VALUES ('Bench');"
             "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
             " VALUES ('bench', 'x', 'Bench', last_insert_rowid(), 1);");
    ejecutar(db,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
             "INSERT INTO productos (codigo_interno, nombre, precio_venta, stock_actual) "
             "SELECT 'P' || i, 'Producto ' || i || ' leche yerba', 100 + (i % 900), i % 50 FROM n;");
    ejecutar(db,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
             "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha, subtotal, "
             "impuestos, total, creado_en, actualizado_en) "
             "SELECT i, 'ticket', 1, (SELECT id FROM usuarios LIMIT 1), "
             "strftime('%Y-%m-%d %H:%M:%f', '2025-01-01', '+' || (i * 120) || ' seconds') || '000', "
             "1000, 173.55, 1000, '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000' FROM n;");
    ejecutar(db, "COMMIT");
    sqlite3_close(db);
    return carpeta;
}

void BM_ArranqueHastaPrimeraPantalla(benchmark::State& state) {
    const fs::path carpeta = preparar_carpeta();
    const std::string comando = "cd '" + carpeta.string() +
                                "' && env -u VARNEL_CONFIG QT_QPA_PLATFORM=offscreen VARNEL_BENCH_ARRANQUE=1 '"
                                VARNEL_EJECUTABLE "' 2>/dev/null";
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        FILE* p = popen(comando.c_str(), "r");
        bool marcado = false;
        char linea[512];
        while (fgets(linea, sizeof linea, p)) {
            if (std::string(linea).find("VARNEL_PRIMERA_PANTALLA") != std::string::npos) {
                marcado = true;
                break;
            }
        }
        const auto fin = std::chrono::steady_clock::now();
        pclose(p);
        if (!marcado) {
            state.SkipWithError("the program did not report its first screen");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(fin - inicio).count());
    }
}
BENCHMARK(BM_ArranqueHastaPrimeraPantalla)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
