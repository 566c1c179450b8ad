#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/entities/comanda.h"

namespace varnel {

class IComandaRepository {
public:
    virtual ~IComandaRepository() = default;

    // Inserts or updates the ticket and replaces its lines whole; returns it read back.
    // An unknown id raises a plain error and stages nothing.
    virtual Comanda guardar(const Comanda& comanda) = 0;
    virtual std::optional<Comanda> obtener_por_id(int64_t comanda_id) = 0;
    // Every ticket of the sale, of every kind and state, by ascending number.
    virtual std::vector<Comanda> listar_por_venta(int64_t venta_id) = 0;
    // Highest number among the sale's tickets plus 1; 1 for none. Gaps are not filled.
    virtual int64_t proximo_numero(int64_t venta_id) = 0;
};

}  // namespace varnel
