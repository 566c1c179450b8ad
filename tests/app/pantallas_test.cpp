/*
 * Drives Pantallas over a Container on a migrated base and checks which screen or window is
 * showing after each step. With no user stored, the start leads to the first-access screen; once
 * primer_ingreso_service has completed, it leads to the login, and a successful login gives way to
 * the main window. The hooks ajustar_ventana and ajustar_reinicio replace single dependencies and
 * are set before the step that uses them. Dialog answers are queued before the click or signal
 * that needs them, so no test waits for a person.
 */
#include "pantallas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QToolButton>
#include <QSettings>
#include <QTest>

#include "ui/apariencia.h"
#include "arranque.h"
#include "container.h"
#include "domain/entities/usuario.h"
#include "infrastructure/config/archivo_config.h"
#include "services/primer_ingreso_service.h"
#include "base_migrada.h"
#include "con_aplicacion_qt.h"
#include "support/carpeta_temporal.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_dependencias.h"
#include "ui/reinicio_instalacion.h"
#include "ui/resources/tema.h"
#include "support/mensajes_guionados.h"
#include "ui/views/acceso/login_view.h"
#include "ui/views/acceso/primer_ingreso_view.h"

namespace varnel {
namespace {

class PantallasTest : public pruebas::ConAplicacionQt {
protected:
    void SetUp() override {
        auto config = pruebas::config_con_base_migrada(carpeta.ruta());
        container = std::make_unique<Container>(config, carpeta / "config.yaml");
        // Per-user settings of this test only.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((carpeta / "ajustes").string()));
    }

