#pragma once

#include <sqlite3.h>

#include <initializer_list>
#include <string>

#include "support/base_temporal.h"

namespace varnel::pruebas {

// Every row of the tables as committed, read through another context: one line per row, the
// table's name then each column's text ("NULL" for none), ordered by the first two columns (tables without an id column too).
inline std::string tablas_confirmadas(const BaseTemporal& base, std::initializer_list<const char*> tablas) {
    auto otro = base.contexto();
    std::string r;
    for (const char* tabla : tablas) {
        auto s = otro->preparar(std::string("SELECT * FROM ") + tabla + " ORDER BY 1, 2");
        while (s.siguiente()) {
            r += tabla;
            for (int c = 0; c < sqlite3_column_count(s.nativa()); ++c) {
                const auto* t = sqlite3_column_text(s.nativa(), c);
                r += '|';
                r += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            r += '\n';
        }
    }
    return r;
}

}  // namespace varnel::pruebas
