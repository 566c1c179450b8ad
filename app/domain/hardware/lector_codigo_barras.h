#pragma once

#include <string>

namespace varnel {

// The barcode reader.
class ILectorCodigoBarras {
public:
    virtual ~ILectorCodigoBarras() = default;

    // False only when the code carries a check digit and that digit is wrong; asked before
    // the code is resolved to a product.
    virtual bool validar_codigo(const std::string& codigo) = 0;

    virtual bool probar_conexion() = 0;
};

}  // namespace varnel
