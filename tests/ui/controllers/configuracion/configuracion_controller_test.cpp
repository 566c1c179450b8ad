/*
 * Checks the settings screen tab by tab: how each field is loaded, what each save writes, which
 * boxes appear and what happens without permission. A click goes from the view through
 * `ConfiguracionController` to the real `ConfiguracionService`, which changes the shared `config`
 * and writes the file; tests compare both, `config` directly and the file through `archivo()`.
 * Dialogs take queued answers from `m.guion` and are captured next to the message boxes. Values
 * set in `config` before `construir()` are the ones the tabs show, and answers must be queued
 * before the click that needs them.
 */
#include "ui/controllers/configuracion/configuracion_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include "domain/permisos/permisos.h"
#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/arca/claves_arca_local.h"
#include "infrastructure/config/archivo_config.h"
#include "infrastructure/config/archivos_configuracion_local.h"
#include "infrastructure/diagnostico/fabrica_diagnostico_real.h"
#include "infrastructure/hardware/impresoras_spooler.h"
#include "infrastructure/hardware/lector_hid.h"
#include "infrastructure/security/proteccion_datos.h"
#include "services/autorizacion.h"
#include "services/configuracion_service.h"
#include "support/base_usuarios.h"
#include "support/carpeta_temporal.h"
#include "support/impresora_archivo.h"
#include "support/mensajes_guionados.h"
#include "support/mercado_pago_falso.h"
#include "ui/views/configuracion/configuracion_view.h"
#include "ui/views/configuracion/pestana_diseno.h"
#include "ui/views/configuracion/pestana_empresa.h"
#include "ui/views/configuracion/pestana_facturacion.h"
#include "ui/views/configuracion/pestana_hardware.h"
#include "ui/views/configuracion/pestana_mercado_pago.h"
#include "ui/views/configuracion/pestana_parametros.h"
#include "ui/views/configuracion/pestana_productos.h"
#include "ui/views/configuracion/pestana_ticket.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using Tipo = MensajesGuionados::Tipo;
using Ruta = pruebas::MercadoPagoFalso::Ruta;

// Expected wherever a save has no text of its own; in the table of cases a null `texto` stands for
// it.
const QString GUARDADO_GENERICO = QString::fromUtf8(ConfiguracionController::_MENSAJE_GUARDADO);

// Runs in a temporary installation folder: the logos and the key live under it.
class EnCarpeta {
public:
    // The working folder belongs to the whole process, so the old one is remembered before it is
    // changed and is put back at the end. Otherwise the next test would start in a folder that has
    // already been removed.
    explicit EnCarpeta(const fs::path& carpeta) : anterior_(fs::current_path()) { fs::current_path(carpeta); }
    ~EnCarpeta() { fs::current_path(anterior_); }

private:
    fs::path anterior_;
};

// The screen and its controller over the real settings service: the configuration file, logos
// and key in a temporary folder, printers captured as files, the payment provider a loopback
// fake.
class ConfiguracionControllerTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    ConfiguracionControllerTest() {
        // Started before the diagnostics factory is built below, because the factory is given the
        // provider's `url()`.
        proveedor.iniciar();
        // The owner holds the five permissions the screen asks for and the cashier has none, so
        // each refusal in the tests comes from the one permission it names.
        const Rol duenio = agregar_rol(
            "Dueño", {permisos::CONFIGURACION_EMPRESA, permisos::CONFIGURACION_HARDWARE,
                      permisos::CONFIGURACION_FACTURACION, permisos::CONFIGURACION_MERCADO_PAGO,
                      permisos::CONFIGURACION_APARIENCIA});
        admin = agregar_usuario("duenio", duenio.id);
        cajero = agregar_usuario("caja", agregar_rol("Cajero").id);
        // For the printer `puerto` holds the name of a system queue; "Ticket" is one of the two
        // that `cola` offers.
        config->hardware->impresora.puerto = "Ticket";
        // The service and the diagnostics share the `config` pointer of the fixture. A test
        // therefore sees a save in `config` at once, and the device tests work with what was saved
        // last.
        servicio = std::make_unique<ConfiguracionService>(DependenciasConfiguracion{
            .config = config,
            .config_path = ruta_config,
            .lector = &lector,
            .arca_client = std::make_shared<ArcaDeshabilitada>(),
            .autorizador = &autorizador,
            .archivos = std::make_shared<ArchivosConfiguracionLocal>(),
            .fabrica_diagnostico = std::make_shared<FabricaDiagnosticoReal>(
                config, DestinosDiagnostico{.entorno_arca = {},
                                            .proteccion = proteccion,
                                            .cola = &cola,
                                            .url_mercado_pago = proveedor.url(),
                                            .ca_mercado_pago = cert.cert_pem}),
            .impresoras_sistema = std::make_shared<ImpresorasSpooler>(cola),
            .claves_arca = std::make_shared<ClavesArcaLocal>(proteccion),
        });
    }

    // Builds the screen's controller as `usuario` (the owner by default).
    ConfiguracionController& construir(const Usuario* usuario = nullptr) {
        // The tabs are filled during this construction, so `config` and the printer states have to
        // be set before it.
        controlador = std::make_unique<ConfiguracionController>(view, *servicio, usuario ? *usuario : admin, nullptr);
        // Replaces the step that would restyle the application: the colour and the dark flag are
        // kept in `aplicadas` for the test to compare.
        controlador->aplicar_apariencia = [this](const QString& color, bool oscuro) {
            aplicadas.emplace_back(color, oscuro);
        };
        return *controlador;
    }

    // Reads the file again on each call, with the same protection object the service uses. It
    // shows what was really written, where `config` shows only the state in memory.
    AppConfig archivo() const { return cargar_config(ruta_config, proteccion); }
    // There must be a box already, since `back()` on an empty list is undefined. The reference is
    // valid only until the list changes.
    const MensajesGuionados::Mostrado& ultimo() const { return m.guion.mostrados.back(); }
    QString rechazo(const char* permiso) const { return QString::fromStdString(Autorizador::mensaje_rechazo(permiso)); }

    pruebas::CarpetaTemporal carpeta;
    // Stands right after `carpeta` for two reasons: the folder must exist before it is entered,
    // and members are destroyed in reverse, so the process leaves the folder before it is deleted.
    EnCarpeta en_carpeta{carpeta.ruta()};
    fs::path ruta_config = carpeta / "config.yaml";
    ProteccionDatos proteccion{AlcanceProteccion::MAQUINA, carpeta / "proteccion_maquina.key"};
    pruebas::CertificadoPrueba cert = pruebas::CertificadoPrueba::generar(carpeta.ruta().string());
    pruebas::MercadoPagoFalso proveedor{cert};
    pruebas::ImpresoraArchivo cola{carpeta / "cola", {"Cocina", "Ticket"}};
    LectorHid lector;
    Autorizador autorizador{autorizacion};
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    std::unique_ptr<ConfiguracionService> servicio;
    MensajesGuionadosInstalados m;
    ConfiguracionView view;
    // Below `view` and `servicio`, so the controller is destroyed before the two objects it was
    // built on.
    std::unique_ptr<ConfiguracionController> controlador;
    std::vector<std::pair<QString, bool>> aplicadas;
    Usuario admin;
    Usuario cajero;
};

