/*
 * Exercises the flow behind the reset installation option: choose an action, prove identity,
 * confirm, run the maintenance step, relaunch. The first fixture keeps the sign-in and permission
 * checks real but scripts dialogs and maintenance, recording each step in pasos, so tests can
 * compare the order of steps and show that a cancelled or failed run changed nothing. The second
 * fixture does the reverse: identity is waved through while the wipe and restore work on a real
 * SQLite file. Two tests in between drive the identity dialog itself.
 */
#include "ui/reinicio_instalacion.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <SQLiteCpp/SQLiteCpp.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/portal/cuenta_portal.h"
#include "services/auth_service.h"
#include "services/autorizacion.h"
#include "support/base_temporal.h"
#include "support/base_usuarios.h"
#include "support/carpeta_temporal.h"
#include "support/mensajes_guionados.h"
#include "support/portal_falso.h"
#include "support/usuarios_de_prueba.h"
#include "ui/controllers/acceso/login_controller.h"
#include "ui/views/acceso/reiniciar_instalacion_dialog.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// The non-ASCII letter makes each portal sign-in pass through the UTF-8 conversions between
// std::string and QString.
const std::string EMAIL = "dueña@negocio.com.ar";
const std::string PASSWORD_PORTAL = "secreta-del-portal";
const QString CREDENCIALES_INCORRECTAS = QStringLiteral("Usuario o contraseña incorrectos");
const QString TEXTO_BORRAR = QStringLiteral(
    "Esta acción borra TODAS las ventas, productos, clientes, caja y usuarios de esta PC — no se puede deshacer.\n\n"
    "Se guarda automáticamente un respaldo de seguridad de la base actual antes de borrar, por si fue un error.\n\n"
    "Para confirmar, escribí BORRAR:");
// Closes the warning whichever reason comes first, be it the missing portal session or the text of
// a listing error.
const QString CONSEJO = QStringLiteral(
    "Creá el punto de venta y el depósito de esta terminal en el portal web, verificá la conexión y volvé a "
    "intentar.");
// Begins with a space because it is appended to two different first sentences, one for a plain
// restore and one for a new terminal.
const QString FIN_PREGUNTA_RESTAURAR = QStringLiteral(
    " La configuración de esta PC (impresora, ARCA, Mercado Pago) no se toca.\n\n"
    "Se guarda automáticamente un respaldo de seguridad de la base actual antes de reemplazarla, por si fue un "
    "error.\n\n¿Continuar?");
// Its punto_venta is 4, the number that later shows up in the recorded step "asignar ... 4".
const OpcionPuntoVenta PUNTO_LIBRE{4, 12, "Depósito Sur", false};

// Warning lines of the log for the life of the object.
class Advertencias {
public:
    // Takes hold of the current default logger before replacing it, so the destructor can put it
    // back. The buffer keeps the last 16 messages, and older ones are dropped.
    Advertencias() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16)), anterior_(spdlog::default_logger()) {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("prueba", sink_));
    }
    // Without this, later tests in the same process would go on logging into this object's buffer.
    ~Advertencias() { spdlog::set_default_logger(anterior_); }
    std::vector<std::string> lineas() const {
        // Keeps messages of exactly the warn level; an error line would not appear here, so an
        // empty result does not mean that nothing was logged.
        std::vector<std::string> r;
        for (const auto& msg : sink_->last_raw())
            if (msg.level == spdlog::level::warn) r.emplace_back(msg.payload.data(), msg.payload.size());
        return r;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> anterior_;
};

