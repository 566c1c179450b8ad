#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "domain/entities/comandera.h"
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

// The ids of `productos`, in their order.
inline std::vector<int64_t> ids_de(const std::vector<Producto>& productos) {
    std::vector<int64_t> r;
    for (const auto& p : productos) r.push_back(*p.id);
    return r;
}

// A kitchen printer to save through its repository.
inline Comandera comandera_nueva(std::string codigo, std::string nombre, bool activa = true) {
    Comandera c;
    c.codigo = std::move(codigo);
    c.nombre = std::move(nombre);
    c.impresora = "Cocina";
    c.activo = activa;
    return c;
}

}  // namespace varnel::pruebas
