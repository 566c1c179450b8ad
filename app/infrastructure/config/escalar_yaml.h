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

// Whether a text must be quoted so that a YAML reader reads it back as the same text.
bool necesita_comillas(std::string_view texto);

// The text as a YAML double-quoted scalar; characters outside ASCII are kept as they are.
std::string entre_comillas(std::string_view texto);

}  // namespace varnel
