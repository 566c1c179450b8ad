#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/value_objects/condicion_iva.h"

namespace varnel {

// A supplier of goods or of services. Deactivated, never deleted.
struct Proveedor {
    std::optional<int64_t> id;
    std::string razon_social;
    std::optional<std::string> codigo;
    std::optional<std::string> cuit;  // 11 digits without dashes
    CondicionIva condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO;
    std::optional<std::string> telefono;
    std::optional<std::string> direccion;
    bool activo = true;
    std::string tipo = "productos";  // a TipoProveedor value

    friend bool operator==(const Proveedor&, const Proveedor&) = default;
};

}  // namespace varnel
