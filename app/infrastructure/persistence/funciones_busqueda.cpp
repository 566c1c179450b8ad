/*
 * Matches text by the rules of SQLite's LIKE and offers it both as SQL functions and as C++
 * classes. Text is decoded to 32-bit characters, and one wildcard matcher compares the value with
 * the pattern. The SQL functions wrap that matcher for a single pattern or for a list of words
 * over several columns. PatronLike skips the decoding when its pattern is plain ASCII, and
 * ValorLike keeps a decoded value so that several patterns can share it.
 */
#include "infrastructure/persistence/funciones_busqueda.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "infrastructure/persistence/errores_persistencia.h"

namespace varnel {

namespace {

constexpr char32_t CUALQUIER_TRAMO = U'%';
constexpr char32_t UN_CARACTER = U'_';

// As sqlite3Utf8Read: a byte >= 0xC0 takes every continuation byte after it; overlong forms,
// surrogates and U+FFFE/U+FFFF read as U+FFFD; any other byte is its own character.
void caracteres_en(std::string_view t, std::u32string& r) {
    r.clear();
    // A character takes at least one byte, so this one reservation is enough.
    r.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        uint32_t c = static_cast<unsigned char>(t[i++]);
        if (c >= 0xc0) {
            c = c < 0xe0   ? (c & 0x1f)
                : c < 0xf0 ? (c & 0x0f)
                : c < 0xf8 ? (c & 0x07)
                : c < 0xfc ? (c & 0x03)
                : c < 0xfe ? (c & 0x01)
                           : 0;
            // Each continuation byte adds its low six bits: 0xC3 0xB1 starts as 3 and becomes 3 *
            // 64 + 0x31 = 0xF1, "ñ".
            while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xc0) == 0x80)
                c = (c << 6) + (static_cast<unsigned char>(t[i++]) & 0x3f);
            if (c < 0x80 || (c & 0xfffff800) == 0xd800 || (c & 0xfffffffe) == 0xfffe) c = 0xfffd;
        }
        r.push_back(static_cast<char32_t>(c));
    }
}

std::u32string caracteres(std::string_view t) {
    std::u32string r;
    caracteres_en(t, r);
    return r;
}

