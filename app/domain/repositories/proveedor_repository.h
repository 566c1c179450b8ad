#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/proveedor.h"

namespace varnel {

class IProveedorRepository {
public:
    virtual ~IProveedorRepository() = default;

    virtual std::optional<Proveedor> obtener_por_id(int64_t proveedor_id) = 0;
    // Every word in the name, any status.
    virtual std::vector<Proveedor> buscar_por_texto(const std::string& texto) = 0;
    virtual std::vector<Proveedor> listar_activos() = 0;
    virtual std::vector<Proveedor> listar_todos() = 0;
    // The first free numeric code.
    virtual std::string proximo_codigo() = 0;
    // RegistroDuplicadoError on a repeated code or CUIT.
    virtual Proveedor guardar(const Proveedor& proveedor) = 0;
};

}  // namespace varnel
