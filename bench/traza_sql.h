#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// Checks that a raw baseline runs exactly the project's statements: both sides are traced once
// (sqlite3_trace_v2, the statement texts before they run, bound values left out) and the two
// lists compared.

namespace varnel::bench {

class TrazaSql {
  public:
    TrazaSql() = default;
    TrazaSql(const TrazaSql&) = delete;
    TrazaSql& operator=(const TrazaSql&) = delete;
    ~TrazaSql() {
        if (activa() == this) {
            sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&TrazaSql::al_abrir));
            activa() = nullptr;
        }
    }

    // Traces one open connection.
    void seguir(sqlite3* db) { sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &TrazaSql::anotar, this); }
    static void dejar(sqlite3* db) { sqlite3_trace_v2(db, 0, nullptr, nullptr); }

    // Traces every connection opened from now on, pragmas included, until this trace is destroyed
    // (for code that opens its own connections).
    void seguir_conexiones_nuevas() {
        activa() = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&TrazaSql::al_abrir));
    }

    const std::vector<std::string>& sentencias() const { return sentencias_; }
    void limpiar() { sentencias_.clear(); }

  private:
    static TrazaSql*& activa() {
        static TrazaSql* traza = nullptr;
        return traza;
    }
    static int al_abrir(sqlite3* db, const char**, const sqlite3_api_routines*) {
        if (activa()) activa()->seguir(db);
        return SQLITE_OK;
    }
    static int anotar(unsigned, void* contexto, void*, void* texto) {
        static_cast<TrazaSql*>(contexto)->sentencias_.emplace_back(static_cast<const char*>(texto));
        return 0;
    }

    std::vector<std::string> sentencias_;
};

// Empty when both lists hold the same statement texts in the same order (and the project's is not
// empty); else a description of the first difference.
inline std::string diferencia_sql(const std::vector<std::string>& proyecto,
                                  const std::vector<std::string>& crudo) {
    if (proyecto.empty()) return "la traza del proyecto quedó vacía";
    const std::size_t n = std::min(proyecto.size(), crudo.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (proyecto[i] != crudo[i])
            return "sentencia " + std::to_string(i + 1) + ": el proyecto corre \"" + proyecto[i] +
                   "\" y el lado crudo \"" + crudo[i] + "\"";
    }
    if (proyecto.size() != crudo.size())
        return "el proyecto corre " + std::to_string(proyecto.size()) + " sentencias y el lado crudo " +
               std::to_string(crudo.size()) +
               (proyecto.size() > n ? "; la siguiente del proyecto: \"" + proyecto[n] + "\""
                                    : "; la siguiente cruda: \"" + crudo[n] + "\"");
    return {};
}

}  // namespace varnel::bench
