/*
 * Holds the product rules for bulk packs, VAT rates, menus and stock. es_unidad_bulto decides
 * whether a quantity is multiplied by the pack size, and availability relies on that conversion
 * because stock_actual is compared in loose units.
 */
#include "domain/entities/producto.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "domain/texto.h"

namespace varnel {

bool es_unidad_bulto(std::string_view unidad_medida, const std::optional<Decimal>& unidades_por_bulto) {
    // Spaces around the unit and its letter case are ignored, so " Bulto " matches. A missing or
    // zero pack size gives false, which lets callers dereference and divide after a true result.
    const std::string unidad = recortar(unidad_medida);
    constexpr std::string_view bulto = "bulto";
    return unidad.size() == bulto.size() &&
           std::equal(unidad.begin(), unidad.end(), bulto.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }) &&
           unidades_por_bulto && !unidades_por_bulto->es_cero();
}

bool es_alicuota_iva_valida(const Decimal& alicuota) {
    static const std::array<Decimal, 6> ALICUOTAS = {Decimal(0),      Decimal("2.5"), Decimal(5),
                                                     Decimal("10.5"), Decimal(21),    Decimal(27)};
    // Only an exact rate passes: 10.5 is valid, 10 is not.
    return std::find(ALICUOTAS.begin(), ALICUOTAS.end(), alicuota) != ALICUOTAS.end();
}

bool Producto::incluye_en_menu(const Producto& otro) const {
    if (!es_menu || otro.es_menu) return false;
    // An empty list means every product that is not itself a menu is included.
    if (menu_productos_ids.empty()) return true;
    return otro.id && std::find(menu_productos_ids.begin(), menu_productos_ids.end(), *otro.id) !=
                          menu_productos_ids.end();
}

Decimal Producto::cantidad_en_stock(const Decimal& cantidad) const {
    if (es_unidad_bulto(unidad_medida, unidades_por_bulto)) {
        // Two packs of 12 become 24 loose units.
        return cantidad * *unidades_por_bulto;
    }
    return cantidad;
}

bool Producto::esta_disponible(const Decimal& cantidad) const {
    return stock_actual >= cantidad_en_stock(cantidad);
}

EstadoStock Producto::estado_stock() const {
    // The order matters: negative and zero stock could also satisfy the minimum test below.
    if (stock_actual.es_negativo()) return EstadoStock::NEGATIVO;
    if (stock_actual.es_cero()) return EstadoStock::SIN_STOCK;
    if (stock_actual <= stock_minimo) return EstadoStock::BAJO;
    return EstadoStock::NORMAL;
}

}  // namespace varnel
