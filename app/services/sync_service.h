#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/portal/cuenta_portal.h"
#include "domain/ports/archivos_configuracion.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/sync/stock_compartido_store.h"
#include "domain/sync/sync_client.h"
#include "domain/sync/sync_store.h"
#include "domain/sync/transferencias_store.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

struct DependenciasSync {
    ISyncStore& store;             // on the cycle's data base context
    IUnitOfWork& unit_of_work;     // of that same context
    ISyncClient& cliente;
    const ICuentaPortal& cuenta;
    const SyncConfig& sync;        // the live section, edited in place by the settings
    // The shared stock's store on the same context; none: the shared-stock step does not run.
    IStockCompartidoStore* stock_compartido = nullptr;
    // The local stock transfers on the same context; none: the transfer step does not run.
    ITransferenciasStore* transferencias = nullptr;
    // The company data as it was when the cycle started; none: no company push.
    std::optional<EmpresaConfig> empresa;
    // `portal.servidor_url` when the cycle started.
    std::string destino;
    // The live configuration with its file; none: no terminal configuration and no shared stock.
    AppConfig* config = nullptr;
    IArchivosConfiguracion* archivos = nullptr;
    std::filesystem::path config_path;
    const IReloj* reloj = nullptr;  // the system clock when null
};

// One synchronisation cycle of this terminal against the business's cloud service. Every step
// commits its own work, so a later failure keeps what the cloud already accepted; a step that
// cannot reach the cloud is counted and the cycle goes on. Any other failure ends the cycle at
// that step, after rolling back what the step had not committed.
class SyncService {
public:
    explicit SyncService(DependenciasSync dependencias);

    // The full cycle: none without sync or token (nothing touched), true when every step reached
    // the cloud, false when at least one did not.
    std::optional<bool> sincronizar_todo();
    // The shared-stock exchange alone: none without sync, token, live configuration or shared
    // stock; otherwise as above.
    std::optional<bool> sincronizar_stock();

    // Steps that failed to reach the cloud in the last cycle.
    int fallos() const { return fallos_; }

private:
    void configuracion_terminal(const std::string& token);
    bool completar_empresa(const ISyncClient::Json& empresa, EmpresaConfig& live);
    void empresa(const std::string& token);
    void catalogo(const std::string& token);
    void cajas(const std::string& token);
    void transferencias(const std::string& token);
    void stock_compartido(const std::string& token);
    void remarcar_recientes();
    void lote_ventas(const std::string& token, int64_t tope);
    void lote_compras(const std::string& token, int64_t tope);
    void lote_caja(const std::string& token, int64_t tope);
    template <class Leer, class Releer, class Enviar>
    void lote(const char* entidad, bool con_pendientes, int64_t tope, Leer leer, Releer releer, Enviar enviar);
    void guardar_config();

    TerminalConfig terminal() const;
    EmpresaConfig empresa_identidad() const;
    SyncConfig sync() const;

    DependenciasSync d_;
    int fallos_ = 0;
};

}  // namespace varnel
