/*
 * The failing ends of the conversions between enumerators and text, kept out of the templates:
 * both throw std::invalid_argument naming the enumeration and the refused value.
 */
#include "domain/value_objects/texto_enum.h"

#include <stdexcept>

namespace varnel::detalle {

void enumerador_fuera_de_rango(std::string_view nombre, long long valor) {
    throw std::invalid_argument("Valor fuera de rango para " + std::string(nombre) + ": " +
                                std::to_string(valor));
}

void texto_enum_invalido(std::string_view nombre, std::string_view texto) {
    throw std::invalid_argument("Valor inválido para " + std::string(nombre) + ": '" +
                                std::string(texto) + "'");
}

}  // namespace varnel::detalle
