#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/entities/enums.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// One use of a promotion in a collected sale, or one promotion the cashier excluded by hand
// (`excluida`, both amounts 0). Written once, never changed.
struct PromocionAplicacion {
    std::optional<int64_t> id;
    int64_t venta_id = 0;
    int64_t promocion_id = 0;
    std::string nombre_promocion;
    TipoDescuentoPromocion tipo_descuento = TipoDescuentoPromocion::PORCENTAJE;
    Decimal valor_descuento;
    Decimal monto_base;
    Decimal monto_descuento;
    int64_t usuario_id = 0;
    InstanteUtc fecha{};
    bool aplicada_automaticamente = true;
    bool cambiada_manualmente = false;
    bool excluida = false;
    std::optional<int64_t> supervisor_usuario_id;
    std::optional<std::string> motivo;

    friend bool operator==(const PromocionAplicacion&, const PromocionAplicacion&) = default;
};

}  // namespace varnel
