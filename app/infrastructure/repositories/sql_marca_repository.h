#pragma once

#include "domain/repositories/marca_repository.h"

namespace varnel {

class Contexto;

// Brands on one data base context. Stages writes, never commits.
class SqlMarcaRepository : public IMarcaRepository {
public:
    explicit SqlMarcaRepository(Contexto& contexto) : ctx_(contexto) {}

    std::vector<Marca> listar_activos() override;
    std::vector<Marca> listar_todos() override;
    std::string proximo_codigo() override;
    Marca guardar(const Marca& marca) override;

private:
    Contexto& ctx_;
};

}  // namespace varnel
