/*
 * Finds elements in a pugixml tree by their name without prefix, and reads their text and
 * namespace. Missing nodes need no check between calls: an empty pugixml node has no children and
 * no text, so a chain over an absent path ends in "".
 */
#include "infrastructure/arca/xml_local.h"

namespace varnel {

// The view points into the document's memory and must not outlive it.
std::string_view nombre_local(const pugi::xml_node& nodo) {
    const std::string_view nombre = nodo.name();
    const auto dos_puntos = nombre.find(':');
    return dos_puntos == std::string_view::npos ? nombre : nombre.substr(dos_puntos + 1);
}

pugi::xml_node hijo_local(const pugi::xml_node& padre, std::string_view nombre) {
    for (auto hijo = padre.first_child(); hijo; hijo = hijo.next_sibling()) {
        if (hijo.type() == pugi::node_element && nombre_local(hijo) == nombre) return hijo;
    }
    return {};
}

pugi::xml_node buscar_local(const pugi::xml_node& raiz, std::string_view nombre) {
    return raiz.find_node([nombre](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && nombre_local(n) == nombre;
    });
}

std::string espacio_de(const pugi::xml_node& nodo) {
    const std::string_view nombre = nodo.name();
    const auto dos_puntos = nombre.find(':');
    // "soap:Body" looks for "xmlns:soap" and "Body" for "xmlns"; the nearest declaration wins,
    // starting at the element itself.
    const std::string atributo =
        dos_puntos == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(nombre.substr(0, dos_puntos));
    for (auto n = nodo; n; n = n.parent()) {
        if (auto a = n.attribute(atributo.c_str())) return a.value();
    }
    return {};
}

std::string texto_de(const pugi::xml_node& nodo) { return nodo.text().get(); }

}  // namespace varnel
