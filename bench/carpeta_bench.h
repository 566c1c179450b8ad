#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/migrador.h"

namespace varnel::bench {

// A fresh temporary folder and the path of a data base file inside it; removed at the end.
struct CarpetaBench {
    std::filesystem::path carpeta;
    std::string ruta;

    CarpetaBench() {
        std::string plantilla = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
        if (!mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
        carpeta = plantilla;
        ruta = (carpeta / "bench.db").string();
    }
    ~CarpetaBench() { std::filesystem::remove_all(carpeta); }
    CarpetaBench(const CarpetaBench&) = delete;
    CarpetaBench& operator=(const CarpetaBench&) = delete;
};

// The schema, the roles with their permissions and the payment methods, as a start leaves them.
inline void migrar_y_sembrar(Contexto& ctx) {
    Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(ctx);
    sembrar_roles_y_permisos_por_defecto(ctx);
    sembrar_formas_pago_por_defecto(ctx);
}

// A raw connection with the settings every data base context uses, the same statements in the
// same order as the engine.
inline sqlite3* abrir_crudo(const std::string& ruta) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                    nullptr);
    for (const char* pragma : {"PRAGMA busy_timeout=30000", "PRAGMA foreign_keys=ON",
                               "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"})
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    return db;
}

// A raw connection opened as the engine opens its own: no per-call mutex, the busy time-out
// first, then the same pragmas and the same mapped-file size.
inline sqlite3* abrir_crudo_como_engine(const std::string& ruta) {
    const OpcionesEngine opciones;
    sqlite3* db = nullptr;
    sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    const std::string pragmas[] = {"PRAGMA busy_timeout=" + std::to_string(opciones.busy_timeout.count()),
                                   "PRAGMA foreign_keys=ON", "PRAGMA journal_mode=WAL",
                                   "PRAGMA synchronous=NORMAL",
                                   "PRAGMA mmap_size=" + std::to_string(opciones.mmap_bytes)};
    for (const std::string& pragma : pragmas) sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    return db;
}

}  // namespace varnel::bench
