#pragma once

#include <cstdint>
#include <string>

namespace varnel::cambios_mesas {

// The process-wide table change counter: the waiters' server raises it after every change of a
// table, the salon screen polls it and reloads when it moved. One counter per data base file.

// The key of a data base path: made absolute (from the working directory), links resolved, then
// case-folded, so that every spelling of one file shares a counter.
std::string clave_base_datos(const std::string& ruta);

// The revision of that data base, 0 when it was never raised.
int64_t revision(const std::string& ruta);
// Raises the revision of that data base by 1.
void notificar(const std::string& ruta);

}  // namespace varnel::cambios_mesas
