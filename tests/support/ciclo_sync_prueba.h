#pragma once

// Header-only: for the tests and helper processes that link the services.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "domain/config/app_config.h"
#include "domain/portal/cuenta_portal.h"
#include "domain/ports/archivos_configuracion.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/sync/sql_stock_compartido_store.h"
#include "infrastructure/sync/sql_sync_store.h"
#include "infrastructure/sync/sql_transferencias_store.h"
#include "services/sync_service.h"

namespace varnel::pruebas {

// A cloud sign-in that holds a given token (none: not signed in).
class CuentaFija : public ICuentaPortal {
public:
    explicit CuentaFija(std::optional<std::string> t = std::nullopt) : token(std::move(t)) {}
    std::string iniciar_sesion(const std::string&, const std::string&) override { return "Negocio"; }
    std::optional<std::string> token_actual() const override { return token; }
    std::optional<std::string> razon_social() const override { return "Negocio"; }
    std::optional<std::string> token;
};

// What a cycle of the tests runs with, as the composition root gives it to a worker.
struct EntornoCicloSync {
    const SessionFactory& sesiones;
    ISyncClient& cliente;
    const ICuentaPortal& cuenta;
    AppConfig& config;
    IArchivosConfiguracion* archivos = nullptr;
    std::filesystem::path config_path = {};
    const IReloj* reloj = nullptr;
};

// One full cycle (or the shared-stock one) on a context of its own, with the company copied and
// the cloud's address read now.
inline std::optional<bool> correr_ciclo(const EntornoCicloSync& e, bool solo_stock = false) {
    const std::unique_ptr<Contexto> ctx = e.sesiones.crear();
    SqlSyncStore store(*ctx);
    SqlUnitOfWork uow(*ctx);
    SqlStockCompartidoStore stock(*ctx);
    SqlTransferenciasStore transferencias(*ctx);
    const auto sync = e.config.seccion(&AppConfig::sync);
    SyncService servicio({
        .store = store,
        .unit_of_work = uow,
        .cliente = e.cliente,
        .cuenta = e.cuenta,
        .sync = *sync,
        .stock_compartido = &stock,
        .transferencias = &transferencias,
        .empresa = e.config.copia(&AppConfig::empresa),
        .destino = e.config.copia(&AppConfig::portal).servidor_url,
        .config = &e.config,
        .archivos = e.archivos,
        .config_path = e.config_path,
        .reloj = e.reloj,
    });
    return solo_stock ? servicio.sincronizar_stock() : servicio.sincronizar_todo();
}

}  // namespace varnel::pruebas
