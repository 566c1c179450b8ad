#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/repositories/comanda_repository.h"

namespace varnel {

class Contexto;

// Kitchen tickets on one data base context; the lines are replaced on every save.
// Never commits.
class SqlComandaRepository : public IComandaRepository {
public:
    explicit SqlComandaRepository(Contexto& contexto) : ctx_(contexto) {}

    Comanda guardar(const Comanda& comanda) override;
    std::optional<Comanda> obtener_por_id(int64_t comanda_id) override;
    std::vector<Comanda> listar_por_venta(int64_t venta_id) override;
    int64_t proximo_numero(int64_t venta_id) override;

private:
    std::vector<Comanda> leer(const char* condicion, int64_t id);
    std::vector<ComandaDetalle> reemplazar_items(int64_t comanda_id, const std::vector<ComandaDetalle>& items);

    Contexto& ctx_;
};

}  // namespace varnel
