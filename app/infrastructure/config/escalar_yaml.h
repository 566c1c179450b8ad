#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// What a plain (unquoted) YAML scalar means under YAML 1.1 resolution (yaml-cpp keeps every
// scalar as text and leaves this to us).
enum class TipoEscalar { NULO, FLAG, ENTERO, NUMERO, FECHA, TEXTO };

struct EscalarYaml {
    TipoEscalar tipo = TipoEscalar::TEXTO;
    bool flag = false;
    std::optional<int64_t> entero;   // ENTERO within 64 bits
    std::string numero;              // NUMERO as plain decimal text ("1.5", "1.5E+3"); empty for inf/nan
};

EscalarYaml resolver_escalar_plano(std::string_view texto);

// The YAML 1.1 type patterns as the common YAML 1.1 readers apply them, each over the whole text.
bool es_nulo_yaml(std::string_view texto);       // "", "~", "null", "Null", "NULL"
bool es_verdadero_yaml(std::string_view texto);  // yes/true/on in three spellings
bool es_falso_yaml(std::string_view texto);      // no/false/off in three spellings
// y/n are booleans in the YAML 1.1 text; some readers take them so, hence quoted on write.
bool es_flag_corto_yaml(std::string_view texto);
bool es_entero_yaml(std::string_view texto);  // binary, octal, decimal, hex, sexagesimal; "_" allowed
bool es_numero_yaml(std::string_view texto);  // decimal with ".", sexagesimal fraction, .inf, .nan
bool es_fecha_yaml(std::string_view texto);   // date, or date and time with optional fraction and zone

// Whether a text must be quoted so that a YAML reader reads it back as the same text.
bool necesita_comillas(std::string_view texto);

// The text as a YAML double-quoted scalar; characters outside ASCII are kept as they are.
std::string entre_comillas(std::string_view texto);

}  // namespace varnel
