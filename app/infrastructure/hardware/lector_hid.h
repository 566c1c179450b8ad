#pragma once

#include <string>

#include "domain/hardware/lector_codigo_barras.h"

namespace varnel {

// A barcode reader in keyboard mode: its codes arrive as typed keys, so it only checks digits.
class LectorHid final : public ILectorCodigoBarras {
public:
    // An 8- or 13-digit code (EAN-8, EAN-13) must end in its GS1 check digit; a mismatch is
    // logged as a warning and answered false. Any other code is true.
    bool validar_codigo(const std::string& codigo) override;
    // Always true: a keyboard-mode reader has no connection of its own.
    bool probar_conexion() override { return true; }
};

}  // namespace varnel
