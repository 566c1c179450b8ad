#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace varnel {

// Reading XML by local names: prefixes are ignored, so an answer reads the same whatever
// namespace prefixes the server chose.

// "soap:Body" -> "Body".
std::string_view nombre_local(const pugi::xml_node& nodo);
// The first child element named `nombre`, or an empty node.
pugi::xml_node hijo_local(const pugi::xml_node& padre, std::string_view nombre);
// The first element named `nombre` below `raiz` at any depth (document order), or an empty node.
pugi::xml_node buscar_local(const pugi::xml_node& raiz, std::string_view nombre);
// The namespace URI of an element, resolved through the xmlns declarations of its ancestors.
std::string espacio_de(const pugi::xml_node& nodo);
// The text of an element (its first text child), or "" when it is empty or absent.
std::string texto_de(const pugi::xml_node& nodo);

}  // namespace varnel