// A real user data base, sign-in, permission checker and cloud account (over a loopback fake);
// the dialogs and the maintenance steps scripted and recorded.
class ReinicioInstalacionTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    // The members are initialised in the order of their declaration, so carpeta, config and hasher
    // have to stay declared above auth and cuenta, which use them. The body then adds the users,
    // starts the fake portal and replaces the dialogs and maintenance steps with recorders.
    ReinicioInstalacionTest()
        : hasher(pruebas::argon2_de_prueba()),
          auth(usuarios, [this](std::string_view p, std::string_view h) { return hasher.verificar(p, h); }),
          autorizador(autorizacion),
          cuenta(config, ProteccionDatos(AlcanceProteccion::MAQUINA, carpeta / "clave.key"),
                 carpeta / "portal_sesion.json") {
        // Only this role carries the backup permission that wiping and restoring ask for; the
        // cashier role exists to be turned down.
        const int64_t admin = agregar_rol("Administrador", {permisos::CONFIGURACION_BACKUPS}).id;
        const int64_t cajero = agregar_rol("Cajero", {permisos::VENTAS_COBRAR}).id;
        con_password(agregar_usuario("admin", admin), "admin-pass");
        con_password(agregar_usuario("caja", cajero), "caja-pass");
        // Has the administrator role and a valid password, so nothing but its inactive state can
        // make the sign-in fail.
        con_password(agregar_usuario("baja", admin, std::nullopt, false), "baja-pass");
        // Would approve any request for a supervisor code. If the flow ever asked for one, the
        // cashier would get through and elevaciones would no longer be 0.
        autorizador.elevador = [this](const Usuario&, const std::string&) {
            ++elevaciones;
            return true;
        };
        portal.agregar_cuenta(EMAIL, PASSWORD_PORTAL, "Almacén Peñarol SRL");
        portal.iniciar();
        // The fake server is already running, but the configuration starts with an empty address,
        // so tests begin without a portal and opt in.
        con_portal(false);

        // Starts from the real wiring; what is not overwritten below, such as the login and the
        // permission check, stays real.
        d = dependencias_reinicio(auth, autorizador, cuenta);
        d.elegir_opcion = [this](QWidget* parent) {
            EXPECT_EQ(parent, &ventana);
            ++elecciones;
            return opcion;
        };
        d.pedir_credenciales = [this](QWidget*, const QString& titulo, bool) {
            titulos_identidad.push_back(titulo);
            return credenciales;
        };
        // Hands out the queued paths in order. An empty queue answers with an empty QString, the
        // same as the user cancelling the dialog.
        d.abrir_archivo = [this](QWidget*, const QString& titulo, const QString& filtro) {
            dialogos_archivo.push_back(titulo + QStringLiteral(" | ") + filtro);
            if (archivos.empty()) return QString();
            QString r = archivos.front();
            archivos.pop_front();
            return r;
        };
        d.elegir_punto_venta = [this](const std::vector<OpcionPuntoVenta>& opciones, QWidget*) {
            opciones_mostradas = opciones;
            return punto_elegido;
        };
        // Touches no file; the fixed path lets a test look for it in the final message.
        d.borrado_total = [this] {
            pasos.push_back("borrado_total");
            return std::filesystem::path("/datos/backups/tolvek_antes_de_borrado_1.db");
        };
        d.olvidar_login_recordado = [this] { pasos.push_back("olvidar_login"); };
        // Writes the paths and the flag into one string, so a single comparison of pasos covers
        // both the order and the arguments.
        d.restaurar_backup = [this](const std::filesystem::path& a, const std::filesystem::path& c, bool nueva) {
            pasos.push_back("restaurar " + a.string() + " " + c.string() + (nueva ? " nueva" : " misma"));
        };
        d.relanzar = [this] { pasos.push_back("relanzar"); };
        d.container_cerrado = [this] { return cerrado; };
        // Has to come last: it is the baseline for sin_cambios, so the roles and users added above
        // must already be in it.
        antes = confirmado();
    }

    // Hashes with the same hasher that the login callback of auth verifies with, so these
    // passwords really sign in.
    void con_password(Usuario u, const std::string& password) {
        u.password_hash = hasher.hashear(password);
        usuarios.guardar(u);
        ctx->commit();
    }

    // Swaps the shared configuration after cuenta and d were built, so it works only as long as
    // they look at config.portal when used and not at construction.
    void con_portal(bool si) {
        config.portal = std::make_shared<PortalConfig>(PortalConfig{si ? portal.url() : "", "", 5, ""});
    }

    // Records the token each call receives, or a dash when there is none, which tells a portal
    // sign-in from a local one. Tests that don't call this keep the listing and assignment from
    // the real wiring.
    void con_opciones_de_nube(std::vector<OpcionPuntoVenta> opciones) {
        d.listar_opciones = [this, opciones](const std::optional<std::string>& token) {
            pasos.push_back("listar " + token.value_or("-"));
            return opciones;
        };
        d.asignar = [this](const std::optional<std::string>& token, const OpcionPuntoVenta& o) {
            pasos.push_back("asignar " + token.value_or("-") + " " + std::to_string(o.punto_venta));
        };
    }

    std::string ofrecer() { return _ofrecer_reinicio_instalacion(d, config, &ventana); }

    // Ran to its end: "cancelado", every scripted answer used, no maintenance, data base as it was.
    void sin_cambios(const std::string& respuesta) {
        EXPECT_EQ(respuesta, REINICIO_CANCELADO);
        EXPECT_TRUE(guion.guion_agotado());
        // A search with rfind at position 0 is a prefix test. Listing and assigning are let
        // through on purpose, since a run may reach them and still leave this PC as it was.
        for (const auto& paso : pasos) {
            EXPECT_EQ(paso.rfind("borrado", 0), std::string::npos) << paso;
            EXPECT_EQ(paso.rfind("restaurar", 0), std::string::npos) << paso;
            EXPECT_NE(paso, "relanzar");
        }
        EXPECT_EQ(confirmado(), antes);
    }

    // Returns the first warning with this title, so a test that runs the flow twice must clear
    // mostrados in between to see the second one. The fallback text can't be confused with an
    // empty message.
    QString advertencia(const QString& titulo) const {
        for (const auto& m : guion.mostrados)
            if (m.tipo == Tipo::ADVERTENCIA && m.titulo == titulo) return m.texto;
        return QStringLiteral("(no se mostró)");
    }

    pruebas::CarpetaTemporal carpeta;
    pruebas::PortalFalso portal;
    AppConfig config;
    Argon2PasswordHasher hasher;
    AuthService auth;
    Autorizador autorizador;
    CuentaPortal cuenta;
    MensajesGuionadosInstalados instalados;
    MensajesGuionados& guion = instalados.guion;
    QWidget ventana;
    Advertencias log;

    DependenciasReinicio d;
    // Unset means that the choice dialog was cancelled, which is what a test gets unless it picks
    // an action.
    std::optional<std::string> opcion;
    int elecciones = 0;
    // The local administrator by default, so a test that changes nothing signs in without a portal
    // token.
    std::optional<CredencialesReinicio> credenciales = CredencialesReinicio{"admin", "admin-pass"};
    std::vector<QString> titulos_identidad;
    // Enough for one restore, backup first and key second. A run that reaches both dialogs uses
    // them up, so a second such run must refill the queue.
    std::deque<QString> archivos{QStringLiteral("/descargas/backup.enc"), QStringLiteral("/descargas/varnel.key")};
    std::vector<QString> dialogos_archivo;
    std::optional<OpcionPuntoVenta> punto_elegido = PUNTO_LIBRE;
    std::vector<OpcionPuntoVenta> opciones_mostradas;
    std::vector<std::string> pasos;
    bool cerrado = false;
    int elevaciones = 0;
    std::string antes;
};

