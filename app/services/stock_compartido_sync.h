#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/config/app_config.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/sync/stock_compartido_store.h"
#include "domain/sync/sync_client.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "services/estado_stock_compartido.h"

namespace varnel {

struct DependenciasStockCompartido {
    IStockCompartidoStore& store;  // on the cycle's data base context
    ISyncClient& cliente;
    IUnitOfWork& unit_of_work;     // of that same context
    const AppConfig& config;       // the live configuration; its section `terminal` is read per cycle
    int tope_lote = 500;           // movements per upload batch and per downloaded page
    const IReloj* reloj = nullptr;  // the system clock when null
};

// One exchange of this terminal with the shared stock of its depot: the base terminal's starting
// balance, joining the depot's balance, uploading the movements made here, downloading and
// applying the other terminals' ones once each, and from time to time reconciling with the
// depot's balance. Each step commits its own work, so a later failure keeps what the cloud
// already confirmed.
class StockCompartidoSync {
public:
    explicit StockCompartidoSync(DependenciasStockCompartido dependencias);

    // False when the cloud service could not be reached or refused a call (logged); true
    // otherwise, also when the terminal does not share stock. Any other failure (an answer
    // that lacks a member, a date that cannot be read, a data base error) is let through after
    // rolling back what was not committed.
    bool sincronizar(const std::string& token);

private:
    void olvidar_union();
    void subir_saldo_inicial(const std::string& token, const TerminalConfig& terminal);
    void unir(const std::string& token, const TerminalConfig& terminal);
    void subir(const std::string& token, const TerminalConfig& terminal);
    void bajar(const std::string& token);
    void conciliar(const std::string& token);
    int64_t ahora_segundos() const;

    DependenciasStockCompartido d_;
    int64_t tope_;
};

// The shared-stock status of this terminal for the stock screen; none when the terminal does not
// share stock or has no depot. `ahora` decides whether the last exchange is late.
std::optional<EstadoStockCompartido> leer_estado(IStockCompartidoStore& store, const AppConfig& config,
                                                 const IZonaHoraria& zona, InstanteUtc ahora);

}  // namespace varnel
