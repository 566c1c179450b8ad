#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace varnel {

// SQLite's LIKE without ESCAPE, done in C++: "%" any run, "_" any one character, letters A-Z
// fold, every other character matches only itself. Characters are read the way SQLite reads
// UTF-8 (a lead byte with its continuation bytes, a stray byte on its own), so valid and broken
// text alike give SQLite's answer; unlike SQLite, an embedded NUL is an ordinary character.
// Runs in O(len(valor) * len(patron)) whatever the pattern.
bool coincide_like(std::string_view valor, std::string_view patron);

// coincide_like with the pattern decoded once, for testing many values.
class PatronLike {
public:
    explicit PatronLike(std::string_view patron);
    bool coincide(std::string_view valor) const;
    // On a value already decoded into `caracteres`, to test it against several patterns.
    static void decodificar(std::string_view valor, std::u32string& caracteres);
    bool coincide_decodificado(const std::u32string& caracteres) const;

private:
    std::u32string patron_;
};

// Registers on the connection:
//   varnel_like(patron, valor)               -> coincide_like, NULL when either is NULL
//   varnel_palabras(palabras, col1, ...)    -> 1 when every word of `palabras` (separated by
//                                              single blanks) occurs as LIKE '%word%' in one
//                                              non-NULL column; 1 with no words
// They carry search words that SQLite's own LIKE cannot take (too many, too long).
void registrar_funciones_busqueda(sqlite3* db);

}  // namespace varnel
