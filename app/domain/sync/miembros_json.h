#pragma once

#include <cstdint>
#include <string>

#include "domain/sync/sync_client.h"
#include "domain/value_objects/decimal.h"

namespace varnel::miembros_json {

using Json = ISyncClient::Json;

// Reading the members of an answer of the cloud service. A member that is missing, null or of
// another kind is RespuestaSyncInvalidaError naming `donde` and the member: a general failure of
// the step, never an unavailability.

[[noreturn]] inline void invalida(const std::string& donde, const std::string& motivo) {
    throw RespuestaSyncInvalidaError("Respuesta inesperada del portal en " + donde + ": " + motivo);
}

inline const Json& miembro(const Json& objeto, const char* nombre, const std::string& donde) {
    if (!objeto.is_object()) invalida(donde, "no es un objeto JSON");
    const auto it = objeto.find(nombre);
    if (it == objeto.end() || it->is_null()) invalida(donde, std::string("falta `") + nombre + "`");
    return *it;
}

inline int64_t entero(const Json& objeto, const char* nombre, const std::string& donde) {
    const Json& v = miembro(objeto, nombre, donde);
    if (!v.is_number_integer()) invalida(donde, std::string("`") + nombre + "` no es un entero");
    return v.get<int64_t>();
}

inline std::string texto(const Json& objeto, const char* nombre, const std::string& donde) {
    const Json& v = miembro(objeto, nombre, donde);
    if (!v.is_string()) invalida(donde, std::string("`") + nombre + "` no es un texto");
    return v.get<std::string>();
}

inline bool bandera(const Json& objeto, const char* nombre, const std::string& donde) {
    const Json& v = miembro(objeto, nombre, donde);
    if (!v.is_boolean()) invalida(donde, std::string("`") + nombre + "` no es verdadero o falso");
    return v.get<bool>();
}

inline const Json& lista(const Json& objeto, const char* nombre, const std::string& donde) {
    const Json& v = miembro(objeto, nombre, donde);
    if (!v.is_array()) invalida(donde, std::string("`") + nombre + "` no es una lista");
    return v;
}

// A JSON number as the exact decimal its text reads (never through binary floating point).
inline Decimal decimal(const Json& objeto, const char* nombre, const std::string& donde) {
    const Json& v = miembro(objeto, nombre, donde);
    const auto d = v.is_number() ? Decimal::try_parse(v.dump()) : std::nullopt;
    if (!d) invalida(donde, std::string("`") + nombre + "` no es un número");
    return *d;
}

}  // namespace varnel::miembros_json
