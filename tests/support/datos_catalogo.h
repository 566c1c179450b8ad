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

// Bare kitchen printer and waiter tables for a data base without them, then a commit; a plain
// commit where the migrations created them. Still called by the main window tests.
inline void asegurar_tablas_referidas(Contexto& ctx) {
    ctx.ejecutar_script(
        "CREATE TABLE IF NOT EXISTS comanderas (id INTEGER PRIMARY KEY);"
        "CREATE TABLE IF NOT EXISTS mozos (id INTEGER PRIMARY KEY)");
    ctx.commit();
}

}  // namespace varnel::pruebas
