#include "infrastructure/config/escalar_yaml.h"

#include <limits>
#include <regex>

namespace varnel {

namespace {

// The YAML 1.1 type patterns as the common YAML 1.1 readers apply them.
const std::regex RE_NULO("^(?:~|null|Null|NULL|)$");
const std::regex RE_VERDADERO("^(?:yes|Yes|YES|true|True|TRUE|on|On|ON)$");
const std::regex RE_FALSO("^(?:no|No|NO|false|False|FALSE|off|Off|OFF)$");
// y/n are booleans in the YAML 1.1 text; some readers take them so, hence quoted on write.
const std::regex RE_FLAG_CORTO("^(?:y|Y|n|N)$");
const std::regex RE_ENTERO(
    "^(?:[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|"
    "[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+)$");
const std::regex RE_NUMERO(
    "^(?:[-+]?(?:[0-9][0-9_]*)\\.[0-9_]*(?:[eE][-+][0-9]+)?|\\.[0-9_]+(?:[eE][-+][0-9]+)?|"
    "[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*|[-+]?\\.(?:inf|Inf|INF)|\\.(?:nan|NaN|NAN))$");
const std::regex RE_FECHA(
    "^(?:[0-9]{4}-[0-9]{2}-[0-9]{2}|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(?:[Tt]|[ \\t]+)[0-9]{1,2}:[0-9]{2}:"
    "[0-9]{2}(?:\\.[0-9]*)?(?:[ \\t]*(?:Z|[-+][0-9]{1,2}(?::[0-9]{2})?))?)$");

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
    if (!acc || *acc > (std::numeric_limits<int64_t>::max() - digito) / base) {
        return std::nullopt;
    }
    return *acc * base + digito;
}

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
            const int64_t d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            v = acumular(v, 16, d);
        }
    } else if (s.starts_with("0b")) {
        for (char c : s.substr(2)) {
            v = acumular(v, 2, c - '0');
        }
    } else {
        const int64_t base = (s.size() > 1 && s[0] == '0') ? 8 : 10;
        for (char c : s) {
            v = acumular(v, base, c - '0');
        }
    }
    if (v && negativo) {
        v = -*v;
    }
    return v;
}

std::string texto_numero(std::string_view texto) {
    std::string s = sin_guiones_bajos(texto);
    if (s.find(':') != std::string::npos || s.find("inf") != std::string::npos ||
        s.find("Inf") != std::string::npos || s.find("INF") != std::string::npos ||
        s.find("nan") != std::string::npos || s.find("NaN") != std::string::npos ||
        s.find("NAN") != std::string::npos) {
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

EscalarYaml resolver_escalar_plano(std::string_view texto) {
    const std::string s(texto);
    EscalarYaml r;
    if (std::regex_match(s, RE_NULO)) {
        r.tipo = TipoEscalar::NULO;
    } else if (std::regex_match(s, RE_VERDADERO)) {
        r.tipo = TipoEscalar::FLAG;
        r.flag = true;
    } else if (std::regex_match(s, RE_FALSO)) {
        r.tipo = TipoEscalar::FLAG;
        r.flag = false;
    } else if (std::regex_match(s, RE_ENTERO)) {
        r.tipo = TipoEscalar::ENTERO;
        r.entero = valor_entero(s);
    } else if (std::regex_match(s, RE_NUMERO)) {
        r.tipo = TipoEscalar::NUMERO;
        r.numero = texto_numero(s);
    } else if (std::regex_match(s, RE_FECHA)) {
        r.tipo = TipoEscalar::FECHA;
    }
    return r;
}

bool necesita_comillas(std::string_view t) {
    if (t.empty() || resolver_escalar_plano(t).tipo != TipoEscalar::TEXTO ||
        std::regex_match(std::string(t), RE_FLAG_CORTO)) {
        return true;
    }
    constexpr std::string_view indicadores = "-?:,[]{}#&*!|>'\"%@`=<";
    if (indicadores.find(t.front()) != std::string_view::npos || t.front() == ' ' || t.back() == ' ' ||
        t.back() == ':') {
        return true;
    }
    if (t.find(": ") != std::string_view::npos || t.find(" #") != std::string_view::npos) {
        return true;
    }
    for (size_t i = 0; i < t.size(); ++i) {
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
                    s += HEX[c >> 4];
                    s += HEX[c & 0xF];
                } else if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) {
                    s += "\\u0085";  // yaml-cpp reads "\\N" back as the lone byte 0x85
                    ++i;
                } else if (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(t[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(t[i + 2]) == 0xA9)) {
                    s += static_cast<unsigned char>(t[i + 2]) == 0xA8 ? "\\L" : "\\P";
                    i += 2;
                } else {
                    s += static_cast<char>(c);
                }
        }
    }
    return s + "\"";
}

}  // namespace varnel
