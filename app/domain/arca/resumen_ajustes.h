#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/value_objects/decimal.h"

namespace varnel {

// One note of an invoice, as the fiscal register keeps it.
struct NotaAjuste {
    std::string clave{};
    int tipo = 0;
    int64_t numero = 0;
    std::string estado{};
    Decimal importe{};
    std::string motivo{};

    friend bool operator==(const NotaAjuste&, const NotaAjuste&) = default;
};

// The notes situation of an authorised invoice. Debit notes are listed but never change the
// balance, the credited or the pending amounts.
struct ResumenAjustes {
    std::string clave{};
    int tipo = 0;
    int punto_venta = 0;
    int64_t numero = 0;
    Decimal total{};
    Decimal saldo{};       // total minus the credit notes not released
    Decimal acreditado{};  // authorised credit notes
    Decimal pendiente{};   // credit notes neither authorised nor released
    std::vector<NotaAjuste> notas{};

    friend bool operator==(const ResumenAjustes&, const ResumenAjustes&) = default;
};

}  // namespace varnel
