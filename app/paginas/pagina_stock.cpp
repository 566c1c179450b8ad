#include "paginas.h"

#include <spdlog/spdlog.h>

#include <memory>

#include <QPointer>

#include "container.h"
#include "infrastructure/persistence/contexto.h"
#include "paginas/pagina_con_busqueda.h"
#include "services/stock_compartido_sync.h"
#include "ui/controllers/catalogo/stock_controller.h"
#include "ui/controllers/catalogo/transferencias_controller.h"
#include "ui/sync_scheduler.h"
#include "ui/views/catalogo/stock_view.h"
#include "ui/views/catalogo/transferencias_view.h"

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

    // The transfers tab: its controller (which lists at once) is built at the page's first entry,
    // so that building the page reads nothing; every later entry and F5 reloads it. A confirmation
    // reloads the stock page.
    QPointer<StockController> stock = controlador;
    auto transferencias = std::make_shared<QPointer<TransferenciasController>>();
    auto recargar_transferencias = [&c, vista, stock, transferencias, usuario = ctx.usuario] {
        if (*transferencias) {
            (*transferencias)->recargar();
            return;
        }
        *transferencias = new TransferenciasController(
            *vista->transferencias_view, *c.transferencia_stock_service, usuario,
            [stock] {
                if (stock) stock->recargar();
            },
            vista);
    };
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::STOCK];
    for (const char* accion : {"recargar", "entrar"}) {
        pagina.acciones[accion] = [stock_accion = pagina.acciones[accion], recargar_transferencias] {
            stock_accion();
            recargar_transferencias();
        };
    }
}

}  // namespace varnel
