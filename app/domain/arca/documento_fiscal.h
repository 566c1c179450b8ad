#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "domain/arca/instantanea_fiscal.h"
#include "domain/arca/solicitud_cae.h"

namespace varnel {

struct AutorizacionDocumento {
    std::string cae{};          // 14 digits
    std::string vencimiento{};  // YYYY-MM-DD
    std::optional<int64_t> numero{};

    friend bool operator==(const AutorizacionDocumento&, const AutorizacionDocumento&) = default;
};

// Everything an authorised voucher is shown, printed or saved from: its snapshot, the request
// exactly as authorised, the authorisation and the environment ("homologacion" or
// "produccion"). Never rebuilt from current data.
struct DocumentoFiscal {
    InstantaneaFiscal instantanea{};
    SolicitudCae solicitud{};
    AutorizacionDocumento autorizacion{};
    std::string ambiente = "homologacion";

    friend bool operator==(const DocumentoFiscal&, const DocumentoFiscal&) = default;
};

// The title of each agency voucher code.
inline constexpr std::array<std::pair<int, const char*>, 9> TIPOS = {{
    {1, "FACTURA A"},
    {6, "FACTURA B"},
    {11, "FACTURA C"},
    {2, "NOTA DE DÉBITO A"},
    {7, "NOTA DE DÉBITO B"},
    {12, "NOTA DE DÉBITO C"},
    {3, "NOTA DE CRÉDITO A"},
    {8, "NOTA DE CRÉDITO B"},
    {13, "NOTA DE CRÉDITO C"},
}};

// The title of a code, or none outside the table.
std::optional<std::string> titulo_tipo(int cbte_tipo);

}  // namespace varnel
