/*
 * Drives the sync scheduler with scripted cycles and a controllable clock, so no server is
 * contacted. The scheduler runs each cycle on another thread through the supplied function; the
 * tests hold that cycle, act meanwhile, release it, and then check the requests, the order of
 * events and the signal. Results reach the interface thread through its event loop, so a test must
 * process events before reading them. An outcome has three forms: true for success, false for
 * failure, and no value when nothing was done.
 */
#include "ui/sync_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/log_capturado.h"
#include "support/reloj_controlable.h"

namespace varnel {
namespace {

using namespace std::chrono;

// Cycles that answer what the test queues and, when told, wait until released.
struct CiclosGuionados {
    // Guards the fields below. Tests touch them directly without the lock only while no cycle is
    // inside the executor.
    std::mutex mutex;
    std::condition_variable cambio;
    bool retenido = false;
    bool en_marcha = false;
    std::deque<std::function<std::optional<bool>()>> respuestas;
    std::vector<PedidoCicloSync> pedidos;
    std::vector<std::string> orden;

    // The returned function keeps a pointer to this object, which therefore has to outlive the
    // scheduler using it. In the fixture it does: the scheduler is local to each test.
    EjecutarCicloSync ejecutor() {
        return [this](const PedidoCicloSync& pedido) -> std::optional<bool> {
            std::function<std::optional<bool>()> respuesta;
            {
                std::unique_lock lock(mutex);
                pedidos.push_back(pedido);
                orden.push_back("inicio " + std::to_string(static_cast<int>(pedido.tipo)));
                en_marcha = true;
                cambio.notify_all();
                // Waiting releases the mutex, which is what lets the test thread enter soltar. If
                // nothing is held, it continues at once.
                cambio.wait(lock, [this] { return !retenido; });
                if (!respuestas.empty()) {
                    respuesta = std::move(respuestas.front());
                    respuestas.pop_front();
                }
                orden.push_back("fin " + std::to_string(static_cast<int>(pedido.tipo)));
                en_marcha = false;
            }
            // Runs after the lock is released and after the end is recorded, so an answer that
            // throws still leaves a complete pair in the order list. With no answer queued, the
            // cycle succeeds.
            return respuesta ? respuesta() : std::optional<bool>(true);
        };
    }
    void retener() {
        std::lock_guard lock(mutex);
        retenido = true;
    }
    void soltar() {
        std::lock_guard lock(mutex);
        retenido = false;
        cambio.notify_all();
    }
    // Needs the cycles to be held beforehand. Otherwise a quick cycle could start and end before
    // this call looks, and the wait would have nothing to wake it.
    void esperar_inicio() {
        std::unique_lock lock(mutex);
        cambio.wait(lock, [this] { return en_marcha; });
    }
};

struct Programador : ::testing::Test {
    // Shared with the scheduler, so a test can edit the settings after creation and have them read
    // on the next call.
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    CiclosGuionados ciclos;
    pruebas::RelojControlable reloj{InstanteUtc(seconds(1'700'000'000))};

    std::unique_ptr<SyncScheduler> crear(bool hay_cliente = true) {
        config->portal->servidor_url = "https://127.0.0.1:9";
        return std::make_unique<SyncScheduler>(
            DependenciasSyncScheduler{hay_cliente, config, ciclos.ejecutor(), &reloj});
    }
};

TEST_F(Programador, ArmaLosDosTemporizadoresYElPrimerCicloACincoSegundos) {
    config->sync->intervalo_minutos = 60;
    config->sync->intervalo_stock_segundos = 90;
    auto s = crear();
    ASSERT_TRUE(s->timer_primero().isActive());
    EXPECT_TRUE(s->timer_primero().isSingleShot());
    // Remaining times leave a wide margin for a loaded machine.
    EXPECT_EQ(s->timer_primero().interval(), 5000);
    EXPECT_LE(s->timer_primero().remainingTime(), 5000);
    EXPECT_GT(s->timer_primero().remainingTime(), 0);
    EXPECT_EQ(s->timer_completo().interval(), 3'600'000);
    EXPECT_GT(s->timer_completo().remainingTime(), 3'000'000);
    EXPECT_FALSE(s->timer_completo().isSingleShot());
    EXPECT_EQ(s->timer_stock().interval(), 90'000);
    EXPECT_FALSE(s->timer_stock().isSingleShot());

    // The settings' save: new intervals from now on, no extra first cycle.
    config->sync->intervalo_minutos = 10;
    // Intervals are converted to milliseconds: 10 minutes give 600,000. The remaining time checked
    // below shows that the timer restarts with the new interval.
    s->reprogramar();
    EXPECT_EQ(s->timer_completo().interval(), 600'000);
    EXPECT_GT(s->timer_completo().remainingTime(), 540'000);
    EXPECT_TRUE(ciclos.pedidos.empty());

    // Sync switched off stops both; a cycle already armed finds it off.
    config->sync->habilitado = false;
    s->reprogramar();
    EXPECT_FALSE(s->timer_completo().isActive());
    EXPECT_FALSE(s->timer_stock().isActive());
    EXPECT_FALSE(s->sincronizar_ahora());
    // No value means that no cycle ran, as opposed to false, which means that one ran and failed.
    EXPECT_EQ(s->sincronizar_stock_ya(), std::nullopt);
}

TEST_F(Programador, SinClienteNoArmaNadaNiSincroniza) {
    pruebas::LogCapturado log;
    auto s = crear(false);
    EXPECT_FALSE(s->timer_completo().isActive());
    EXPECT_FALSE(s->timer_stock().isActive());
    EXPECT_FALSE(s->timer_primero().isActive());
    EXPECT_FALSE(s->sincronizar_ahora());
    EXPECT_EQ(s->sincronizar_stock_ya(), std::nullopt);
    EXPECT_TRUE(ciclos.pedidos.empty());
    const auto lineas = log.lineas();
    EXPECT_NE(std::find(lineas.begin(), lineas.end(),
                        "info Sync automático deshabilitado (sin servidor configurado o sync.habilitado=false)"),
              lineas.end());
}

TEST_F(Programador, F5DuranteUnCicloNoEncolaNadaYElResultadoLlegaAlHiloDeLaInterfaz) {
    auto s = crear();
    QSignalSpy estado(s.get(), &SyncScheduler::estado_cambiado);
    config->empresa->nombre_fantasia = "La Esquina";
    ciclos.retener();
    ASSERT_TRUE(s->sincronizar_ahora());
    // Once the cycle has begun, its request is already recorded, so the change of name below comes
    // too late to reach it.
    ciclos.esperar_inicio();
    // A settings save during the cycle changes nothing of its copy.
    config->empresa->nombre_fantasia = "Otra";
    EXPECT_FALSE(s->sincronizar_ahora());
    EXPECT_TRUE(s->en_curso());
    ciclos.soltar();
    // Runs this thread's event loop until the signal arrives, for at most five seconds.
    ASSERT_TRUE(estado.wait(5000));
    ASSERT_EQ(ciclos.pedidos.size(), 1u);
    EXPECT_EQ(ciclos.pedidos[0].tipo, TipoCicloSync::COMPLETO);
    EXPECT_EQ(ciclos.pedidos[0].empresa->nombre_fantasia, "La Esquina");
    EXPECT_EQ(ciclos.pedidos[0].destino, "https://127.0.0.1:9");
    EXPECT_EQ(qvariant_cast<std::optional<InstanteUtc>>(estado[0][0]), reloj.ahora_utc());
    EXPECT_TRUE(estado[0][1].toBool());
    EXPECT_EQ(s->ultima_sincronizacion(), reloj.ahora_utc());
}

TEST_F(Programador, CadaResultadoSeInformaComoCorresponde) {
    pruebas::LogCapturado log;
    auto s = crear();
    QSignalSpy estado(s.get(), &SyncScheduler::estado_cambiado);
    const InstanteUtc exito = reloj.ahora_utc();
    // Used up in order, one per run: success, failure, no value, and an exception.
    ciclos.respuestas = {[] { return std::optional<bool>(true); },
                         [] { return std::optional<bool>(false); },
                         [] { return std::optional<bool>(); },
                         []() -> std::optional<bool> { throw std::runtime_error("base rota"); }};
    auto correr = [&] {
        ASSERT_TRUE(s->sincronizar_ahora());
        // Waiting for the cycle is not enough: its result is still queued for this thread, and the
        // two calls below deliver it to the spy.
        s->esperar();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    };
    correr();
    // Moves the clock so that the time of the last success differs from the present; the failures
    // must report the earlier one.
    reloj.avanzar(minutes(5));
    correr();  // failed: the previous success, not ok
    correr();  // none (no token): nothing
    correr();  // escaped: logged, failed
    // Four runs but three signals, because the run without a value emits none.
    ASSERT_EQ(estado.size(), 3);
    EXPECT_EQ(qvariant_cast<std::optional<InstanteUtc>>(estado[0][0]), exito);
    EXPECT_TRUE(estado[0][1].toBool());
    for (int i : {1, 2}) {
        EXPECT_EQ(qvariant_cast<std::optional<InstanteUtc>>(estado[i][0]), exito);
        EXPECT_FALSE(estado[i][1].toBool());
    }
    EXPECT_EQ(s->ultima_sincronizacion(), exito);
    const auto lineas = log.lineas();
    EXPECT_TRUE(std::any_of(lineas.begin(), lineas.end(), [](const std::string& l) {
        return l.rfind("error Sync automático falló", 0) == 0 && l.find("base rota") != std::string::npos;
    }));
}

TEST_F(Programador, ElSyncDeStockDelInventarioEsperaAlCicloEnCurso) {
    pruebas::LogCapturado log;
    auto s = crear();
    ciclos.retener();
    ASSERT_TRUE(s->sincronizar_ahora());
    ciclos.esperar_inicio();
    // The release has to come from another thread, since the stock sync below blocks this one
    // until the running cycle ends. The delay gives that call time to start waiting.
    std::thread soltador([&] {
        std::this_thread::sleep_for(milliseconds(100));
        ciclos.soltar();
    });
    EXPECT_EQ(s->sincronizar_stock_ya(), true);
    soltador.join();
    // 0 is the full cycle and 2 the stock one. The stock cycle starts after the full one has
    // ended, so they never overlap here.
    EXPECT_EQ(ciclos.orden, (std::vector<std::string>{"inicio 0", "fin 0", "inicio 2", "fin 2"}));
    EXPECT_FALSE(ciclos.pedidos[1].empresa.has_value());
    EXPECT_TRUE(ciclos.pedidos[1].destino.empty());

    ciclos.respuestas = {[]() -> std::optional<bool> { throw std::runtime_error("disco lleno"); }};
    // The exception does not reach the caller: it becomes false, and its text goes to the log.
    EXPECT_EQ(s->sincronizar_stock_ya(), false);
    const auto lineas = log.lineas();
    EXPECT_TRUE(std::any_of(lineas.begin(), lineas.end(), [](const std::string& l) {
        return l.rfind("error Sync de stock antes del inventario falló", 0) == 0 &&
               l.find("disco lleno") != std::string::npos;
    }));
}

}  // namespace
}  // namespace varnel
