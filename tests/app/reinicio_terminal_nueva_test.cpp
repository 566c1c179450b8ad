/*
 * Runs the login screen's reset with the option to restore as a new terminal, against a fake cloud
 * that lists points of sale and accepts or refuses a reservation. The fixture scripts the dialogs
 * and replaces the restore with a function that records which point of sale was configured at that
 * moment. One test expects the reservation to be in the cloud, in memory and on disk; the other
 * has the cloud refuse it and expects neither a restore nor a changed file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <QSettings>

#include "base_migrada.h"
#include "con_aplicacion_qt.h"
#include "container.h"
#include "infrastructure/config/archivo_config.h"
#include "pantallas.h"
#include "services/primer_ingreso_service.h"
#include "support/carpeta_temporal.h"
#include "support/mensajes_guionados.h"
#include "support/nube_falsa.h"
#include "ui/reinicio_instalacion.h"
#include "ui/views/acceso/login_view.h"
#include "ui/views/acceso/reiniciar_instalacion_dialog.h"

namespace varnel {
namespace {

using pruebas::NubeFalsa;
using Tipo = MensajesGuionados::Tipo;

// Reads the bytes without newline conversion, so two readings can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string leer(const std::filesystem::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The installation reset of the login screen, restoring a backup as a new terminal: the point of
// sale is listed and reserved in the cloud before anything is restored.
class ReinicioTerminalNuevaTest : public pruebas::ConAplicacionQt {
protected:
    void SetUp() override {
        nube.agregar_cuenta("admin@negocio.com.ar", "clave-segura", "Almacén Peñarol");
        nube.iniciar();
        // Point 2 already belongs to the terminal "otra"; point 3 is added without a holder, so it
        // is the one that can be reserved.
        nube.agregar_punto_venta({{"punto_venta", 2}, {"deposito_id", 4}, {"deposito_nombre", "Central"}}, "otra");
        nube.agregar_punto_venta({{"punto_venta", 3}, {"deposito_id", 5}, {"deposito_nombre", "Sur"}});
        auto config = pruebas::config_con_base_migrada(carpeta.ruta());
        config->portal->servidor_url = nube.url();
        config->portal->timeout_segundos = 5;
        container = std::make_unique<Container>(config, ruta);
        // Written to disk because the tests read this file again, either for the new assignment or
        // to show that it is unchanged.
        container->archivos_configuracion->guardar_config(ruta, *config);
        container->primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((carpeta / "ajustes").string()));
    }
    // Closes the container while the fake cloud, destroyed later with the other members, still
    // exists.
    void TearDown() override { container->cerrar(); }

    // Runs the reset from the login screen with the dialogs scripted; `elegir` picks an option.
    void reiniciar(std::function<std::optional<OpcionPuntoVenta>(const std::vector<OpcionPuntoVenta>&)> elegir) {
        Pantallas pantallas(*container);
        pantallas.ajustar_reinicio = [this, elegir](DependenciasReinicio& d) {
            d.elegir_opcion = [](QWidget*) -> std::optional<std::string> {
                return std::string(ReiniciarInstalacionDialog::RESTAURAR_NUEVA);
            };
            d.pedir_credenciales = [](QWidget*, const QString&, bool) -> std::optional<CredencialesReinicio> {
                return CredencialesReinicio{"admin@negocio.com.ar", "clave-segura"};
            };
            // A fixed token identifies this terminal to the cloud, which is why "terminal-nueva"
            // is the holder expected after a reservation.
            d.token_portal = [] { return std::optional<std::string>(NubeFalsa::token("terminal-nueva")); };
            d.elegir_punto_venta = [this, elegir](const std::vector<OpcionPuntoVenta>& opciones, QWidget*) {
                // Kept so that a test can check what the user was offered, not just what was
                // chosen.
                ofrecidas = opciones;
                return elegir(opciones);
            };
            d.abrir_archivo = [](QWidget*, const QString&, const QString&) { return QStringLiteral("/tmp/x.enc"); };
            // Records the point of sale in memory at the time of the call. The value 3 here proves
            // that the assignment came before the restore, which a check after the reset could not
            // show.
            d.restaurar_backup = [this](const std::filesystem::path&, const std::filesystem::path&, bool nueva) {
                restaurado_con_pv = container->config->copia(&AppConfig::terminal).punto_venta_asignado;
                EXPECT_TRUE(nueva);
            };
            // Does nothing, so the test process neither starts another program nor ends.
            d.relanzar = [] {};
        };
        pantallas.mostrar_primera_pantalla();
        auto* login = qobject_cast<LoginView*>(pantallas.pantalla_actual());
        ASSERT_NE(login, nullptr);
        emit login->reiniciar_solicitado();
    }

    pruebas::CarpetaTemporal carpeta;
    std::filesystem::path ruta = carpeta / "config.yaml";
    NubeFalsa nube;
    std::unique_ptr<Container> container;
    MensajesGuionadosInstalados instalados;
    std::vector<OpcionPuntoVenta> ofrecidas;
    // The outer optional is empty when the restore never ran; the inner one is empty when it ran
    // with no point of sale assigned.
    std::optional<std::optional<int64_t>> restaurado_con_pv;
};

TEST_F(ReinicioTerminalNuevaTest, ReservaElPuntoDeVentaElegidoYRecienDespuesRestaura) {
    instalados.guion.responder_pregunta(true);
    // Index 1 is point of sale 3, the free one in the list checked below.
    reiniciar([](const auto& opciones) { return opciones[1]; });

    // The last field marks a point held by another terminal: true for 2, false for 3.
    EXPECT_EQ(ofrecidas, (std::vector<OpcionPuntoVenta>{{2, 4, "Central", true}, {3, 5, "Sur", false}}));
    EXPECT_EQ(nube.titular_punto_venta(3), "terminal-nueva");
    ASSERT_TRUE(restaurado_con_pv);
    EXPECT_EQ(*restaurado_con_pv, 3);
    // Read from the file again, so the values are those that a relaunched program would find.
    const AppConfig leido = cargar_config(ruta);
    EXPECT_EQ(leido.terminal->punto_venta_asignado, 3);
    EXPECT_EQ(leido.terminal->deposito_id, 5);
    EXPECT_EQ(leido.empresa->punto_venta_default, 3);
}

TEST_F(ReinicioTerminalNuevaTest, SiOtraTerminalLoTomoNoSeGuardaNiSeRestauraNada) {
    const std::string archivo = leer(ruta);
    instalados.guion.responder_pregunta(true);
    // Offered free, taken by another terminal before the reservation.
    reiniciar([this](const auto& opciones) {
        // Scripted inside the choice, so the list has already been offered with point 3 free and
        // only the reservation that follows gets the 409.
        nube.guionar("PUT", "/api/v1/terminal/asignacion",
                     {NubeFalsa::error(409, "El punto de venta 3 ya lo usa otra terminal.")});
        return std::optional<OpcionPuntoVenta>(opciones[1]);
    });

    EXPECT_FALSE(restaurado_con_pv);
    // Byte for byte equal, so not even an unrelated setting was rewritten.
    EXPECT_EQ(leer(ruta), archivo);
    ASSERT_FALSE(instalados.guion.mostrados.empty());
    const auto& aviso = instalados.guion.mostrados.back();
    EXPECT_EQ(aviso.tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(aviso.titulo, "No se pudo asignar el punto de venta");
    // The cloud's own message reaches the user unchanged.
    EXPECT_EQ(aviso.texto, "El punto de venta 3 ya lo usa otra terminal.");
}

}  // namespace
}  // namespace varnel