// Folds ASCII letters only, so "Ñ" and "ñ" stay different. It also leaves bytes from 0x80 up
// unchanged, which lets PatronLike apply it to raw bytes.
char32_t plegado(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

// Wildcard match keeping only the last "%": on a mismatch the text after it is retried one
// character further, which is enough for "%" and "_" and never backtracks further.
bool coincide(const std::u32string& valor, const std::u32string& patron) {
    size_t i = 0, j = 0;
    // tramo is the position of the last "%" in the pattern, npos until one is met; marca is where
    // in the value the text after it is currently being tried.
    size_t tramo = std::u32string::npos, marca = 0;
    while (i < valor.size()) {
        // Tested before the literal comparison, or a "%" in the value would use up the pattern's
        // "%" as an ordinary character.
        if (j < patron.size() && patron[j] == CUALQUIER_TRAMO) {
            tramo = j++;
            marca = i;
        } else if (j < patron.size() &&
                   (patron[j] == UN_CARACTER || plegado(patron[j]) == plegado(valor[i]))) {
            ++i;
            ++j;
        } else if (tramo != std::u32string::npos) {
            // With "%ab" on "aab", the first "a" matches and the second fails against "b"; the
            // pattern returns to its "a", the value moves on to position 1, and "ab" matches
            // there.
            j = tramo + 1;
            i = ++marca;
        } else {
            return false;
        }
    }
    while (j < patron.size() && patron[j] == CUALQUIER_TRAMO) ++j;
    return j == patron.size();
}

std::string_view texto_de(sqlite3_value* v) {
    // The text is asked for before its length: this call may convert the value, and
    // sqlite3_value_bytes then counts the bytes of that converted text. The view points into
    // SQLite's memory, so it is used only during the call.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

void funcion_like(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // An exception must not pass through SQLite's C code, so running out of memory becomes an
    // SQLite error.
    try {
        // The pattern is the first SQL argument and the value the second, the reverse of
        // coincide_like.
        sqlite3_result_int(ctx, coincide_like(texto_de(argv[1]), texto_de(argv[0])) ? 1 : 0);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

// The words as "%word%" patterns.
using Patrones = std::vector<std::u32string>;

// Empty pieces are skipped, so repeated, leading or trailing blanks add no pattern. A "%" or "_"
// inside a word keeps its wildcard meaning. "pan sal" gives "%pan%" and "%sal%"; p then becomes 8,
// past the size of 7, and the loop ends.
Patrones patrones_de(std::string_view palabras) {
    Patrones r;
    for (size_t p = 0; p <= palabras.size();) {
        size_t fin = palabras.find(' ', p);
        if (fin == std::string_view::npos) fin = palabras.size();
        if (fin > p) {
            std::u32string patron(1, U'%');
            patron += caracteres(palabras.substr(p, fin - p));
            patron += U'%';
            r.push_back(std::move(patron));
        }
        p = fin + 1;
    }
    return r;
}

void funcion_palabras(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1) {
        sqlite3_result_error(ctx, "varnel_palabras sin palabras", -1);
        return;
    }
    try {
        // Decoded once per statement, kept as auxiliary data of the bound words.
        const auto* patrones = static_cast<const Patrones*>(sqlite3_get_auxdata(ctx, 0));
        Patrones locales;
        if (!patrones) {
            locales = patrones_de(texto_de(argv[0]));
            // SQLite gets a copy of its own and may destroy it even before this call returns, so
            // the current row goes on with locales.
            sqlite3_set_auxdata(ctx, 0, new Patrones(locales),
                                [](void* p) { delete static_cast<Patrones*>(p); });
            patrones = &locales;
        }
        // Each column is decoded once per row, whatever the number of words.
        std::vector<std::u32string> columnas;
        for (int c = 1; c < argc; ++c)
            if (sqlite3_value_type(argv[c]) != SQLITE_NULL) columnas.push_back(caracteres(texto_de(argv[c])));
        // Different words may be found in different columns, but the first word found in none
        // settles the row as 0.
        for (const auto& patron : *patrones) {
            bool alguna = false;
            for (const auto& col : columnas)
                if ((alguna = coincide(col, patron))) break;
            if (!alguna) {
                sqlite3_result_int(ctx, 0);
                return;
            }
        }
        sqlite3_result_int(ctx, 1);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

}  // namespace

bool coincide_like(std::string_view valor, std::string_view patron) {
    return coincide(caracteres(valor), caracteres(patron));
}

// The reference stays good until the value is changed and decoded again, since the same buffer is
// reused.
const std::u32string& ValorLike::caracteres() {
    if (!decodificado_) {
        caracteres_en(valor_, caracteres_);
        decodificado_ = true;
    }
    return caracteres_;
}

PatronLike::PatronLike(std::string_view patron) : patron_(caracteres(patron)) {
    std::string_view medio = patron;
    // At most one "%" is taken from each end. For "%" alone the first test takes it and leaves an
    // empty literal with only the start open, which matches every value.
    abierto_al_inicio_ = medio.starts_with('%');
    if (abierto_al_inicio_) medio.remove_prefix(1);
    abierto_al_final_ = medio.ends_with('%');
    if (abierto_al_final_) medio.remove_suffix(1);
    // A wildcard left in the middle, a NUL or a non-ASCII byte sends the pattern to the general
    // matcher: "a%b" and "café" are decoded, "%pan%" is not.
    ascii_ = std::all_of(medio.begin(), medio.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b > 0 && b < 0x80 && c != '%' && c != '_';
    });
    if (!ascii_) return;
    literal_.assign(medio);
    for (char& c : literal_) c = static_cast<char>(plegado(static_cast<unsigned char>(c)));
}

bool PatronLike::coincide(std::string_view valor) const {
    ValorLike v(valor);
    return coincide(v);
}

bool PatronLike::coincide(ValorLike& valor) const {
    if (!ascii_) return ::varnel::coincide(valor.caracteres(), patron_);
    const std::string_view v = valor.bytes();
    const size_t n = literal_.size();
    auto igual_en = [&](size_t desde) {
        for (size_t k = 0; k < n; ++k)
            if (static_cast<char>(plegado(static_cast<unsigned char>(v[desde + k]))) != literal_[k]) return false;
        return true;
    };
    // Must come before the cases below: v.size() - n would wrap around on a shorter value, and
    // igual_en does not check its bounds.
    if (v.size() < n) return false;
    if (!abierto_al_inicio_) return (abierto_al_final_ || v.size() == n) && igual_en(0);
    // Open only at the start: the literal has to end the value. "%ito" on "Carrito" compares from
    // 7 - 3 = 4.
    if (!abierto_al_final_) return igual_en(v.size() - n);
    for (size_t i = 0; i + n <= v.size(); ++i)
        if (igual_en(i)) return true;
    return false;
}

void registrar_funciones_busqueda(sqlite3* db) {
    // Deterministic holds because the results depend on the arguments alone; innocuous lets views
    // and triggers call the functions even where the schema is not trusted.
    constexpr int FLAGS = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "varnel_like", 2, FLAGS, nullptr, funcion_like, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "varnel_palabras", -1, FLAGS, nullptr, funcion_palabras,
                                        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw ErrorBaseDatos(std::string("No se pudieron registrar las funciones de búsqueda: ") +
                                 sqlite3_errmsg(db),
                             rc);
}

}  // namespace varnel
