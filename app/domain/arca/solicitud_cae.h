#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/value_objects/decimal.h"

namespace varnel {

// The authorisation request of the agency's `FECAESolicitar`, in its own element names. Amounts
// are decimals that keep the digits they were written with ("1210.00", "0.00"); the stored
// request is what recovery, notes and the printed voucher read back.

struct AlicIva {
    int Id = 0;
    Decimal BaseImp{};
    Decimal Importe{};

    friend bool operator==(const AlicIva&, const AlicIva&) = default;
};

struct CbteAsoc {
    int Tipo = 0;
    int PtoVta = 0;
    int64_t Nro = 0;
    std::string Cuit{};
    std::string CbteFch{};  // YYYYMMDD

    friend bool operator==(const CbteAsoc&, const CbteAsoc&) = default;
};

struct Tributo {
    int Id = 0;
    std::string Desc{};
    Decimal BaseImp{};
    Decimal Alic{};
    Decimal Importe{};

    friend bool operator==(const Tributo&, const Tributo&) = default;
};

struct Opcional {
    std::string Id{};
    std::string Valor{};

    friend bool operator==(const Opcional&, const Opcional&) = default;
};

struct Comprador {
    int DocTipo = 0;
    int64_t DocNro = 0;
    Decimal Porcentaje{};

    friend bool operator==(const Comprador&, const Comprador&) = default;
};

struct CabeceraCae {
    int CantReg = 1;
    int PtoVta = 0;
    int CbteTipo = 0;

    friend bool operator==(const CabeceraCae&, const CabeceraCae&) = default;
};

// One voucher detail. An empty list stands for an absent element (`Iva`, `CbtesAsoc`, ...);
// an absent `ImpTotConc`, `ImpOpEx` or `ImpTrib` counts as zero.
struct FECAEDetRequest {
    int Concepto = 1;
    int DocTipo = 99;
    int64_t DocNro = 0;
    int64_t CbteDesde = 0;
    int64_t CbteHasta = 0;
    std::string CbteFch{};  // YYYYMMDD
    Decimal ImpTotal{};
    std::optional<Decimal> ImpTotConc{};
    Decimal ImpNeto{};
    std::optional<Decimal> ImpOpEx{};
    Decimal ImpIVA{};
    std::optional<Decimal> ImpTrib{};
    std::string MonId = "PES";
    Decimal MonCotiz = Decimal(1);
    int CondicionIVAReceptorId = 5;
    std::vector<AlicIva> Iva{};
    std::vector<CbteAsoc> CbtesAsoc{};
    std::vector<Tributo> Tributos{};
    std::vector<Opcional> Opcionales{};
    std::vector<Comprador> Compradores{};

    friend bool operator==(const FECAEDetRequest&, const FECAEDetRequest&) = default;
};

struct SolicitudCae {
    CabeceraCae FeCabReq{};
    std::vector<FECAEDetRequest> FeDetReq{};  // `FeDetReq.FECAEDetRequest`: one detail

    friend bool operator==(const SolicitudCae&, const SolicitudCae&) = default;
};

// The agency's VAT rate ids and the rate each stands for, as printed.
inline constexpr std::array<std::pair<int, const char*>, 6> ALICUOTAS_IVA = {{
    {3, "0"},
    {4, "10.5"},
    {5, "21"},
    {6, "27"},
    {8, "5"},
    {9, "2.5"},
}};

// A date as the agency writes it, YYYYMMDD, and back; none for a text that is not a valid date
// in that form.
std::string fecha_aaaammdd(std::chrono::year_month_day fecha);
std::optional<std::chrono::year_month_day> leer_aaaammdd(std::string_view texto);
// A date as YYYY-MM-DD; none for anything else.
std::optional<std::chrono::year_month_day> leer_fecha_iso(std::string_view texto);

// The rate text of a VAT id ("21" for 5); any other id as its own number.
std::string tasa_de_alicuota(int id);

}  // namespace varnel
