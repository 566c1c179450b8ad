/*
 * Turns the textual log settings into typed values and installs the process-wide spdlog logger
 * built from them. interpretar_logging runs one parser per setting, and each throws
 * DatosInvalidosError with the setting's name in the message. configurar_logging parses before it
 * creates a folder or sink, so a bad setting leaves the previous default logger in place.
 */
#include "infrastructure/logging/configurar_logging.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/archivos/archivos_privados.h"
#include "infrastructure/logging/sink_archivo_rotativo.h"

namespace varnel {

namespace {

// Time, level, source (file:function:line) and message.
constexpr const char* PATRON = "%Y-%m-%d %H:%M:%S.%e | %-8l | %s:%!:%# | %v";

// Works byte by byte, so in the "C" locale only A to Z change and accented UTF-8 letters stay as
// they are. The unsigned char parameter matters because std::tolower is undefined for negative
// values.
std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "10 MB" -> {"10", "mb"}; none unless it is a number followed by a unit.
std::optional<std::pair<std::string, std::string>> numero_y_unidad(const std::string& texto) {
    // The number ends at the first character that is neither digit nor point, so "10MB" splits
    // like "10 MB", while "-5 MB" yields an empty number and is refused.
    size_t i = 0;
    while (i < texto.size() && std::isspace(static_cast<unsigned char>(texto[i]))) {
        ++i;
    }
    const size_t inicio = i;
    while (i < texto.size() && (std::isdigit(static_cast<unsigned char>(texto[i])) || texto[i] == '.')) {
        ++i;
    }
    std::string numero = texto.substr(inicio, i - inicio);
    std::string unidad = texto.substr(i);
    // For a unit of blanks alone both searches return npos: the first erase empties the text and
    // the second, with npos + 1 = 0, has nothing left to remove.
    unidad.erase(0, unidad.find_first_not_of(" \t"));
    unidad.erase(unidad.find_last_not_of(" \t") + 1);
    // "1.2.3 MB" and a lone point are refused, but ".5" and "5." pass, so callers must cope with
    // an empty side.
    if (numero.empty() || unidad.empty() || std::count(numero.begin(), numero.end(), '.') > 1 ||
        numero == ".") {
        return std::nullopt;
    }
    return std::pair{numero, minusculas(unidad)};
}

spdlog::level::level_enum leer_nivel(const std::string& texto) {
    static const std::map<std::string, spdlog::level::level_enum> niveles{
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},
        {"info", spdlog::level::info},   {"warning", spdlog::level::warn},
        {"warn", spdlog::level::warn},   {"error", spdlog::level::err},
        {"critical", spdlog::level::critical}};
    // Case is ignored but blanks aren't trimmed, so " info" is unknown.
    const auto it = niveles.find(minusculas(texto));
    if (it == niveles.end()) {
        throw DatosInvalidosError("logging.nivel: nivel de log desconocido '" + texto +
                                  "'. Usá DEBUG, INFO, WARNING o ERROR.");
    }
    return it->second;
}

uintmax_t leer_tamano(const std::string& texto) {
    // Decimal and binary units differ: "1 MB" is 1000000 bytes and "1 MiB" is 1048576.
    static const std::map<std::string, uintmax_t> unidades{
        {"b", 1},           {"kb", 1000},       {"mb", 1000 * 1000}, {"gb", 1000ULL * 1000 * 1000},
        {"kib", 1024},      {"mib", 1024 * 1024}, {"gib", 1024ULL * 1024 * 1024}};
    const auto error = [&] {
        return DatosInvalidosError("logging.rotacion: no se entiende el tamaño '" + texto +
                                   "'. Usá por ejemplo \"10 MB\".");
    };
    const auto partes = numero_y_unidad(texto);
    if (!partes) {
        throw error();
    }
    const auto unidad = unidades.find(partes->second);
    if (unidad == unidades.end()) {
        throw error();
    }
    // Whole and decimal digits are scaled exactly: "1.5 MB" is 1500000 bytes.
    const std::string& numero = partes->first;
    const auto punto = numero.find('.');
    const std::string entero = numero.substr(0, punto);
    const std::string decimales = punto == std::string::npos ? "" : numero.substr(punto + 1);
    if (entero.size() > 9 || decimales.size() > 9) {
        throw error();
    }
    // Ten to the number of decimals: "1.25" gives escala 100 and mantisa 125, which avoids
    // floating point.
    uintmax_t escala = 1;
    for (size_t i = 0; i < decimales.size(); ++i) {
        escala *= 10;
    }
    // A missing side counts as zero, since std::stoull throws on empty text.
    const uintmax_t mantisa = std::stoull(entero.empty() ? "0" : entero) * escala +
                              (decimales.empty() ? 0 : std::stoull(decimales));
    const uintmax_t bytes = mantisa * unidad->second / escala;
    // Zero also comes from rounding down: "0.5 B" is 5 * 1 / 10 = 0.
    if (bytes == 0) {
        throw DatosInvalidosError("logging.rotacion: el tamaño '" + texto + "' debe ser mayor que cero.");
    }
    return bytes;
}

std::chrono::seconds leer_antiguedad(const std::string& texto) {
    // Months and years have fixed lengths of 30 and 365 days, with no calendar involved: "2 weeks"
    // is 2 * 604800 = 1209600 seconds.
    constexpr int64_t DIA = 86400;
    static const std::map<std::string, int64_t> unidades{
        {"s", 1},          {"second", 1},        {"seconds", 1},     {"segundo", 1},    {"segundos", 1},
        {"min", 60},       {"minute", 60},       {"minutes", 60},    {"minuto", 60},    {"minutos", 60},
        {"h", 3600},       {"hour", 3600},       {"hours", 3600},    {"hora", 3600},    {"horas", 3600},
        {"d", DIA},        {"day", DIA},         {"days", DIA},      {"dia", DIA},      {"dias", DIA},
        {"día", DIA},      {"días", DIA},        {"w", 7 * DIA},     {"week", 7 * DIA}, {"weeks", 7 * DIA},
        {"semana", 7 * DIA}, {"semanas", 7 * DIA}, {"month", 30 * DIA}, {"months", 30 * DIA},
        {"mes", 30 * DIA}, {"meses", 30 * DIA},  {"year", 365 * DIA}, {"years", 365 * DIA},
        {"año", 365 * DIA}, {"años", 365 * DIA}};
    const auto error = [&] {
        return DatosInvalidosError("logging.retencion: no se entiende la antigüedad '" + texto +
                                   "'. Usá por ejemplo \"90 days\".");
    };
    const auto partes = numero_y_unidad(texto);
    // Fractions are refused here, even "7.". Six digits at most keep the product within int64_t:
    // 999999 years is about 3.2e13 seconds.
    if (!partes || partes->first.find('.') != std::string::npos || partes->first.size() > 6) {
        throw error();
    }
    const auto unidad = unidades.find(partes->second);
    if (unidad == unidades.end()) {
        throw error();
    }
    const int64_t cantidad = std::stoll(partes->first);
    if (cantidad == 0) {
        throw DatosInvalidosError("logging.retencion: la antigüedad '" + texto + "' debe ser mayor que cero.");
    }
    return std::chrono::seconds(cantidad * unidad->second);
}

}  // namespace

