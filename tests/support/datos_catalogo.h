#pragma once

#include <string>
#include <utility>

#include "domain/entities/producto.h"
#include "infrastructure/persistence/contexto.h"

namespace varnel::pruebas {

// A product to save through the catalogue repository.
inline Producto producto_nuevo(std::string codigo, std::string nombre) {
    Producto p;
    p.codigo_interno = std::move(codigo);
    p.nombre = std::move(nombre);
    p.precio_venta = Dinero("100");
    return p;
}

}  // namespace varnel::pruebas
