#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "domain/entities/enums.h"

namespace varnel {

// The tax agency's authorisation of a confirmed sale's electronic invoice.
struct Factura {
    std::optional<int64_t> id{};
    int64_t venta_id = 0;
    TipoComprobante tipo_comprobante = TipoComprobante::FACTURA_B;
    int64_t punto_venta = 0;
    int64_t numero = 0;
    EstadoFactura estado = EstadoFactura::EMITIENDO;
    std::optional<ModoAutorizacion> modo{};
    std::optional<std::string> cae{};
    std::optional<std::chrono::year_month_day> cae_vencimiento{};

    // Only from "emitiendo": records the CAE and its due date and marks the invoice
    // "autorizada_cae". Otherwise ComprobanteInvalidoError, nothing changed.
    void autorizar_con_cae(std::string cae, std::chrono::year_month_day vencimiento);

    friend bool operator==(const Factura&, const Factura&) = default;
};

}  // namespace varnel
