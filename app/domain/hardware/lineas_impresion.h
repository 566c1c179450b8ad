#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// Rows that the callers of the ticket printer resolve and hand over ready to print.

// One denomination of a cash count.
struct LineaArqueo {
    std::string etiqueta{};
    int64_t cantidad = 0;
    Dinero subtotal{};

    friend bool operator==(const LineaArqueo&, const LineaArqueo&) = default;
};

// A product served free of charge within a sold menu.
struct ConsumoIncluido {
    std::string nombre{};
    Decimal cantidad{};
    Dinero precio_unitario_referencia{};
    Dinero total{};

    friend bool operator==(const ConsumoIncluido&, const ConsumoIncluido&) = default;
};

// A row of a closing report, every column already formatted.
struct FilaInforme {
    std::string nombre{};
    std::string cantidad{};
    std::string total{};

    friend bool operator==(const FilaInforme&, const FilaInforme&) = default;
};

// A payment line of a collection receipt.
struct LineaPagoRecibo {
    std::string forma_pago_nombre{};
    Dinero monto{};
    std::optional<std::string> referencia{};

    friend bool operator==(const LineaPagoRecibo&, const LineaPagoRecibo&) = default;
};

// What a collection paid off of one voucher.
struct AplicacionRecibo {
    std::string comprobante{};
    Dinero monto_aplicado{};

    friend bool operator==(const AplicacionRecibo&, const AplicacionRecibo&) = default;
};

}  // namespace varnel
