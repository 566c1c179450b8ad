/*
 * Builds byte keys that SQLite compares as blobs, so that SQL can sort by codes, texts and
 * margins. registrar_claves_lista_precios attaches the functions to one connection; a call then
 * enters a wrapper that deals with NULL, reads its arguments, has a clave_ function build the key
 * and returns it. A code takes a decimal key or a text key, depending on what numero_de_codigo
 * finds. No state is kept between calls.
 */
#include "infrastructure/persistence/claves_lista_precios.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "infrastructure/hardware/utf8.h"
#include "infrastructure/persistence/errores_persistencia.h"

namespace varnel {

namespace {

const Decimal CIEN{100};

std::string digitos_de(int128 coef) {
    std::string d;
    while (coef > 0) {
        d.insert(d.begin(), static_cast<char>('0' + static_cast<int>(coef % 10)));
        coef /= 10;
    }
    return d;
}

std::string_view texto_de(sqlite3_value* v) {
    // The text call comes first: it may convert the value to UTF-8, and sqlite3_value_bytes then
    // measures that form. The view borrows SQLite's memory.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// A money column read to the cent, as rows are read.
Decimal dinero_de(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return Decimal(sqlite3_value_int64(v)).cuantizar(2);
    return Decimal::desde_real(sqlite3_value_double(v), 2);
}

void devolver(sqlite3_context* c, const std::string& clave) {
    // SQLITE_TRANSIENT has SQLite copy the bytes, since the key is a temporary that dies on
    // return.
    sqlite3_result_blob64(c, clave.data(), clave.size(), SQLITE_TRANSIENT);
}

// An exception must not unwind through SQLite's C frames: here it becomes an error of the running
// statement.
template <class F>
void protegido(sqlite3_context* c, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        sqlite3_result_error(c, e.what(), -1);
    }
}

void funcion_codigo(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    protegido(c, [&] { devolver(c, clave_codigo(texto_de(v[0]))); });
}

void funcion_texto(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    protegido(c, [&] { devolver(c, clave_texto(texto_de(v[0]))); });
}

void funcion_margen(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_type(v[1]) == SQLITE_NULL)
        return sqlite3_result_null(c);
    protegido(c, [&] {
        const auto clave = clave_margen(dinero_de(v[0]), dinero_de(v[1]));
        if (clave) devolver(c, *clave);
        else sqlite3_result_null(c);
    });
}

void funcion_coincide(sqlite3_context* c, int, sqlite3_value** v) {
    const auto* prueba = static_cast<const PruebaTextos*>(sqlite3_value_pointer(v[0], TIPO_PRUEBA));
    // With no test bound, or an empty one, every row matches. A NULL text reaches the test as an
    // empty one.
    if (!prueba || !*prueba) return sqlite3_result_int(c, 1);
    protegido(c, [&] { sqlite3_result_int(c, (*prueba)(texto_de(v[1]), texto_de(v[2])) ? 1 : 0); });
}

}  // namespace

// The first byte ranks the sign: 0x40 negative, 0x80 zero, 0xC0 positive. Two exponent bytes and
// the digits follow. 12.5 is 0.125 x 10^2, so its key is C0 80 02 and "125"; -12.5 gives 40 7F FD
// CE CD CA FF.
std::string clave_decimal(const Decimal& valor) {
    if (valor.es_cero()) return std::string(1, '\x80');
    const Decimal n = valor.normalizado();
    const auto coef = n.coeficiente();
    std::string d = digitos_de(coef < 0 ? -coef : coef);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    // value = 0.d x 10^e
    const int e = static_cast<int>(digitos_de(coef < 0 ? -coef : coef).size()) - n.escala();
    // The offset keeps negative exponents in order as unsigned bytes; e must fit in -32768 to
    // 32767.
    const auto exp = static_cast<unsigned>(e + 0x8000);
    std::string clave;
    if (coef > 0) {
        clave += '\xC0';
        clave += static_cast<char>((exp >> 8) & 0xFF);
        clave += static_cast<char>(exp & 0xFF);
        clave += d;
    } else {
        // Larger magnitudes first, and a digit run that goes on sorts before its prefix.
        const unsigned inv = 0xFFFFu - exp;
        clave += '\x40';
        clave += static_cast<char>((inv >> 8) & 0xFF);
        clave += static_cast<char>(inv & 0xFF);
        for (char ch : d) clave += static_cast<char>(0xFF - static_cast<unsigned char>(ch));
        // Inverted digits run from C6 to CF, below this end mark, so -12.51 (CE CD CA CE) sorts
        // before -12.5 (CE CD CA FF).
        clave += '\xFF';
    }
    return clave;
}

