/*
 * Checks when update checks are scheduled, that two never overlap, and which versions are
 * announced, without threads or waiting. The scheduler hands its work to a runner that just queues
 * it; a test calls chequear, then correr to run the queue and deliver the results through the
 * event loop. Between those calls a check counts as running. The fake client decides what the
 * check finds, and announced versions collect in anunciadas.
 */
#include "ui/controllers/nube/update_scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "services/update_service.h"
#include "support/actualizaciones_falsas.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

class UpdateSchedulerTest : public ::testing::Test {
protected:
    UpdateSchedulerTest() {
        // \"1.1.43\" is the installed version that published ones are compared with.
        service = std::make_shared<UpdateService>(DependenciasUpdateService{
            cliente, config, "1.1.43", std::make_shared<pruebas::LanzadorGrabador>(), carpeta.ruta()});
    }
    std::unique_ptr<UpdateScheduler> crear(std::shared_ptr<UpdateService> s) {
        // Queuing the work instead of running it keeps a check in progress for as long as the test
        // wants, which makes the overlap case repeatable.
        auto p = std::make_unique<UpdateScheduler>(std::move(s), nullptr, [this](std::function<void()> f) {
            pendientes.push_back(std::move(f));
        });
        QObject::connect(p.get(), &UpdateScheduler::actualizacion_disponible,
                         [this](const ManifiestoVersion& m) { anunciadas.push_back(m.version); });
        return p;
    }
    // Runs the queued checks and hands their results over.
    void correr() {
        // The queue is emptied before anything runs, so work queued by a running job would wait
        // for the next call instead of changing the vector being looped over. The clear is needed
        // because a moved-from vector has unspecified contents.
        auto trabajos = std::move(pendientes);
        pendientes.clear();
        for (auto& t : trabajos) t();
        QCoreApplication::processEvents();
    }
    void publicar(const std::string& version) {
        // The version is captured by copy because the client calls this later, when the queued
        // check runs.
        cliente->manifiesto = [version](const std::string&) {
            return ManifiestoVersion{version, "https://x/setup.exe", "ab", "", false};
        };
    }

    pruebas::CarpetaTemporal carpeta;
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    std::shared_ptr<pruebas::UpdateClientFalso> cliente = std::make_shared<pruebas::UpdateClientFalso>();
    std::shared_ptr<UpdateService> service;
    std::vector<std::function<void()>> pendientes;
    std::vector<std::string> anunciadas;
};

TEST_F(UpdateSchedulerTest, SinServicioNoProgramaNada) {
    pruebas::LogCapturado log;
    auto p = crear(nullptr);
    EXPECT_EQ(p->timer_primer_chequeo(), nullptr);
    EXPECT_EQ(p->timer_periodico(), nullptr);
    // Without a service a direct request is harmless too: nothing is queued.
    p->chequear();
    EXPECT_TRUE(pendientes.empty());
    EXPECT_EQ(log.lineas().back(), "info Chequeo de actualizaciones deshabilitado (actualizaciones.servidor_url vacío)");
}

TEST_F(UpdateSchedulerTest, PrimerChequeoALos20SegundosYLuegoCada6Horas) {
    pruebas::LogCapturado log;
    auto p = crear(service);
    ASSERT_NE(p->timer_primer_chequeo(), nullptr);
    EXPECT_TRUE(p->timer_primer_chequeo()->isActive());
    EXPECT_TRUE(p->timer_primer_chequeo()->isSingleShot());
    EXPECT_EQ(p->timer_primer_chequeo()->interval(), 20000);
    EXPECT_TRUE(p->timer_periodico()->isActive());
    EXPECT_FALSE(p->timer_periodico()->isSingleShot());
    // 6 h × 3600 s × 1000 ms = 21600000.
    EXPECT_EQ(p->timer_periodico()->interval(), 21600000);
    EXPECT_EQ(log.lineas().back(), "info Chequeo de actualizaciones programado cada 6 h");
}

TEST_F(UpdateSchedulerTest, CadaVersionSeAnunciaUnaVezYNuncaDosChequeosALaVez) {
    auto p = crear(service);
    publicar("1.2");
    p->chequear();
    p->chequear();  // the first one is still running
    EXPECT_EQ(pendientes.size(), 1u);
    EXPECT_TRUE(p->chequeo_en_curso());
    correr();
    EXPECT_FALSE(p->chequeo_en_curso());
    p->chequear();
    correr();
    EXPECT_EQ(anunciadas, std::vector<std::string>{"1.2"});
    // The same version as the installed one: the check runs but announces nothing.
    publicar("1.1.43");
    p->chequear();
    correr();
    publicar("1.3");
    p->chequear();
    correr();
    EXPECT_EQ(anunciadas, (std::vector<std::string>{"1.2", "1.3"}));
    // Two checks saw 1.2, one saw 1.1.43 and one saw 1.3. The request made while the first was
    // running never reached the client.
    EXPECT_EQ(cliente->consultas, 4);
}

TEST_F(UpdateSchedulerTest, UnaFallaInesperadaSeRegistraYNoAnunciaNada) {
    pruebas::LogCapturado log;
    auto p = crear(service);
    cliente->manifiesto = [](const std::string&) -> ManifiestoVersion { throw std::runtime_error("se rompió"); };
    p->chequear();
    correr();
    EXPECT_TRUE(anunciadas.empty());
    // The failure must also end the check; otherwise the scheduler would look busy and refuse
    // later ones.
    EXPECT_FALSE(p->chequeo_en_curso());
    bool registrada = false;
    // Searches every line for part of the text, so neither the position of the entry nor the
    // detail after it matters.
    for (const auto& l : log.lineas()) registrada |= l.find("Chequeo de actualizaciones falló") != std::string::npos;
    EXPECT_TRUE(registrada);
}

}  // namespace
}  // namespace varnel
