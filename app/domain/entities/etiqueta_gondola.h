#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// A shelf label: what every label layout prints of one product.
struct EtiquetaGondola {
    int64_t producto_id = 0;
    std::string codigo_interno;
    std::string nombre;
    Dinero precio_venta;
    std::optional<std::string> codigo_barras;  // the product's first barcode
    std::string unidad_medida = "unidad";
    std::optional<Decimal> unidades_por_bulto;

    // The code the label encodes: `codigo_barras` when set and not empty, else `codigo_interno`.
    std::string codigo_para_barras() const;
    // Whether the label is of a bulk pack, by the product's own criterion (es_unidad_bulto).
    bool es_bulto() const;
    // The sale price of one loose unit of a bulk pack, rounded to cents half up; none otherwise.
    std::optional<Dinero> precio_por_unidad() const;

    friend bool operator==(const EtiquetaGondola&, const EtiquetaGondola&) = default;
};

struct Producto;

// One label per product, in the order given; a product without id is skipped.
std::vector<EtiquetaGondola> construir_etiquetas(const std::vector<Producto>& productos);

// Texts shared by the label layouts.

// A pack size: a whole number without decimals ("30"); otherwise at most two decimals rounded
// half to even, trailing zeros dropped, decimal comma ("12,5"). No thousands separator.
std::string texto_unidades_bulto(const Decimal& unidades);
// "x 30 unidad".
std::string linea_bulto(const Decimal& unidades);
// The money display without its "$ ": "15,17", "1.234,56".
std::string texto_precio_unidad(const Dinero& precio);
// "15,17 x und".
std::string linea_precio_unidad(const Dinero& precio);

}  // namespace varnel
