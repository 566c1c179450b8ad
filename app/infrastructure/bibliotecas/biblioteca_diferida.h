#pragma once

#include <QLibrary>

#include <mutex>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

namespace varnel {

// A shared library opened the first time one of its functions is needed instead of when the
// program starts: what only printing, the network or an import uses does not slow every start.
// The library stays loaded until the process ends.
class BibliotecaDiferida {
public:
    // `descripcion` names the library in messages; `archivos` are the file names tried in order.
    BibliotecaDiferida(std::string descripcion, std::vector<std::string> archivos);
    BibliotecaDiferida(const BibliotecaDiferida&) = delete;
    BibliotecaDiferida& operator=(const BibliotecaDiferida&) = delete;

    // Sets `destino` to the function `simbolo`, opening the library first when needed.
    // Throws std::runtime_error (with the loader's reason) when the library or the symbol is missing.
    template <class F>
    void resolver(F*& destino, const char* simbolo) {
        destino = reinterpret_cast<F*>(direccion(simbolo));
    }

    const std::string& descripcion() const { return descripcion_; }

private:
    QFunctionPointer direccion(const char* simbolo);

    std::string descripcion_;
    std::vector<std::string> archivos_;
    std::mutex mutex_;
    QLibrary biblioteca_;
    bool abierta_ = false;
};

// The file of the program's own module `nombre` ("varnel_serie"), beside the executable.
std::string archivo_modulo(const char* nombre);

// The table of functions that `cargar` fills from a BibliotecaDiferida, built on the first call
// and kept. While the library does not load, every call tries again and throws `Error` with
// `prefijo` before the loader's reason.
template <class Error, class Api>
const Api& tabla_de_funciones(Api (*cargar)(), std::string_view prefijo = {}) {
    try {
        static const Api api = cargar();
        return api;
    } catch (const std::runtime_error& e) {
        throw Error(std::string(prefijo) + e.what());
    }
}

}  // namespace varnel
