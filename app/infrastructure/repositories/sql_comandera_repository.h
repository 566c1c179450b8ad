/*
 * Declares the store of kitchen printers, whose list and lookup methods are built on one private
 * query helper.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/repositories/comandera_repository.h"

namespace varnel {

class Contexto;

// Kitchen printers on one data base context. Never commits.
class SqlComanderaRepository : public IComanderaRepository {
public:
    // Keeps a reference, so the context must outlive the repository.
    explicit SqlComanderaRepository(Contexto& contexto) : ctx_(contexto) {}

    std::vector<Comandera> listar_activas() override;
    std::vector<Comandera> listar_todas() override;
    std::optional<Comandera> obtener_por_id(int64_t comandera_id) override;
    std::optional<Comandera> obtener_general() override;
    std::string proximo_codigo() override;
    Comandera guardar(const Comandera& comandera) override;

private:
    // Pass nullopt when condicion has no placeholder.
    std::vector<Comandera> leer(const char* condicion, std::optional<int64_t> id);

    Contexto& ctx_;
};

}  // namespace varnel