TEST_F(ReinicioInstalacionTest, DialogoCanceladoNoCambiaNada) {
    EXPECT_EQ(ofrecer(), REINICIO_CANCELADO);
    con_portal(true);
    EXPECT_EQ(ofrecer(), REINICIO_CANCELADO);
    EXPECT_EQ(elecciones, 2);
    EXPECT_TRUE(guion.mostrados.empty());
    // Passes the constant because both answers were checked above; what counts here is the check
    // of the steps, the script and the data base after both runs.
    sin_cambios(REINICIO_CANCELADO);
}

TEST_F(ReinicioInstalacionTest, AccesoSinPortalExplicaQueHaceFaltaLaCuenta) {
    opcion = "acceso";
    sin_cambios(ofrecer());
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].tipo, Tipo::ADVERTENCIA);
    EXPECT_EQ(guion.mostrados[0].titulo, QStringLiteral("Reiniciar instalación"));
    EXPECT_TRUE(guion.mostrados[0].texto.startsWith(QStringLiteral("Para recuperar el acceso hace falta")));
    // The missing portal is noticed before any credentials are asked for.
    EXPECT_TRUE(titulos_identidad.empty());
}

TEST_F(ReinicioInstalacionTest, AccesoPreguntaYNoCambiaNada) {
    con_portal(true);
    opcion = "acceso";
    guion.responder_pregunta(false);
    sin_cambios(ofrecer());
    // Same setup with the opposite answer: the first run ends as cancelled, the second returns
    // REINICIO_ACCESO.
    guion.responder_pregunta(true);
    EXPECT_EQ(ofrecer(), REINICIO_ACCESO);

    ASSERT_EQ(guion.mostrados.size(), 2u);
    EXPECT_EQ(guion.mostrados[1].tipo, Tipo::PREGUNTA);
    EXPECT_EQ(guion.mostrados[1].titulo, QStringLiteral("Reiniciar instalación"));
    EXPECT_EQ(guion.mostrados[1].texto,
              QStringLiteral("Esto va a desactivar el usuario local de esta PC — la próxima vez vas a tener que "
                             "ingresar con el email y contraseña de tu cuenta de Varnel (portal), como en una "
                             "instalación nueva.\n\nLas ventas, productos y la configuración de esta PC no se "
                             "borran.\n\n¿Continuar?"));
    EXPECT_EQ(guion.mostrados[1].extra, QStringLiteral("no"));
    EXPECT_TRUE(titulos_identidad.empty());
    // Even after a yes, this function just returns its answer: the portal got no request and the
    // data base is unchanged, so acting on it is left to the caller.
    EXPECT_TRUE(portal.servidor.peticiones().empty());
    EXPECT_EQ(confirmado(), antes);
}

struct CasoIdentidad {
    const char* nombre;
    bool con_portal;
    std::string usuario, password;
    // Empty: the check passes; otherwise the text of "Sin permiso".
    QString rechazo;

    // GoogleTest finds this friend through argument-dependent lookup and prints the case name on a
    // failure, not the raw bytes of the struct.
    friend void PrintTo(const CasoIdentidad& caso, std::ostream* os) { *os << caso.nombre; }
};

class IdentidadTest : public ReinicioInstalacionTest, public ::testing::WithParamInterface<CasoIdentidad> {};

// Runs the same credentials through both destructive actions. A rejected case must stop at one
// warning; an accepted one goes a step further and is then cancelled there, so no case changes any
// data.
TEST_P(IdentidadTest, SoloPasaUnUsuarioConPermisoDeBackupsOLaCuentaDelPortal) {
    const CasoIdentidad& caso = GetParam();
    con_portal(caso.con_portal);
    credenciales = CredencialesReinicio{QString::fromStdString(caso.usuario), QString::fromStdString(caso.password)};
    for (const char* elegida : {"borrar", "restaurar"}) {
        opcion = elegida;
        // The list grows from run to run, and the check for exactly one message below is per run.
        guion.mostrados.clear();
        archivos.clear();  // a passed check then stops at the first file dialog
        // Of the two actions, only the wipe asks for the typed word right after the identity
        // check. Scripting an answer in other cases would leave it unused and fail sin_cambios.
        if (caso.rechazo.isEmpty() && opcion == "borrar") guion.responder_confirmacion(false);
        sin_cambios(ofrecer());
        if (caso.rechazo.isEmpty()) {
            EXPECT_EQ(advertencia(QStringLiteral("Sin permiso")), QStringLiteral("(no se mostró)"));
        } else {
            ASSERT_EQ(guion.mostrados.size(), 1u) << "nothing else is asked";
            EXPECT_EQ(advertencia(QStringLiteral("Sin permiso")), caso.rechazo);
            EXPECT_EQ(guion.mostrados[0].parent, &ventana);
        }
    }
    // Identity is asked once per action, under that action's title.
    EXPECT_EQ(titulos_identidad,
              (std::vector<QString>{QStringLiteral("Borrar todos los datos"), QStringLiteral("Restaurar backup")}));
    EXPECT_EQ(elevaciones, 0) << "a supervisor code was asked";
    // The single dialog comes from the restore run, which is cancelled at the backup file; the
    // wipe opens none.
    EXPECT_EQ(dialogos_archivo.size(), caso.rechazo.isEmpty() ? 1u : 0u);
}

