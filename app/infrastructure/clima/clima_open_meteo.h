#pragma once

#include <optional>
#include <string>

#include "domain/clima.h"
#include "infrastructure/http/cliente_http.h"

namespace varnel {

// Environment variables that replace the weather service's two base addresses (tests and
// development runs point them at fakes on 127.0.0.1).
inline constexpr const char* VARIABLE_CLIMA_GEOCODIFICACION = "VARNEL_CLIMA_GEOCODIFICACION";
inline constexpr const char* VARIABLE_CLIMA_PRONOSTICO = "VARNEL_CLIMA_PRONOSTICO";
inline constexpr const char* URL_GEOCODIFICACION_CLIMA = "https://geocoding-api.open-meteo.com";
inline constexpr const char* URL_PRONOSTICO_CLIMA = "https://api.open-meteo.com";

// Where the weather is asked for.
struct ServicioClima {
    std::string geocodificacion;  // base address of "/v1/search"
    std::string pronostico;       // base address of "/v1/forecast"
    OpcionesTls tls;
};

// The public service's addresses, or those of the environment variables when set and not empty.
ServicioClima servicio_clima(OpcionesTls tls = {});

// Symbol and Spanish description of a WMO weather code; the thermometer and "—" for a code not
// in the table.
struct SimboloClima {
    std::string emoji;
    std::string descripcion;
};
SimboloClima simbolo_clima(int codigo);

// The current weather of a town: its coordinates from the geocoding search, then the current
// weather there, each call with `timeout_segundos`. None for a blank or unknown town and on any
// failure (logged at debug level); never throws. Blocks: call it off the user-interface thread.
std::optional<ClimaActual> obtener_clima_actual(const std::string& ciudad, int timeout_segundos = 6,
                                                const ServicioClima& servicio = servicio_clima());

}  // namespace varnel
