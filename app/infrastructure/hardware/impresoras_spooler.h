#pragma once

#include "domain/hardware/impresoras_sistema.h"
#include "infrastructure/hardware/cola_impresion.h"

namespace varnel {

// The installed printers and their status as `cola` (the system's spooler) reports them.
class ImpresorasSpooler final : public IImpresorasSistema {
public:
    explicit ImpresorasSpooler(const IColaImpresion& cola = cola_impresion_sistema()) : cola_(cola) {}

    std::vector<std::string> listar() const override;
    std::string estado(const std::string& nombre) const override;

private:
    const IColaImpresion& cola_;
};

}  // namespace varnel
