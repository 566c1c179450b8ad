#pragma once

// The program's one log, for every layer that may use spdlog: a thin front over spdlog's default
// logger (installed by configurar_logging) that adds the caller's source location.
//
//   log_info("Login exitoso: {}", usuario.username);
//   log_excepcion(error, "Falló la migración de la base de datos al arrancar");
//
// Never throws: a failed write is dropped.

#include <exception>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"

namespace varnel {

namespace detalle_log {

// "varnel::AppConfig varnel::cargar_config(const path&)" -> "varnel::cargar_config".
inline std::string nombre_corto(std::string_view firma) {
    firma = firma.substr(0, firma.find('('));
    const auto espacio = firma.rfind(' ');
    return std::string(espacio == std::string_view::npos ? firma : firma.substr(espacio + 1));
}

template <class... A>
void escribir(spdlog::level::level_enum nivel, const std::source_location& origen,
              fmt::format_string<A...> formato, A&&... args) noexcept {
    try {
        if (auto* logger = spdlog::default_logger_raw(); logger && logger->should_log(nivel)) {
            const std::string funcion = nombre_corto(origen.function_name());
            logger->log(spdlog::source_loc{origen.file_name(), static_cast<int>(origen.line()),
                                           funcion.c_str()},
                        nivel, formato, std::forward<A>(args)...);
        }
    } catch (...) {
    }
}

// what() of the failure followed by the chain of its causes.
inline std::string describir(const std::exception& e) {
    std::string texto = e.what();
    std::exception_ptr causa;
    if (const auto* de = dynamic_cast<const DomainError*>(&e)) {
        causa = de->causa();
    } else if (const auto* anidada = dynamic_cast<const std::nested_exception*>(&e)) {
        causa = anidada->nested_ptr();
    }
    if (causa) {
        try {
            std::rethrow_exception(causa);
        } catch (const std::exception& c) {
            texto += "; causa: " + describir(c);
        } catch (...) {
            texto += "; causa desconocida";
        }
    }
    return texto;
}

}  // namespace detalle_log

#define VARNEL_NIVEL_LOG(nombre, nivel)                                                        \
    template <class... A>                                                                      \
    struct nombre {                                                                            \
        nombre(fmt::format_string<A...> formato, A&&... args,                                  \
               std::source_location origen = std::source_location::current()) {               \
            detalle_log::escribir(nivel, origen, formato, std::forward<A>(args)...);           \
        }                                                                                      \
    };                                                                                         \
    template <class... A>                                                                      \
    nombre(fmt::format_string<A...>, A&&...) -> nombre<A...>;

VARNEL_NIVEL_LOG(log_debug, spdlog::level::debug)
VARNEL_NIVEL_LOG(log_info, spdlog::level::info)
VARNEL_NIVEL_LOG(log_warning, spdlog::level::warn)
VARNEL_NIVEL_LOG(log_error, spdlog::level::err)

#undef VARNEL_NIVEL_LOG

// An error line with the failure (and its causes) that led to it.
template <class... A>
struct log_excepcion {
    log_excepcion(const std::exception& error, fmt::format_string<A...> formato, A&&... args,
                  std::source_location origen = std::source_location::current()) {
        try {
            std::string mensaje = fmt::format(formato, std::forward<A>(args)...);
            detalle_log::escribir(spdlog::level::err, origen, "{} [excepción: {}]", mensaje,
                                  detalle_log::describir(error));
        } catch (...) {
        }
    }
};
template <class... A>
log_excepcion(const std::exception&, fmt::format_string<A...>, A&&...) -> log_excepcion<A...>;

}  // namespace varnel
