/*
 * Turns permission codes and area names into display text by scanning the constant tables CATALOGO
 * and AREAS, with text derived from the argument when no row matches.
 */
#include "domain/permisos/permisos.h"

namespace varnel::permisos {

namespace {
std::map<std::string, std::string, std::less<>> construir_descripciones() {
    std::map<std::string, std::string, std::less<>> mapa;
    for (const auto& entrada : CATALOGO)
        mapa.emplace(std::string(entrada.codigo), std::string(entrada.descripcion));
    return mapa;
}
}  // namespace

// Filled during start-up, so initialisers in other source files may run before it; descripcion
// scans CATALOGO instead and does not depend on it.
const std::map<std::string, std::string, std::less<>> DESCRIPCIONES = construir_descripciones();

std::string descripcion(std::string_view codigo) {
    for (const auto& entrada : CATALOGO)
        if (entrada.codigo == codigo) return std::string(entrada.descripcion);
    return std::string(codigo);
}

std::string_view area_de(std::string_view codigo) {
    // Without a dot, find gives npos and substr takes everything; the view points into the
    // caller's text.
    return codigo.substr(0, codigo.find('.'));
}

std::string titulo_area(std::string_view area) {
    for (const auto& a : AREAS)
        if (a.area == area) return std::string(a.titulo);
    std::string titulo;
    bool inicio_de_palabra = true;
    for (char c : area) {
        if (c == '_') c = ' ';
        if (c == ' ') {
            inicio_de_palabra = true;
        } else if (inicio_de_palabra) {
            // Only ASCII letters change case: "puntos_de_venta" becomes "Puntos De Venta".
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            inicio_de_palabra = false;
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        titulo += c;
    }
    return titulo;
}

}  // namespace varnel::permisos
