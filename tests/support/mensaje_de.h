#pragma once

#include <string>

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

}  // namespace varnel::test
