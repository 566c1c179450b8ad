#include "paginas.h"

#include <spdlog/spdlog.h>

#include "container.h"
#include "infrastructure/persistence/contexto.h"
#include "paginas/pagina_con_busqueda.h"
#include "services/stock_compartido_sync.h"
#include "ui/controllers/catalogo/stock_controller.h"
#include "ui/sync_scheduler.h"
#include "ui/views/catalogo/stock_view.h"

namespace varnel {

void pagina_stock(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new StockView();
    // The shared-stock indicator reads on the user-interface thread's context. The immediate stock
    // sync before an inventory is the sync scheduler's, none without one.
    StockController::EstadoCompartido estado_compartido = [&c]() -> std::optional<EstadoStockCompartido> {
        try {
            return leer_estado(*c.stock_compartido_store, *c.config, *c.zona_horaria, c.session->ahora_utc());
        } catch (const std::exception& e) {
            spdlog::warn("No se pudo leer el estado del stock compartido: {}", e.what());
            return std::nullopt;
        }
    };
    StockController::SincronizarStock sincronizar_stock;
    if (SyncScheduler* sync = c.sync_scheduler.get()) sincronizar_stock = [sync] { return sync->sincronizar_stock_ya(); };
    auto* controlador = new StockController(*vista, *c.stock_service, *c.producto_service, *c.producto_repo,
                                            *c.catalogo_service, *c.proveedor_service, ctx.usuario,
                                            std::move(estado_compartido), std::move(sincronizar_stock), vista);
    pagina_con_acciones<StockController>(ctx, Modulo::STOCK, vista, controlador,
                                         {{"recargar", &StockController::recargar},
                                          {"enfocar_busqueda", &StockController::enfocar_busqueda},
                                          {"entrar", &StockController::entrar}});
}

}  // namespace varnel
