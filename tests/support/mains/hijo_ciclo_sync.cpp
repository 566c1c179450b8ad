// A process of its own that runs full sync cycles of one terminal against the fake cloud until it
// is killed; the crash test kills it at random points of a cycle.
//   hijo_ciclo_sync <data base> <cloud address> <token> <batch size>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/sync/sync_http_client.h"
#include "support/ciclo_sync_prueba.h"

int main(int argc, char** argv) {
    using namespace varnel;
    if (argc != 5) {
        std::fprintf(stderr, "uso: hijo_ciclo_sync base url token lote\n");
        return 2;
    }
    try {
        SessionFactory sesiones(crear_engine(argv[1]));
        AppConfig config;
        config.portal->servidor_url = argv[2];
        config.sync->tope_lote = std::stoi(argv[4]);
        SyncHttpClient cliente(config);
        pruebas::CuentaFija cuenta{std::string(argv[3])};
        const pruebas::EntornoCicloSync entorno{sesiones, cliente, cuenta, config};
        for (;;) {
            pruebas::correr_ciclo(entorno);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
