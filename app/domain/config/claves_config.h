#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

enum class TipoClave { TEXTO, TEXTO_O_NADA, ENTERO, ENTERO_O_NADA, FLAG, NUMERO };

// A key's value; std::monostate is "none" (only for the "or none" types).
using ValorConfig = std::variant<std::monostate, bool, int64_t, Decimal, std::string>;

// One key of the configuration file, with access to its member in an AppConfig. The accessors
// take no lock: callers hold mutex_config() when the configuration is shared.
struct ClaveConfig {
    std::string seccion;     // top-level section: "hardware"
    std::string subseccion;  // "impresora", or "" for a key directly in its section
    std::string nombre;      // "habilitada"
    TipoClave tipo;
    std::function<ValorConfig(const AppConfig&)> leer;
    // Throws DatosInvalidosError naming the key when the value is not of the key's type or does
    // not fit its member.
    std::function<void(AppConfig&, const ValorConfig&)> escribir;

    // "hardware.impresora.habilitada"
    std::string ruta() const;
};

// Every key of the file, in model order (the order a save writes them).
const std::vector<ClaveConfig>& claves_config();

// Runs the rules of the top-level section `seccion` on its object in place.
void validar_seccion(AppConfig& config, std::string_view seccion);

// The message for a value that is not of the key's type.
std::string mensaje_tipo_invalido(const ClaveConfig& clave);

}  // namespace varnel
