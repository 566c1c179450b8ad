#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "domain/entities/enums.h"
#include "domain/entities/factura.h"

namespace varnel {

class IFacturaRepository {
public:
    virtual ~IFacturaRepository() = default;

    // Inserts, or updates only the authorisation (CAE, due date, mode, state) of a stored
    // invoice; returns it read back. A second invoice for one sale fails on its uniqueness.
    virtual Factura guardar(const Factura& factura) = 0;
    virtual std::optional<Factura> obtener_por_venta_id(int64_t venta_id) = 0;
    // Invoice number by sale id, for the confirmed sales of the local days `desde` to `hasta`.
    virtual std::map<int64_t, int64_t> numeros_por_periodo(std::chrono::year_month_day desde,
                                                           std::chrono::year_month_day hasta) = 0;
    // Raises and returns the local counter of the point of sale and voucher type (the first is
    // 1). Part of the caller's transaction: a rollback does not consume the number.
    virtual int64_t siguiente_numero(int64_t punto_venta, TipoComprobante tipo_comprobante) = 0;
};

}  // namespace varnel
