#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// A line of a kitchen ticket: a snapshot taken when the ticket is made.
struct ComandaDetalle {
    std::string producto_nombre{};
    Decimal cantidad{};  // above zero; on a cancellation, the quantity cancelled
    std::optional<int64_t> producto_id{};
    std::optional<std::string> nota{};
    std::optional<int64_t> id{};

    friend bool operator==(const ComandaDetalle&, const ComandaDetalle&) = default;
};

// One print of part of a table's order at one station.
struct Comanda {
    std::optional<int64_t> id{};
    int64_t venta_id = 0;
    int64_t numero = 0;  // within the sale: 1, 2, 3... in order of creation
    int64_t comandera_id = 0;
    int64_t usuario_id = 0;
    int64_t mesa_numero = 0;
    TipoComanda tipo = TipoComanda::PEDIDO;
    EstadoComanda estado = EstadoComanda::PENDIENTE;
    std::optional<int64_t> mozo_id{};
    std::optional<int64_t> comanda_origen_id{};  // on a reprint, the ticket it copies
    std::optional<InstanteUtc> creada_en{};      // required by the table: every writer sets it
    std::optional<InstanteUtc> impresa_en{};
    int64_t reintentos = 0;
    std::vector<ComandaDetalle> items{};  // in printing order

    friend bool operator==(const Comanda&, const Comanda&) = default;
};

}  // namespace varnel