// Taken from the authoriser and not typed out, so the expected text follows any change to its
// wording.
const QString RECHAZO_BACKUPS = QString::fromStdString(Autorizador::mensaje_rechazo(permisos::CONFIGURACION_BACKUPS));

// The spaces around the user name are tolerated, and the portal account counts only while a portal
// is configured: the same credentials fail in CuentaDelPortalSinPortal and pass in
// CuentaDelPortal. The local administrator still passes with a portal present. The names become
// part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Casos, IdentidadTest,
    ::testing::Values(CasoIdentidad{"AdminLocal", false, "admin", "admin-pass", {}},
                      CasoIdentidad{"AdminLocalConEspacios", false, "  admin ", "admin-pass", {}},
                      CasoIdentidad{"PasswordIncorrecta", false, "admin", "otra", CREDENCIALES_INCORRECTAS},
                      CasoIdentidad{"UsuarioInactivo", false, "baja", "baja-pass", CREDENCIALES_INCORRECTAS},
                      CasoIdentidad{"RolSinPermiso", false, "caja", "caja-pass", RECHAZO_BACKUPS},
                      CasoIdentidad{"CuentaDelPortalSinPortal", false, EMAIL, PASSWORD_PORTAL, CREDENCIALES_INCORRECTAS},
                      CasoIdentidad{"CuentaDelPortal", true, EMAIL, PASSWORD_PORTAL, {}},
                      CasoIdentidad{"PortalRechaza", true, EMAIL, "otra", CREDENCIALES_INCORRECTAS},
                      CasoIdentidad{"AdminLocalConPortal", true, "admin", "admin-pass", {}}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(ReinicioInstalacionTest, LaCuentaDelPortalPasaAunqueNingunUsuarioLocalPueda) {
    con_portal(true);
    opcion = "borrar";
    credenciales = CredencialesReinicio{QString::fromStdString(EMAIL), QString::fromStdString(PASSWORD_PORTAL)};
    // With every local user inactive, a pass can only come from the portal account.
    ctx->preparar("UPDATE usuarios SET activo = 0").ejecutar();
    ctx->commit();
    antes = confirmado();
    guion.responder_confirmacion(true);
    EXPECT_EQ(ofrecer(), REINICIO_RELANZADO);
    // The fake numbers its tokens by sign-in; the 1 shows that the flow signed in once and that
    // the session stayed in cuenta.
    EXPECT_EQ(cuenta.token_actual(), "tok-" + EMAIL + "-1");
}

TEST_F(ReinicioInstalacionTest, PortalCaidoMuestraSuMensaje) {
    con_portal(true);
    // A server failure must not look like a wrong password. The message itself isn't pinned, just
    // that one was shown and that it differs from the credentials text.
    portal.forzar_estado(500);
    opcion = "restaurar";
    credenciales = CredencialesReinicio{QString::fromStdString(EMAIL), QString::fromStdString(PASSWORD_PORTAL)};
    sin_cambios(ofrecer());
    const QString texto = advertencia(QStringLiteral("Sin permiso"));
    EXPECT_NE(texto, QStringLiteral("(no se mostró)"));
    EXPECT_NE(texto, CREDENCIALES_INCORRECTAS);
}

TEST_F(ReinicioInstalacionTest, IdentidadCanceladaNoMuestraNada) {
    opcion = "borrar";
    // An unset value is the dialog's cancel, which ends the flow silently, unlike wrong
    // credentials, which give a warning.
    credenciales.reset();
    sin_cambios(ofrecer());
    EXPECT_TRUE(guion.mostrados.empty());
}

TEST_F(ReinicioInstalacionTest, BorrarPideLaPalabraExactaYRelanzaTrasElBorrado) {
    opcion = "borrar";
    guion.responder_confirmacion(false);
    sin_cambios(ofrecer());
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].tipo, Tipo::CONFIRMACION_ESCRITA);
    EXPECT_EQ(guion.mostrados[0].titulo, QStringLiteral("Borrar todos los datos"));
    EXPECT_EQ(guion.mostrados[0].texto, TEXTO_BORRAR);
    EXPECT_EQ(guion.mostrados[0].extra, QStringLiteral("BORRAR"));
    // The request is logged once the word was confirmed; declining leaves no warning.
    EXPECT_TRUE(log.lineas().empty());

    guion.responder_confirmacion(true);
    EXPECT_EQ(ofrecer(), REINICIO_RELANZADO);
    // The declined run added nothing, so these are the steps of the second run alone. The
    // remembered login goes after the wipe and before the relaunch, so the new process can't pick
    // it up.
    EXPECT_EQ(pasos, (std::vector<std::string>{"borrado_total", "olvidar_login", "relanzar"}));
    // The last message says where the safety copy is.
    ASSERT_FALSE(guion.mostrados.empty());
    EXPECT_EQ(guion.mostrados.back().tipo, Tipo::INFORMACION);
    EXPECT_EQ(guion.mostrados.back().titulo, QStringLiteral("Borrar todos los datos"));
    EXPECT_TRUE(guion.mostrados.back().texto.contains(QStringLiteral("/datos/backups/tolvek_antes_de_borrado_1.db")))
        << guion.mostrados.back().texto.toStdString();
    EXPECT_EQ(log.lineas(),
              (std::vector<std::string>{"Borrado total de la base solicitado desde 'Reiniciar instalación'"}));
}

