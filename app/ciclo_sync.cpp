/*
 * Builds the function that runs one sync cycle. The parts move into the closure once, while each
 * call makes its own context, unit of work and stores, so that a cycle shares no session with the
 * one before.
 */
#include "ciclo_sync.h"

#include <utility>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/sync/sql_stock_compartido_store.h"
#include "infrastructure/sync/sql_sync_store.h"
#include "infrastructure/sync/sql_transferencias_store.h"
#include "services/sync_service.h"

namespace varnel {

EjecutarCicloSync ejecutor_ciclo_sync(PartesCicloSync partes) {
    return [p = std::move(partes)](const PedidoCicloSync& pedido) -> std::optional<bool> {
        // An empty answer means that no cycle ran, which differs from a cycle that answered false.
        if (!p.cliente) return std::nullopt;
        const std::unique_ptr<Contexto> ctx = p.sesiones.crear();
        SqlUnitOfWork uow(*ctx);
        SqlSyncStore store(*ctx);
        SqlStockCompartidoStore stock(*ctx);
        // The shared pointer keeps this section alive until the service, declared after it and
        // destroyed before it, has finished.
        const std::shared_ptr<SyncConfig> sync = p.config->seccion(&AppConfig::sync);
        SqlTransferenciasStore transferencias(*ctx);
        DependenciasSync d{
            .store = store,
            .unit_of_work = uow,
            .cliente = *p.cliente,
            .cuenta = p.cuenta,
            .sync = *sync,
            .stock_compartido = &stock,
            .transferencias = &transferencias,
            .empresa = pedido.empresa,
            .destino = pedido.destino,
            .config = p.config.get(),
            .archivos = p.archivos.get(),
            .config_path = p.config_path,
            .reloj = p.reloj,
        };
        SyncService servicio(std::move(d));
        return pedido.tipo == TipoCicloSync::COMPLETO ? servicio.sincronizar_todo() : servicio.sincronizar_stock();
    };
}

}  // namespace varnel