TEST_F(ConfiguracionControllerTest, CargaCadaPestanaDesdeLaConfiguracionCompartida) {
    config->empresa->razon_social = "Almacén Sur SA";
    // A point of sale assigned from the portal locks its field, and the tooltip names the deposit
    // set on the next line.
    config->terminal->punto_venta_asignado = 7;
    config->terminal->deposito_nombre = "Centro";
    config->apariencia->color_principal = "azul";
    config->stock->bajo_hasta = 4;
    config->stock->revisar_desde = 5;
    config->sync->habilitado = false;
    config->sync->intervalo_minutos = 15;
    config->margen->minimo_saludable = Decimal("25.0");
    config->facturacion->alias_certificado = "caja1";
    config->mercado_pago->user_id = "42";
    // The tab offers paper widths, not characters: 48 characters are shown as "80mm".
    config->ticket->ancho_caracteres = 48;
    // Set before `construir()`, because the state of the selected printer is read while the tab
    // loads.
    cola.fijar_estado("Ticket", 0x80);  // PRINTER_STATUS_OFFLINE
    construir();

    EXPECT_EQ(view.pestana_empresa()->razon_social()->text(), "Almacén Sur SA");
    EXPECT_FALSE(view.pestana_empresa()->punto_venta()->isEnabled());
    EXPECT_EQ(view.pestana_empresa()->punto_venta()->toolTip(), "Asignado desde el portal web · Depósito: Centro");
    EXPECT_TRUE(view.pestana_diseno()->boton_tema("azul")->isChecked());
    EXPECT_EQ(view.pestana_productos()->hasta(0)->value(), 4);
    EXPECT_FALSE(view.pestana_parametros()->sync_habilitado()->isChecked());
    EXPECT_EQ(view.pestana_parametros()->sync_intervalo()->value(), 15);
    QStringList impresoras;
    for (int i = 0; i < view.pestana_hardware()->impresora_nombre()->count(); ++i)
        impresoras << view.pestana_hardware()->impresora_nombre()->itemText(i);
    // The first entry is a prompt and not a printer. Going back to index 0 at the end of this test
    // therefore clears the status and does not report a missing printer.
    EXPECT_EQ(impresoras, (QStringList{"Seleccione una impresora", "Cocina", "Ticket"}));
    EXPECT_EQ(view.pestana_hardware()->impresora_nombre()->currentText(), "Ticket");
    // The offline text itself is not pinned; it only has to say something other than "Lista".
    EXPECT_FALSE(view.pestana_hardware()->impresora_estado()->text().isEmpty());
    EXPECT_NE(view.pestana_hardware()->impresora_estado()->text(), "Lista");
    EXPECT_EQ(view.pestana_facturacion()->alias_certificado()->text(), "caja1");
    EXPECT_EQ(view.pestana_mercado_pago()->user_id()->text(), "42");
    EXPECT_EQ(view.pestana_ticket()->ancho()->currentText(), "80mm");
    // Loading is silent, even with a printer that is offline.
    EXPECT_TRUE(m.guion.mostrados.empty());

    // The status follows the printer field; a name the spooler does not know says so.
    view.pestana_hardware()->impresora_nombre()->setCurrentText("Cocina");
    EXPECT_EQ(view.pestana_hardware()->impresora_estado()->text(), "Lista");
    // The field also takes a name that is not in its list, so the status has to cope with a
    // printer the system doesn't have.
    view.pestana_hardware()->impresora_nombre()->setCurrentText("Otra");
    EXPECT_EQ(view.pestana_hardware()->impresora_estado()->text(), "No encontrada en Windows");
    view.pestana_hardware()->impresora_nombre()->setCurrentIndex(0);
    EXPECT_EQ(view.pestana_hardware()->impresora_estado()->text(), "");
}