TEST_F(ReinicioInstalacionTest, BorradoFallidoAvisaYSoloRelanzaSiElContainerYaCerro) {
    opcion = "borrar";
    // Fails without recording a step, so pasos shows just what the flow does afterwards.
    d.borrado_total = []() -> std::filesystem::path { throw std::runtime_error("No se pudo crear la carpeta ./backups"); };
    guion.responder_confirmacion(true);
    sin_cambios(ofrecer());
    EXPECT_EQ(advertencia(QStringLiteral("No se pudo borrar")),
              QStringLiteral("No se pudieron borrar los datos.\n\nDetalle técnico: No se pudo crear la carpeta ./backups"));

    // With the container closed, this process can't go on using the data base, so the same failure
    // now ends in a relaunch. The missing olvidar_login step shows that a failed wipe keeps the
    // remembered login.
    cerrado = true;
    guion.responder_confirmacion(true);
    EXPECT_EQ(ofrecer(), REINICIO_RELANZADO);
    EXPECT_EQ(pasos, (std::vector<std::string>{"relanzar"}));
}

TEST_F(ReinicioInstalacionTest, RestaurarPideBackupYClaveYConfirmacion) {
    opcion = "restaurar";
    guion.responder_pregunta(false);
    sin_cambios(ofrecer());
    // Both files are chosen before the question, so declining still leaves two dialogs on record.
    EXPECT_EQ(dialogos_archivo,
              (std::vector<QString>{QStringLiteral("Backup descargado del portal | Backup cifrado (*.enc);;Todos (*)"),
                                    QStringLiteral("Clave de recuperación | Clave (*.key)")}));
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, QStringLiteral("Restaurar backup"));
    EXPECT_EQ(guion.mostrados[0].texto,
              QStringLiteral("Esto reemplaza la base de datos de esta PC por la del backup elegido — ventas, "
                             "productos, clientes y usuarios quedan como estaban en ese backup.") +
                  FIN_PREGUNTA_RESTAURAR);
    EXPECT_EQ(guion.mostrados[0].extra, QStringLiteral("no"));

    // The declined run used up both queued paths.
    archivos = {QStringLiteral("/descargas/backup.enc"), QStringLiteral("/descargas/varnel.key")};
    guion.responder_pregunta(true);
    EXPECT_EQ(ofrecer(), REINICIO_RELANZADO);
    // The suffix misma is the false flag: this restore keeps the terminal's identity and assigns
    // no point of sale.
    EXPECT_EQ(pasos, (std::vector<std::string>{"restaurar /descargas/backup.enc /descargas/varnel.key misma", "relanzar"}));
    EXPECT_EQ(log.lineas(),
              (std::vector<std::string>{"Restauración de backup solicitada desde 'Reiniciar instalación'"}));
}

TEST_F(ReinicioInstalacionTest, CancelarCualquierArchivoNoCambiaNada) {
    opcion = "restaurar";
    // Cancels at the first dialog, so the key is never asked for.
    archivos = {QString()};
    sin_cambios(ofrecer());
    archivos = {QStringLiteral("/descargas/backup.enc"), QString()};
    sin_cambios(ofrecer());
    // One dialog from the first run plus two from the second.
    EXPECT_EQ(dialogos_archivo.size(), 3u);
    EXPECT_TRUE(guion.mostrados.empty());
}

TEST_F(ReinicioInstalacionTest, RestauracionFallidaMuestraElDetalleYNoRelanza) {
    opcion = "restaurar";
    d.restaurar_backup = [](const auto&, const auto&, bool) {
        throw std::runtime_error("La clave no abre el backup.");
    };
    guion.responder_pregunta(true);
    // The container was never reported closed, so a failed restore leaves the program running and
    // doesn't relaunch.
    sin_cambios(ofrecer());
    EXPECT_EQ(advertencia(QStringLiteral("No se pudo restaurar")),
              QStringLiteral("Revisá que la clave corresponda al backup elegido. La base en uso no se modificó.\n\n"
                             "Detalle técnico: La clave no abre el backup."));
    // The warning that a successful restore logs is absent when restaurar_backup throws.
    EXPECT_TRUE(log.lineas().empty());
}

TEST_F(ReinicioInstalacionTest, TerminalNuevaSinClienteDeNubeAvisaYNoPideArchivos) {
    con_portal(true);
    opcion = "restaurar_nueva";
    sin_cambios(ofrecer());
    EXPECT_EQ(advertencia(QStringLiteral("Restaurar como terminal nueva")),
              QStringLiteral("Esta PC no inició sesión en la cuenta del negocio en el portal.\n\n") + CONSEJO);
    EXPECT_TRUE(dialogos_archivo.empty());

    // The listing now fails with its own reason, which replaces the first sentence of the warning;
    // the advice after it stays the same.
    d.listar_opciones = [](const auto&) -> std::vector<OpcionPuntoVenta> {
        throw SyncNoDisponibleError("El portal no tiene puntos de venta y depósitos creados para esta cuenta.");
    };
    // Needed because advertencia returns the first match, which would still be the message of the
    // previous run.
    guion.mostrados.clear();
    sin_cambios(ofrecer());
    EXPECT_EQ(advertencia(QStringLiteral("Restaurar como terminal nueva")),
              QStringLiteral("El portal no tiene puntos de venta y depósitos creados para esta cuenta.\n\n") + CONSEJO);
    EXPECT_TRUE(dialogos_archivo.empty());
}

