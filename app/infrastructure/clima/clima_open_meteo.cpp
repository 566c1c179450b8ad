/*
 * Gets a town's current weather with two dependent HTTPS requests: the first turns the name into
 * coordinates, the second asks for the weather at them. The helpers check the shape of the JSON
 * and throw a short reason when it is wrong; `obtener_clima_actual` catches these, logs them and
 * returns no value, so a caller sees only a full result or none. The weather code is then
 * translated through a fixed table into an emoji and a Spanish description.
 */
#include "infrastructure/clima/clima_open_meteo.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "domain/texto.h"
#include "log/log.h"

namespace varnel {

namespace {

using Json = nlohmann::json;

struct FilaClima {
    int codigo;
    const char* emoji;
    const char* descripcion;
};

// WMO weather codes.
constexpr FilaClima TABLA[] = {
    {0, "\u2600\uFE0F", "Despejado"},
    {1, "\U0001F324\uFE0F", "Mayormente despejado"},
    {2, "\u26C5", "Parcialmente nublado"},
    {3, "\u2601\uFE0F", "Nublado"},
    {45, "\U0001F32B\uFE0F", "Niebla"},
    {48, "\U0001F32B\uFE0F", "Niebla"},
    {51, "\U0001F326\uFE0F", "Llovizna"},
    {53, "\U0001F326\uFE0F", "Llovizna"},
    {55, "\U0001F326\uFE0F", "Llovizna"},
    {56, "\U0001F326\uFE0F", "Llovizna helada"},
    {57, "\U0001F326\uFE0F", "Llovizna helada"},
    {61, "\U0001F327\uFE0F", "Lluvia"},
    {63, "\U0001F327\uFE0F", "Lluvia"},
    {65, "\U0001F327\uFE0F", "Lluvia fuerte"},
    {66, "\U0001F327\uFE0F", "Lluvia helada"},
    {67, "\U0001F327\uFE0F", "Lluvia helada"},
    {71, "\U0001F328\uFE0F", "Nieve"},
    {73, "\U0001F328\uFE0F", "Nieve"},
    {75, "\U0001F328\uFE0F", "Nieve fuerte"},
    {77, "\U0001F328\uFE0F", "Nieve"},
    {80, "\U0001F326\uFE0F", "Chubascos"},
    {81, "\U0001F326\uFE0F", "Chubascos"},
    {82, "\u26C8\uFE0F", "Chubascos fuertes"},
    {85, "\U0001F328\uFE0F", "Chubascos de nieve"},
    {86, "\U0001F328\uFE0F", "Chubascos de nieve"},
    {95, "\u26C8\uFE0F", "Tormenta"},
    {96, "\u26C8\uFE0F", "Tormenta con granizo"},
    {99, "\u26C8\uFE0F", "Tormenta con granizo"},
};

// A variable that is set but empty counts as not set.
std::string variable_o(const char* nombre, const char* defecto) {
    const char* valor = std::getenv(nombre);
    return valor != nullptr && *valor != '\0' ? std::string(valor) : std::string(defecto);
}

std::string sin_barra(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// A JSON object answered by GET `url`; throws with a short reason otherwise.
Json pedir(const std::string& url, int timeout_segundos, const OpcionesTls& tls) {
    // Checked before the client is built, so a base address replaced through the environment must
    // pass it too.
    if (!es_url_segura(url)) throw std::runtime_error("dirección no segura: " + url);
    OpcionesHttp opciones;
    // Zero or a negative timeout becomes 1 second. The limit applies to one request: with the
    // default of 6, the two requests of a lookup can take about 12 seconds together.
    opciones.timeout_total = std::chrono::seconds(std::max(1, timeout_segundos));
    opciones.timeout_conexion = opciones.timeout_total;
    opciones.tls = tls;
    const RespuestaHttp r = ClienteHttp(opciones).get(url);
    if (!r.ok()) throw std::runtime_error("el servicio respondió " + std::to_string(r.estado));
    // With exceptions turned off, invalid JSON gives a discarded value, which is not an object and
    // so fails the next check.
    Json json = Json::parse(r.cuerpo, nullptr, false);
    if (!json.is_object()) throw std::runtime_error("la respuesta no es un objeto JSON");
    return json;
}

// Returns a reference into `objeto`, so the parsed document must outlive the result; never pass a
// temporary.
const Json& miembro(const Json& objeto, const char* clave) {
    if (!objeto.is_object()) throw std::runtime_error(std::string("falta ") + clave);
    const auto it = objeto.find(clave);
    if (it == objeto.end()) throw std::runtime_error(std::string("falta ") + clave);
    return *it;
}

// A coordinate as received, for the query.
std::string coordenada(const Json& valor) {
    if (!valor.is_number()) throw std::runtime_error("coordenada que no es un número");
    // Gives the number's JSON text, which goes into the query without a fixed count of decimals:
    // -34.6 stays "-34.6".
    return valor.dump();
}

// A whole number from a JSON number (its whole part) or a text of one.
int entero_de(const Json& valor) {
    // Three forms give the same code: 61, 61.0 and "61" all return 61.
    if (valor.is_number_integer() || valor.is_number_unsigned()) return valor.get<int>();
    if (valor.is_number_float()) {
        const double d = valor.get<double>();
        // The bound keeps the cast to int defined, since converting a double outside the range of
        // int is undefined behaviour.
        if (!std::isfinite(d) || std::fabs(d) > 1e6) throw std::runtime_error("weathercode fuera de rango");
        return static_cast<int>(d);
    }
    if (valor.is_string()) {
        const std::string texto = recortar(valor.get<std::string>());
        std::size_t leidos = 0;
        // stoi stops at the first character that is not a digit: "61x" reads 2 of 3 characters and
        // is refused. A text without a number makes stoi itself throw, which the caller handles
        // like the other failures.
        const int n = std::stoi(texto, &leidos);
        if (leidos != texto.size()) throw std::runtime_error("weathercode no es un número");
        return n;
    }
    throw std::runtime_error("weathercode no es un número");
}

}  // namespace

ServicioClima servicio_clima(OpcionesTls tls) {
    return {variable_o(VARIABLE_CLIMA_GEOCODIFICACION, URL_GEOCODIFICACION_CLIMA),
            variable_o(VARIABLE_CLIMA_PRONOSTICO, URL_PRONOSTICO_CLIMA), std::move(tls)};
}

SimboloClima simbolo_clima(int codigo) {
    for (const auto& fila : TABLA) {
        if (fila.codigo == codigo) return {fila.emoji, fila.descripcion};
    }
    // An unknown code is not an error: the temperature is still worth showing, with a neutral
    // symbol.
    return {"\U0001F321\uFE0F", "\u2014"};
}

std::optional<ClimaActual> obtener_clima_actual(const std::string& ciudad, int timeout_segundos,
                                                const ServicioClima& servicio) {
    const std::string nombre = recortar(ciudad);
    if (nombre.empty()) return std::nullopt;
    try {
        const Json geo = pedir(sin_barra(servicio.geocodificacion) + "/v1/search?name=" + codificar_url(nombre) +
                                   "&count=1&language=es",
                               timeout_segundos, servicio.tls);
        const auto resultados = geo.find("results");
        // A town that is not found is an expected answer, so it returns here with its own log line
        // instead of throwing.
        if (resultados == geo.end() || !resultados->is_array() || resultados->empty()) {
            log_debug("Clima: no se encontró la ciudad '{}'", nombre);
            return std::nullopt;
        }
        // `count=1` asks for the best match only. `lugar` and `actual` refer into `geo` and
        // `pronostico`, which live until the end of the block.
        const Json& lugar = resultados->front();
        const std::string latitud = coordenada(miembro(lugar, "latitude"));
        const std::string longitud = coordenada(miembro(lugar, "longitude"));

        const Json pronostico = pedir(sin_barra(servicio.pronostico) + "/v1/forecast?latitude=" +
                                          codificar_url(latitud) + "&longitude=" + codificar_url(longitud) +
                                          "&current_weather=true",
                                      timeout_segundos, servicio.tls);
        const Json& actual = miembro(pronostico, "current_weather");
        const int codigo = entero_de(miembro(actual, "weathercode"));
        const Json& temperatura = miembro(actual, "temperature");
        if (!temperatura.is_number()) throw std::runtime_error("temperature no es un número");
        const SimboloClima simbolo = simbolo_clima(codigo);
        // The temperature is built from its JSON text, so 21.3 becomes the decimal 21.3 and not a
        // binary approximation. The name returned is the trimmed one that was asked for, not the
        // service's spelling.
        return ClimaActual{Decimal(temperatura.dump()), simbolo.emoji, simbolo.descripcion, nombre};
    } catch (const std::exception& e) {
        log_debug("Clima: no se pudo obtener el pronóstico ({})", e.what());
    } catch (...) {
        log_debug("Clima: no se pudo obtener el pronóstico (error desconocido)");
    }
    return std::nullopt;
}

}  // namespace varnel
