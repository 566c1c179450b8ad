#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/arca/solicitud_cae.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// The step of every note amount.
inline const Decimal CENTAVO = Decimal("0.01");

// The agency's code of a note for its class and the invoice's code.
struct TipoNota {
    const char* clase;
    int factura;
    int nota;
};
inline constexpr std::array<TipoNota, 6> TIPOS_NOTA = {{
    {"credito", 1, 3},
    {"credito", 6, 8},
    {"credito", 11, 13},
    {"debito", 1, 2},
    {"debito", 6, 7},
    {"debito", 11, 12},
}};
// The note code, or none for another class or invoice code.
std::optional<int> tipo_nota(std::string_view clase, int cbte_tipo_factura);

// The amount as a decimal when it is a finite number, not negative, with at most two decimals
// in value ("1.000" passes, "1.005" does not); zero passes. Otherwise ComprobanteInvalidoError
// "El importe debe ser positivo y tener hasta dos decimales".
Decimal monto_decimal(std::string_view valor);
Decimal monto_decimal(const Decimal& valor);

// The request of a credit or debit note of `importe` dated `fecha` on the authorised invoice
// `original`, spread over the invoice's amount components in proportion to what is left of each
// after the earlier credit notes `creditos` (their details). `cuit` goes into the associated
// voucher. Every refusal is a ComprobanteInvalidoError; `original` is not changed.
SolicitudCae construir_nota(const SolicitudCae& original, std::string_view clase,
                            const Decimal& importe, std::chrono::year_month_day fecha,
                            const std::string& cuit,
                            const std::vector<FECAEDetRequest>& creditos = {});

}  // namespace varnel
