#pragma once

#include "domain/repositories/rubro_repository.h"

namespace varnel {

class Contexto;

// Families and sub-families on one data base context. Stages writes, never commits.
class SqlRubroRepository : public IRubroRepository {
public:
    explicit SqlRubroRepository(Contexto& contexto) : ctx_(contexto) {}

    std::vector<Rubro> listar_activos() override;
    std::vector<Rubro> listar_todos() override;
    std::string proximo_codigo() override;
    Rubro guardar(const Rubro& rubro) override;

private:
    Contexto& ctx_;
};

}  // namespace varnel
