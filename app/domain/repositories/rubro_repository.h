#pragma once

#include <string>
#include <vector>

#include "domain/entities/rubro.h"

namespace varnel {

// Families and sub-families, listed by name; found by id in `listar_todos`.
class IRubroRepository {
public:
    virtual ~IRubroRepository() = default;

    virtual std::vector<Rubro> listar_activos() = 0;
    virtual std::vector<Rubro> listar_todos() = 0;
    virtual std::string proximo_codigo() = 0;
    virtual Rubro guardar(const Rubro& rubro) = 0;
};

}  // namespace varnel
