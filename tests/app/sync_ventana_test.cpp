// The sync scheduler as the program wires it: created once by the composition root, shown by the
// main window's footer, started by F5, its cycles run against the fake cloud.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include "base_migrada.h"
#include "con_aplicacion_qt.h"
#include "container.h"
#include "pantallas.h"
#include "services/primer_ingreso_service.h"
#include "support/carpeta_temporal.h"
#include "support/nube_falsa.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_dependencias.h"
#include "ui/sync_scheduler.h"
#include "ui/views/acceso/login_view.h"

namespace varnel {
namespace {

// Fixture whose container is already signed in to the fake cloud when a test starts, with its
// database and config in a temporary folder.
class SyncVentanaTest : public pruebas::ConAplicacionQt {
protected:
    void SetUp() override {
        nube.agregar_cuenta("admin@negocio.com.ar", "clave-segura", "Negocio SRL");
        nube.iniciar();
        auto config = pruebas::config_con_base_migrada(carpeta.ruta());
        // The URL is read once the fake cloud has started, and it goes into the config before the
        // container is built from it.
        config->portal->servidor_url = nube.url();
        container = std::make_unique<Container>(config, carpeta / "config.yaml");
        // On Unix-like systems this keeps the user's real settings out of the test. It affects
        // QSettings objects created afterwards, so it comes before any window.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((carpeta / "ajustes").string()));
        container->primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
    }

    // Signs in through the login form with key events and waits up to 5 s for the main window. A
    // nullptr means a step failed, so the caller has to assert on it.
    MainWindow* ingresar(Pantallas& pantallas) {
        pantallas.ajustar_ventana = [](DependenciasVentana& d) { d.hay_conexion = [] { return false; }; };
        pantallas.mostrar_primera_pantalla();
        auto* login = qobject_cast<LoginView*>(pantallas.pantalla_actual());
        if (!login) return nullptr;
        // Typed keys are added to what the field holds, so a prefilled user name has to go first.
        login->campo_usuario()->clear();
        QTest::keyClicks(login->campo_usuario(), "admin@negocio.com.ar");
        QTest::keyClicks(login->campo_password(), "clave-segura");
        QTest::keyClick(login->campo_password(), Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return pantallas.ventana_principal() != nullptr; }, 5000)) return nullptr;
        return qobject_cast<MainWindow*>(pantallas.ventana_principal());
    }

    // Members are destroyed in reverse order: the container goes first, while the folder with its
    // files and the cloud still exist.
    pruebas::NubeFalsa nube;
    pruebas::CarpetaTemporal carpeta;
    std::unique_ptr<Container> container;
};

TEST_F(SyncVentanaTest, ElPieMuestraElEstadoDelSyncYF5LoArranca) {
    container->iniciar_sync_automatico();
    SyncScheduler* sync = container->sync_scheduler.get();
    ASSERT_NE(sync, nullptr);
    container->iniciar_sync_automatico();  // once per process
    EXPECT_EQ(container->sync_scheduler.get(), sync);
    EXPECT_TRUE(sync->timer_primero().isActive());

    Pantallas pantallas(*container);
    MainWindow* ventana = ingresar(pantallas);
    ASSERT_NE(ventana, nullptr);
    const auto* linea = ventana->findChild<QLabel*>(QStringLiteral("LineaSync"));
    ASSERT_NE(linea, nullptr);
    EXPECT_EQ(linea->text(), QStringLiteral("Sin sincronizar   |   "));

    // Raising the signal by hand shows the offline text without a real cycle: nullopt stands for
    // no sync so far, false for no connection.
    emit sync->estado_cambiado(std::nullopt, false);
    EXPECT_EQ(linea->text(), QStringLiteral("Sin sincronizar (sin conexión)   |   "));

    QApplication::setActiveWindow(ventana);
    ASSERT_TRUE(QTest::qWaitForWindowActive(ventana));
    QTest::keyClick(ventana, Qt::Key_F5);
    EXPECT_EQ(ventana->statusBar()->currentMessage(), QStringLiteral("Sincronizando con el portal…"));
    // The cycle may already be over here, so the refusal of a second F5 is checked only while one
    // is still running.
    if (sync->en_curso()) {
        QTest::keyClick(ventana, Qt::Key_F5);
        EXPECT_EQ(ventana->statusBar()->currentMessage(),
                  QStringLiteral("La sincronización ya está en curso o no está disponible."));
    }
    // The cycle ran against the cloud with the first run's sign-in, and the footer says so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->ultima_sincronizacion().has_value(); }, 20000));
    EXPECT_TRUE(linea->text().startsWith(QStringLiteral("Última sincronización: "))) << linea->text().toStdString();
    EXPECT_FALSE(linea->text().contains(QStringLiteral("falló")));
    // Exactly one catalogue upload, even when F5 was pressed twice.
    EXPECT_EQ(nube.peticiones_a("PUT", "/api/v1/sync/catalogo").size(), 1u);
}

}  // namespace
}  // namespace varnel
