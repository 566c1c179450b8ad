#pragma once

#include <array>
#include <optional>
#include <string>

#include "domain/value_objects/decimal.h"

namespace varnel {

// The sixteen columns of the product spreadsheet, in order; a star marks a required one.
inline constexpr std::array<const char*, 16> COLUMNAS_PLANTILLA = {
    "*Codigo", "*Descripcion", "Codigo de Barras", "Codigo de Barras 2", "Codigo de Barras 3",
    "Familia", "Rubro", "Marca", "Proveedor", "*Costo", "*Precio de Venta", "Stock Minimo", "IVA",
    "Tope de Descuento", "Pesable", "Activo"};

// One product row of an import spreadsheet, exactly as read; the importer applies the rules.
struct FilaProductoExcel {
    int numero_fila = 0;  // heading is row 1, so the first data row is 2
    std::string codigo_interno;
    std::string nombre;
    std::optional<Decimal> costo;          // empty when blank or not a number
    std::optional<Decimal> precio_venta;   // empty when blank or not a number
    std::optional<std::string> codigo_barras;
    std::optional<std::string> codigo_barras_2;
    std::optional<std::string> codigo_barras_3;
    std::optional<std::string> familia;
    std::optional<std::string> rubro;
    std::optional<std::string> marca;
    std::optional<std::string> proveedor;
    Decimal stock_minimo{0};
    Decimal alicuota_iva{0};
    bool es_pesable = false;
    bool activo = true;
    Decimal tope_descuento{0};
};

}  // namespace varnel
