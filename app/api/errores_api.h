#pragma once

#include <string>
#include <string_view>

#include "api/servidor_http.h"
#include "domain/exceptions/errores.h"

namespace varnel {

// The error of an answer: its status and body code; the body's detail is the error's message.
struct ErrorApi {
    int estado;
    std::string code;
};

// A domain error looked up by its exact class; any other domain error, a subclass of a listed
// class included, is 422 "datos_invalidos".
ErrorApi mapear_error(const DomainError& error);

// The error body {"code", "detail"} with its status.
RespuestaApi respuesta_error(int estado, std::string_view code, std::string_view detail);

inline constexpr const char* CODIGO_ENTRADA_INVALIDA = "entrada_invalida";
inline constexpr const char* TEXTO_SOLICITUD_GRANDE = "La solicitud es demasiado grande.";
inline constexpr const char* TEXTO_ERROR_INTERNO = "Ocurrió un error inesperado en el servidor.";

}  // namespace varnel
