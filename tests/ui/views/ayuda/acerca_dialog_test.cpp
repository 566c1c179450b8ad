/*
 * Checks the about box: how it words the age of a session, which details it shows, and how its
 * portal and update buttons behave. The fixture hands the dialog its dependencies as replaceable
 * parts: a fixed clock, a list that catches opened addresses, scripted message boxes and a
 * launcher that by default runs the work at once. The answer of an update search comes back
 * through the event loop, so the tests call processEvents before they look at the outcome.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include <QApplication>
#include <QPushButton>

#include "infrastructure/repositories/sql_rol_repository.h"
#include "support/base_temporal.h"
#include "support/mensajes_guionados.h"
#include "ui/views/ayuda/acerca_dialog.h"

namespace varnel {
namespace {

using namespace std::chrono;

const FechaHoraLocal INICIO = local_days{year{2026} / 8 / 6} + 9h + 15min;

TEST(TextoAntiguedadSesion, PorMinutosCompletos) {
    // Partial units are cut, not rounded: 59 s is still under a minute, 61 s gives 1 min and 49 h
    // gives 2 days. A negative age, possible when the clock is set back, reads like a session just
    // started. From 24 h on only whole days are shown.
    const std::pair<microseconds, const char*> casos[] = {
        {-5min, "recién"},         {59s, "recién"},         {61s, "hace 1 min"},
        {59min + 59s, "hace 59 min"}, {61min, "hace 1 h 1 min"}, {23h + 59min, "hace 23 h 59 min"},
        {24h, "hace 1 día(s)"},    {49h, "hace 2 día(s)"},
    };
    for (const auto& [edad, esperado] : casos) {
        EXPECT_EQ(texto_antiguedad_sesion(INICIO, INICIO + edad), QString::fromUtf8(esperado)) << esperado;
    }
}

class AcercaTest : public ::testing::Test {
protected:
    // The result points to roles and its lambda captures this, so a dialog built from it must not
    // outlive the fixture.
    DependenciasAcerca deps() {
        DependenciasAcerca d;
        d.config = config;
        d.rol_repo = &roles;
        d.version_instalada = "1.1.43";
        // The clock stands 61 minutes after INICIO, which the session line shows as 1 h 1 min.
        d.ahora_local = [] { return INICIO + 61min; };
        d.abrir_url = [this](const QUrl& url) { abiertas.push_back(url); };
        // Runs the job in the calling thread, so no second thread takes part unless a test
        // replaces this launcher.
        d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
        return d;
    }
    Usuario usuario(int64_t rol_id) {
        Usuario u;
        u.username = "ana";
        u.nombre_completo = "Ana López";
        u.rol_id = rol_id;
        return u;
    }

    // Members are built in this order and destroyed in reverse. ctx comes from base and roles is
    // built on ctx, so moving one above what it uses would break the fixture.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    SqlRolRepository roles{*ctx};
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    std::vector<QUrl> abiertas;
    MensajesGuionadosInstalados m;
};

TEST_F(AcercaTest, MuestraVersionUsuarioSesionYSistema) {
    const auto rol = roles.crear("Cajero", std::nullopt);
    ctx->commit();
    AcercaDialog d(deps(), usuario(rol.id), INICIO);
    EXPECT_EQ(d.windowTitle(), "Acerca de Varnel");
    EXPECT_EQ(d.valor("Versión"), "1.1.43");
    EXPECT_EQ(d.valor("Canal"), "estable");
    EXPECT_EQ(d.valor("Nombre"), "Ana López");
    EXPECT_EQ(d.valor("Usuario"), "ana");
    EXPECT_EQ(d.valor("Rol"), "Cajero");
    EXPECT_EQ(d.valor("Sesión iniciada"), "06/08/2026 09:15  (hace 1 h 1 min)");
    EXPECT_FALSE(d.valor("Sistema operativo").isEmpty());
    EXPECT_FALSE(d.valor("Arquitectura").isEmpty());
    EXPECT_TRUE(d.boton_cerrar()->isDefault());

    // A role id that finds no role is shown as its number, so the line is not left blank.
    AcercaDialog sin_rol(deps(), usuario(42), INICIO);
    EXPECT_EQ(sin_rol.valor("Rol"), "#42");
}

TEST_F(AcercaTest, SinPortalNiServidorDeActualizacionesAmbosBotonesDeshabilitados) {
    // The fixture sets neither a portal address nor an update search, so both buttons stay
    // disabled and their tooltips name the setting to fill in.
    AcercaDialog d(deps(), usuario(1), INICIO);
    EXPECT_FALSE(d.boton_portal()->isEnabled());
    EXPECT_EQ(d.boton_portal()->toolTip(), "Falta configurar portal.portal_url en config.yaml");
    EXPECT_FALSE(d.boton_actualizacion()->isEnabled());
    EXPECT_EQ(d.boton_actualizacion()->toolTip(), "Falta configurar actualizaciones.servidor_url en config.yaml");
    d.show();
    d.boton_cerrar()->click();
    EXPECT_FALSE(d.isVisible());
}

TEST_F(AcercaTest, ElBotonDelPortalAbreLaDireccionConfigurada) {
    config->portal->portal_url = "https://portal.example.test/negocio";
    AcercaDialog d(deps(), usuario(1), INICIO);
    // The click ends in the abrir_url lambda of the fixture, so the address is recorded and no
    // browser opens.
    d.boton_portal()->click();
    ASSERT_EQ(abiertas.size(), 1u);
    EXPECT_EQ(abiertas[0].toString(), "https://portal.example.test/negocio");
}

TEST_F(AcercaTest, SinVersionNuevaDiceEstasAlDia) {
    auto d = deps();
    int busquedas = 0;
    d.buscar_actualizacion = [&]() -> std::optional<CrearAvisoActualizacion> {
        ++busquedas;
        // A search that throws ends like one that finds nothing: the user is told the installed
        // version is the latest, and the exception does not escape.
        throw std::runtime_error("sin servidor");
    };
    AcercaDialog dialogo(std::move(d), usuario(1), INICIO);
    dialogo.boton_actualizacion()->click();
    // While the answer is on its way the button cannot be pressed again.
    EXPECT_FALSE(dialogo.boton_actualizacion()->isEnabled());
    EXPECT_EQ(dialogo.boton_actualizacion()->text(), "Buscando...");
    // The answer waits in the event queue until this call, which restores the button and shows the
    // message.
    QCoreApplication::processEvents();
    EXPECT_EQ(busquedas, 1);
    EXPECT_TRUE(dialogo.boton_actualizacion()->isEnabled());
    EXPECT_EQ(dialogo.boton_actualizacion()->text(), "Buscar actualización");
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Estás al día");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Ya tenés la última versión (1.1.43).");
}

TEST_F(AcercaTest, ConVersionNuevaAbreElAvisoSobreLaVentanaYCierra) {
    QWidget ventana;
    QWidget* padre_recibido = nullptr;
    auto d = deps();
    d.buscar_actualizacion = [&]() -> std::optional<CrearAvisoActualizacion> {
        // The search returns a factory instead of a finished widget, because Qt widgets may be
        // created only in the GUI thread while a search may run in another one.
        return CrearAvisoActualizacion([&](QWidget* padre) {
            padre_recibido = padre;
            return new QWidget(padre, Qt::Window);
        });
    };
    AcercaDialog dialogo(std::move(d), usuario(1), INICIO, &ventana);
    dialogo.show();
    dialogo.boton_actualizacion()->click();
    QCoreApplication::processEvents();
    // The notice belongs to the window behind the dialog. As a child of the dialog it would be
    // destroyed along with it.
    EXPECT_EQ(padre_recibido, &ventana);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(m.guion.mostrados.empty());
}

TEST_F(AcercaTest, UnaRespuestaQueLlegaConElDialogoCerradoSeDescarta) {
    // The promise holds the worker back until the dialog is gone, so the late answer is certain
    // and not a matter of timing.
    std::promise<void> soltar;
    // A shared_future can be copied, which the std::function that captures it requires.
    std::shared_future<void> liberado = soltar.get_future().share();
    std::vector<std::thread> hilos;
    auto d = deps();
    d.buscar_actualizacion = [liberado]() -> std::optional<CrearAvisoActualizacion> {
        liberado.wait();
        return std::nullopt;
    };
    d.lanzar_en_hilo = [&hilos](std::function<void()> f) { hilos.emplace_back(std::move(f)); };
    auto dialogo = std::make_unique<AcercaDialog>(std::move(d), usuario(1), INICIO);
    dialogo->boton_actualizacion()->click();
    // The order matters: destroy the dialog, release the worker, join it so that it has finished,
    // and only then run the events that could deliver its answer.
    dialogo.reset();
    soltar.set_value();
    for (auto& h : hilos) h.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.guion.mostrados.empty());
}

}  // namespace
}  // namespace varnel
