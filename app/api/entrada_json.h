#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "domain/value_objects/decimal.h"

namespace varnel {

// A request whose body, path or query breaks its record: answered 422 "entrada_invalida" with
// "Datos inválidos en la solicitud: <campo>", or "Entrada inválida" without a field.
class EntradaInvalidaError : public std::runtime_error {
public:
    explicit EntradaInvalidaError(std::optional<std::string> campo);
    const std::optional<std::string>& campo() const { return campo_; }

private:
    std::optional<std::string> campo_;
};

// JSON text read without binary floating point: a number with a fraction or an exponent keeps
// its text (as a binary value, which JSON text can never produce). Malformed text, or invalid
// UTF-8, raises EntradaInvalidaError without a field.
nlohmann::json leer_json(std::string_view texto);

// A body that must be a JSON object.
nlohmann::json leer_objeto_json(std::string_view texto);

// Readers of one member of a JSON object, named `campo` in errors. "Required" members that are
// absent, and values of the wrong type or out of their limits, raise EntradaInvalidaError.
namespace entrada {

bool presente(const nlohmann::json& objeto, std::string_view clave);
bool nulo(const nlohmann::json& objeto, std::string_view clave);

// A JSON integer (an integral number written with a fraction or exponent is accepted too).
int64_t entero(const nlohmann::json& valor, const std::string& campo, int64_t minimo, int64_t maximo);
bool booleano(const nlohmann::json& valor, const std::string& campo);
// A JSON string of `minimo` to `maximo` characters (code points).
std::string texto(const nlohmann::json& valor, const std::string& campo, std::size_t minimo, std::size_t maximo);
// A JSON number or a decimal string, above zero, with at most three decimals and nine whole digits.
Decimal cantidad(const nlohmann::json& valor, const std::string& campo);

// The member, or raises for an absent one.
const nlohmann::json& requerido(const nlohmann::json& objeto, std::string_view clave, const std::string& campo);

}  // namespace entrada

// A path or query value that must be an integer of `int` range ("-3", "12").
int entero_de_texto(std::string_view texto, const std::string& campo);

// Characters (code points) of UTF-8 text.
std::size_t caracteres_utf8(std::string_view texto);

}  // namespace varnel
