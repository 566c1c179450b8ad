/*
 * Turns a product into one line of text, with its fields in a fixed order and bars between them,
 * so that two reads can be compared as strings. The list version keeps the order of the products,
 * so a comparison also notices a different order.
 */
#pragma once

#include <string>
#include <vector>

#include "domain/entities/producto.h"

namespace varnel::pruebas {

// Every field of `p` as text (decimals with their scale), to compare two reads of a product.
inline std::string volcado(const Producto& p) {
    // An absent value becomes "-", which keeps it apart from a present but empty text.
    auto op = [](const auto& v, auto f) { return v ? f(*v) : std::string("-"); };
    auto texto = [](const std::string& t) { return t; };
    auto decimal = [](const Decimal& d) { return d.to_string(); };
    auto entero = [](int64_t n) { return std::to_string(n); };
    std::string menu;
    // Keeps the stored order, so {3, 5} gives "3,5," and the same ids reversed give a different
    // text.
    for (int64_t id : p.menu_productos_ids) menu += std::to_string(id) + ",";
    // Neighbouring flags need no bar because each is one digit, 0 or 1. A field added to Producto
    // must be added here too, or a difference in it would pass unnoticed.
    return op(p.id, entero) + "|" + p.codigo_interno + "|" + p.nombre + "|" + p.precio_venta.monto().to_string() + "|" +
           p.alicuota_iva.to_string() + "|" + op(p.codigo_barras, texto) + "|" + op(p.codigo_barras_2, texto) + "|" +
           op(p.codigo_barras_3, texto) + "|" + p.unidad_medida + "|" + op(p.unidades_por_bulto, decimal) + "|" +
           std::to_string(p.es_pesable) + std::to_string(p.es_favorito) + "|" + p.stock_actual.to_string() + "|" +
           p.stock_minimo.to_string() + "|" + std::to_string(p.activo) + std::to_string(p.disponible_mozos) + "|" +
           op(p.descripcion, texto) + "|" + std::to_string(p.es_combo) + std::to_string(p.excluido_de_promociones) +
           std::to_string(p.es_menu) + "|" + menu + "|" + op(p.rubro_id, entero) + "|" + op(p.marca_id, entero) + "|" +
           op(p.proveedor_id, entero) + "|" + p.precio_costo.monto().to_string() + "|" +
           std::to_string(static_cast<int>(p.comanda_destino)) + "|" + op(p.comandera_id, entero) + "|" +
           p.tope_descuento.to_string();
}

inline std::vector<std::string> volcados(const std::vector<Producto>& productos) {
    std::vector<std::string> r;
    for (const auto& p : productos) r.push_back(volcado(p));
    return r;
}

}  // namespace varnel::pruebas
