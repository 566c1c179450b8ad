#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "domain/value_objects/decimal.h"

struct sqlite3;

namespace varnel {

// Byte strings whose memcmp order is the order of the values they stand for, so that SQL can
// sort the price list by them exactly.

// Decimal order (equal values, whatever their scale, give equal keys).
std::string clave_decimal(const Decimal& valor);
// The order of Qt's case-insensitive compare: the UTF-16 units of the simply case-folded text.
std::string clave_texto(std::string_view texto);
// The first number of a code ("A-12,5" -> -12.5: digits with "." between thousands and "," before
// decimals), as the grid reads it; none when the code holds no number.
std::optional<Decimal> numero_de_codigo(std::string_view codigo);
// A code: 0x01 and the key of its number, or 0x02 and the key of its text when it holds none.
std::string clave_codigo(std::string_view codigo);
// The margin's key: 16 bytes in the order of margen_exacto (equal margins give equal keys), from
// the two prices to the cent, which stay within 10^12 cents (std::overflow_error beyond); none for
// a cost of 0.
std::optional<std::string> clave_margen(const Decimal& costo, const Decimal& venta);
// The margin over cost in percent, (venta - costo) * 100 / costo to 28 significant digits;
// none for a cost of 0.
std::optional<Decimal> margen_exacto(const Decimal& costo, const Decimal& venta);

// Registers on the connection, NULL in giving NULL:
//   varnel_clave_codigo(codigo)          -> clave_codigo
//   varnel_clave_texto(texto)            -> clave_texto
//   varnel_clave_margen(costo, venta)    -> clave_margen of the two prices read to the cent
//   varnel_coincide(prueba, codigo, nombre) -> 1 when the test bound as a pointer of type
//                                           TIPO_PRUEBA answers true for the two texts, else 0
void registrar_claves_lista_precios(sqlite3* db);

// The pointer type of the test varnel_coincide takes (a PruebaTextos*), for sqlite3_bind_pointer.
inline constexpr const char* TIPO_PRUEBA = "varnel_prueba_textos";
using PruebaTextos = std::function<bool(std::string_view codigo, std::string_view nombre)>;

}  // namespace varnel