// One tab's "Guardar cambios": its permission, the text of its box and what the file holds after.
struct CasoGuardado {
    const char* nombre;
    const char* permiso;
    const char* texto;  // none: the generic text
    // Receives the view, so the same case can run on a new screen for each user.
    std::function<void(ConfiguracionView&)> editar_y_guardar;
    // Must be false before the save, or the cashier's round would report a change that was not
    // made. Each case therefore writes a value that differs from the initial one.
    std::function<bool(const AppConfig&)> guardado;
};

TEST_F(ConfiguracionControllerTest, CadaGuardadoAvisaOPideSuPermisoSinCambiarNada) {
    // One entry for each save button under test. The permission is not always named like the tab:
    // the ticket needs the hardware one, while stock and margin need the one for appearance.
    const std::vector<CasoGuardado> casos = {
        {"empresa", permisos::CONFIGURACION_EMPRESA, nullptr,
         [](ConfiguracionView& v) {
             v.pestana_empresa()->razon_social()->setText("Kiosco Norte");
             v.pestana_empresa()->boton_guardar()->click();
         },
         [](const AppConfig& c) { return c.empresa->razon_social == "Kiosco Norte"; }},
        {"hardware", permisos::CONFIGURACION_HARDWARE, nullptr,
         [](ConfiguracionView& v) {
             v.pestana_hardware()->balanza_puerto()->setText("/dev/ttyUSB0");
             v.pestana_hardware()->boton_guardar()->click();
         },
         [](const AppConfig& c) { return c.hardware->balanza.puerto == "/dev/ttyUSB0"; }},
        {"facturacion", permisos::CONFIGURACION_FACTURACION, nullptr,
         [](ConfiguracionView& v) {
             v.pestana_facturacion()->timeout()->setValue(30);
             v.pestana_facturacion()->boton_guardar()->click();
         },
         [](const AppConfig& c) { return c.facturacion->timeout_segundos == 30; }},
        {"mercado pago", permisos::CONFIGURACION_MERCADO_PAGO, nullptr,
         [](ConfiguracionView& v) {
             v.pestana_mercado_pago()->alias_cvu()->setText("mi.alias.mp");
             v.pestana_mercado_pago()->boton_guardar()->click();
         },
         [](const AppConfig& c) { return c.mercado_pago->alias_cvu == "mi.alias.mp"; }},
        {"ticket", permisos::CONFIGURACION_HARDWARE, nullptr,
         [](ConfiguracionView& v) {
             v.pestana_ticket()->lineas_avance()->setValue(4);
             v.pestana_ticket()->boton_guardar()->click();
         },
         [](const AppConfig& c) { return c.ticket->lineas_avance_corte == 4; }},
        {"stock", permisos::CONFIGURACION_APARIENCIA,
         "Umbrales de stock actualizados. Se ven reflejados de inmediato en Productos.",
         [](ConfiguracionView& v) {
             // `hasta(2)` is the upper limit saved as `optimo_hasta`; `hasta(0)`, read in the
             // loading test, is `bajo_hasta`.
             v.pestana_productos()->hasta(2)->setValue(5000);
             v.pestana_productos()->boton_guardar_stock()->click();
         },
         [](const AppConfig& c) { return c.stock->optimo_hasta == 5000; }},
        {"margen", permisos::CONFIGURACION_APARIENCIA,
         "Umbral de margen actualizado. Se ve reflejado de inmediato en Lista de precios.",
         [](ConfiguracionView& v) {
             v.pestana_productos()->margen()->establecer_valor(Decimal("12.5"));
             v.pestana_productos()->boton_guardar_margen()->click();
         },
         [](const AppConfig& c) { return c.margen->minimo_saludable == Decimal("12.5"); }},
        {"apariencia", permisos::CONFIGURACION_APARIENCIA, "Apariencia actualizada.",
         [](ConfiguracionView& v) {
             v.pestana_diseno()->boton_tema("naranja")->click();
             v.pestana_diseno()->boton_guardar_tema()->click();
         },
         [](const AppConfig& c) { return c.apariencia->color_principal == "naranja"; }},
    };
    // The cashier must go first: his round expects unchanged values and no file at all, and both
    // stop being true with the owner's first save.
    for (const Usuario* usuario : {&cajero, &admin}) {
        for (const CasoGuardado& caso : casos) {
            SCOPED_TRACE(std::string(caso.nombre) + " como " + usuario->username);
            // A new view and controller for each case, so that edits left in the fields by a
            // refused save can't slip into the next one.
            ConfiguracionView pantalla;
            ConfiguracionController ctl(pantalla, *servicio, *usuario, nullptr);
            ctl.aplicar_apariencia = [](const QString&, bool) {};
            // Connected before the click, since a spy counts only the signals sent after it was
            // created.
            QSignalSpy apariencia(&ctl, &ConfiguracionController::apariencia_guardada);
            m.guion.mostrados.clear();
            caso.editar_y_guardar(pantalla);
            ASSERT_EQ(m.guion.mostrados.size(), 1u);
            if (usuario == &cajero) {
                EXPECT_EQ(ultimo().tipo, Tipo::ADVERTENCIA);
                EXPECT_EQ(ultimo().titulo, "Sin permiso");
                EXPECT_EQ(ultimo().texto, rechazo(caso.permiso));
                // Checked in memory as well as on disk: the permission has to be tested before the
                // shared object is touched, not just before writing.
                EXPECT_FALSE(caso.guardado(*config));
                EXPECT_FALSE(fs::exists(ruta_config));
                EXPECT_EQ(apariencia.count(), 0);
                continue;
            }
            EXPECT_EQ(ultimo().tipo, Tipo::INFORMACION);
            EXPECT_EQ(ultimo().titulo, "Guardado");
            EXPECT_EQ(ultimo().texto, caso.texto ? QString::fromUtf8(caso.texto) : GUARDADO_GENERICO);
            EXPECT_TRUE(caso.guardado(*config));
            // The same predicate runs on the shared object and on the file read back, so a value
            // that is applied but not written, or written but not applied, fails.
            EXPECT_TRUE(caso.guardado(archivo()));
            // Only the appearance save may announce a new look; stock and margin share its
            // permission but not its signal.
            EXPECT_EQ(apariencia.count(), caso.nombre == std::string("apariencia") ? 1 : 0);
        }
    }
}

