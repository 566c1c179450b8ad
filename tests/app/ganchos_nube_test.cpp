/*
 * Follows a program update from the configured server to the notice the user sees. An empty server
 * address leaves the container without an update service and the window without a search; with an
 * address, the search can run and a found version becomes a non-modal dialog. A version announced
 * while the login is showing is kept and displayed once the main window opens.
 */
#include "ganchos_nube.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>

#include "base_migrada.h"
#include "con_aplicacion_qt.h"
#include "container.h"
#include "dependencias_ventana.h"
#include "infrastructure/clima/clima_open_meteo.h"
#include "infrastructure/version/version.h"
#include "pantallas.h"
#include "services/primer_ingreso_service.h"
#include "services/update_service.h"
#include "support/carpeta_temporal.h"
#include "ui/main_window/main_window.h"
#include "ui/views/acceso/login_view.h"
#include "ui/views/nube/actualizacion_dialog.h"

namespace varnel {
namespace {

const ManifiestoVersion NUEVA{"1.2.0", "https://descargas.example/setup.exe", "ab", "", false};

class GanchosNubeTest : public pruebas::ConAplicacionQt {
protected:
    std::unique_ptr<Container> container(const std::string& servidor_actualizaciones) {
        auto config = pruebas::config_con_base_migrada(carpeta.ruta());
        config->actualizaciones->servidor_url = servidor_actualizaciones;
        // Sends the user's settings to the temporary folder, so that tests neither read nor change
        // the real ones. It affects only QSettings objects created later, so it must come before
        // the container.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((carpeta / "ajustes").string()));
        return std::make_unique<Container>(config, carpeta / "config.yaml");
    }

    pruebas::CarpetaTemporal carpeta;
};

TEST_F(GanchosNubeTest, SinServidorDeActualizacionesNoHayBusqueda) {
    auto c = container("");
    EXPECT_EQ(c->update_service, nullptr);
    const auto d = dependencias_ventana(*c);
    // An empty function, not one that finds nothing: callers can tell that there is no search to
    // offer.
    EXPECT_FALSE(d.buscar_actualizacion);
    EXPECT_TRUE(d.obtener_clima);
    EXPECT_TRUE(d.abrir_envio_soporte);
    EXPECT_EQ(d.version_instalada, QString::fromStdString(obtener_version()));
    // The weather service at a closed loopback port: nothing, and no failure.
    setenv(VARIABLE_CLIMA_GEOCODIFICACION, "https://127.0.0.1:9", 1);
    setenv(VARIABLE_CLIMA_PRONOSTICO, "https://127.0.0.1:9", 1);
    EXPECT_FALSE(d.obtener_clima("Rosario"));
    c->cerrar();
}

TEST_F(GanchosNubeTest, ElAvisoEsUnaVentanaNoModalQueSeBorraAlCerrar) {
    auto c = container("https://127.0.0.1:9");
    ASSERT_NE(c->update_service, nullptr);
    EXPECT_EQ(c->update_service->version_instalada(), obtener_version());
    EXPECT_TRUE(dependencias_ventana(*c).buscar_actualizacion);
    // An unreachable server finds nothing.
    EXPECT_FALSE(dependencias_ventana(*c).buscar_actualizacion());

    QWidget padre;
    // crear_aviso_actualizacion returns a function that takes the parent and builds the dialog.
    // The QPointer turns null by itself when the dialog is deleted.
    QPointer<QWidget> aviso = crear_aviso_actualizacion(c->update_service, NUEVA)(&padre);
    auto* dialogo = qobject_cast<ActualizacionDialog*>(aviso.data());
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(dialogo->manifiesto(), NUEVA);
    EXPECT_TRUE(dialogo->testAttribute(Qt::WA_DeleteOnClose));
    dialogo->show();
    dialogo->close();
    // Deletion on close is deferred to the event loop, so the test keeps processing events until
    // the pointer clears.
    QTRY_VERIFY(aviso.isNull());
    c->cerrar();
}

TEST_F(GanchosNubeTest, UnaVersionAnunciadaAntesDelLoginSeMuestraEnLaVentana) {
    auto c = container("https://127.0.0.1:9");
    // Creates the administrator first, so that the first screen is the login and these credentials
    // are accepted.
    c->primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
    {
        // Kept in an inner block so that the screens, which refer to the container, are destroyed
        // before it is closed.
        Pantallas pantallas(*c);
        pantallas.ajustar_ventana = [](DependenciasVentana& d) {
            d.hay_conexion = [] { return false; };
        };
        pantallas.mostrar_primera_pantalla();
        // There is no main window yet to show the notice on, so the announcement has to wait for
        // the login below.
        pantallas.on_actualizacion_disponible(NUEVA);
        auto* login = qobject_cast<LoginView*>(pantallas.pantalla_actual());
        ASSERT_NE(login, nullptr);
        login->campo_usuario()->setText("admin@negocio.com.ar");
        login->campo_password()->setText("clave-segura");
        login->boton_ingresar()->click();
        // The window does not have to exist when click() returns, so events are processed for up
        // to five seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pantallas.ventana_principal() != nullptr; }, 5000));
        auto avisos = [&] { return pantallas.ventana_principal()->findChildren<ActualizacionDialog*>(); };
        QTRY_COMPARE(avisos().size(), 1);
        EXPECT_TRUE(pantallas.ventana_principal()->isVisible());
        EXPECT_TRUE(avisos()[0]->isVisible());
        EXPECT_EQ(avisos()[0]->manifiesto().version, "1.2.0");

        // A second announcement while the notice is visible opens nothing more.
        pantallas.on_actualizacion_disponible(ManifiestoVersion{"1.3.0", NUEVA.url_instalador, "ab", "", false});
        EXPECT_EQ(avisos().size(), 1);
    }
    c->cerrar();
}

}  // namespace
}  // namespace varnel
