#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "infrastructure/hardware/cola_impresion.h"

namespace varnel {

// The spooler on libcups: raw jobs ("application/vnd.cups-raw") on the configured CUPS server,
// one connection per job or query.
class ColaImpresionCups final : public IColaImpresion {
public:
    std::unique_ptr<ITrabajoImpresion> abrir_trabajo(const std::string& impresora,
                                                     const std::string& documento) const override;
    std::vector<std::string> listar() const override;
    std::optional<uint32_t> estado(const std::string& impresora) const override;
};

// The PRINTER_STATUS_* flags for an IPP printer-state (3 idle, 4 processing, 5 stopped), its
// printer-state-reasons keywords and printer-is-accepting-jobs.
uint32_t flags_estado_ipp(int estado, const std::vector<std::string>& razones, bool acepta_trabajos);

}  // namespace varnel
