#pragma once

#include <exception>
#include <string>

#include "domain/exceptions/errores.h"

namespace varnel::test {

// The message of the `Error` that `accion` throws, or "(sin error)" when it throws nothing.
template <class Error, class Accion>
std::string mensaje_de(Accion&& accion) {
    try {
        accion();
    } catch (const Error& e) {
        return e.what();
    }
    return "(sin error)";
}

// The message of the plain (not DomainError) failure that `accion` throws; a DomainError is
// reported as "(error de dominio) <message>".
template <class Accion>
std::string mensaje_de_error_llano(Accion&& accion) {
    try {
        accion();
    } catch (const DomainError& e) {
        return std::string("(error de dominio) ") + e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(sin error)";
}

}  // namespace varnel::test
