/*
 * Looks stored values up in a label table by a linear, case-sensitive scan in which the first
 * match wins; a miss hands the stored text back unchanged.
 */
#include "ui/resources/etiquetas.h"

namespace varnel {

bool TablaEtiquetas::contiene(std::string_view valor) const {
    for (const auto& e : entradas_) {
        if (e.valor == valor) return true;
    }
    return false;
}

std::string TablaEtiquetas::etiqueta(std::string_view valor) const {
    for (const auto& e : entradas_) {
        if (e.valor == valor) return std::string(e.etiqueta);
    }
    return std::string(valor);
}

QString TablaEtiquetas::etiqueta(const QString& valor) const {
    return QString::fromStdString(etiqueta(std::string_view(valor.toStdString())));
}

}  // namespace varnel
