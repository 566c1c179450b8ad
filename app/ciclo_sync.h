#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "domain/config/app_config.h"
#include "domain/portal/cuenta_portal.h"
#include "domain/ports/archivos_configuracion.h"
#include "domain/sync/sync_client.h"
#include "domain/tiempo/tiempo.h"
#include "ui/sync_scheduler.h"

namespace varnel {

class Contexto;
class SessionFactory;

// What a sync cycle is built from; everything outlives the cycles.
struct PartesCicloSync {
    const SessionFactory& sesiones;
    std::shared_ptr<ISyncClient> cliente;  // none: every cycle gives none
    const ICuentaPortal& cuenta;
    std::shared_ptr<AppConfig> config;
    std::shared_ptr<IArchivosConfiguracion> archivos;
    std::filesystem::path config_path;
    const IReloj* reloj = nullptr;
};

// Runs one cycle as the sync scheduler asks: a new data base context from the factory, the sync
// service on it with its own unit of work and the stores of the checkpoints, the shared stock and
// the stock transfers, the cycle, the context closed in every case.
EjecutarCicloSync ejecutor_ciclo_sync(PartesCicloSync partes);

}  // namespace varnel