TEST_F(ConfiguracionControllerTest, ElGuardadoDeApariencaAplicaElTemaYRecargaLasDosPestanas) {
    construir();
    QSignalSpy apariencia(controlador.get(), &ConfiguracionController::apariencia_guardada);
    // One edit is made on "Diseño" and one on "Parámetros", and a single button saves both. The
    // appearance section is shared by the two tabs, so writing only the fields of one would lose
    // the edit of the other.
    view.pestana_diseno()->casilla_modo_oscuro()->setChecked(true);
    view.pestana_parametros()->panel_rapido()->setChecked(false);
    view.pestana_parametros()->boton_guardar_opciones()->click();
    ASSERT_EQ(aplicadas.size(), 1u);
    // The colour was not touched, so the initial "verde" comes along with the new dark flag.
    EXPECT_EQ(aplicadas[0], std::make_pair(QString("verde"), true));
    EXPECT_EQ(apariencia.count(), 1);
    EXPECT_FALSE(archivo().apariencia->panel_rapido_visible);
    EXPECT_TRUE(archivo().apariencia->modo_oscuro);
    EXPECT_EQ(ultimo().texto, "Apariencia actualizada.");
}

TEST_F(ConfiguracionControllerTest, ElInterruptorDeModoOscuroGuardaSinAvisoOPideElPermiso) {
    construir();
    QSignalSpy apariencia(controlador.get(), &ConfiguracionController::apariencia_guardada);
    // An unsaved edit of "Diseño" gives way to the saved section.
    view.pestana_diseno()->boton_tema("rosa")->click();
    // The result is the new state: true after the first call and false after the second. It
    // changes only the dark flag of the saved section, so the unsaved "rosa" is dropped and
    // "verde" is selected again.
    EXPECT_TRUE(controlador->alternar_modo_oscuro());
    EXPECT_TRUE(m.guion.mostrados.empty());
    EXPECT_EQ(apariencia.count(), 1);
    EXPECT_EQ(aplicadas.back(), std::make_pair(QString("verde"), true));
    EXPECT_TRUE(archivo().apariencia->modo_oscuro);
    EXPECT_TRUE(view.pestana_diseno()->boton_tema("verde")->isChecked());
    EXPECT_TRUE(view.pestana_diseno()->casilla_modo_oscuro()->isChecked());
    EXPECT_FALSE(controlador->alternar_modo_oscuro());
    EXPECT_FALSE(config->apariencia->modo_oscuro);

    ConfiguracionView otra;
    ConfiguracionController caja(otra, *servicio, cajero, nullptr);
    QSignalSpy sin_cambios(&caja, &ConfiguracionController::apariencia_guardada);
    // A refused switch returns the state that stays in force. That is false here, the same as a
    // successful switch off, so the box, the signal count and the configuration are checked too.
    EXPECT_FALSE(caja.alternar_modo_oscuro());
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(ultimo().titulo, "Sin permiso");
    EXPECT_EQ(ultimo().texto, rechazo(permisos::CONFIGURACION_APARIENCIA));
    EXPECT_EQ(sin_cambios.count(), 0);
    EXPECT_FALSE(config->apariencia->modo_oscuro);
}

