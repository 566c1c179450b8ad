#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "domain/tiempo/tiempo.h"

namespace varnel {

// A moment with the UTC offset it was written with.
struct MomentoConDesfase {
    InstanteUtc instante{};
    std::chrono::minutes desfase{0};

    friend bool operator==(const MomentoConDesfase&, const MomentoConDesfase&) = default;
};

// ISO 8601 with its offset, to whole seconds unless the moment has a fraction:
// "2025-03-01T09:50:00-03:00", "2025-03-01T09:50:00.250-03:00".
std::string a_iso8601(const MomentoConDesfase& momento);
// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM|±HHMM)"; none for any other text.
std::optional<MomentoConDesfase> leer_iso8601(std::string_view texto);

// An access ticket that WSAA issued for one service.
struct TicketAcceso {
    std::string token;  // sent as Token
    std::string sign;   // sent as Sign
    MomentoConDesfase expiracion;

    friend bool operator==(const TicketAcceso&, const TicketAcceso&) = default;
};

}  // namespace varnel
