#pragma once

#include <string>
#include <vector>

#include "domain/entities/marca.h"

namespace varnel {

// Brands, listed by name; found by id in `listar_todos`.
class IMarcaRepository {
public:
    virtual ~IMarcaRepository() = default;

    virtual std::vector<Marca> listar_activos() = 0;
    virtual std::vector<Marca> listar_todos() = 0;
    virtual std::string proximo_codigo() = 0;
    virtual Marca guardar(const Marca& marca) = 0;
};

}  // namespace varnel
