/*
 * Declares storage of invoices, their lookup by sale, and voucher numbering by point of sale and
 * voucher type, run on a context the caller supplies.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "domain/repositories/factura_repository.h"

namespace varnel {

class Contexto;

// Invoices and the local voucher counters on one data base context. Never commits.
class SqlFacturaRepository : public IFacturaRepository {
public:
    explicit SqlFacturaRepository(Contexto& contexto) : ctx_(contexto) {}

    Factura guardar(const Factura& factura) override;
    std::optional<Factura> obtener_por_venta_id(int64_t venta_id) override;
    std::map<int64_t, int64_t> numeros_por_periodo(std::chrono::year_month_day desde,
                                                   std::chrono::year_month_day hasta) override;
    int64_t siguiente_numero(int64_t punto_venta, TipoComprobante tipo_comprobante) override;

private:
    std::optional<Factura> leer(const char* condicion, int64_t valor);

    // Held by reference and not owned, so the context must outlive this repository.
    Contexto& ctx_;
};

}  // namespace varnel
