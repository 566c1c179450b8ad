#pragma once

#include <benchmark/benchmark.h>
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

// Runs each side once, each traced on its own connection; when their statements differ the
// measure is skipped with the first difference and false is answered. Reports how many
// statements the operation runs.
template <class Proyecto, class Crudo>
bool mismas_sentencias(benchmark::State& state, sqlite3* db_proyecto, Proyecto&& proyecto,
                       sqlite3* db_crudo, Crudo&& crudo) {
    TrazaSql traza_proyecto, traza_crudo;
    traza_proyecto.seguir(db_proyecto);
    proyecto();
    TrazaSql::dejar(db_proyecto);
    traza_crudo.seguir(db_crudo);
    crudo();
    TrazaSql::dejar(db_crudo);
    const std::string diferencia = diferencia_sql(traza_proyecto.sentencias(), traza_crudo.sentencias());
    if (!diferencia.empty()) {
        state.SkipWithError(diferencia.c_str());
        return false;
    }
    state.counters["sentencias"] = static_cast<double>(traza_proyecto.sentencias().size());
    return true;
}

}  // namespace varnel::bench