AjustesLogging interpretar_logging(const LoggingConfig& config) {
    // Braces evaluate from left to right, so with several bad settings the level is reported
    // first, then the rotation, then the retention.
    return AjustesLogging{leer_nivel(config.nivel), leer_tamano(config.rotacion),
                          leer_antiguedad(config.retencion)};
}

// F_GETFD fails on a closed descriptor. This tells whether stderr is open, not whether it is a
// terminal, so output redirected to a file counts as a console too.
bool hay_consola() { return ::fcntl(STDERR_FILENO, F_GETFD) != -1; }

void configurar_logging(const LoggingConfig& config, const std::filesystem::path& directorio_logs) {
    configurar_logging(config, directorio_logs, hay_consola());
}

void configurar_logging(const LoggingConfig& config, const std::filesystem::path& directorio_logs,
                        bool con_consola) {
    const AjustesLogging ajustes = interpretar_logging(config);

    std::vector<spdlog::sink_ptr> sinks;
    if (con_consola) {
        auto consola = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        consola->set_level(ajustes.nivel);
        sinks.push_back(std::move(consola));
    }
    std::error_code ec;
    crear_carpeta_privada(directorio_logs, ec);
    auto archivo = std::make_shared<SinkArchivoRotativo>(directorio_logs, ajustes.rotacion_bytes,
                                                          ajustes.retencion);
    archivo->set_level(ajustes.nivel);
    sinks.push_back(std::move(archivo));

    auto logger = std::make_shared<spdlog::logger>("varnel", sinks.begin(), sinks.end());
    // set_pattern hands a formatter to the sinks already attached, so it must follow the
    // construction with the full list.
    logger->set_pattern(PATRON);
    logger->set_level(ajustes.nivel);
    // Error and critical messages are flushed at once, so they aren't left in a buffer if the
    // process dies.
    logger->flush_on(spdlog::level::err);
    // Comes last, so that calls such as spdlog::info reach the new logger only once it is fully
    // set up.
    spdlog::set_default_logger(std::move(logger));
}

}  // namespace varnel
