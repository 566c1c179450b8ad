/*
 * Tests the online copy of a live database in three situations: while another connection keeps
 * committing, from a source that is not a database, and when the copying process is killed midway.
 * Finished copies are reopened through a separate SQLite connection and judged by their integrity
 * check and row counts. The live databases run with checkpoints put off, so the copy has to pick
 * up rows that exist only in the WAL.
 */
#include "infrastructure/persistence/copia_base_sqlite.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/base_temporal.h"
#include "support/hijos_interrumpidos.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Opens its own read-only connection for each query and returns the first column of the first row
// as text, or an empty string when there is no row.
std::string valor(const fs::path& ruta, const std::string& sql) {
    SQLite::Database db(ruta, SQLite::OPEN_READONLY);
    SQLite::Statement s(db, sql);
    return s.executeStep() ? s.getColumn(0).getString() : "";
}

// No background checkpoint: what is committed stays in the WAL.
pruebas::OpcionesBaseTemporal sin_checkpoints() {
    pruebas::OpcionesBaseTemporal opciones;
    // About a thousand million pages and 24 hours are limits no test reaches, so no checkpoint is
    // triggered by size, time or idleness.
    opciones.checkpoint.paginas = 1 << 30;
    opciones.checkpoint.intervalo = std::chrono::hours(24);
    opciones.checkpoint.inactividad = std::chrono::hours(24);
    return opciones;
}

// The copy is one consistent data base taken while another connection keeps writing under the
// WAL: it holds what was committed before it started, even what is only in the log, passes the
// integrity check, has no companions and leaves the live file alone.
TEST(CopiaBaseSqliteTest, CopiaEnLineaMientrasOtraConexionEscribe) {
    pruebas::BaseTemporal vivo(sin_checkpoints());
    auto ui = vivo.contexto();
    ui->ejecutar_script("CREATE TABLE ventas_prueba (n INTEGER, relleno BLOB)");
    ui->ejecutar_script(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
        " INSERT INTO ventas_prueba SELECT i, randomblob(1000) FROM n");
    ui->commit();
    // 2000 rows of 1000 random bytes make about 2 MB, so a log above 1 MB shows they are still
    // there.
    ASSERT_GT(fs::file_size(vivo.ruta() + "-wal"), 1000000u);

    std::atomic<bool> seguir{true};
    std::atomic<int> escritas{0};
    std::thread escritor([&] {
        auto ctx = vivo.contexto();
        // Numbers continue from 2001 with one commit per row, so in a consistent snapshot max(n)
        // equals the row count; a missing row would make them differ.
        for (int i = 2001; seguir; ++i) {
            ctx->ejecutar_script("INSERT INTO ventas_prueba VALUES (" + std::to_string(i) + ", randomblob(1000))");
            ctx->commit();
            ++escritas;
        }
    });
    while (escritas < 5) std::this_thread::yield();
    const fs::path destino = vivo.carpeta() / "copias" / "tolvek_20240315_090000_000001.db";
    const int64_t tamano = CopiaBaseSqlite().copiar(vivo.ruta(), destino.string());
    const int durante = escritas;
    seguir = false;
    // After the join escritas no longer changes, so it can serve as the exact total below.
    escritor.join();

    EXPECT_EQ(tamano, static_cast<int64_t>(fs::file_size(destino)));
    EXPECT_EQ(valor(destino, "PRAGMA integrity_check"), "ok");
    // Not "wal", so the copy can be opened as a single file without a log beside it.
    EXPECT_EQ(valor(destino, "PRAGMA journal_mode"), "delete");
    const int filas = std::stoi(valor(destino, "SELECT count(*) FROM ventas_prueba"));
    // The copy began after at least five acknowledged commits, hence 2000 + 5 as the minimum;
    // later rows may or may not be in it.
    EXPECT_GE(filas, 2005);
    EXPECT_LE(filas, 2000 + escritas.load());
    // No gaps: a snapshot, not a mix.
    EXPECT_EQ(valor(destino, "SELECT max(n) FROM ventas_prueba"), std::to_string(filas));
    EXPECT_GT(durante, 0);
    for (const char* sufijo : {"-wal", "-shm", "-journal", ".parcial"})
        EXPECT_FALSE(fs::exists(destino.string() + sufijo)) << sufijo;
    EXPECT_EQ(valor(vivo.ruta(), "SELECT count(*) FROM ventas_prueba"), std::to_string(2000 + escritas.load()));
}

TEST(CopiaBaseSqliteTest, UnaFuenteIlegibleFallaSinDejarNada) {
    pruebas::CarpetaTemporal carpeta;
    // 8192 bytes of 'x' lack the SQLite header, so the file exists but cannot be read as a
    // database.
    pruebas::escribir_archivo(carpeta / "varnel.db", std::string(8192, 'x'));
    EXPECT_THROW(CopiaBaseSqlite().copiar((carpeta / "varnel.db").string(), (carpeta / "c" / "copia.db").string()),
                 DomainError);
    // is_empty throws if the folder is missing, so this expects the folder to be there with
    // neither a copy nor a partial file in it.
    EXPECT_TRUE(fs::is_empty(carpeta / "c"));
}

// A copy killed at any point never lies under its final name unfinished; the next copy clears
// what was left.
TEST(CopiaBaseSqliteTest, UnaCopiaInterrumpidaNuncaQuedaConNombreFinal) {
    pruebas::BaseTemporal vivo(sin_checkpoints());
    {
        auto ui = vivo.contexto();
        ui->ejecutar_script("CREATE TABLE relleno (x BLOB)");
        ui->ejecutar_script(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
            " INSERT INTO relleno SELECT randomblob(4096) FROM n");
        ui->commit();
    }
    const fs::path carpeta = vivo.carpeta() / "copias";
    // The delay grows by 3300 microseconds with each vez (4100 for 1, 7400 for 2), so the kills
    // land at different stages of a copy.
    pruebas::interrumpir_hijos(
        12, [](int vez) { return std::chrono::microseconds(800 + 3300 * vez); },
        [&](int vez) {
            // Copies without end under a new name each time, so an interruption is likely to find
            // one in progress.
            for (int n = 0;; ++n)
                CopiaBaseSqlite().copiar(
                    vivo.ruta(), (carpeta / ("tolvek_" + std::to_string(vez) + "_" + std::to_string(n) + ".db")).string());
        });
    const auto revisar = [&](bool sin_restos) {
        // With the error code, a folder that does not exist yet gives an empty loop instead of an
        // exception, as when no child got far enough to create it.
        std::error_code error;
        for (const auto& e : fs::directory_iterator(carpeta, error)) {
            const std::string nombre = e.path().filename().string();
            SCOPED_TRACE(nombre);
            // Other names are leftovers of a killed copy: accepted in the first pass, a failure in
            // the second.
            if (!nombre.ends_with(".db")) {
                EXPECT_FALSE(sin_restos);
                continue;
            }
            EXPECT_EQ(valor(e.path(), "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(valor(e.path(), "SELECT count(*) FROM relleno"), "1500");
        }
    };
    revisar(false);
    // A complete copy must run between the two passes, because it is what removes the leftovers.
    CopiaBaseSqlite().copiar(vivo.ruta(), (carpeta / "tolvek_final.db").string());
    revisar(true);
}

}  // namespace
}  // namespace varnel
