#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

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

}  // namespace varnel::bench
