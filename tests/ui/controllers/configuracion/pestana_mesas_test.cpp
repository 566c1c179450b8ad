/*
 * Exercises the settings tab for tables and the waiters' app through its widgets, with a real
 * controller, service, configuration file and data base behind it. Each test shapes the shared
 * configuration first, opens a screen that loads it, then clicks and compares the widgets, the
 * scripted messages, the configuration in memory and the file on disk. The firewall, the LAN
 * address and the opening of links are replaced by objects the tests control, while the connection
 * test finds a real listening port. Opening another screen destroys the previous one, so
 * references to its tab end there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "domain/permisos/permisos.h"
#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/config/archivo_config.h"
#include "infrastructure/config/archivos_configuracion_local.h"
#include "infrastructure/hardware/impresoras_spooler.h"
#include "infrastructure/hardware/lector_qr.h"
#include "infrastructure/red/red_comanda_sistema.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "services/autorizacion.h"
#include "services/configuracion_service.h"
#include "support/base_usuarios.h"
#include "support/carpeta_temporal.h"
#include "support/escucha_tcp.h"
#include "support/filas_minimas.h"
#include "support/impresora_archivo.h"
#include "support/mensajes_guionados.h"
#include "ui/controllers/configuracion/configuracion_controller.h"
#include "ui/views/configuracion/configuracion_view.h"
#include "ui/views/configuracion/pestana_mesas.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using Tipo = MensajesGuionados::Tipo;

const QString GUARDADO = QString::fromUtf8(ConfiguracionController::_MENSAJE_GUARDADO);
const QString DESACTIVADO =
    QStringLiteral("○ Desactivado — prendé «Usar modo salón» y «App de comanda» y reiniciá la app.");

// A firewall that shows a set reading; a change applied opens the port when `abre` is on.
class FirewallFalso final : public IFirewall {
public:
    // The port rule and the active profile are judged by the code under test from this reading;
    // the fake only hands it over.
    std::optional<LecturaFirewall> leer(const std::string&) override { return lectura; }
    bool permitir_acceso(int puerto, const std::string&, bool marcar_red_privada) override {
        // The request is recorded before the outcome is decided, so a refused change still shows
        // up in `pedidos`.
        pedidos.emplace_back(puerto, marcar_red_privada);
        if (!abre) return false;
        // Writing through `lectura` requires that it hold a value; a test that empties it must
        // leave `abre` off. The new rule covers the requested port in the private and domain
        // profiles, which lets the next reading find the port open.
        lectura->reglas.push_back({.nombre = NOMBRE_REGLA, .puertos = std::to_string(puerto),
                                   .perfiles = PERFIL_PRIVADO | PERFIL_DOMINIO});
        // The network becomes private whatever `marcar_red_privada` says; tests check that flag
        // through `pedidos` instead.
        lectura->perfiles_activos = PERFIL_PRIVADO;
        return true;
    }

    // On in the private profile, with no rule for the port.
    std::optional<LecturaFirewall> lectura = LecturaFirewall{.perfiles_activos = PERFIL_PRIVADO, .activo = true};
    // Off by default, so a change is refused and the reading stays as it was unless a test turns
    // this on.
    bool abre = false;
    // Port and private-network flag of each request, in order of arrival.
    std::vector<std::pair<int, bool>> pedidos;
};

// The settings screen and its controller over the real settings service and a real data base of
// open orders, with a fake firewall, a set LAN address, a listener standing in for the waiters'
// server, and the per-user settings in a temporary folder.
class PestanaMesasTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    PestanaMesasTest() {
        // This must run before any QSettings object is created, because the path does not affect
        // objects that already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((carpeta / "ajustes").string()));
        encargado = agregar_usuario("encargado", agregar_rol("Encargado", {permisos::CONFIGURACION_MESAS}).id);
        // The cashier's role is created with no permissions, which makes this user the one to be
        // refused.
        cajero = agregar_usuario("caja", agregar_rol("Cajero").id);
        config->mesas->habilitado = true;
        config->mozos->habilitado = true;
        // The configured port is the listener's own, so a connection test against this PC finds
        // something answering.
        config->mozos->puerto = servidor.puerto();
        // Nine hours and the operator name are distinctive values, so a save that lost them would
        // be noticed.
        config->mozos->horas_sesion = 9;
        config->mozos->usuario_operador = "mozos";
        // The file starts out equal to the configuration in memory, which gives later comparisons
        // of the two a known base.
        guardar_config(ruta_config, *config);
        // `config` is shared with the service, so a test can change it before opening a screen,
        // and can read what a save left in it without asking the service.
        servicio = std::make_unique<ConfiguracionService>(DependenciasConfiguracion{
            .config = config,
            .config_path = ruta_config,
            .arca_client = std::make_shared<ArcaDeshabilitada>(),
            .autorizador = &autorizador,
            .archivos = std::make_shared<ArchivosConfiguracionLocal>(),
            .impresoras_sistema = std::make_shared<ImpresorasSpooler>(cola),
        });
    }

    // A new settings screen (as at a login) with its controller, acting as `usuario`.
    PestanaMesas& abrir_pantalla(const Usuario* usuario = nullptr) {
        // The controller goes first because it was built on the old view; replacing the view while
        // that controller was alive would leave it referring to a destroyed object.
        controlador.reset();
        view = std::make_unique<ConfiguracionView>();
        // Installed before the controller exists, so links are collected in `abiertas` and no
        // browser is launched.
        view->pestana_mesas()->abrir_url = [this](const QUrl& url) { abiertas.push_back(url); };
        // Without an argument the screen acts as the manager, who holds the tables permission.
        controlador = std::make_unique<ConfiguracionController>(*view, *servicio, usuario ? *usuario : encargado,
                                                                &ventas, &red);
        return *view->pestana_mesas();
    }

    // Inserts a minimal sale and turns it into a draft with a table number, which is what the
    // guards count as an open order. The SQL bypasses the services, so any number is accepted,
    // including table 0.
    void abrir_comanda(int mesa) {
        const int64_t id = pruebas::insertar_venta(*ctx, encargado.id.value());
        ctx->preparar("UPDATE ventas SET mesa_numero = ?, estado = 'borrador' WHERE id = ?")
            .vincular_todos(mesa, id)
            .ejecutar();
    }

    QString ultima_ip_guardada() {
        // A new settings object is opened for each read and write, using the same key as the
        // controller, so tests see the stored value and not something the screen holds.
        QSettings ajustes(QStringLiteral("Varnel"), QStringLiteral("Varnel"));
        return ajustes.value(QString::fromUtf8(ConfiguracionController::_CLAVE_ULTIMA_IP_COMANDA)).toString();
    }
    void guardar_ultima_ip(const QString& ip) {
        QSettings ajustes(QStringLiteral("Varnel"), QStringLiteral("Varnel"));
        ajustes.setValue(QString::fromUtf8(ConfiguracionController::_CLAVE_ULTIMA_IP_COMANDA), ip);
    }

    // Reads the file again on each call, so it reflects what was really written to disk.
    AppConfig archivo() const { return cargar_config(ruta_config); }
    // Needs at least one message shown; on an empty list `back()` has no element to refer to.
    const MensajesGuionados::Mostrado& ultimo() const { return m.guion.mostrados.back(); }

    pruebas::CarpetaTemporal carpeta;
    fs::path ruta_config = carpeta / "config.yaml";
    pruebas::Escucha servidor{64};  // room for every probe of a test
    pruebas::ImpresoraArchivo cola{carpeta / "cola", {"Ticket"}};
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    Autorizador autorizador{autorizacion};
    std::unique_ptr<ConfiguracionService> servicio;
    // The sales repository is built from the product repository, so `productos` has to come before
    // it.
    SqlProductoRepository productos{*ctx};
    SqlVentaRepository ventas{*ctx, productos};
    FirewallFalso firewall;
    // The lambda in `red` reads this string at each call, so a test can change the address of the
    // PC between screens.
    std::string ip_lan = "192.168.0.23";
    RedComandaSistema red{firewall, [this] { return ip_lan; }};
    MensajesGuionadosInstalados m;
    std::vector<QUrl> abiertas;
    // Declared before the controller so that it is destroyed after it, the same order
    // `abrir_pantalla` keeps by hand.
    std::unique_ptr<ConfiguracionView> view;
    std::unique_ptr<ConfiguracionController> controlador;
    Usuario encargado;
    Usuario cajero;
};

TEST_F(PestanaMesasTest, CargaElModoSalonYLaAppDeMozos) {
    *config->mesas = MesasConfig{.habilitado = true,
                                 .cantidad = 30,
                                 .minutos_inactividad_alerta = 45,
                                 .exigir_codigo_mozo = false,
                                 .vincular_mozo_por_seleccion_app = true,
                                 .vincular_mozo_por_seleccion_web = false,
                                 .impresion_comanda_automatica = true,
                                 .texto_cierre_mesa = "Propina no incluida\nGracias",
                                 .mostrar_montos_web = false,
                                 .permitir_cerrar_mesa_web = false,
                                 .permitir_trasladar_items_web = true,
                                 .bloquear_cierre_caja_con_mesas_abiertas = true};
    PestanaMesas& p = abrir_pantalla();
    // Both linking options must load with their own values, one true and one false, although the
    // requirement they depend on is off.
    EXPECT_EQ(p.datos_mesas(), *config->mesas);
    // Without a required waiter code the two options are disabled, but still keep their ticks.
    EXPECT_FALSE(p.vincular_app()->isEnabled());
    EXPECT_FALSE(p.vincular_web()->isEnabled());
    EXPECT_EQ(p.texto_cierre()->toPlainText(), QStringLiteral("Propina no incluida\nGracias"));

    const QString enlace = QStringLiteral("http://192.168.0.23:%1/").arg(servidor.puerto());
    EXPECT_TRUE(p.app_habilitada()->isChecked());
    EXPECT_EQ(p.puerto()->value(), servidor.puerto());
    EXPECT_EQ(p.enlace()->text(), enlace);
    // With the cursor at the start, a field too narrow for the link shows its beginning and not
    // its end.
    EXPECT_EQ(p.enlace()->cursorPosition(), 0);
    EXPECT_EQ(p.estado()->text(), QStringLiteral("● Servidor de comanda activado"));
    EXPECT_TRUE(p.estado()->styleSheet().contains(QStringLiteral("#16a34a")));
    for (QPushButton* b : {p.boton_copiar(), p.boton_abrir(), p.boton_compartir(), p.boton_probar()})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    // The window is not shown in these tests, so `isVisible()` would be false for every widget;
    // `isHidden()` tells only whether this widget was hidden itself.
    EXPECT_FALSE(p.qr()->isHidden());
    // Decoding the picture proves that the code can be read and carries exactly the link shown in
    // the field.
    EXPECT_EQ(pruebas::leer_qr(p.qr()->pixmap().toImage()), std::vector<std::string>{enlace.toStdString()});
    // Opening the screen runs no connection test, so there is neither a diagnosis nor a firewall
    // button yet, even though the fake firewall has no rule for the port.
    EXPECT_TRUE(p.diagnostico()->isHidden());
    EXPECT_TRUE(p.boton_firewall()->isHidden());
    EXPECT_TRUE(p.aviso_ip()->isHidden());
    EXPECT_TRUE(m.guion.mostrados.empty());
}

// Smallest version, 2 modules of border, 6 px a module: a link of 21 characters is a version 2
// code (25 modules), so 29 modules of 6 px.
TEST_F(PestanaMesasTest, ElQrTieneBordeDeDosModulosDeSeisPixeles) {
    const QPixmap qr = PestanaMesas::_qr_pixmap(QStringLiteral("http://10.0.0.1:8770/"));
    // That is 29 modules of 6 px, or 174 px a side.
    EXPECT_EQ(qr.width(), (25 + 4) * 6);
    EXPECT_EQ(qr.height(), qr.width());
    const QImage imagen = qr.toImage();
    // The border takes 2 × 6 = 12 px, pixels 0 to 11, so 11 is its last pixel and 12 the first of
    // the code. Checking both sides of the edge catches a shift of a single pixel.
    EXPECT_EQ(imagen.pixelColor(11, 11), QColor(Qt::white));  // the border
    EXPECT_EQ(imagen.pixelColor(12, 12), QColor(Qt::black));  // the finder's corner
}

TEST_F(PestanaMesasTest, ConLaAppApagadaNoHayEnlaceUsableNiQrNiDiagnostico) {
    // Changed before the screen opens, since the card takes its state from the configuration when
    // it loads.
    config->mozos->habilitado = false;
    PestanaMesas& p = abrir_pantalla();
    EXPECT_EQ(p.estado()->text(), DESACTIVADO);
    EXPECT_TRUE(p.estado()->styleSheet().contains(QStringLiteral("#64748b")));
    for (QPushButton* b : {p.boton_copiar(), p.boton_abrir(), p.boton_compartir(), p.boton_probar()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(p.qr()->isHidden());
    // The picture is empty as well as hidden, so no code for an unusable link remains in the
    // label.
    EXPECT_TRUE(p.qr()->pixmap().isNull());
    EXPECT_TRUE(p.diagnostico()->isHidden());
    EXPECT_TRUE(p.boton_firewall()->isHidden());
    EXPECT_TRUE(p.aviso_ip()->isHidden());
}

// The notice shows from the first screen after the change until it closes; the next login's
// screen does not repeat it. A fixed host or no network never shows it.
TEST_F(PestanaMesasTest, ElCambioDeIpSeAvisaUnaVezPorPantalla) {
    // Stored address ends in .10 while the PC reports .23, which is the difference that triggers
    // the notice.
    guardar_ultima_ip(QStringLiteral("192.168.0.10"));
    PestanaMesas& p = abrir_pantalla();
    const QString aviso = QStringLiteral(
        "⚠ La IP de esta PC cambió (antes 192.168.0.10, ahora 192.168.0.23): los mozos tienen que abrir el enlace "
        "nuevo o volver a escanear el QR. Para que no vuelva a pasar, reservale la IP a esta PC en el router.");
    EXPECT_EQ(p.aviso_ip()->text(), aviso);
    EXPECT_FALSE(p.aviso_ip()->isHidden());
    // The new address is stored as soon as the screen opens. The notice therefore cannot be worked
    // out again from the store; the screen has to remember it.
    EXPECT_EQ(ultima_ip_guardada(), QStringLiteral("192.168.0.23"));

    // Still this screen: a save reloads the card and keeps the notice.
    p.boton_guardar_mesas()->click();
    EXPECT_EQ(ultimo().titulo, QStringLiteral("Guardado"));
    EXPECT_EQ(p.aviso_ip()->text(), aviso);

    // From here `p` refers to a destroyed tab. The stored and current addresses now match, so the
    // new screen has nothing to report.
    PestanaMesas& siguiente = abrir_pantalla();
    EXPECT_TRUE(siguiente.aviso_ip()->isHidden());

    // Puts the old address back, so that a difference exists again and only the fixed host can
    // explain the missing notice.
    guardar_ultima_ip(QStringLiteral("192.168.0.10"));
    config->mozos->host = "192.168.0.50";
    PestanaMesas& fija = abrir_pantalla();
    EXPECT_EQ(fija.enlace()->text(), QStringLiteral("http://192.168.0.50:%1/").arg(servidor.puerto()));
    EXPECT_TRUE(fija.aviso_ip()->isHidden());
    // With a fixed host the stored address is not updated either, so the old value stays for a
    // later comparison.
    EXPECT_EQ(ultima_ip_guardada(), QStringLiteral("192.168.0.10"));

    // With this host the link takes the detected address of the PC, here the loopback one, which
    // stands for having no network.
    config->mozos->host = "0.0.0.0";
    ip_lan = "127.0.0.1";
    PestanaMesas& sin_red = abrir_pantalla();
    EXPECT_EQ(sin_red.enlace()->text(), QStringLiteral("http://127.0.0.1:%1/").arg(servidor.puerto()));
    EXPECT_TRUE(sin_red.aviso_ip()->isHidden());
    // A loopback address must not be stored: it would make the next start with a network look like
    // a change of address.
    EXPECT_EQ(ultima_ip_guardada(), QStringLiteral("192.168.0.10"));
}

// The guards read the open orders of the data base; a refusal saves nothing and the fields keep
// what was typed.
TEST_F(PestanaMesasTest, UnaComandaAbiertaQueSeEsconderiaNoDejaGuardar) {
    // Table 0 and table 10 both count as open, which is why the first refusal speaks of 2 orders.
    abrir_comanda(0);
    abrir_comanda(10);
    PestanaMesas& p = abrir_pantalla();
    // Copies of the file and of the memory are taken separately, because a refused save must leave
    // both untouched.
    const AppConfig antes_archivo = archivo();
    const MesasConfig antes = *config->mesas;

    p.mesas_habilitado()->setChecked(false);
    // The outer spaces show two things: a refusal leaves them in the field, and the later
    // successful save stores the text trimmed.
    p.texto_cierre()->setPlainText(QStringLiteral("  Propina no incluida  "));
    p.boton_guardar_mesas()->click();
    EXPECT_EQ(ultimo().tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(ultimo().titulo, QStringLiteral("No se puede guardar"));
    EXPECT_EQ(ultimo().texto, QStringLiteral("Hay 2 comanda(s) de mesa abiertas — cerralas (cobrar o anular) antes "
                                             "de apagar el modo salón."));
    EXPECT_FALSE(p.mesas_habilitado()->isChecked());
    EXPECT_EQ(p.texto_cierre()->toPlainText(), QStringLiteral("  Propina no incluida  "));

    // The mode goes back on so that the save gets past the first guard and reaches the one on the
    // number of tables.
    p.mesas_habilitado()->setChecked(true);
    // Table 10 is occupied and 8 would leave it out, so the save is refused naming that table.
    p.cantidad()->setValue(8);
    p.boton_guardar_mesas()->click();
    EXPECT_EQ(ultimo().texto,
              QStringLiteral("La mesa 10 está ocupada — no se puede bajar la cantidad de mesas a 8."));
    EXPECT_EQ(p.cantidad()->value(), 8);
    EXPECT_EQ(*config->mesas, antes);
    EXPECT_TRUE(archivo() == antes_archivo);

    // Ten is the lowest value that still includes table 10, so the limit itself is accepted.
    p.cantidad()->setValue(10);
    p.boton_guardar_mesas()->click();
    EXPECT_EQ(ultimo().tipo, Tipo::INFORMACION);
    EXPECT_EQ(ultimo().titulo, QStringLiteral("Guardado"));
    EXPECT_EQ(ultimo().texto, GUARDADO);
    EXPECT_EQ(config->mesas->cantidad, 10);
    EXPECT_EQ(config->mesas->texto_cierre_mesa, "Propina no incluida");
    // After a successful save the file and the memory agree again.
    EXPECT_EQ(*archivo().mesas, *config->mesas);
}

TEST_F(PestanaMesasTest, SinPermisoNingunaDeLasDosTarjetasGuarda) {
    // The screen opens for a user without the permission; the refusal comes at each save.
    PestanaMesas& p = abrir_pantalla(&cajero);
    const QString rechazo = QString::fromStdString(Autorizador::mensaje_rechazo(permisos::CONFIGURACION_MESAS));
    // Only the file is compared at the end, so this copy has to be taken before the first click.
    const AppConfig antes = archivo();
    p.cantidad()->setValue(40);
    p.boton_guardar_mesas()->click();
    EXPECT_EQ(ultimo().titulo, QStringLiteral("Sin permiso"));
    EXPECT_EQ(ultimo().texto, rechazo);
    p.puerto()->setValue(9000);
    p.boton_guardar_mozos()->click();
    EXPECT_EQ(ultimo().titulo, QStringLiteral("Sin permiso"));
    EXPECT_EQ(ultimo().texto, rechazo);
    // One message per click: a refused save of the app card does not go on to the connection test
    // or the firewall question.
    EXPECT_EQ(m.guion.mostrados.size(), 2U);
    EXPECT_EQ(p.cantidad()->value(), 40);
    EXPECT_EQ(p.puerto()->value(), 9000);
    EXPECT_TRUE(archivo() == antes);
    EXPECT_TRUE(firewall.pedidos.empty());
}

TEST_F(PestanaMesasTest, ExigirCodigoHabilitaLasDosOpcionesSinCambiarSusValores) {
    // All three start on, so the click below turns the requirement off and any change in the other
    // two would show.
    config->mesas->exigir_codigo_mozo = true;
    config->mesas->vincular_mozo_por_seleccion_app = true;
    config->mesas->vincular_mozo_por_seleccion_web = true;
    PestanaMesas& p = abrir_pantalla();
    EXPECT_TRUE(p.vincular_app()->isEnabled());
    p.exigir_codigo_mozo()->click();
    EXPECT_FALSE(p.vincular_app()->isEnabled());
    EXPECT_FALSE(p.vincular_web()->isEnabled());
    // Saving while the two options are disabled must store their ticks, not false for being out of
    // use.
    p.boton_guardar_mesas()->click();
    EXPECT_FALSE(config->mesas->exigir_codigo_mozo);
    EXPECT_TRUE(config->mesas->vincular_mozo_por_seleccion_app);
    EXPECT_TRUE(config->mesas->vincular_mozo_por_seleccion_web);
    // Turning the requirement on again makes the options usable at once, with no save or reload
    // between.
    p.exigir_codigo_mozo()->click();
    EXPECT_TRUE(p.vincular_web()->isEnabled());
}

// The save keeps the keys without a field; with the app on it tests the connection and offers
// the firewall; answering No leaves the button there for later.
TEST_F(PestanaMesasTest, GuardarLaAppConservaLoDemasYOfreceElFirewall) {
    // The app starts off in the configuration, so it is the save from the screen that turns it on
    // and leads to the connection test.
    config->mozos->habilitado = false;
    config->mozos->host = "0.0.0.0";
    PestanaMesas& p = abrir_pantalla();
    p.app_habilitada()->setChecked(true);
    // The answer is queued before the click because the question appears while the click is still
    // being handled.
    m.guion.responder_pregunta(false);
    p.boton_guardar_mozos()->click();

    const MozosConfig esperado{.habilitado = true, .host = "0.0.0.0", .puerto = servidor.puerto(),
                               .horas_sesion = 9, .usuario_operador = "mozos"};
    EXPECT_EQ(*config->mozos, esperado);
    EXPECT_EQ(*archivo().mozos, esperado);
    // The order is part of the check: the save is confirmed first and the firewall question
    // follows, so answering No cannot undo what was saved.
    ASSERT_EQ(m.guion.mostrados.size(), 2U);
    EXPECT_EQ(m.guion.mostrados[0].titulo, QStringLiteral("Guardado"));
    EXPECT_EQ(m.guion.mostrados[0].texto, GUARDADO);
    EXPECT_EQ(m.guion.mostrados[1].tipo, Tipo::PREGUNTA);
    EXPECT_EQ(m.guion.mostrados[1].titulo, QStringLiteral("Permitir acceso a la app de comanda"));
    EXPECT_EQ(m.guion.mostrados[1].texto,
              QStringLiteral("El Firewall de Windows no deja que los celulares ni las otras PCs abran la app de "
                             "comanda.\n\nVarnel puede abrir el puerto %1 solo para la red del local.\n\nWindows va "
                             "a pedir permiso de administrador. ¿Continuar?")
                  .arg(servidor.puerto()));
    EXPECT_EQ(p.estado()->text(), QStringLiteral("● Servidor de comanda activado"));
    // The two lines separate the causes: the listener answers on this PC, yet the reading has no
    // rule that lets other devices in.
    EXPECT_EQ(p.diagnostico()->text(),
              QStringLiteral("✔ El servidor de comanda está funcionando en esta PC.\n✖ El Firewall de Windows no deja "
                             "entrar a otros dispositivos al puerto %1.")
                  .arg(servidor.puerto()));
    EXPECT_FALSE(p.diagnostico()->isHidden());
    EXPECT_FALSE(p.boton_firewall()->isHidden());
    // Answering No means no change was requested at all, not one that failed.
    EXPECT_TRUE(firewall.pedidos.empty());
    // Checks that the queued answer was used, so none is left waiting for a question that did not
    // come.
    EXPECT_TRUE(m.guion.guion_agotado());
}

TEST_F(PestanaMesasTest, ElFirewallSeAbreOMuestraElComandoManual) {
    // On a public network two things are missing, the rule for the port and the private profile,
    // and the question must mention both.
    firewall.lectura->perfiles_activos = PERFIL_PUBLICO;
    PestanaMesas& p = abrir_pantalla();
    p.boton_probar()->click();
    // The test button only writes its findings on the card; the question waits for the firewall
    // button.
    EXPECT_TRUE(m.guion.mostrados.empty());
    EXPECT_TRUE(p.diagnostico()->text().contains(QStringLiteral("figura como Pública")));
    ASSERT_FALSE(p.boton_firewall()->isHidden());

    // The change does not take: the manual command.
    m.guion.responder_pregunta(true);
    p.boton_firewall()->click();
    const int puerto = servidor.puerto();
    ASSERT_EQ(m.guion.mostrados.size(), 2U);
    EXPECT_TRUE(m.guion.mostrados[0].texto.contains(QStringLiteral(
        "solo para la red del local, y marcar como Privada la red a la que está conectada esta PC (hoy figura como "
        "Pública). No lo hagas si es una red que no es tuya.\n\n")));
    EXPECT_EQ(ultimo().tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(ultimo().titulo, QStringLiteral("No se pudo abrir el acceso"));
    EXPECT_EQ(ultimo().texto,
              QStringLiteral("No se pudo cambiar el Firewall de Windows (hace falta un usuario administrador). Pedile "
                             "a quien administre la PC que abra PowerShell como administrador y ejecute:\n\n"
                             "New-NetFirewallRule -DisplayName \"Varnel Comanda\" -Direction Inbound -Protocol TCP "
                             "-LocalPort %1 -Action Allow -Profile Private,Domain")
                  .arg(puerto));
    // The request was made once, with the flag on because the network was public, even though the
    // change was refused.
    EXPECT_EQ(firewall.pedidos, (std::vector<std::pair<int, bool>>{{puerto, true}}));

    // It takes: the port opens and the network is private now.
    firewall.abre = true;
    // Each question uses up one answer, so the second attempt needs its own.
    m.guion.responder_pregunta(true);
    p.boton_firewall()->click();
    EXPECT_EQ(ultimo().tipo, Tipo::INFORMACION);
    EXPECT_EQ(ultimo().titulo, QStringLiteral("Acceso permitido"));
    EXPECT_EQ(ultimo().texto,
              QStringLiteral("Listo: los dispositivos de la red del local ya pueden abrir la app de comanda."));
    // After the change the fake's reading has a rule for the port and a private network, so the
    // repeated diagnosis finds nothing left to open and the button goes away.
    EXPECT_TRUE(p.boton_firewall()->isHidden());
    EXPECT_TRUE(p.diagnostico()->text().endsWith(QStringLiteral("el aislamiento de clientes.")));

    // With the port open the button only tests again.
    const auto mostrados = m.guion.mostrados.size();
    p.boton_probar()->click();
    EXPECT_EQ(m.guion.mostrados.size(), mostrados);
}

TEST_F(PestanaMesasTest, CopiarAbrirYCompartirElEnlace) {
    PestanaMesas& p = abrir_pantalla();
    const QString enlace = p.enlace()->text();
    p.boton_copiar()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), enlace);
    EXPECT_EQ(p.boton_copiar()->text(), QStringLiteral("¡Copiado!"));
    // While the confirmation is showing the button is disabled, so a second click cannot come in
    // before the text is restored.
    EXPECT_FALSE(p.boton_copiar()->isEnabled());
    EXPECT_TRUE(p.temporizador_copiado()->isActive());
    EXPECT_EQ(p.temporizador_copiado()->interval(), 1500);
    // `qWaitFor` keeps processing events, which the timer needs to fire. The 5000 ms limit leaves
    // ample room over the 1500 ms interval, and the wait ends as soon as the text returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.boton_copiar()->text() == QStringLiteral("Copiar enlace"); }, 5000));
    EXPECT_TRUE(p.boton_copiar()->isEnabled());

    p.boton_abrir()->click();
    p.boton_compartir()->click();
    // Both buttons go through the same hook, so the order of the clicks tells the two links apart.
    ASSERT_EQ(abiertas.size(), 2U);
    EXPECT_EQ(abiertas[0], QUrl(enlace));
    // The encoded form is compared so that the escaping itself is checked: the link travels inside
    // the `text` parameter, where each colon becomes %3A, the accented letter becomes %C3%A1 and
    // the slashes stay as they are.
    EXPECT_EQ(abiertas[1].toEncoded(),
              QByteArray("https://wa.me/?text=Entr%C3%A1%20a%20cargar%20las%20comandas%20desde%20el%20celular%3A%20"
                         "http%3A//192.168.0.23%3A") +
                  QByteArray::number(servidor.puerto()) + "/");
}

}  // namespace
}  // namespace varnel
