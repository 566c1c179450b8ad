// The engine's connections gather the frames of each commit into one write of the log: what a
// commit wrote must be in the file, for any other connection or process, once it returns.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/vfs_agrupado.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

using pruebas::BaseTemporal;
using pruebas::OpcionesBaseTemporal;

// A connection of SQLite's own file system, as another program would open the file.
struct OtraConexion {
    sqlite3* db = nullptr;
    explicit OtraConexion(const std::string& ruta) { sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READONLY, nullptr); }
    ~OtraConexion() { sqlite3_close(db); }
    int64_t entero(const char* sql) const {
        sqlite3_stmt* s = nullptr;
        int64_t valor = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            valor = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return valor;
    }
    std::string texto(const char* sql) const {
        sqlite3_stmt* s = nullptr;
        std::string valor;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            valor = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return valor;
    }
};

void insertar(Contexto& ctx, int filas, int largo) {
    for (int i = 0; i < filas; ++i)
        ctx.preparar("INSERT INTO notas (texto) VALUES (?)")
            .vincular(1, std::string(static_cast<std::size_t>(largo), static_cast<char>('a' + i % 26)))
            .ejecutar();
}

TEST(VfsAgrupado, CadaCommitEstaEnElArchivoAlVolverParaOtraConexion) {
    ASSERT_NE(vfs_agrupado(), nullptr);
    // No background checkpoint: every commit stays in the log the other connection reads.
    BaseTemporal base(OpcionesBaseTemporal{
        .checkpoint = {.paginas = 1 << 30, .intervalo = std::chrono::hours(24), .inactividad = std::chrono::hours(24)}});
    auto ctx = base.contexto();
    sqlite3_vfs* vfs = nullptr;
    sqlite3_file_control(ctx->conexion().getHandle(), "main", SQLITE_FCNTL_VFS_POINTER, &vfs);
    ASSERT_NE(vfs, nullptr);
    EXPECT_STREQ(vfs->zName, vfs_agrupado());
    ctx->ejecutar_script("CREATE TABLE notas (id INTEGER PRIMARY KEY, texto TEXT NOT NULL)");
    ctx->commit();
    // A small page cache makes the large transactions write frames before their commit.
    ctx->ejecutar_script("PRAGMA cache_size = 20");

    // A transaction that wrote frames and then rolled back leaves nothing behind.
    insertar(*ctx, 300, 10000);
    ctx->rollback();

    struct Caso {
        const char* nombre;
        int filas;
        int largo;
    };
    int64_t filas = 0, bytes = 0;
    OtraConexion otra(base.ruta());
    for (const Caso& caso : {Caso{"una fila", 1, 10}, Caso{"unas 75 páginas", 30, 10000},
                             Caso{"más de lo que se junta de una vez", 300, 10000}, Caso{"otra fila", 1, 10}}) {
        insertar(*ctx, caso.filas, caso.largo);
        ctx->commit();
        filas += caso.filas;
        bytes += int64_t{caso.filas} * caso.largo;
        EXPECT_EQ(otra.entero("SELECT count(*) FROM notas"), filas) << caso.nombre;
        EXPECT_EQ(otra.entero("SELECT sum(length(texto)) FROM notas"), bytes) << caso.nombre;
    }
    EXPECT_EQ(otra.texto("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace varnel
