/*
 * Decides what an unquoted YAML 1.1 scalar means and, for writing, whether a text needs quotes and
 * how to escape it. The pattern functions walk the text with an index that small helpers advance,
 * and accept it only when the index reaches the end. resolver_escalar_plano tries them in turn and
 * converts integers and decimals with valor_entero and texto_numero, which rely on the pattern
 * having matched. necesita_comillas asks the same resolver, so reading and writing agree on what
 * would be mistaken for another type.
 */
#include "infrastructure/config/escalar_yaml.h"

#include <cstddef>
#include <initializer_list>
#include <limits>

namespace varnel {

namespace {

bool es_digito(char c) { return c >= '0' && c <= '9'; }

bool es_signo(char c) { return c == '-' || c == '+'; }

// The run of characters at `i` that satisfy `pred`; `i` moves past it.
template <class Pred>
size_t saltar(std::string_view t, size_t& i, Pred pred) {
    const size_t desde = i;
    while (i < t.size() && pred(t[i])) {
        ++i;
    }
    return i - desde;
}

bool digito_o_guion(char c) { return es_digito(c) || c == '_'; }

bool es_blanco(char c) { return c == ' ' || c == '\t'; }

bool una_de(std::string_view t, std::initializer_list<std::string_view> opciones) {
    for (std::string_view o : opciones) {
        if (t == o) {
            return true;
        }
    }
    return false;
}

// Every character of `t` satisfies `pred` and there is at least one.
template <class Pred>
bool todos(std::string_view t, Pred pred) {
    size_t i = 0;
    return saltar(t, i, pred) > 0 && i == t.size();
}

// `min` to `max` digits at `i`, then `sigue`; `i` moves past both.
bool digitos_y(std::string_view t, size_t& i, size_t min, size_t max, char sigue) {
    // On a mismatch `i` may already have moved past the digits, so a caller must give up rather
    // than try another pattern from the same index.
    const size_t n = saltar(t, i, es_digito);
    if (n < min || n > max || i == t.size() || t[i] != sigue) {
        return false;
    }
    ++i;
    return true;
}

// One or more ":" followed by a sexagesimal digit pair ("5", "05", "59", not "60") from `i`.
bool saltar_sexagesimales(std::string_view t, size_t& i) {
    size_t grupos = 0;
    while (i < t.size() && t[i] == ':') {
        ++i;
        const size_t desde = i;
        const size_t n = saltar(t, i, es_digito);
        // Only a two-digit group can exceed 59, so checking its first digit is enough: "59"
        // passes, "60" does not, and a lone "7" does.
        if (n == 0 || n > 2 || (n == 2 && t[desde] > '5')) {
            return false;
        }
        ++grupos;
    }
    return grupos > 0;
}

// An exponent with its sign ("e+5", "E-12") or nothing, up to the end of `t`.
bool exponente_o_fin(std::string_view t, size_t i) {
    if (i == t.size()) {
        return true;
    }
    if (t[i] != 'e' && t[i] != 'E') {
        return false;
    }
    ++i;
    // The sign is compulsory, so "1.5e+3" is a number while "1.5e3" stays text.
    if (i == t.size() || !es_signo(t[i])) {
        return false;
    }
    ++i;
    return saltar(t, i, es_digito) > 0 && i == t.size();
}

std::string_view sin_signo(std::string_view t) { return !t.empty() && es_signo(t[0]) ? t.substr(1) : t; }

std::string sin_guiones_bajos(std::string_view t) {
    std::string s;
    for (char c : t) {
        if (c != '_') {
            s += c;
        }
    }
    return s;
}

// Accumulates digits in `base`; none on overflow.
std::optional<int64_t> acumular(std::optional<int64_t> acc, int64_t base, int64_t digito) {
    // The limit is tested before multiplying, because signed overflow is undefined. An empty `acc`
    // is passed on, so one overflow empties the whole result however many digits follow.
    if (!acc || *acc > (std::numeric_limits<int64_t>::max() - digito) / base) {
        return std::nullopt;
    }
    return *acc * base + digito;
}

// Converts a text that es_entero_yaml has accepted; the digits are not checked again here.
// Underscores and the sign go first, then the prefix or a ":" selects the base.
std::optional<int64_t> valor_entero(std::string_view texto) {
    std::string s = sin_guiones_bajos(texto);
    bool negativo = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negativo = s[0] == '-';
        s.erase(0, 1);
    }
    std::optional<int64_t> v = 0;
    if (s.find(':') != std::string::npos) {
        std::optional<int64_t> parte = 0;
        // The added ":" closes the last group, which would otherwise never be added. "1:30" gives
        // 0 * 60 + 1 = 1, then 1 * 60 + 30 = 90.
        for (char c : s + ":") {
            if (c == ':') {
                v = parte ? acumular(v, 60, *parte) : std::nullopt;
                parte = 0;
            } else {
                parte = acumular(parte, 10, c - '0');
            }
        }
    } else if (s.starts_with("0x")) {
        for (char c : s.substr(2)) {
            // OR with 0x20 turns an upper-case letter into lower case, so "F" and "f" both give
            // 15.
            const int64_t d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            v = acumular(v, 16, d);
        }
    } else if (s.starts_with("0b")) {
        for (char c : s.substr(2)) {
            v = acumular(v, 2, c - '0');
        }
    } else {
        // A leading zero means octal, so "017" is 15.
        const int64_t base = (s.size() > 1 && s[0] == '0') ? 8 : 10;
        for (char c : s) {
            v = acumular(v, base, c - '0');
        }
    }
    if (v && negativo) {
        // The magnitude is at most the largest int64_t, so negating it cannot overflow.
        v = -*v;
    }
    return v;
}

// Rewrites a text accepted by es_numero_yaml as a decimal with digits on both sides of the point:
// "1_000.5" becomes "1000.5", "1." becomes "1.0" and ".5" becomes "0.5". The exponent is split off
// first and put back unchanged.
std::string texto_numero(std::string_view texto) {
    std::string s = sin_guiones_bajos(texto);
    if (s.find(':') != std::string::npos || s.find("inf") != std::string::npos ||
        s.find("Inf") != std::string::npos || s.find("INF") != std::string::npos ||
        s.find("nan") != std::string::npos || s.find("NaN") != std::string::npos ||
        s.find("NAN") != std::string::npos) {
        // A sexagesimal fraction such as "1:30.5" also ends here: its type is still NUMERO, but
        // `numero` is empty as for infinity and NaN.
        return {};  // not a finite decimal
    }
    const auto e = s.find_first_of("eE");
    std::string mantisa = s.substr(0, e);
    const std::string exponente = e == std::string::npos ? "" : s.substr(e);
    if (mantisa.find('.') != mantisa.rfind('.')) {
        return {};  // "1.2.3" matches the pattern but is no number
    }
    if (mantisa.ends_with('.')) {
        mantisa += '0';
    }
    const bool con_signo = !mantisa.empty() && (mantisa[0] == '-' || mantisa[0] == '+');
    if (mantisa[con_signo ? 1 : 0] == '.') {
        mantisa.insert(mantisa.begin() + (con_signo ? 1 : 0), '0');
    }
    return mantisa + exponente;
}

}  // namespace