TEST_F(ConfiguracionControllerTest, LaSincronizacionSeReprogramaAntesDelAvisoYSeRechazaFueraDeRango) {
    construir();
    // Holds how many boxes had been shown each time the signal arrived. A first entry of 0 proves
    // that the rescheduling comes before the "Guardado" box, which in real use would hold it back
    // until the user closes it.
    std::vector<std::size_t> cajas_al_reprogramar;
    QObject::connect(controlador.get(), &ConfiguracionController::sync_guardada,
            [this, &cajas_al_reprogramar] { cajas_al_reprogramar.push_back(m.guion.mostrados.size()); });
    // Taken before the saves and read after them: the section must be changed in place, so that
    // whoever keeps this pointer sees the new interval.
    const auto objeto = config->seccion(&AppConfig::sync);
    view.pestana_parametros()->sync_habilitado()->setChecked(true);
    view.pestana_parametros()->sync_intervalo()->setValue(10);
    view.pestana_parametros()->boton_guardar_sync()->click();
    ASSERT_EQ(cajas_al_reprogramar, std::vector<std::size_t>{0});
    EXPECT_EQ(ultimo().titulo, "Guardado");
    EXPECT_EQ(ultimo().texto, "La sincronización con el portal se hace cada 10 minuto(s).");
    EXPECT_EQ(objeto->intervalo_minutos, 10);
    EXPECT_EQ(archivo().sync->intervalo_minutos, 10);

    view.pestana_parametros()->sync_habilitado()->setChecked(false);
    view.pestana_parametros()->boton_guardar_sync()->click();
    // With synchronization off the text names no interval and points to the manual way instead.
    EXPECT_EQ(ultimo().texto, "La sincronización automática quedó desactivada (se puede forzar con F5).");
    EXPECT_FALSE(objeto->habilitado);

    // Sent straight from the view, without going through the field, so that 61 reaches the
    // service: one more than the highest value allowed.
    emit view.guardar_sync(true, 61);
    // Still the two entries of the accepted saves: a refused interval must not reschedule
    // anything.
    EXPECT_EQ(cajas_al_reprogramar.size(), 2u);
    EXPECT_EQ(ultimo().tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(ultimo().titulo, "No se pudo guardar");
    EXPECT_EQ(ultimo().texto, "El intervalo de sincronización debe estar entre 1 y 60 minutos");
    EXPECT_EQ(objeto->intervalo_minutos, 10);

    ConfiguracionView otra;
    ConfiguracionController caja(otra, *servicio, cajero, nullptr);
    emit otra.guardar_sync(true, 5);
    // Here a missing permission comes under the same title as a bad interval, not under "Sin
    // permiso" as in the other saves; only the text tells them apart.
    EXPECT_EQ(ultimo().titulo, "No se pudo guardar");
    EXPECT_EQ(ultimo().texto, rechazo(permisos::CONFIGURACION_APARIENCIA));
}

TEST_F(ConfiguracionControllerTest, LasPruebasDeDispositivosMuestranSuResultadoOElErrorDelDriver) {
    construir();
    PestanaHardware& h = *view.pestana_hardware();
    // Reads the label again on each call, since the next test of a device replaces its text.
    auto resultado = [&](const char* d) { return h.resultado(d)->text(); };
    const QString prefijo = QStringLiteral("No se completó la prueba: ");

    h.boton_probar("impresora")->click();
    EXPECT_EQ(resultado("impresora"), "Conexión con la impresora abierta. Esto no confirma la salida de papel.");
    // Counted after the connection test, so the one extra job below can come only from the drawer.
    // The pulse goes out through the printer queue, which is why it shows up as a job for
    // "Ticket".
    const std::size_t trabajos = cola.cantidad_trabajos();
    h.boton_probar("cajon")->click();
    EXPECT_EQ(resultado("cajon"), "Pulso enviado a la impresora. Verificá que el cajón se haya abierto.");
    EXPECT_EQ(cola.cantidad_trabajos(), trabajos + 1);
    EXPECT_EQ(cola.trabajos().back().impresora, "Ticket");

    // The tests read the saved settings, not the fields.
    h.impresora_nombre()->setCurrentText("Desconocida");
    h.boton_probar("impresora")->click();
    EXPECT_EQ(resultado("impresora"), "Conexión con la impresora abierta. Esto no confirma la salida de papel.");
    // Once saved, the unknown name is the one that counts, and the same test that passed two lines
    // above now fails.
    h.boton_guardar()->click();
    h.boton_probar("impresora")->click();
    EXPECT_EQ(resultado("impresora"), prefijo + "No se pudo abrir la conexión con la impresora.");
    // The saved printer is now both unknown and disabled. The answer asks to enable it, so that
    // check comes before any attempt to connect.
    h.impresora_habilitada()->setChecked(false);
    h.boton_guardar()->click();
    h.boton_probar("cajon")->click();
    EXPECT_EQ(resultado("cajon"), prefijo + "Habilitá la impresora y guardá su configuración.");

    h.boton_probar("balanza")->click();
    EXPECT_EQ(resultado("balanza"), prefijo + "La balanza está deshabilitada.");
    h.balanza_habilitada()->setChecked(true);
    // A path inside the temporary folder where no device exists. The reason for the failure
    // depends on the system, so only the prefix and the presence of some text after it are
    // checked.
    h.balanza_puerto()->setText((carpeta / "no-hay-puerto").string().c_str());
    h.boton_guardar()->click();
    h.boton_probar("balanza")->click();
    EXPECT_TRUE(resultado("balanza").startsWith(prefijo));
    EXPECT_GT(resultado("balanza").size(), prefijo.size());

    // Neither ARCA nor Mercado Pago was enabled in this test, so both stop at the configuration
    // and name the step that is missing.
    view.pestana_facturacion()->boton_probar()->click();
    EXPECT_EQ(view.pestana_facturacion()->resultado()->text(),
              prefijo + "Habilitá y guardá la configuración de ARCA antes de probar.");
    view.pestana_mercado_pago()->boton_probar()->click();
    EXPECT_EQ(view.pestana_mercado_pago()->resultado()->text(), prefijo + "Habilitá y guardá Mercado Pago antes de probar.");

    // The reader: a scan dialog, blank input, a code, and a cancel that leaves the field alone.
    m.guion.mostrados.clear();
    // A scan of nothing but spaces counts as no code, so it gives an error and not an empty
    // success.
    m.guion.responder_texto(QStringLiteral("   "));
    h.boton_probar("lector")->click();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::TEXTO);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Probar lector");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Escaneá un código con el lector y presioná Enter:");
    EXPECT_EQ(resultado("lector"), prefijo + "No se recibió ningún código.");
    m.guion.responder_texto(QStringLiteral("7791234567890"));
    h.boton_probar("lector")->click();
    EXPECT_EQ(resultado("lector"), "Código recibido. La entrada HID no permite distinguir lector de teclado.");
    // A cancel is no result: the label keeps the success of the scan before it.
    m.guion.responder_texto(std::nullopt);
    h.boton_probar("lector")->click();
    EXPECT_EQ(resultado("lector"), "Código recibido. La entrada HID no permite distinguir lector de teclado.");
    // Only the scan dialogs were shown: results never go to a box.
    for (const auto& mostrado : m.guion.mostrados) EXPECT_EQ(mostrado.tipo, Tipo::TEXTO);
}

