#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "infrastructure/persistence/identificador_sql.h"

namespace varnel {

class Contexto;

// A WHERE fragment with "?" placeholders and the values to bind to them, in order.
struct CondicionSql {
    std::string sql;                   // always valid SQL; "1=1" when there is nothing to test
    std::vector<std::string> valores;  // one per placeholder
    bool vacia() const { return valores.empty(); }
};

// Words that SQLite's own LIKE tests: the first MAX_PALABRAS_EN_SQL words, each of at most
// MAX_BYTES_PALABRA_EN_SQL bytes and without NUL. Past that (a thousand words overflow SQLite's
// expression tree, a 50,000-byte pattern its LIKE) the words go, in one bound value, to the
// C++ twin of LIKE (varnel_palabras), which answers the same on the rows the first words left.
inline constexpr size_t MAX_PALABRAS_EN_SQL = 16;
inline constexpr size_t MAX_BYTES_PALABRA_EN_SQL = 1000;

// True when `patron` may go to SQLite's LIKE as it is (see above).
bool cabe_en_like(std::string_view patron);

// Every word of `texto` (split at runs of white space) occurs, as a case-insensitive LIKE
// '%word%' (A-Z only fold), in at least one of `columnas`. No words: every row matches.
// "%" and "_" typed inside a word keep their wildcard meaning. Any input gives a valid
// condition of bounded size. Bind with Sentencia::vincular_textos(first_index, condicion.valores).
CondicionSql condicion_todas_las_palabras(std::string_view texto,
                                          std::initializer_list<IdentificadorSql> columnas);

// The words of `texto` as condicion_todas_las_palabras splits them.
std::vector<std::string> palabras_de(std::string_view texto);

// The lowest positive integer not used as the leading digits of `columna` in `tabla`, as text
// (codes not starting with a digit are ignored; "007" counts as 7, "12B" as 12).
std::string primer_codigo_libre(Contexto& ctx, IdentificadorSql tabla, IdentificadorSql columna);

// "[3,7,12]": ids bound as one JSON array (read with json_each), whatever their number.
std::string lista_json(const std::vector<int64_t>& ids);

}  // namespace varnel
