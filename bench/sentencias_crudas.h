#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "productos_crudos.h"

// Running raw statements for the raw baselines: binding values by position, stepping, executing.

namespace varnel::bench {

// Binds SQL NULL.
struct Nulo {};

inline void ligar(sqlite3_stmt* s, int i, Nulo) { sqlite3_bind_null(s, i); }
inline void ligar(sqlite3_stmt* s, int i, int v) { sqlite3_bind_int64(s, i, v); }
inline void ligar(sqlite3_stmt* s, int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
inline void ligar(sqlite3_stmt* s, int i, double v) { sqlite3_bind_double(s, i, v); }
inline void ligar(sqlite3_stmt* s, int i, const char* v) { sqlite3_bind_text(s, i, v, -1, SQLITE_STATIC); }
inline void ligar(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text64(s, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Binds the values to the parameters `desde`, `desde` + 1, ...
template <class... A>
void ligar_desde(sqlite3_stmt* s, int desde, const A&... valores) {
    int i = desde - 1;
    (ligar(s, ++i, valores), ...);
}

template <class... A>
void ligar_todos(sqlite3_stmt* s, const A&... valores) {
    ligar_desde(s, 1, valores...);
}

// A statement kept prepared for the baseline's whole run.
inline sqlite3_stmt* preparar_persistente(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return s;
}

// Runs a statement without parameters (BEGIN, COMMIT).
inline void ejecutar(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

// Steps to the end, reading every row, then resets and clears the bindings.
inline void filas(sqlite3* db, sqlite3_stmt* s) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) leer_columnas(s);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

}  // namespace varnel::bench