TEST_F(ConfiguracionControllerTest, SinPermisoDeHardwareNingunaPruebaCorreNiPideEscanear) {
    // Taken before the controller exists and compared at the end, so a print job from any of the
    // refused tests would show.
    const std::size_t trabajos = cola.cantidad_trabajos();
    construir(&cajero);
    PestanaHardware& h = *view.pestana_hardware();
    for (const char* d : {"impresora", "balanza", "lector", "cajon"}) {
        SCOPED_TRACE(d);
        m.guion.mostrados.clear();
        h.boton_probar(d)->click();
        // For the reader this also proves that the scan dialog did not open: it would have been
        // captured as a second box, and no answer is queued for it.
        ASSERT_EQ(m.guion.mostrados.size(), 1u);
        EXPECT_EQ(ultimo().tipo, Tipo::ADVERTENCIA);
        EXPECT_EQ(ultimo().titulo, "Sin permiso");
        EXPECT_EQ(ultimo().texto, rechazo(permisos::CONFIGURACION_HARDWARE));
        // The refusal goes to a box, and the result label stays empty because no test was run.
        EXPECT_EQ(h.resultado(d)->text(), "");
    }
    // These two tests ask for their own permissions, not for the hardware one.
    view.pestana_facturacion()->boton_probar()->click();
    EXPECT_EQ(ultimo().texto, rechazo(permisos::CONFIGURACION_FACTURACION));
    view.pestana_mercado_pago()->boton_probar()->click();
    EXPECT_EQ(ultimo().texto, rechazo(permisos::CONFIGURACION_MERCADO_PAGO));
    EXPECT_EQ(cola.cantidad_trabajos(), trabajos);
}