// Three runs of one flow: cancelled at the point of sale, declined at the question, then accepted.
// Each signs in again, so the token suffix goes from 1 to 3 and tells which run a step belongs to.
TEST_F(ReinicioInstalacionTest, TerminalNuevaEligeAsignaYRestauraConElTokenDelPortal) {
    con_portal(true);
    opcion = "restaurar_nueva";
    credenciales = CredencialesReinicio{QString::fromStdString(EMAIL), QString::fromStdString(PASSWORD_PORTAL)};
    const std::vector<OpcionPuntoVenta> opciones{{1, 10, "Depósito Centro", true}, PUNTO_LIBRE};
    con_opciones_de_nube(opciones);

    // Unset is the cancel of the selection dialog. The full list was still shown, including the
    // entry that isn't PUNTO_LIBRE, and no file was asked for.
    punto_elegido.reset();
    sin_cambios(ofrecer());
    EXPECT_EQ(opciones_mostradas, opciones);
    EXPECT_TRUE(dialogos_archivo.empty());

    punto_elegido = PUNTO_LIBRE;
    // Drops the listing recorded by the first run, which carried token 1.
    pasos.clear();
    guion.responder_pregunta(false);
    sin_cambios(ofrecer());
    // Assigning changes the cloud account, so it must wait for the confirmation; up to there the
    // flow only lists.
    EXPECT_EQ(pasos, (std::vector<std::string>{"listar tok-" + EMAIL + "-2"})) << "nothing reserved before Yes";
    EXPECT_EQ(guion.mostrados.back().texto,
              QStringLiteral("Esto reemplaza la base de esta PC por los productos, clientes, proveedores y usuarios del "
                             "backup. Las cajas, ventas, compras y el stock arrancan en cero: esta PC es una terminal "
                             "nueva.") +
                  FIN_PREGUNTA_RESTAURAR);

    pasos.clear();
    // The declined run got as far as both file dialogs and emptied the queue.
    archivos = {QStringLiteral("/descargas/backup.enc"), QStringLiteral("/descargas/varnel.key")};
    guion.responder_pregunta(true);
    EXPECT_EQ(ofrecer(), REINICIO_RELANZADO);
    const std::string token = "tok-" + EMAIL + "-3";
    // The point of sale is assigned before the data base is replaced, so a refusal comes while the
    // old data is still in place. Listing and assigning share the token of this run's sign-in.
    EXPECT_EQ(pasos, (std::vector<std::string>{"listar " + token, "asignar " + token + " 4",
                                               "restaurar /descargas/backup.enc /descargas/varnel.key nueva",
                                               "relanzar"}));
}

TEST_F(ReinicioInstalacionTest, AsignacionRechazadaNoRestaura) {
    con_portal(true);
    opcion = "restaurar_nueva";
    con_opciones_de_nube({PUNTO_LIBRE});
    // Throws without recording, so a listing as the sole step shows that neither the restore nor
    // the relaunch was reached.
    d.asignar = [](const auto&, const auto&) {
        throw SyncNoDisponibleError("El punto de venta 4 ya lo usa otra terminal.");
    };
    guion.responder_pregunta(true);
    sin_cambios(ofrecer());
    EXPECT_EQ(advertencia(QStringLiteral("No se pudo asignar el punto de venta")),
              QStringLiteral("El punto de venta 4 ya lo usa otra terminal."));
    EXPECT_EQ(pasos, (std::vector<std::string>{"listar -"})) << "local sign-in, no cloud token";
}

TEST_F(ReinicioInstalacionTest, RestauracionFallidaConservaLaAsignacionYConElContainerCerradoRelanza) {
    con_portal(true);
    opcion = "restaurar_nueva";
    con_opciones_de_nube({PUNTO_LIBRE});
    d.restaurar_backup = [this](const auto&, const auto&, bool) {
        // Set inside the step, as the container closes partway through. The flow must therefore
        // ask container_cerrado after the failure; a value read beforehand would still be false.
        cerrado = true;
        throw std::runtime_error("La copia no superó la comprobación de integridad.");
    };
    guion.responder_pregunta(true);
    EXPECT_EQ(ofrecer(), REINICIO_RELANZADO);
    // No step undoes the assignment after the failed restore, and the relaunch follows because the
    // container is closed.
    EXPECT_EQ(pasos, (std::vector<std::string>{"listar -", "asignar - 4", "relanzar"}));
    EXPECT_TRUE(advertencia(QStringLiteral("No se pudo restaurar"))
                    .endsWith(QStringLiteral("Detalle técnico: La copia no superó la comprobación de integridad.")));
    EXPECT_EQ(confirmado(), antes);
}

TEST_F(ReinicioInstalacionTest, RelanzamientoFallidoAvisaPeroTerminaElProceso) {
    opcion = "borrar";
    // By then the wipe is done and the old process has no data base to return to, so the answer
    // remains REINICIO_RELANZADO and the failure is just shown.
    d.relanzar = [] { throw std::runtime_error("no se encontró el ejecutable"); };
    guion.responder_confirmacion(true);
    EXPECT_EQ(ofrecer(), REINICIO_RELANZADO);
    EXPECT_TRUE(advertencia(QStringLiteral("Reiniciar instalación"))
                    .endsWith(QStringLiteral("Detalle técnico: no se encontró el ejecutable")));
}

// The last constructor argument decides whether the explanation mentions the portal account as a
// way in.
TEST(VerificacionIdentidadDialogTest, CamposYTitulo) {
    VerificacionIdentidadDialog dialogo(nullptr, QStringLiteral("Restaurar backup"), false);
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Restaurar backup"));
    EXPECT_EQ(dialogo.campo_usuario()->placeholderText(), QStringLiteral("Usuario"));
    EXPECT_EQ(dialogo.campo_password()->placeholderText(), QStringLiteral("Contraseña"));
    EXPECT_EQ(dialogo.campo_password()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialogo.explicacion()->text().contains(QStringLiteral("portal")));
    VerificacionIdentidadDialog con_portal(nullptr, QStringLiteral("Borrar todos los datos"), true);
    EXPECT_TRUE(con_portal.explicacion()->text().contains(QStringLiteral("portal")));
}

