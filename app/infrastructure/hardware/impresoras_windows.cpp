/*
 * Turns the queue's answers into values for display and absorbs its exceptions, so callers get an
 * empty list or a status text instead.
 */
#include "infrastructure/hardware/impresoras_windows.h"

#include <algorithm>
#include <exception>

#include "log/log.h"

namespace varnel {

std::vector<std::string> listar_impresoras_windows(const IColaImpresion& cola) {
    try {
        std::vector<std::string> nombres = cola.listar();
        // Order is by byte value, so capitals come before lower-case letters.
        std::sort(nombres.begin(), nombres.end());
        return nombres;
    } catch (const std::exception& e) {
        log_warning("No se pudo enumerar las impresoras de Windows — {}", e.what());
        return {};
    }
}

std::string estado_impresora_windows(const std::string& nombre, const IColaImpresion& cola) {
    if (nombre.empty()) return "";
    std::optional<uint32_t> estado;
    try {
        estado = cola.estado(nombre);
    } catch (const std::exception&) {
        estado.reset();
    }
    if (!estado) return "No encontrada en Windows";
    std::string texto;
    for (const auto& [flag, etiqueta] : _ETIQUETAS_ESTADO) {
        // Flags can be set together: offline and out of paper give "Fuera de línea, Sin papel".
        if ((*estado & flag) == 0) continue;
        if (!texto.empty()) texto += ", ";
        texto += etiqueta;
    }
    return texto.empty() ? "Lista" : texto;
}

}  // namespace varnel