TEST_F(ConfiguracionControllerTest, LaCuentaDeMercadoPagoSeDescubreConElTokenEscrito) {
    construir();
    PestanaMercadoPago& p = *view.pestana_mercado_pago();
    // The two clicks without a token stop before the network. The count of one request further
    // down confirms it for the detection.
    p.boton_detectar()->click();
    EXPECT_EQ(ultimo().titulo, "Falta el Access Token");
    EXPECT_EQ(ultimo().texto, "Pegá el Access Token antes de detectar.");
    p.boton_buscar()->click();
    EXPECT_EQ(ultimo().texto, "Pegá el Access Token antes de buscar.");

    p.access_token()->setText("APP_USR-escrito");
    p.boton_detectar()->click();
    // The id comes from the answer of the fake provider. It is only put in the field; the
    // configuration stays empty until the tab is saved.
    EXPECT_EQ(p.user_id()->text(), "123456789");
    ASSERT_EQ(proveedor.peticiones_a(Ruta::USUARIO_ME).size(), 1u);
    // The token sent is the one in the field, which has not been saved, so an account can be
    // looked up before anything is stored.
    EXPECT_EQ(proveedor.peticiones_a(Ruta::USUARIO_ME)[0].cabecera("Authorization"), "Bearer APP_USR-escrito");
    EXPECT_TRUE(config->mercado_pago->user_id.empty());

    // Queues the next answer for this address. The failed detection must leave the id found
    // earlier in the field.
    proveedor.guionar(Ruta::USUARIO_ME, {{401, R"({"message":"invalid_token"})"}});
    m.guion.mostrados.clear();
    p.boton_detectar()->click();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(ultimo().titulo, "No se pudo detectar el User ID");
    EXPECT_FALSE(ultimo().texto.isEmpty());
    EXPECT_EQ(p.user_id()->text(), "123456789");

    // None, one (no dialog), several (a choice, first preselected; cancel changes nothing).
    p.boton_buscar()->click();
    EXPECT_EQ(ultimo().titulo, "Sin puntos de venta");
    EXPECT_TRUE(ultimo().texto.startsWith("Esta cuenta no tiene ningún punto de venta con external_id asignado"));
    // One answer for each of the next two searches: first a single point of sale, then two, the
    // second of them without a name.
    proveedor.guionar(Ruta::PUNTOS, {{200, R"({"results":[{"id":1,"external_id":"CAJA1","name":"Caja principal"}]})"},
                                     {200, R"({"results":[{"id":1,"external_id":"CAJA1","name":"Caja principal"},)"
                                           R"({"id":4,"external_id":"SALON"}]})"}});
    m.guion.mostrados.clear();
    p.boton_buscar()->click();
    EXPECT_TRUE(m.guion.mostrados.empty());
    EXPECT_EQ(p.pos_id()->text(), "CAJA1");
    // An option reads "name (external_id)". The point without a name uses its external id twice,
    // which gives "SALON (SALON)".
    m.guion.responder_opcion(QStringLiteral("SALON (SALON)"));
    p.boton_buscar()->click();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(ultimo().tipo, Tipo::OPCION);
    EXPECT_EQ(ultimo().titulo, "Elegir punto de venta");
    EXPECT_EQ(ultimo().texto, "Puntos de venta disponibles:");
    EXPECT_EQ(ultimo().opciones, (QStringList{"Caja principal (CAJA1)", "SALON (SALON)"}));
    EXPECT_EQ(ultimo().extra, "Caja principal (CAJA1)");
    // The field gets the external id, not the label that was chosen nor the numeric id 4.
    EXPECT_EQ(p.pos_id()->text(), "SALON");
    m.guion.responder_opcion(std::nullopt);
    p.boton_buscar()->click();
    EXPECT_EQ(p.pos_id()->text(), "SALON");

    ConfiguracionView otra;
    ConfiguracionController caja(otra, *servicio, cajero, nullptr);
    otra.pestana_mercado_pago()->access_token()->setText("APP_USR-x");
    otra.pestana_mercado_pago()->boton_detectar()->click();
    EXPECT_EQ(ultimo().titulo, "Sin permiso");
    // One successful detection and one refused with 401; the cashier's click adds no request,
    // since the permission is checked before the network is used.
    EXPECT_EQ(proveedor.peticiones_a(Ruta::USUARIO_ME).size(), 2u);
}

TEST_F(ConfiguracionControllerTest, LosLogosSeGuardanSeQuitanYElDelTicketEsperaAlGuardadoDeSuPestana) {
    construir();
    const QString imagen = QString::fromStdString((carpeta / "origen.png").string());
    QImage rojo(200, 80, QImage::Format_ARGB32);
    rojo.fill(Qt::red);
    ASSERT_TRUE(rojo.save(imagen));
    // The extension is right but the content is not an image, so the load has to look at the
    // content.
    pruebas::escribir_archivo(carpeta / "roto.png", "no es una imagen");

    m.guion.responder_archivo(imagen);
    view.pestana_diseno()->boton_cargar_logo()->click();
    EXPECT_EQ(m.guion.mostrados.size(), 1u);  // only the file chooser
    // A relative path, which works because `EnCarpeta` made the temporary folder the current one.
    // The logo is stored under a fixed name, not under that of the chosen file.
    EXPECT_TRUE(fs::exists("config/logo_empresa.png"));
    // The company logo takes effect as soon as it is loaded, without a save button. The ticket
    // logo at the end of this test waits for its tab to be saved.
    EXPECT_EQ(config->empresa->logo_path, "./config/logo_empresa.png");
    EXPECT_EQ(view.pestana_diseno()->ruta_logo_empresa(), "./config/logo_empresa.png");
    EXPECT_TRUE(view.pestana_diseno()->boton_quitar_logo()->isEnabled());
    // Saving "Empresa" keeps the logo.
    view.pestana_empresa()->boton_guardar()->click();
    EXPECT_EQ(archivo().empresa->logo_path, "./config/logo_empresa.png");

    m.guion.responder_archivo(QString::fromStdString((carpeta / "roto.png").string()));
    view.pestana_diseno()->boton_cargar_logo()->click();
    EXPECT_EQ(ultimo().titulo, "No se pudo cargar la imagen");
    // The logo is replaced only when the new image is good; a broken one leaves the current path
    // in place.
    EXPECT_EQ(config->empresa->logo_path, "./config/logo_empresa.png");

    m.guion.responder_pregunta(false);
    view.pestana_diseno()->boton_quitar_logo()->click();
    EXPECT_EQ(ultimo().titulo, "Quitar logo");
    EXPECT_EQ(ultimo().texto, "Se elimina el logo cargado y se vuelve a usar el de Varnel.\n\n¿Continuar?");
    EXPECT_TRUE(fs::exists("config/logo_empresa.png"));
    m.guion.responder_pregunta(true);
    view.pestana_diseno()->boton_quitar_logo()->click();
    EXPECT_EQ(ultimo().titulo, "Logo eliminado");
    EXPECT_EQ(ultimo().texto, GUARDADO_GENERICO);
    // Removing the logo deletes the file and empties the saved path as well. Doing only one of the
    // two would leave a path to nothing or a file that nobody uses.
    EXPECT_FALSE(fs::exists("config/logo_empresa.png"));
    EXPECT_EQ(archivo().empresa->logo_path, "");
    EXPECT_FALSE(view.pestana_diseno()->boton_quitar_logo()->isEnabled());

    // The boxes are counted from here instead of being cleared, so one more means the chooser and
    // no other box.
    const std::size_t cajas = m.guion.mostrados.size();
    m.guion.responder_archivo(imagen);
    view.pestana_ticket()->boton_cargar_logo()->click();
    EXPECT_EQ(m.guion.mostrados.size(), cajas + 1);
    EXPECT_TRUE(fs::exists("config/ticket_logo.png"));
    EXPECT_FALSE(view.pestana_ticket()->vista_logo()->pixmap().isNull());
    // The image is already copied and shown in the preview, but the configuration keeps its empty
    // path. The path travels with the rest of the tab when it is saved.
    EXPECT_EQ(config->ticket->logo_path, "");
    view.pestana_ticket()->boton_guardar()->click();
    EXPECT_EQ(archivo().ticket->logo_path, "./config/ticket_logo.png");
}