TEST(VerificacionIdentidadDialogTest, PedirDaLosTextosComoSeEscribieronONadaAlCancelar) {
    // pedir blocks in a modal loop, so the typing has to be queued first; the timer fires inside
    // that loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<VerificacionIdentidadDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->campo_usuario()->setText(QStringLiteral(" admin"));
        d->campo_password()->setText(QStringLiteral("  clave con espacios "));
        d->boton_ok()->click();
    });
    const auto credenciales = VerificacionIdentidadDialog::pedir(nullptr, QStringLiteral("Restaurar backup"), false);
    ASSERT_TRUE(credenciales);
    // The dialog doesn't trim. Spaces in a password are significant, and those around a user name
    // are dealt with later, as the case AdminLocalConEspacios shows.
    EXPECT_EQ(credenciales->usuario, QStringLiteral(" admin"));
    EXPECT_EQ(credenciales->password, QStringLiteral("  clave con espacios "));

    // Closing the window counts as cancelling and gives an unset result.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(VerificacionIdentidadDialog::pedir(nullptr, QStringLiteral("Restaurar backup"), false));
}

// The real choice dialog is used when none is injected.
TEST_F(ReinicioInstalacionTest, SinDialogoInyectadoUsaElReal) {
    d.elegir_opcion = nullptr;
    // Queued before the flow starts, because ofrecer blocks while the real dialog is open.
    QTimer::singleShot(0, [this] {
        auto* dialogo = qobject_cast<ReiniciarInstalacionDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialogo);
        EXPECT_EQ(dialogo->parentWidget(), &ventana);
        EXPECT_TRUE(dialogo->boton_opcion("acceso")->isChecked()) << "the four options, even without a portal";
        dialogo->reject();
    });
    sin_cambios(ofrecer());
}

// The real wipe and restore over a data base file in use (identity check and dialogs scripted).
class ReinicioConMantenimientoTest : public ::testing::Test {
protected:
    // The single role Antes marks the original data, so later checks can tell by its name which
    // data base they are looking at. Identity always passes here, whatever the credentials.
    ReinicioConMantenimientoTest() : ctx(base.contexto()) {
        config.database = std::make_shared<DatabaseConfig>(DatabaseConfig{base.ruta()});
        config.backups->destino_local = respaldos.string();
        ctx->preparar("INSERT INTO roles (nombre) VALUES ('Antes')").ejecutar();
        ctx->commit();
        d.pedir_credenciales = [](QWidget*, const QString&, bool) { return CredencialesReinicio{"admin", "x"}; };
        d.login = [](const std::string&, const std::string&) { return Usuario{}; };
        d.requiere_sin_elevacion = [](const Usuario&, std::string_view) {};
        // Tells the two dialogs apart by title: the one starting with Backup gets the .enc path,
        // the other the .key path. Neither file exists, so tests that restore supply their own
        // decryption.
        d.abrir_archivo = [](QWidget*, const QString& titulo, const QString&) {
            return titulo.startsWith(QStringLiteral("Backup")) ? QStringLiteral("/descargas/b.enc")
                                                              : QStringLiteral("/descargas/b.key");
        };
    }

    // Completes d with the real maintenance steps. Closing the composition root means resetting
    // ctx, and the closed check looks at that same pointer, so a test can see from ctx whether the
    // flow went past the point of no return. The relaunch is just counted.
    std::string ofrecer(const char* elegida, OpcionesMantenimiento opciones = {}) {
        d.elegir_opcion = [elegida](QWidget*) { return std::optional<std::string>(elegida); };
        completar_mantenimiento(
            d, config,
            {[this] { return RaizComposicion{[this] { ctx.reset(); }, base.engine()}; }, [this] { return !ctx; },
             std::move(opciones), [this] { ++lanzamientos; }});
        return _ofrecer_reinicio_instalacion(d, config, nullptr);
    }

