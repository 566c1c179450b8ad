#pragma once

#include <string_view>

struct sqlite3;

namespace varnel {

// SQLite's LIKE without ESCAPE, done in C++: "%" any run, "_" any one character, letters A-Z
// fold, every other character matches only itself. Characters are read the way SQLite reads
// UTF-8 (a lead byte with its continuation bytes, a stray byte on its own), so valid and broken
// text alike give SQLite's answer; unlike SQLite, an embedded NUL is an ordinary character.
// Runs in O(len(valor) * len(patron)) whatever the pattern.
bool coincide_like(std::string_view valor, std::string_view patron);

// Registers on the connection:
//   varnel_like(patron, valor)               -> coincide_like, NULL when either is NULL
//   varnel_palabras(palabras, col1, ...)    -> 1 when every word of `palabras` (separated by
//                                              single blanks) occurs as LIKE '%word%' in one
//                                              non-NULL column; 1 with no words
// They carry search words that SQLite's own LIKE cannot take (too many, too long).
void registrar_funciones_busqueda(sqlite3* db);

}  // namespace varnel