TEST_F(ConfiguracionControllerTest, LaClavePrivadaYElCsrDeArca) {
    config->empresa->cuit = "20-12345678-9";
    construir();
    PestanaFacturacion& f = *view.pestana_facturacion();

    // No key yet: refused, and no save dialog follows.
    f.boton_generar_csr()->click();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(ultimo().titulo, "No se pudo generar el CSR");
    EXPECT_EQ(ultimo().texto, "Todavía no generaste la clave privada — generala primero.");

    // Whatever is written in the field does not choose the place of the key: the field is
    // overwritten with the path that was used.
    f.clave_privada()->setText("lo que se escribe");
    f.boton_generar_clave()->click();
    ASSERT_EQ(m.guion.mostrados.size(), 2u);  // no question when there is no key
    EXPECT_EQ(ultimo().titulo, "Clave generada");
    const QString ruta = f.clave_privada()->text();
    EXPECT_TRUE(ruta.endsWith("clave_privada.key"));
    EXPECT_EQ(ultimo().texto, "Se generó la clave privada en " + ruta +
                                  ". Ahora generá el CSR para pedir el certificado en ARCA.");
    const std::string clave = pruebas::leer_archivo("certs/clave_privada.key");
    // Without the usual PEM marker in the file, the key is not stored as plain text.
    EXPECT_EQ(clave.find("PRIVATE KEY"), std::string::npos);

    // With a key on disk the button asks first. A "no" has to leave the file byte for byte as it
    // was, since a certificate belongs to the key it was requested with.
    m.guion.responder_pregunta(false);
    f.boton_generar_clave()->click();
    EXPECT_EQ(ultimo().tipo, Tipo::PREGUNTA);
    EXPECT_EQ(ultimo().titulo, "Ya existe una clave privada");
    EXPECT_EQ(pruebas::leer_archivo("certs/clave_privada.key"), clave);

    // The request: the save dialog, a cancel that writes nothing, then the file.
    f.alias_certificado()->clear();
    m.guion.responder_archivo(std::nullopt);
    const std::size_t antes = m.guion.mostrados.size();
    f.boton_generar_csr()->click();
    // The one new box is the save dialog itself: a cancel ends the action without a success or an
    // error message.
    ASSERT_EQ(m.guion.mostrados.size(), antes + 1);
    EXPECT_EQ(ultimo().tipo, Tipo::ARCHIVO_GUARDAR);
    EXPECT_EQ(ultimo().titulo, "Guardar CSR");
    EXPECT_EQ(ultimo().extra, "tolvek.csr");
    EXPECT_EQ(ultimo().texto, "CSR (*.csr)");
    const QString destino = QString::fromStdString((carpeta / "pedido.csr").string());
    m.guion.responder_archivo(destino);
    f.boton_generar_csr()->click();
    EXPECT_EQ(ultimo().titulo, "CSR generado");
    // `rfind` with position 0 can match only at the very start, so this checks that the file
    // begins with the request header.
    EXPECT_EQ(pruebas::leer_archivo(carpeta / "pedido.csr").rfind("-----BEGIN CERTIFICATE REQUEST-----", 0), 0u);

    ConfiguracionView otra;
    ConfiguracionController caja(otra, *servicio, cajero, nullptr);
    // For this button the question about the existing key comes before the permission check: a
    // "no" ends the action at the question, and the refusal shows up only after a "yes". The file
    // is compared at the end to prove that not even the "yes" replaced it.
    m.guion.responder_pregunta(false);
    otra.pestana_facturacion()->boton_generar_clave()->click();
    EXPECT_EQ(ultimo().titulo, "Ya existe una clave privada");
    m.guion.responder_pregunta(true);
    otra.pestana_facturacion()->boton_generar_clave()->click();
    EXPECT_EQ(ultimo().titulo, "Sin permiso");
    EXPECT_EQ(pruebas::leer_archivo("certs/clave_privada.key"), clave);
}

// The fixture's `ArcaDeshabilitada` client leaves nothing to monitor, so the button answers with a
// single box that gives the reason.
TEST_F(ConfiguracionControllerTest, ElMonitorFiscalAvisaCuandoArcaNoEstaHabilitada) {
    construir();
    view.pestana_facturacion()->boton_monitor()->click();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(ultimo().titulo, "Monitor fiscal");
    EXPECT_EQ(ultimo().texto, "La facturación ARCA no está habilitada");
}

}  // namespace
}  // namespace varnel
