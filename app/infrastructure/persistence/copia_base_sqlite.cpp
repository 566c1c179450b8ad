/*
 * Copies a base through copiar_base_en_linea, asking for the ESTRUCTURA check, and passes its
 * result back.
 */
#include "infrastructure/persistence/copia_base_sqlite.h"

#include "infrastructure/persistence/mantenimiento_base.h"

namespace varnel {

int64_t CopiaBaseSqlite::copiar(const std::string& origen, const std::string& destino) {
    return copiar_base_en_linea(origen, destino, ComprobacionCopia::ESTRUCTURA);
}

}  // namespace varnel