std::string clave_texto(std::string_view texto) {
    std::string clave;
    clave.reserve(texto.size() * 2);
    for (char32_t cp : utf8::decodificar(texto)) {
        // Simple folding maps one code point to one, so "ß" stays one letter instead of becoming
        // "ss".
        const UChar32 plegado = u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT);
        UChar unidades[2];
        int n = 0;
        UBool error = false;
        U16_APPEND(unidades, n, 2, plegado, error);
        if (error) continue;
        for (int i = 0; i < n; ++i) {
            clave += static_cast<char>((unidades[i] >> 8) & 0xFF);
            clave += static_cast<char>(unidades[i] & 0xFF);
        }
    }
    return clave;
}

// "B1.250,75-X" is read as "1250.75". Points are dropped wherever they stand, so "1.2.3" gives
// 123, and a comma with no digit after it ends the number.
std::optional<Decimal> numero_de_codigo(std::string_view codigo) {
    auto digito = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < codigo.size(); ++i) {
        if (!digito(codigo[i])) continue;
        const bool negativo = i > 0 && codigo[i - 1] == '-';
        std::string run = negativo ? "-" : "";
        std::size_t j = i;
        while (j < codigo.size() && (digito(codigo[j]) || codigo[j] == '.')) {
            if (codigo[j] != '.') run += codigo[j];
            ++j;
        }
        if (j + 1 < codigo.size() && codigo[j] == ',' && digito(codigo[j + 1])) {
            run += '.';
            for (++j; j < codigo.size() && digito(codigo[j]); ++j) run += codigo[j];
        }
        try {
            return Decimal::try_parse(run);
        } catch (const std::exception&) {  // a run too long for a decimal
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string clave_codigo(std::string_view codigo) {
    // The leading byte puts codes with a number before those without. Letters do not enter a
    // numeric key: "A12" and "B12" get equal ones.
    if (const auto numero = numero_de_codigo(codigo)) return '\x01' + clave_decimal(*numero);
    return '\x02' + clave_texto(codigo);
}

std::optional<std::string> clave_margen(const Decimal& costo, const Decimal& venta) {
    // Two margins of prices within 10^12 cents that differ do so by at least 10^-22 (their
    // quotients have denominators below 10^24), which floor(margin x 10^23) keeps apart; and
    // the 28 digits margen_exacto keeps tell them apart too, so both orders agree.
    constexpr int128 MAXIMO = 1000000000000;  // cents
    const int128 c = costo.cuantizar(2).coeficiente();
    const int128 v = venta.cuantizar(2).coeficiente();
    if (c == 0) return std::nullopt;
    if (c > MAXIMO || c < -MAXIMO || v > MAXIMO || v < -MAXIMO)
        throw std::overflow_error("precio fuera del rango de la lista de precios");
    int128 escala = 100;  // percent
    for (int i = 0; i < 23; ++i) escala *= 10;
    // escala is now 10^25 and the difference at most 2 x 10^12, so the product stays within 2 x
    // 10^37; int128 ends near 1.7 x 10^38.
    const int128 numerador = (v - c) * escala;
    int128 q = numerador / c;
    // Division truncates toward zero; this step makes it a floor. Cost 3.00 and sale 2.00 give
    // -33.33...%, and the last digit of q goes from 3 to 4.
    if (numerador % c != 0 && ((numerador < 0) != (c < 0))) --q;
    // Big-endian with the sign bit flipped: memcmp order is numeric order.
    auto u = static_cast<uint128>(q) ^ (static_cast<uint128>(1) << 127);
    std::string clave(16, '\0');
    for (int i = 15; i >= 0; --i) {
        clave[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<unsigned>(u & 0xFF));
        u >>= 8;
    }
    return clave;
}

std::optional<Decimal> margen_exacto(const Decimal& costo, const Decimal& venta) {
    if (costo.es_cero()) return std::nullopt;
    // The division comes last: cost 8 and sale 10 give 200 / 8 = 25.
    return ((venta - costo) * CIEN).dividir_significativas(costo);
}

void registrar_claves_lista_precios(sqlite3* db) {
    // Deterministic lets SQLite reuse results and index by these keys. varnel_coincide goes
    // without it, because its answer depends on the bound test.
    constexpr int FLAGS = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "varnel_clave_codigo", 1, FLAGS, nullptr, funcion_codigo, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "varnel_clave_texto", 1, FLAGS, nullptr, funcion_texto, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "varnel_clave_margen", 2, FLAGS, nullptr, funcion_margen, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "varnel_coincide", 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                        funcion_coincide, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw ErrorBaseDatos(std::string("No se pudieron registrar las claves de la lista de precios: ") +
                                 sqlite3_errmsg(db),
                             rc);
}

}  // namespace varnel
