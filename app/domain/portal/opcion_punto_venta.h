#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

// A point of sale with its depot, as the cloud service lists them for this terminal.
struct OpcionPuntoVenta {
    int64_t punto_venta = 0;
    std::optional<int64_t> deposito_id;
    std::optional<std::string> deposito_nombre;
    // Held by another terminal.
    bool en_uso = false;

    bool operator==(const OpcionPuntoVenta&) const = default;
};

}  // namespace varnel
