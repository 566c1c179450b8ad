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

// A value for several PatronLike tests, decoded at most once.
class ValorLike {
public:
    explicit ValorLike(std::string_view valor = {}) : valor_(valor) {}
    void cambiar(std::string_view valor) {
        valor_ = valor;
        decodificado_ = false;
    }
    std::string_view bytes() const { return valor_; }
    const std::u32string& caracteres();

private:
    std::string_view valor_;
    std::u32string caracteres_;
    bool decodificado_ = false;
};

// coincide_like with the pattern decoded once, for testing many values. A pattern that is ASCII
// text without wildcards, alone or with a leading and/or trailing "%", is tested on the bytes:
// an ASCII byte is always a character of its own and no other character folds to ASCII.
class PatronLike {
public:
    explicit PatronLike(std::string_view patron);
    bool coincide(std::string_view valor) const;
    bool coincide(ValorLike& valor) const;

private:
    std::u32string patron_;
    // The ASCII form: the text between the "%" signs and which ends are open.
    bool ascii_ = false;
    std::string literal_;
    bool abierto_al_inicio_ = false;
    bool abierto_al_final_ = false;
};

// Registers on the connection:
//   varnel_like(patron, valor)               -> coincide_like, NULL when either is NULL
//   varnel_palabras(palabras, col1, ...)    -> 1 when every word of `palabras` (separated by
//                                              single blanks) occurs as LIKE '%word%' in one
//                                              non-NULL column; 1 with no words
// They carry search words that SQLite's own LIKE cannot take (too many, too long).
void registrar_funciones_busqueda(sqlite3* db);

}  // namespace varnel
