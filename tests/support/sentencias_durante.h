/*
 * Collects SQL text through SQLite's statement trace, installed on the context's connection just
 * around one call.
 */
#pragma once

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "infrastructure/persistence/contexto.h"

namespace varnel::pruebas {

// The statements the context's connection runs while `leer` does, in order.
template <class Leer>
std::vector<std::string> sentencias_durante(Contexto& ctx, Leer&& leer) {
    std::vector<std::string> sentencias;
    sqlite3* db = ctx.conexion().getHandle();
    // The last callback argument is the SQL before binding, so parameters show as their
    // placeholders.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* destino, void*, void* texto) {
            static_cast<std::vector<std::string>*>(destino)->emplace_back(static_cast<const char*>(texto));
            return 0;
        },
        &sentencias);
    leer();
    // The trace holds the address of the local vector, so it is removed before returning.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return sentencias;
}

}  // namespace varnel::pruebas
