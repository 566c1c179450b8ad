/*
 * Runs sync cycles, settings' saves and reads against one configuration file from three threads,
 * then compares the file with the configuration in memory. The cycles get their answers from a
 * fake cloud server, scripted in advance with a different answer for each cycle.
 */
#include "ciclo_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "infrastructure/config/archivo_config.h"
#include "infrastructure/config/archivos_configuracion_local.h"
#include "infrastructure/security/proteccion_datos.h"
#include "infrastructure/sync/sync_http_client.h"
#include "services/guardado_config.h"
#include "support/base_temporal.h"
#include "support/ciclo_sync_prueba.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using pruebas::NubeFalsa;

// The sync worker's rewrites of the configuration (a new terminal section at every cycle) and the
// settings' saves of other sections run at once: the file always parses and ends with both.
TEST(CicloSyncConfiguracion, LosGuardadosDelCicloYDeLaConfiguracionNoSeMezclan) {
    constexpr int CICLOS = 30;
    constexpr int GUARDADOS = 150;
    NubeFalsa nube;
    nube.iniciar();
    std::vector<NubeFalsa::Respuesta> configs;
    // Answer i carries point of sale i + 1 and the name Depósito i, so the 30th leaves 31 and
    // Depósito 30.
    for (int i = 1; i <= CICLOS; ++i) {
        configs.push_back({200, R"({"punto_venta": )" + std::to_string(i + 1) +
                                    R"(, "deposito_id": 7, "deposito_nombre": "Depósito )" + std::to_string(i) +
                                    R"(", "empresa": {"domicilio": "Calle 1"}})"});
    }
    nube.guionar("GET", "/api/v1/terminal/config", configs);

    pruebas::BaseTemporal base;
    auto config = std::make_shared<AppConfig>();
    config->portal->servidor_url = nube.url();
    const auto ruta = base.carpeta().ruta() / "config.yaml";
    auto archivos = std::make_shared<ArchivosConfiguracionLocal>();
    // Saved before the threads start, so the reader has a file to parse from its first turn.
    archivos->guardar_config(ruta, *config);
    auto cliente = std::make_shared<SyncHttpClient>(*config);
    pruebas::CuentaFija cuenta(NubeFalsa::token("caja-1"));
    const EjecutarCicloSync ejecutar = ejecutor_ciclo_sync(PartesCicloSync{
        .sesiones = base.factory(),
        .cliente = cliente,
        .cuenta = cuenta,
        .config = config,
        .archivos = archivos,
        .config_path = ruta,
        .reloj = &base.reloj(),
    });

    std::atomic<bool> fin = false;
    std::atomic<int> lecturas = 0;
    std::thread lector([&] {
        while (!fin) {
            EXPECT_NO_THROW(cargar_config(ruta, ProteccionDatos::maquina(ruta)));
            ++lecturas;
        }
    });
    std::thread worker([&] {
        for (int i = 0; i < CICLOS; ++i) {
            PedidoCicloSync pedido;
            // Copied anew each time, since the previous cycle's answer may have changed the
            // section.
            pedido.empresa = config->copia(&AppConfig::empresa);
            pedido.destino = nube.url();
            EXPECT_EQ(ejecutar(pedido), true);
        }
    });
    for (int i = 1; i <= GUARDADOS; ++i) {
        StockConfig stock = config->copia(&AppConfig::stock);
        // The limits move together and leave no gap: i = 150 gives bajo up to 150, revisar from
        // 151 to 200 and optimo from 201.
        stock.bajo_hasta = i;
        stock.revisar_desde = i + 1;
        stock.revisar_hasta = i + 50;
        stock.optimo_desde = i + 51;
        reemplazar_seccion_y_guardar(*archivos, *config, ruta, &AppConfig::stock, stock);
        {  // the sync card edits its section in place
            // One lock covers the edit and the save, so no other holder of it can write between
            // the two.
            auto lock = AppConfig::bloquear();
            config->sync->intervalo_minutos = 1 + i % 60;
            archivos->guardar_config(ruta, *config);
        }
    }
    // The worker is joined before fin is set, so the reader keeps parsing until the last write is
    // done.
    worker.join();
    fin = true;
    lector.join();
    // With no read at all, the reader thread would have proved nothing.
    EXPECT_GT(lecturas.load(), 0);

    const AppConfig guardada = cargar_config(ruta, ProteccionDatos::maquina(ruta));
    EXPECT_EQ(guardada.terminal->punto_venta_asignado, CICLOS + 1);
    EXPECT_EQ(guardada.terminal->deposito_nombre, "Depósito " + std::to_string(CICLOS));
    EXPECT_EQ(guardada.empresa->domicilio, "Calle 1");
    EXPECT_EQ(guardada.empresa->punto_venta_default, CICLOS + 1);
    EXPECT_EQ(guardada.stock->bajo_hasta, GUARDADOS);
    // 150 % 60 is 30, so the last value saved is 31.
    EXPECT_EQ(guardada.sync->intervalo_minutos, 1 + GUARDADOS % 60);
    // Covers the remaining sections too: a last save from an outdated copy would leave the file
    // and the memory different.
    EXPECT_TRUE(guardada == *config);
}

}  // namespace
}  // namespace varnel
