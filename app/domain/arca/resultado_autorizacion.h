#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

// The tax agency's authorisation of one voucher.
struct ResultadoAutorizacion {
    std::string cae{};
    std::chrono::year_month_day cae_vencimiento{};  // last day the code is valid
    std::optional<int64_t> numero_comprobante{};

    friend bool operator==(const ResultadoAutorizacion&, const ResultadoAutorizacion&) = default;
};

}  // namespace varnel
