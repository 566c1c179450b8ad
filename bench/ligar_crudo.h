#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

// Binding values to a raw statement by position, for the raw baselines.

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

}  // namespace varnel::bench