    // Declared before the container so that it is destroyed after it: the base and config.yaml
    // live in this folder.
    pruebas::CarpetaTemporal carpeta;
    std::unique_ptr<Container> container;
};

TEST_F(PantallasTest, SinUsuariosMuestraElPrimerIngreso) {
    Pantallas pantallas(*container);
    pantallas.mostrar_primera_pantalla();
    EXPECT_NE(qobject_cast<PrimerIngresoView*>(pantallas.pantalla_actual()), nullptr);
    EXPECT_TRUE(pantallas.pantalla_actual()->isVisible());
}

TEST_F(PantallasTest, IngresarAbreLaVentanaYCerrarSesionVuelveAUnLoginNuevo) {
    // Completing the first access beforehand is what makes the start show the login instead of
    // PrimerIngresoView.
    container->primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
    Pantallas pantallas(*container);
    // The window is built during the login, so the hook must be in place by then. A fixed "no
    // connection" keeps the result independent of the machine's network.
    pantallas.ajustar_ventana = [](DependenciasVentana& d) { d.hay_conexion = [] { return false; }; };
    pantallas.mostrar_primera_pantalla();
    auto* login = qobject_cast<LoginView*>(pantallas.pantalla_actual());
    ASSERT_NE(login, nullptr);

    // keyClicks types into whatever the field already holds, so leftover text would become part of
    // the user name.
    login->campo_usuario()->clear();
    QTest::keyClicks(login->campo_usuario(), "admin@negocio.com.ar");
    QTest::keyClicks(login->campo_password(), "clave-segura");
    QTest::keyClick(login->campo_password(), Qt::Key_Return);
    // The login is awaited with the event loop running, for up to 5 s. The message is built only
    // on failure, when it adds the error the login shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pantallas.ventana_principal() != nullptr; }, 5000))
        << login->linea_error()->text().toStdString();
    EXPECT_EQ(pantallas.pantalla_actual(), nullptr);
    auto* ventana = qobject_cast<MainWindow*>(pantallas.ventana_principal());
    ASSERT_NE(ventana, nullptr);

    emit ventana->cerrar_sesion_solicitado();
    EXPECT_EQ(pantallas.ventana_principal(), nullptr);
    EXPECT_NE(qobject_cast<LoginView*>(pantallas.pantalla_actual()), nullptr);
    // A different address shows that closing the session built a new login and did not bring back
    // the one used above.
    EXPECT_NE(pantallas.pantalla_actual(), login);
}

TEST_F(PantallasTest, ElInterruptorDeModoOscuroCambiaTodasLasVentanasYLoGuarda) {
    container->primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
    // The style sheet belongs to the whole application and outlives a test, so a known start is
    // set: green, light.
    aplicar_apariencia(QStringLiteral("verde"), false);
    Pantallas pantallas(*container);
    pantallas.ajustar_ventana = [](DependenciasVentana& d) { d.hay_conexion = [] { return false; }; };
    pantallas.mostrar_primera_pantalla();
    auto* login = qobject_cast<LoginView*>(pantallas.pantalla_actual());
    ASSERT_NE(login, nullptr);
    login->campo_usuario()->setText("admin@negocio.com.ar");
    login->campo_password()->setText("clave-segura");
    login->boton_ingresar()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pantallas.ventana_principal() != nullptr; }, 5000));
    auto* ventana = qobject_cast<MainWindow*>(pantallas.ventana_principal());
    ASSERT_NE(ventana, nullptr);

    // A second open window, painted by the same application style sheet.
    QDialog otra;
    otra.resize(120, 80);
    otra.show();
    // Paints the dialog anew on each call and reads one pixel. The dialog is empty, so (4, 4)
    // within its 120 x 80 area gives the background as "#rrggbb".
    auto fondo = [&otra] { return otra.grab().toImage().pixelColor(4, 4).name().toStdString(); };
    EXPECT_EQ(fondo(), "#f8fafc");

    MensajesGuionadosInstalados instalados;
    // The question is asked inside click(), so its answer has to be queued first; the checks can
    // then follow without waiting.
    instalados.guion.responder_pregunta(true);
    ventana->boton_modo_oscuro()->click();
    ASSERT_EQ(instalados.guion.mostrados.size(), 1u);
    EXPECT_EQ(instalados.guion.mostrados[0].titulo, QStringLiteral("Cambiar apariencia"));
    EXPECT_EQ(instalados.guion.mostrados[0].texto, QStringLiteral("¿Pasar al modo oscuro?"));
    EXPECT_EQ(qApp->styleSheet(), generar_stylesheet(QStringLiteral("verde"), true));
    EXPECT_EQ(fondo(), "#0f172a");
    // The change must reach both copies of the configuration: the file, read again here, and the
    // one in memory on the next line.
    EXPECT_TRUE(cargar_config(container->config_path).apariencia->modo_oscuro);
    EXPECT_TRUE(container->config->copia(&AppConfig::apariencia).modo_oscuro);
    // The tooltip names the mode the next click leads to, not the current one.
    EXPECT_EQ(ventana->boton_modo_oscuro()->toolTip(), QStringLiteral("Modo claro"));

    // And back.
    instalados.guion.responder_pregunta(true);
    ventana->boton_modo_oscuro()->click();
    // The list of shown messages grows across clicks, so the newest question is the last entry.
    EXPECT_EQ(instalados.guion.mostrados.back().texto, QStringLiteral("¿Pasar al modo claro?"));
    EXPECT_EQ(qApp->styleSheet(), generar_stylesheet(QStringLiteral("verde"), false));
    EXPECT_EQ(fondo(), "#f8fafc");
    EXPECT_FALSE(cargar_config(container->config_path).apariencia->modo_oscuro);
    EXPECT_EQ(ventana->boton_modo_oscuro()->toolTip(), QStringLiteral("Modo oscuro"));

    // "No" changes nothing.
    instalados.guion.responder_pregunta(false);
    // The mode is light again at this point, so a refused change must leave both the setting and
    // the style sheet light.
    ventana->boton_modo_oscuro()->click();
    EXPECT_FALSE(container->config->copia(&AppConfig::apariencia).modo_oscuro);
    EXPECT_EQ(qApp->styleSheet(), generar_stylesheet(QStringLiteral("verde"), false));
}

TEST_F(PantallasTest, ElReinicioConAccesoPasaAlPrimerIngresoEnRecuperacion) {
    container->primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
    container->config->portal->servidor_url = "https://portal.example.com";
    Pantallas pantallas(*container);
    pantallas.ajustar_reinicio = [](DependenciasReinicio& d) {
        // Stands in for the option dialog and picks the access reset at once.
        d.elegir_opcion = [](QWidget*) -> std::optional<std::string> {
            return std::string("acceso");
        };
    };
    MensajesGuionadosInstalados instalados;
    instalados.guion.responder_pregunta(true);
    pantallas.mostrar_primera_pantalla();
    auto* login = qobject_cast<LoginView*>(pantallas.pantalla_actual());
    ASSERT_NE(login, nullptr);

    // The slot runs within the emit, so the recovery screen can be checked on the next line.
    emit login->reiniciar_solicitado();
    auto* recuperacion = qobject_cast<PrimerIngresoView*>(pantallas.pantalla_actual());
    ASSERT_NE(recuperacion, nullptr);
    EXPECT_TRUE(recuperacion->isVisible());
    // Nothing changed yet: the admin stays active until the cloud sign-in succeeds.
    EXPECT_EQ(container->usuario_repo->listar_activos().size(), 1u);
}

}  // namespace
}  // namespace varnel
