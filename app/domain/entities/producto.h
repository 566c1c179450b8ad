#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// Whether a unit of sale is the bulk pack: `unidad_medida` trimmed is "bulto" in any case and
// `unidades_por_bulto` is set and not zero. Such a product converts packs into loose units.
bool es_unidad_bulto(std::string_view unidad_medida, const std::optional<Decimal>& unidades_por_bulto);

// Whether `alicuota` (percent) is one of the VAT rates a product may carry: 0, 2.5, 5, 10.5, 21, 27.
bool es_alicuota_iva_valida(const Decimal& alicuota);

// Master record of everything that is sold, bought, counted, priced or sent to a kitchen.
// Quantities carry 3 decimals, rates 2; `stock_actual` is the value read with the record.
struct Producto {
    std::optional<int64_t> id;
    std::string codigo_interno;
    std::string nombre;
    Dinero precio_venta;
    Decimal alicuota_iva = Decimal::desde_coeficiente(2100, 2);
    std::optional<std::string> codigo_barras;
    std::optional<std::string> codigo_barras_2;
    std::optional<std::string> codigo_barras_3;
    std::string unidad_medida = "unidad";
    std::optional<Decimal> unidades_por_bulto;
    bool es_pesable = false;
    bool es_favorito = false;
    Decimal stock_actual{0};
    Decimal stock_minimo{0};
    bool activo = true;
    bool disponible_mozos = true;
    std::optional<std::string> descripcion;
    bool es_combo = false;
    bool excluido_de_promociones = false;
    bool es_menu = false;
    std::vector<int64_t> menu_productos_ids;  // empty: every product that is not a menu
    std::optional<int64_t> rubro_id;
    std::optional<int64_t> marca_id;
    std::optional<int64_t> proveedor_id;
    Dinero precio_costo = Dinero::cero();
    ComandaDestino comanda_destino = ComandaDestino::AUTOMATICO;
    std::optional<int64_t> comandera_id;
    Decimal tope_descuento{0};

    // Whether `otro` is consumed free inside this menu.
    bool incluye_en_menu(const Producto& otro) const;
    // A quantity in the selling/buying unit, in loose stock units (bulk packs multiplied out).
    Decimal cantidad_en_stock(const Decimal& cantidad) const;
    // Whether the stock read with the record covers `cantidad` (in the selling unit).
    bool esta_disponible(const Decimal& cantidad) const;
    EstadoStock estado_stock() const;
};

}  // namespace varnel
