#pragma once

#include "domain/hardware/cajon_monedero.h"
#include "domain/hardware/impresora.h"

namespace varnel {

// A cash drawer wired to the ticket printer, opened by the printer's drawer pulse. The printer
// must outlive it.
class CajonMonederoImpresora final : public ICajonMonedero {
public:
    explicit CajonMonederoImpresora(IImpresora& impresora) : impresora_(impresora) {}

    void abrir() noexcept override { impresora_.abrir_cajon(); }
    bool probar_conexion() override { return impresora_.probar_conexion(); }

private:
    IImpresora& impresora_;
};

}  // namespace varnel
