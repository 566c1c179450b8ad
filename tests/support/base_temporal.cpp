/*
 * Builds a throwaway database in dependency order: folder, clock, engine, session factory, then
 * the migrations if asked for.
 */
#include "support/base_temporal.h"

#include "infrastructure/persistence/migrador.h"

namespace varnel::pruebas {

// ruta() already runs in this list, so carpeta_ must stay declared before engine_.
BaseTemporal::BaseTemporal(OpcionesBaseTemporal opciones)
    : reloj_(std::make_shared<RelojControlable>()),
      engine_(crear_engine(ruta(), OpcionesEngine{.busy_timeout = opciones.busy_timeout,
                                                   .checkpoint = opciones.checkpoint})),
      factory_(std::make_unique<SessionFactory>(engine_, reloj_)) {
    if (opciones.migrar) {
        auto ctx = factory_->crear();
        Migrador(opciones.migraciones).migrar(*ctx);
    }
}

}  // namespace varnel::pruebas
