#pragma once

#include <string>
#include <string_view>

namespace varnel::utf8 {

// Code points of UTF-8 text; a malformed sequence becomes one U+FFFD per bad byte.
std::u32string decodificar(std::string_view texto);
std::string codificar(std::u32string_view texto);
// Characters (code points), not bytes.
std::size_t largo(std::string_view texto);
// The text without its non-printable characters: control and format characters, unassigned and
// private-use code points, surrogates, line and paragraph separators and every space other than
// the plain blank.
std::string quitar_no_imprimibles(std::string_view texto);
// Upper case by the Unicode rules, the same on every machine ("Café" -> "CAFÉ").
std::string mayusculas(std::string_view texto);

}  // namespace varnel::utf8
