// A sync cycle killed at random points (a process of its own, SIGKILL) loses no sale: each one is
// either taken by the cloud or still pending (above the cursor or in the outbox), and the cycles
// after the kills deliver them all.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "infrastructure/sync/checkpoint_store.h"
#include "infrastructure/sync/pendientes_store.h"
#include "infrastructure/sync/sync_http_client.h"
#include "support/base_temporal.h"
#include "support/ciclo_sync_prueba.h"
#include "support/filas_minimas.h"
#include "support/hijos_interrumpidos.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using namespace std::chrono;
using pruebas::NubeFalsa;

TEST(CicloSyncInterrumpido, NingunaVentaSePierdeAlMatarElCiclo) {
    NubeFalsa nube;
    nube.iniciar();
    // Each push is held a little after the cloud took it, so kills also land between the cloud's
    // taking a batch and the cursor being stored.
    nube.retener("POST", "/api/v1/sync/ventas", milliseconds(20));
    pruebas::BaseTemporal base;
    auto caja = base.contexto();
    const int64_t usuario = pruebas::insertar_usuario(*caja);
    caja->commit();
    const std::string token = NubeFalsa::token("caja-1");
    std::mt19937 azar(20261227);
    int64_t ventas = 0;

    auto pendiente = [&](int64_t id, int64_t cursor, const std::set<int64_t>& marcadas) {
        return id > cursor || marcadas.contains(id);
    };
    for (int ronda = 0; ronda < 10; ++ronda) {
        // While the child pushes, the counter sells and changes sales already sold.
        pruebas::ejecutar_y_matar({VARNEL_HIJO_SYNC, base.ruta(), nube.url(), token, "7"}, [&] {
            const auto hasta = steady_clock::now() + milliseconds(60 + azar() % 300);
            while (steady_clock::now() < hasta) {
                pruebas::insertar_venta(*caja, usuario);
                ++ventas;
                if (azar() % 3 == 0)
                    pendientes_store::marcar(*caja, "ventas", 1 + static_cast<int64_t>(azar() % ventas));
                caja->commit();
                std::this_thread::sleep_for(milliseconds(azar() % 15));
            }
        });
        if (HasFatalFailure()) return;

        const int64_t cursor = checkpoint_store::leer(*caja, "ventas");
        const auto ids = pendientes_store::listar(*caja, "ventas");
        const std::set<int64_t> marcadas(ids.begin(), ids.end());
        const std::set<int64_t> recibidas = nube.recibidos("ventas");
        for (int64_t id = 1; id <= ventas; ++id)
            ASSERT_TRUE(recibidas.contains(id) || pendiente(id, cursor, marcadas)) << "venta " << id << " perdida";
        // The cursor never passes what the cloud took.
        for (int64_t id = 1; id <= cursor; ++id) ASSERT_TRUE(recibidas.contains(id)) << "venta " << id;
    }
    EXPECT_GT(nube.recibidos("ventas").size(), 0u);

    // The cycles after the kills deliver everything and empty the outbox.
    nube.retener("POST", "/api/v1/sync/ventas", milliseconds(0));
    AppConfig config;
    config.portal->servidor_url = nube.url();
    config.sync->tope_lote = 500;
    SyncHttpClient cliente(config);
    pruebas::CuentaFija cuenta(token);
    const pruebas::EntornoCicloSync entorno{base.factory(), cliente, cuenta, config};
    for (int i = 0; i < 5 && (checkpoint_store::leer(*caja, "ventas") < ventas ||
                              !pendientes_store::listar(*caja, "ventas").empty());
         ++i)
        ASSERT_EQ(pruebas::correr_ciclo(entorno), true);
    EXPECT_EQ(checkpoint_store::leer(*caja, "ventas"), ventas);
    EXPECT_TRUE(pendientes_store::listar(*caja, "ventas").empty());
    EXPECT_EQ(nube.recibidos("ventas").size(), static_cast<std::size_t>(ventas));
}

}  // namespace
}  // namespace varnel
