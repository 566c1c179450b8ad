// The sync cycles that push 10,000 new sales in batches of 500 (20 cycles, one batch each, as a
// backlog drains) over real HTTP on loopback against the fake cloud service, on a file with the
// sales' lines and payments. Beside them: raw SQLite reading the same rows with the same three
// statements per batch (every column of every row), and the fake's own time handling the pushes.
//   CicloVentas   counters: p50_ms / max_ms (the cycles), crudo_* (raw SQLite), nube_ms (the
//                 fake's own time), razon_p50 (cycles / raw), razon_sobre_crudo_y_nube
//                 (cycles / (raw + fake)), sin_novedades_ms (as many cycles with nothing to push)
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/sync/checkpoint_store.h"
#include "infrastructure/sync/sync_http_client.h"
#include "medicion.h"
#include "ventas_crudas.h"
#include "support/ciclo_sync_prueba.h"
#include "support/nube_falsa.h"

namespace {

using namespace varnel;

constexpr int VENTAS = 10000;
constexpr int LOTE = 500;
constexpr int PRODUCTOS = 1000;

std::string n(int v) { return std::to_string(v); }

void BM_CicloVentas(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);  // the cycles' lines would be timed too
    bench::CarpetaBench carpeta;
    SessionFactory sesiones(crear_engine(carpeta.ruta));
    auto ctx = sesiones.crear();
    bench::migrar_y_sembrar(*ctx);
    ctx->ejecutar_script(
        "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
        " SELECT 'admin', 'x', 'Admin', id, 1 FROM roles WHERE nombre = 'Administrador';"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n(PRODUCTOS) + ")"
        " INSERT INTO productos (codigo_interno, nombre, precio_venta, precio_costo, stock_actual)"
        " SELECT 'P' || i, 'Producto de almacén número ' || i, 100 + i % 900, 50.25, 10 FROM n;" +
        bench::script_ventas(VENTAS, PRODUCTOS));
    ctx->commit();
    sqlite3* crudo = bench::abrir_crudo_como_engine(carpeta.ruta);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> cierre(crudo, &sqlite3_close);  // after the statements

    pruebas::NubeFalsa nube;
    nube.iniciar();
    AppConfig config;
    config.portal->servidor_url = nube.url();
    config.sync->tope_lote = LOTE;
    SyncHttpClient cliente(config);
    pruebas::CuentaFija cuenta(pruebas::NubeFalsa::token("caja-1"));
    const pruebas::EntornoCicloSync entorno{sesiones, cliente, cuenta, config};
    // The first cycle pushes the catalogue and sets the one-time flags; the backlog is reset
    // before each sample.
    pruebas::correr_ciclo(entorno);

    auto ciclos = [&] {
        ctx->preparar("UPDATE sync_checkpoints SET ultimo_id_sincronizado = 0 WHERE entidad = 'ventas'").ejecutar();
        ctx->commit();
        nube.reiniciar_tiempo_propio();
        const double ms = bench::cronometrar([&] {
            for (int i = 0; i < VENTAS / LOTE; ++i)
                if (pruebas::correr_ciclo(entorno) != true) throw std::runtime_error("ciclo fallido");
        });
        if (checkpoint_store::leer(*ctx, "ventas") != VENTAS) throw std::runtime_error("faltaron ventas");
        return ms;
    };
    bench::LoteVentasCrudo lote(crudo);
    auto leer_crudo = [&] {
        for (int64_t desde = 0; desde < VENTAS; desde += LOTE) lote.leer(desde, LOTE);
    };

    for (auto _ : state) {
        bench::Muestras m_ciclos, m_crudo, m_nube, m_vacios;
        for (int i = 0; i < 5; ++i) {
            m_ciclos.agregar(ciclos());
            m_nube.agregar(std::chrono::duration<double, std::milli>(nube.tiempo_propio()).count());
            m_crudo.agregar(bench::cronometrar(leer_crudo));
            // The same number of cycles with nothing new: what every cycle costs anyway.
            m_vacios.agregar(bench::cronometrar([&] {
                for (int j = 0; j < VENTAS / LOTE; ++j) pruebas::correr_ciclo(entorno);
            }));
        }
        state.counters["sin_novedades_ms"] = m_vacios.percentil(50);
        state.counters["expect_100"] =
            nube.peticiones_a("POST", "/api/v1/sync/ventas").back().cabecera("Expect").empty() ? 0 : 1;
        bench::informar(state, m_ciclos, &m_crudo);
        state.counters["nube_ms"] = m_nube.percentil(50);
        state.counters["razon_sobre_crudo_y_nube"] =
            m_ciclos.percentil(50) / (m_crudo.percentil(50) + m_nube.percentil(50));
    }
}
BENCHMARK(BM_CicloVentas)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
