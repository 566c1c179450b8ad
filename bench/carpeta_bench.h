#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
// same order as the engine: the same durability too (every commit syncs the log).
inline sqlite3* abrir_crudo(const std::string& ruta) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                    nullptr);
    for (const char* pragma : {"PRAGMA busy_timeout=30000", "PRAGMA foreign_keys=ON",
                               "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"})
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
                                   "PRAGMA synchronous=FULL",
                                   "PRAGMA mmap_size=" + std::to_string(opciones.mmap_bytes)};
    for (const std::string& pragma : pragmas) sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    return db;
}

// The present moment in the form the layers store it ("YYYY-MM-DD HH:MM:SS.ffffff", UTC).
// The permission check every service runs: one code for one role; true when the role holds it.
inline constexpr const char* PERMISO_DEL_ROL =
    "SELECT 1 FROM permisos p JOIN rol_permisos rp ON rp.permiso_id = p.id WHERE p.codigo = ? AND rp.rol_id = ?";
inline bool rol_tiene_permiso(sqlite3_stmt* s, const char* codigo, int64_t rol_id) {
    sqlite3_bind_text(s, 1, codigo, -1, SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, rol_id);
    const bool tiene = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_reset(s);
    return tiene;
}

inline std::string ahora_almacenado() {
    const auto t = std::chrono::system_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    const std::time_t s = static_cast<std::time_t>(us / 1000000);
    std::tm utc{};
    gmtime_r(&s, &utc);
    char texto[80];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02d %02d:%02d:%02d.%06lld", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(us % 1000000));
    return texto;
}

}  // namespace varnel::bench
