#pragma once

#include "domain/ports/copia_base_datos.h"

namespace varnel {

// The local backups' copy: copiar_base_en_linea with the structural check (PRAGMA quick_check),
// whose time grows with the file's size only, so that a large data base is copied in about the
// time of the copy itself.
class CopiaBaseSqlite : public ICopiaBaseDatos {
public:
    int64_t copiar(const std::string& origen, const std::string& destino) override;
};

}  // namespace varnel