    static std::string roles_de(const std::filesystem::path& ruta) {
        // Opened read-only so that looking at a safety copy can't alter it.
        SQLite::Database db(ruta.string(), SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT group_concat(nombre) FROM roles").getString();
    }

    // A missing folder gives an empty list, as iterating over it would throw.
    std::vector<std::filesystem::path> copias() const {
        std::vector<std::filesystem::path> r;
        if (std::filesystem::exists(respaldos))
            for (const auto& e : std::filesystem::directory_iterator(respaldos)) r.push_back(e.path());
        return r;
    }

    // Answered "cancelado" with the live data base open and as it was, and no safety copy.
    void sin_cambios(const std::string& respuesta) {
        EXPECT_EQ(respuesta, REINICIO_CANCELADO);
        ASSERT_TRUE(ctx) << "the composition root was closed";
        auto s = ctx->preparar("SELECT group_concat(nombre) FROM roles");
        ASSERT_TRUE(s.siguiente());
        EXPECT_EQ(s.texto(0), "Antes");
        // The folder doesn't exist at the start, so its absence proves that not even an attempt at
        // a copy was made.
        EXPECT_FALSE(std::filesystem::exists(respaldos));
        EXPECT_EQ(lanzamientos, 0);
    }

    // Declared before ctx so that it is destroyed after it: the connection closes before its
    // temporary data base goes away.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    // Two levels that don't exist yet, so the maintenance step has to create the whole path for
    // its copy.
    std::filesystem::path respaldos = base.carpeta() / "respaldos" / "nuevos";
    AppConfig config;
    MensajesGuionadosInstalados instalados;
    DependenciasReinicio d;
    int lanzamientos = 0;
};

TEST_F(ReinicioConMantenimientoTest, BorrarGuardaUnaCopiaBorraLaBaseOlvidaElIngresoRecordadoYRelanza) {
    // Per-user settings of this test only, holding a remembered login.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((base.carpeta() / "ajustes").string()));
    {
        // The inner block ends the object's life, which writes the values out before the flow
        // runs.
        QSettings ajustes(QStringLiteral("Varnel"), QStringLiteral("Varnel"));
        ajustes.setValue(LoginController::CLAVE_ULTIMO_USUARIO, QStringLiteral("admin"));
        ajustes.setValue(LoginController::CLAVE_RECORDAR, true);
        ajustes.setValue(LoginController::CLAVE_PASSWORD, QStringLiteral("VPD1:protegida"));
        ajustes.setValue(QStringLiteral("otra/clave"), 1);
    }
    instalados.guion.responder_confirmacion(true);
    EXPECT_EQ(ofrecer("borrar"), REINICIO_RELANZADO);
    {
        // A fresh object with the same names reads what the flow left behind. The unrelated key
        // must survive, so clearing the whole store would fail.
        QSettings ajustes(QStringLiteral("Varnel"), QStringLiteral("Varnel"));
        EXPECT_FALSE(ajustes.contains(LoginController::CLAVE_PASSWORD));
        EXPECT_FALSE(ajustes.contains(LoginController::CLAVE_RECORDAR));
        EXPECT_FALSE(ajustes.contains(LoginController::CLAVE_ULTIMO_USUARIO));
        EXPECT_TRUE(ajustes.contains(QStringLiteral("otra/clave")));
    }
    EXPECT_FALSE(ctx);
    // The WAL and shared memory files must go as well, since leftovers could be picked up by a new
    // data base of the same name.
    for (const char* sufijo : {"", "-wal", "-shm"}) EXPECT_FALSE(std::filesystem::exists(base.ruta() + sufijo)) << sufijo;
    const auto hechas = copias();
    ASSERT_EQ(hechas.size(), 1u);
    EXPECT_EQ(hechas[0].filename().string().rfind("tolvek_antes_de_borrado_", 0), 0u) << hechas[0];
    // The copy still holds the original role, so it was taken before the data base was deleted.
    EXPECT_EQ(roles_de(hechas[0]), "Antes");
    EXPECT_EQ(lanzamientos, 1);
    const auto& ultimo = instalados.guion.mostrados.back();
    // The user is shown the full normalised path, compared here in the same form.
    EXPECT_TRUE(ultimo.texto.contains(QString::fromStdString(std::filesystem::absolute(hechas[0]).lexically_normal().string())))
        << ultimo.texto.toStdString();
}

TEST_F(ReinicioConMantenimientoTest, RestaurarConClaveIncorrectaNoTocaNada) {
    OpcionesMantenimiento opciones;
    // Stands in for the wrong key. Since sin_cambios finds ctx open and no backup folder, the
    // backup is verified before the safety copy and before anything is closed.
    opciones.descifrar_y_verificar = [](const std::filesystem::path&, const std::filesystem::path&)
        -> std::vector<unsigned char> { throw DomainError("La clave no abre este backup."); };
    instalados.guion.responder_pregunta(true);
    sin_cambios(ofrecer("restaurar", opciones));
    EXPECT_TRUE(instalados.guion.mostrados.back().texto.endsWith(
        QStringLiteral("Detalle técnico: La clave no abre este backup.")));
}

TEST_F(ReinicioConMantenimientoTest, RestaurarReemplazaLaBaseTrasLaCopiaYRelanza) {
    const std::filesystem::path otra = base.carpeta() / "del_backup.db";
    {
        SQLite::Database viva(base.ruta(), SQLite::OPEN_READWRITE);
        // VACUUM INTO writes a consistent copy of the live data base while ctx still has it open,
        // so the backup has the same schema. Renaming the role then makes the two distinguishable.
        SQLite::Statement copia(viva, "VACUUM INTO ?");
        copia.bind(1, otra.string());
        copia.exec();
        SQLite::Database db(otra.string(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE roles SET nombre = 'Del backup'");
    }
    std::ifstream f(otra, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    OpcionesMantenimiento opciones;
    // Skips the decryption but checks that the paths from the two dialogs arrive in the right
    // order, then returns the plain data base bytes.
    opciones.descifrar_y_verificar = [bytes](const std::filesystem::path& archivo, const std::filesystem::path& clave) {
        EXPECT_EQ(archivo, "/descargas/b.enc");
        EXPECT_EQ(clave, "/descargas/b.key");
        return bytes;
    };

    instalados.guion.responder_pregunta(true);
    EXPECT_EQ(ofrecer("restaurar", opciones), REINICIO_RELANZADO);
    EXPECT_FALSE(ctx);
    // The live path now holds the backup's role while the safety copy below still reads Antes,
    // which proves that the copy came before the replacement.
    EXPECT_EQ(roles_de(base.ruta()), "Del backup");
    const auto hechas = copias();
    ASSERT_EQ(hechas.size(), 1u);
    EXPECT_EQ(hechas[0].filename().string().rfind("tolvek_antes_de_restauracion_", 0), 0u) << hechas[0];
    EXPECT_EQ(roles_de(hechas[0]), "Antes");
    EXPECT_EQ(lanzamientos, 1);
}

}  // namespace
}  // namespace varnel
