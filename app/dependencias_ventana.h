#pragma once

// Header-only: part of the composition layer, used by the start-up.

#include "container.h"
#include "ganchos_nube.h"
#include "services/autorizacion.h"
#include "ui/elevacion_supervisor.h"
#include "ui/main_window/main_window_dependencias.h"
#include "ui/sync_scheduler.h"

namespace varnel {

// The main window's dependencies taken from the composition root, with the hooks of the outside
// services and the sync scheduler's manual cycle. The start-up adds the page builder.
inline DependenciasVentana dependencias_ventana(Container& c) {
    DependenciasVentana d;
    d.config = c.config;
    d.autorizacion_repo = c.autorizacion_repo.get();
    d.rol_repo = c.rol_repo.get();
    d.producto_repo = c.producto_repo.get();
    d.cliente_repo = c.cliente_repo.get();
    d.instalar_elevacion = [&c] {
        c.autorizador->elevador =
            ElevacionSupervisor(*c.usuario_repo, *c.rol_repo, *c.auditoria_repo, *c.password_hasher);
    };
    d.sin_elevacion = [&c](const std::function<void()>& trabajo) {
        const auto suspension = c.autorizador->sin_elevacion();
        trabajo();
    };
    if (SyncScheduler* sync = c.sync_scheduler.get()) d.sincronizar_ahora = [sync] { return sync->sincronizar_ahora(); };
    agregar_ganchos_nube(d, c);
    return d;
}

}  // namespace varnel
