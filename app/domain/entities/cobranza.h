#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// One payment line of a collection.
struct LineaPagoCobranza {
    int64_t forma_pago_id = 0;
    Dinero monto{};
    std::optional<std::string> referencia{};
    std::optional<int64_t> id{};
};

// The part of a collection applied to one sale on account.
struct AplicacionCobranza {
    int64_t venta_id = 0;
    Dinero monto{};
    std::optional<int64_t> id{};
};

// One collection from a customer; `numero` equals the id once stored.
struct Cobranza {
    std::optional<int64_t> id{};
    int64_t numero = 0;
    int64_t cliente_id = 0;
    int64_t usuario_id = 0;
    std::optional<InstanteUtc> fecha{};
    std::vector<LineaPagoCobranza> pagos{};
    std::vector<AplicacionCobranza> aplicaciones{};

    Dinero total() const;
    Dinero total_aplicado() const;
    // Collected beyond the pending sales: left as a credit by the ledger payment.
    Dinero excedente() const { return total() - total_aplicado(); }
};

// An unpaid sale on account, as the pending list gives it.
struct ComprobantePendienteCobranza {
    int64_t venta_id = 0;
    int64_t numero = 0;
    TipoComprobante tipo_comprobante = TipoComprobante::TICKET;
    InstanteUtc fecha{};
    // Part of the sale paid with "cuenta_corriente" payment methods.
    Dinero total_a_credito{};
    // What earlier collections applied to the sale.
    Dinero pagado{};

    Dinero saldo() const { return total_a_credito - pagado; }
};

}  // namespace varnel
