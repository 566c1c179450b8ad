#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

// One charged line of the fiscal snapshot taken before authorisation. Figures are plain decimal
// texts ("2.000", "1500.00", "21"), as they were sent and stored.
struct ItemInstantaneaFiscal {
    std::optional<int64_t> producto_id{};
    std::string descripcion{};
    std::string cantidad{};
    std::string precio_unitario{};
    std::string descuento_pct{};
    std::string tasa_iva{};
    std::string total{};
    // Position among all the sale's lines, menu-covered ones included.
    int renglon = 0;
    std::optional<int64_t> detalle_id{};
    std::string codigo{};
    std::string neto{};
    std::string iva{};

    friend bool operator==(const ItemInstantaneaFiscal&, const ItemInstantaneaFiscal&) = default;
};

}  // namespace varnel
