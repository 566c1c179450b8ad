// A process of its own that runs shared-stock cycles of one terminal against the fake cloud until
// it is killed; the crash test kills it in the middle of an exchange.
//   hijo_stock_compartido <data base> <cloud address> <token> <point of sale> <base: 0/1>
//                         <base sequence> <batch size> <clock start, seconds since epoch>
// Its clock moves an hour and a second per cycle, so every cycle also reconciles.
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/sync/sql_stock_compartido_store.h"
#include "infrastructure/sync/sync_http_client.h"
#include "services/stock_compartido_sync.h"
#include "support/reloj_controlable.h"

int main(int argc, char** argv) {
    using namespace varnel;
    using namespace std::chrono;
    if (argc != 9) {
        std::fprintf(stderr, "uso: hijo_stock_compartido base url token pv base secuencia lote reloj\n");
        return 2;
    }
    try {
        auto reloj = std::make_shared<pruebas::RelojControlable>(InstanteUtc(seconds(std::stoll(argv[8]))));
        SessionFactory sesiones(crear_engine(argv[1]), reloj);
        AppConfig config;
        config.portal->servidor_url = argv[2];
        TerminalConfig terminal;
        terminal.stock_compartido = true;
        terminal.deposito_id = 4;
        terminal.deposito_nombre = "Central";
        terminal.punto_venta_asignado = std::stoll(argv[4]);
        terminal.es_terminal_base = std::string(argv[5]) == "1";
        terminal.secuencia_base = std::stoll(argv[6]);
        config.reemplazar(&AppConfig::terminal, terminal);
        SyncHttpClient cliente(config);
        for (;;) {
            auto ctx = sesiones.crear();
            SqlStockCompartidoStore store(*ctx);
            SqlUnitOfWork uow(*ctx);
            StockCompartidoSync sync({store, cliente, uow, config, std::stoi(argv[7]), reloj.get()});
            sync.sincronizar(argv[3]);
            reloj->avanzar(seconds(3601));
            std::this_thread::sleep_for(milliseconds(2));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