bool es_nulo_yaml(std::string_view t) { return una_de(t, {"", "~", "null", "Null", "NULL"}); }

bool es_verdadero_yaml(std::string_view t) {
    return una_de(t, {"yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"});
}

bool es_falso_yaml(std::string_view t) {
    return una_de(t, {"no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"});
}

bool es_flag_corto_yaml(std::string_view t) { return una_de(t, {"y", "Y", "n", "N"}); }

bool es_entero_yaml(std::string_view t) {
    const std::string_view r = sin_signo(t);
    // The two prefixes are tested before the octal branch, which would reject them at the letter.
    if (r.starts_with("0b")) {
        return todos(r.substr(2), [](char c) { return c == '0' || c == '1' || c == '_'; });
    }
    if (r.starts_with("0x")) {
        return todos(r.substr(2), [](char c) {
            return digito_o_guion(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
    }
    if (r == "0") {
        return true;
    }
    if (r.starts_with('0')) {  // octal
        // "08" fails here and matches no later pattern either, so it stays text. So does "0:30",
        // since a sexagesimal integer cannot begin with zero.
        return todos(r.substr(1), [](char c) { return (c >= '0' && c <= '7') || c == '_'; });
    }
    if (r.empty() || r[0] < '1' || r[0] > '9') {
        return false;
    }
    size_t i = 1;
    saltar(r, i, digito_o_guion);
    // The text may end after the digits or go on with ":" groups, but nothing may follow those.
    return i == r.size() || (saltar_sexagesimales(r, i) && i == r.size());
}

bool es_numero_yaml(std::string_view t) {
    // Compared with the sign still in place: "-.inf" is a number, "-.nan" is not.
    if (una_de(t, {".nan", ".NaN", ".NAN"})) {
        return true;
    }
    const std::string_view r = sin_signo(t);
    if (una_de(r, {".inf", ".Inf", ".INF"})) {
        return true;
    }
    // Starts at 1 because both branches below check the first character themselves.
    size_t i = 1;
    if (r.starts_with('.')) {  // ".5", never signed
        // Equal sizes mean that no sign was removed, so "-.5" is text although "-0.5" is a number.
        return r.size() == t.size() && saltar(r, i, digito_o_guion) > 0 && exponente_o_fin(r, i);
    }
    if (r.empty() || !es_digito(r[0])) {
        return false;
    }
    saltar(r, i, digito_o_guion);
    if (i < r.size() && r[i] == '.') {
        ++i;
        saltar(r, i, digito_o_guion);
        return exponente_o_fin(r, i);
    }
    // Sexagesimal with a fraction ("1:30.5"), no exponent.
    if (!saltar_sexagesimales(r, i) || i == r.size() || r[i] != '.') {
        return false;
    }
    ++i;
    saltar(r, i, digito_o_guion);
    return i == r.size();
}

// Checks the shape only, not the calendar: "2024-13-45" is classed as a date. Each step either
// consumes its part of the text or ends the match.
bool es_fecha_yaml(std::string_view t) {
    size_t i = 0;
    if (!digitos_y(t, i, 4, 4, '-') || !digitos_y(t, i, 1, 2, '-')) {
        return false;
    }
    const size_t dia = saltar(t, i, es_digito);
    if (dia < 1 || dia > 2) {
        return false;
    }
    if (i == t.size()) {
        // Four, two and two digits with two hyphens make 10 characters, so "2024-1-5" alone is
        // text, but "2024-1-5 10:00:00" is accepted as a date and time.
        return i == 10;  // a bare date takes two-digit month and day
    }
    if (t[i] == 'T' || t[i] == 't') {
        ++i;
    } else if (saltar(t, i, es_blanco) == 0) {
        // Without a "T", at least one space or tab must separate the date from the time.
        return false;
    }
    if (!digitos_y(t, i, 1, 2, ':') || !digitos_y(t, i, 2, 2, ':') || saltar(t, i, es_digito) != 2) {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        saltar(t, i, es_digito);
    }
    if (i == t.size()) {
        return true;
    }
    // Zone: "Z", "+3", "-03:00", after optional blanks.
    saltar(t, i, es_blanco);
    if (i < t.size() && t[i] == 'Z') {
        return i + 1 == t.size();
    }
    // After the time only a zone may follow, so trailing blanks with nothing behind them fail
    // here.
    if (i == t.size() || !es_signo(t[i])) {
        return false;
    }
    ++i;
    const size_t zona = saltar(t, i, es_digito);
    if (zona < 1 || zona > 2) {
        return false;
    }
    if (i == t.size()) {
        return true;
    }
    if (t[i] != ':') {
        return false;
    }
    ++i;
    return saltar(t, i, es_digito) == 2 && i == t.size();
}

// The first matching pattern decides, and a text that matches none keeps the default TEXTO. An
// integer beyond 64 bits, such as "9223372036854775808", is still ENTERO but has no value in
// `entero`, so readers must check it.
EscalarYaml resolver_escalar_plano(std::string_view texto) {
    EscalarYaml r;
    if (es_nulo_yaml(texto)) {
        r.tipo = TipoEscalar::NULO;
    } else if (es_verdadero_yaml(texto)) {
        r.tipo = TipoEscalar::FLAG;
        r.flag = true;
    } else if (es_falso_yaml(texto)) {
        r.tipo = TipoEscalar::FLAG;
        r.flag = false;
    } else if (es_entero_yaml(texto)) {
        r.tipo = TipoEscalar::ENTERO;
        r.entero = valor_entero(texto);
    } else if (es_numero_yaml(texto)) {
        r.tipo = TipoEscalar::NUMERO;
        r.numero = texto_numero(texto);
    } else if (es_fecha_yaml(texto)) {
        r.tipo = TipoEscalar::FECHA;
    }
    return r;
}

// Returns true at the first reason found. A text that would resolve to another type, such as "no"
// or "123", comes first, because left bare it would lose its type on reading.
bool necesita_comillas(std::string_view t) {
    if (t.empty() || resolver_escalar_plano(t).tipo != TipoEscalar::TEXTO ||
        es_flag_corto_yaml(t)) {
        return true;
    }
    constexpr std::string_view indicadores = "-?:,[]{}#&*!|>'\"%@`=<";
    // front() and back() need a non-empty text, which the first test ensures. Any leading "-" asks
    // for quotes, even in "-abc", which is stricter than YAML requires but harmless.
    if (indicadores.find(t.front()) != std::string_view::npos || t.front() == ' ' || t.back() == ' ' ||
        t.back() == ':') {
        return true;
    }
    // Inside a text these two pairs would start a mapping value or a comment. "a:b" and "a#b" can
    // stay bare.
    if (t.find(": ") != std::string_view::npos || t.find(" #") != std::string_view::npos) {
        return true;
    }
    for (size_t i = 0; i < t.size(); ++i) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto c = static_cast<unsigned char>(t[i]);
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
        // NEL, LS and PS are line breaks for a YAML reader.
        if ((c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) ||
            (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
             (static_cast<unsigned char>(t[i + 2]) == 0xA8 || static_cast<unsigned char>(t[i + 2]) == 0xA9))) {
            return true;
        }
    }
    return false;
}

// Handles one byte at a time, except for the line breaks NEL, LS and PS, whose bytes are
// recognised together and replaced by one escape. Other UTF-8 bytes are copied as they are.
std::string entre_comillas(std::string_view t) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string s = "\"";
    for (size_t i = 0; i < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\t': s += "\\t"; break;
            case '\r': s += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    s += "\\x";
                    // The high and low half of the byte give the two hex digits: 0x1F is written
                    // as \x1F.
                    s += HEX[c >> 4];
                    s += HEX[c & 0xF];
                } else if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) {
                    s += "\\u0085";  // yaml-cpp reads "\\N" back as the lone byte 0x85
                    ++i;
                } else if (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(t[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(t[i + 2]) == 0xA9)) {
                    s += static_cast<unsigned char>(t[i + 2]) == 0xA8 ? "\\L" : "\\P";
                    // Skips the two remaining bytes of the sequence, which the escape already
                    // stands for; the loop adds the third step.
                    i += 2;
                } else {
                    s += static_cast<char>(c);
                }
        }
    }
    return s + "\"";
}

}  // namespace varnel
