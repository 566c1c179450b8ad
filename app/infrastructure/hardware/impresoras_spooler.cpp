/*
 * Forwards both queries to the Windows printer functions with the referenced queue, which must
 * outlive this object.
 */
#include "infrastructure/hardware/impresoras_spooler.h"

#include "infrastructure/hardware/impresoras_windows.h"

namespace varnel {

std::vector<std::string> ImpresorasSpooler::listar() const { return listar_impresoras_windows(cola_); }

std::string ImpresorasSpooler::estado(const std::string& nombre) const {
    return estado_impresora_windows(nombre, cola_);
}

}  // namespace varnel
