/*
 * Offers to recover access, wipe the data or restore a backup, and answers with a REINICIO_ code
 * that tells the caller what comes next. `Oferta` drives the conversation: it asks for the option,
 * checks identity before a wipe or a restore, collects the confirmation and then calls the
 * maintenance hooks. The hooks are filled in two steps, `dependencias_reinicio` for login and
 * portal and `completar_mantenimiento` for wipe, restore and relaunch. Wipe, restore and relaunch
 * are called without a test, so they must be set before the offer runs. Dialog hooks left empty
 * fall back to the real dialogs.
 */
#include "ui/reinicio_instalacion.h"

#include <exception>

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "services/auth_service.h"
#include "services/autorizacion.h"
#include "ui/controllers/acceso/login_controller.h"
#include "ui/dialogo_abrir_archivo.h"
#include "ui/mensajes.h"
#include "ui/resources/sombra_modal.h"
#include "ui/views/acceso/elegir_punto_venta_dialog.h"
#include "ui/views/acceso/reiniciar_instalacion_dialog.h"

namespace varnel {

namespace {

const QString TITULO_REINICIO = QStringLiteral("Reiniciar instalación");
const QString TITULO_BORRAR = QStringLiteral("Borrar todos los datos");
const QString TITULO_RESTAURAR = QStringLiteral("Restaurar backup");
const QString TITULO_TERMINAL_NUEVA = QStringLiteral("Restaurar como terminal nueva");

const QString TEXTO_ACCESO = QStringLiteral(
    "Esto va a desactivar el usuario local de esta PC — la próxima vez vas a tener que ingresar con el email "
    "y contraseña de tu cuenta de Varnel (portal), como en una instalación nueva.\n\n"
    "Las ventas, productos y la configuración de esta PC no se borran.\n\n"
    "¿Continuar?");

const QString TEXTO_BORRAR = QStringLiteral(
    "Esta acción borra TODAS las ventas, productos, clientes, caja y usuarios de esta PC — no se puede "
    "deshacer.\n\n"
    "Se guarda automáticamente un respaldo de seguridad de la base actual antes de borrar, por si fue un "
    "error.\n\n"
    "Para confirmar, escribí BORRAR:");

const QString TEXTO_RESTAURAR_NUEVA = QStringLiteral(
    "Esto reemplaza la base de esta PC por los productos, clientes, proveedores y usuarios del backup. Las "
    "cajas, ventas, compras y el stock arrancan en cero: esta PC es una terminal nueva.");
const QString TEXTO_RESTAURAR = QStringLiteral(
    "Esto reemplaza la base de datos de esta PC por la del backup elegido — ventas, productos, clientes y "
    "usuarios quedan como estaban en ese backup.");
const QString TEXTO_RESTAURAR_COMUN = QStringLiteral(
    " La configuración de esta PC (impresora, ARCA, Mercado Pago) no se toca.\n\n"
    "Se guarda automáticamente un respaldo de seguridad de la base actual antes de reemplazarla, por si fue un "
    "error.\n\n"
    "¿Continuar?");

const QString CONSEJO_PORTAL = QStringLiteral(
    "Creá el punto de venta y el depósito de esta terminal en el portal web, verificá la conexión y volvé a "
    "intentar.");

// Without the cloud hooks (listar_opciones, asignar).
const char* const SIN_CLIENTE_NUBE = "Esta PC no inició sesión en la cuenta del negocio en el portal.";

const QString SIN_PORTAL_PARA_ACCESO = QStringLiteral(
    "Para recuperar el acceso hace falta la cuenta del negocio en la nube, y esta PC no tiene configurado el "
    "servidor del portal. Elegí otra opción.");

QString texto(const std::exception& error) { return QString::fromStdString(error.what()); }

QString con_detalle(const QString& mensaje, const std::exception& error) {
    return mensaje + QStringLiteral("\n\nDetalle técnico: ") + texto(error);
}

// `encodeName` gives the 8-bit form that native file functions expect, so names with accents reach
// the file system intact.
std::filesystem::path ruta_de(const QString& archivo) {
    return std::filesystem::path(QFile::encodeName(archivo).toStdString());
}

// The path is made absolute and its dots resolved so the operator can find the copy:
// "datos/../copias/x.db" run from /opt reads "/opt/copias/x.db". This is text work on the path,
// done without needing the file.
QString texto_borrado_hecho(const std::filesystem::path& copia) {
    return QStringLiteral("Se borraron todos los datos de esta PC.\n\nEl respaldo de seguridad de la base anterior "
                          "quedó en:\n") +
           QString::fromStdString(std::filesystem::absolute(copia).lexically_normal().string()) +
           QStringLiteral("\n\nVarnel se va a abrir de nuevo.");
}

// An empty server address means this PC has no portal.
bool hay_portal(const AppConfig& config) { return !config.copia(&AppConfig::portal).servidor_url.empty(); }

// One run of the offer. Whether there is a portal is read once at construction, so the option, the
// identity dialog and the login fallback agree even if the configuration changes meanwhile.
class Oferta {
public:
    Oferta(const DependenciasReinicio& dependencias, const AppConfig& config, QWidget* parent)
        : d_(dependencias), con_portal_(hay_portal(config)), parent_(parent) {}

    std::string ejecutar() {
        const auto opcion =
            d_.elegir_opcion ? d_.elegir_opcion(parent_) : ReiniciarInstalacionDialog::elegir_opcion(parent_);
        if (!opcion) return REINICIO_CANCELADO;
        if (*opcion == ReiniciarInstalacionDialog::ACCESO) return recuperar_acceso();
        if (*opcion == ReiniciarInstalacionDialog::BORRAR) return borrar();
        if (*opcion == ReiniciarInstalacionDialog::RESTAURAR) return restaurar(false);
        if (*opcion == ReiniciarInstalacionDialog::RESTAURAR_NUEVA) return restaurar(true);
        // An option not listed above counts as a cancellation.
        return REINICIO_CANCELADO;
    }

private:
    // Changes nothing itself: after the operator agrees it answers REINICIO_ACCESO, and acting on
    // that is the caller's part.
    std::string recuperar_acceso() {
        if (!con_portal_) {
            mensajes().advertencia(parent_, TITULO_REINICIO, SIN_PORTAL_PARA_ACCESO);
            return REINICIO_CANCELADO;
        }
        return mensajes().pregunta(parent_, TITULO_REINICIO, TEXTO_ACCESO, false) ? REINICIO_ACCESO
                                                                                    : REINICIO_CANCELADO;
    }

    // Nothing is touched until both the identity check and the typed word have passed. From the
    // wipe on there is no way back to a cancellation, except through `tras_fallo` when the wipe
    // itself throws.
    std::string borrar() {
        if (!identidad_verificada(TITULO_BORRAR)) return REINICIO_CANCELADO;
        if (!mensajes().pedir_confirmacion_escrita(parent_, TITULO_BORRAR, TEXTO_BORRAR, QStringLiteral("BORRAR")))
            return REINICIO_CANCELADO;
        // Logged before the hook runs, so the request leaves a trace even if the wipe fails.
        spdlog::warn("Borrado total de la base solicitado desde 'Reiniciar instalación'");
        // Declared outside the `try` because the closing notice needs the path of the safety copy.
        std::filesystem::path copia;
        try {
            copia = d_.borrado_total();
        } catch (const std::exception& e) {
            spdlog::error("Falló el borrado total de la base: {}", e.what());
            mensajes().advertencia(parent_, QStringLiteral("No se pudo borrar"),
                                   con_detalle(QStringLiteral("No se pudieron borrar los datos."), e));
            return tras_fallo();
        }
        // No password of the wiped installation stays stored.
        if (d_.olvidar_login_recordado) {
            try {
                // A failure here is just logged: the data is already gone, so the notice and the
                // relaunch must still happen.
                d_.olvidar_login_recordado();
            } catch (const std::exception& e) {
                spdlog::warn("No se pudo olvidar el ingreso recordado: {}", e.what());
            }
        }
        // Shown before relaunching, while this process can still tell the operator where the copy
        // is.
        mensajes().informacion(parent_, TITULO_BORRAR, texto_borrado_hecho(copia));
        return relanzar();
    }

    // Restores a backup, either as it was or as a new terminal that needs a point of sale. The
    // point of sale is picked before the files, so a portal problem shows up early, but it is
    // assigned after the final confirmation, so cancelling any earlier question assigns nothing.
    std::string restaurar(bool como_terminal_nueva) {
        if (!identidad_verificada(TITULO_RESTAURAR)) return REINICIO_CANCELADO;

        std::optional<std::string> token;
        std::optional<OpcionPuntoVenta> punto_venta;
        if (como_terminal_nueva) {
            std::vector<OpcionPuntoVenta> opciones;
            try {
                // Thrown inside the `try` so that a missing hook ends like a failed listing, with
                // the message followed by the advice about the portal.
                if (!d_.listar_opciones) throw SyncNoDisponibleError(SIN_CLIENTE_NUBE);
                // Read after the identity check, which may just have signed in to the portal. It
                // may be empty; the same value is used for the listing and later for the
                // assignment.
                token = d_.token_portal ? d_.token_portal() : std::nullopt;
                opciones = d_.listar_opciones(token);
            } catch (const std::exception& e) {
                mensajes().advertencia(parent_, TITULO_TERMINAL_NUEVA, texto(e) + QStringLiteral("\n\n") + CONSEJO_PORTAL);
                return REINICIO_CANCELADO;
            }
            punto_venta = d_.elegir_punto_venta ? d_.elegir_punto_venta(opciones, parent_)
                                                : ElegirPuntoVentaDialog::elegir(opciones, parent_);
            if (!punto_venta) return REINICIO_CANCELADO;
        }

        const QString archivo = abrir_archivo(QStringLiteral("Backup descargado del portal"),
                                              QStringLiteral("Backup cifrado (*.enc);;Todos (*)"));
        // An empty path is how a cancelled file dialog arrives, here and for the key below.
        if (archivo.isEmpty()) return REINICIO_CANCELADO;
        const QString clave = abrir_archivo(QStringLiteral("Clave de recuperación"), QStringLiteral("Clave (*.key)"));
        if (clave.isEmpty()) return REINICIO_CANCELADO;

        // The first part depends on the mode, since a new terminal starts with stock and sales at
        // zero while a plain restore brings them back; the second part holds for both.
        const QString pregunta =
            (como_terminal_nueva ? TEXTO_RESTAURAR_NUEVA : TEXTO_RESTAURAR) + TEXTO_RESTAURAR_COMUN;
        if (!mensajes().pregunta(parent_, TITULO_RESTAURAR, pregunta, false)) return REINICIO_CANCELADO;

        // Set just for a new terminal, so a plain restore skips this. It runs before the restore
        // so that a refused assignment ends the operation before the data base is replaced.
        if (punto_venta) {
            try {
                if (!d_.asignar) throw SyncNoDisponibleError(SIN_CLIENTE_NUBE);
                d_.asignar(token, *punto_venta);
            } catch (const std::exception& e) {
                mensajes().advertencia(parent_, QStringLiteral("No se pudo asignar el punto de venta"), texto(e));
                return REINICIO_CANCELADO;
            }
        }

        try {
            d_.restaurar_backup(ruta_de(archivo), ruta_de(clave), como_terminal_nueva);
        } catch (const std::exception& e) {
            spdlog::error("Falló la restauración del backup: {}", e.what());
            mensajes().advertencia(
                parent_, QStringLiteral("No se pudo restaurar"),
                con_detalle(QStringLiteral("Revisá que la clave corresponda al backup elegido. La base en uso no se "
                                           "modificó."),
                            e));
            // The hook may have closed the composition root before failing, so the answer depends
            // on `container_cerrado` and is not simply a cancellation.
            return tras_fallo();
        }
        spdlog::warn("Restauración de backup solicitada desde 'Reiniciar instalación'");
        return relanzar();
    }

    // Local credentials of a user whose role holds the backups permission, else the cloud account.
    bool identidad_verificada(const QString& titulo) {
        const auto credenciales = d_.pedir_credenciales ? d_.pedir_credenciales(parent_, titulo, con_portal_)
                                                        : VerificacionIdentidadDialog::pedir(parent_, titulo, con_portal_);
        if (!credenciales) return false;
        // The user name is trimmed but the password is not, since spaces can be part of it.
        const std::string usuario = credenciales->usuario.trimmed().toStdString();
        const std::string password = credenciales->password.toStdString();

        // Holds the last failure alone. If the local login fails and then the portal login does
        // too, the operator reads the portal's message.
        QString ultimo_fallo;
        try {
            const Usuario autorizante = d_.login(usuario, password);
            // A correct password is not enough. A missing permission throws into the same `catch`
            // as a bad login, so a user without it goes on to the portal attempt below.
            d_.requiere_sin_elevacion(autorizante, permisos::CONFIGURACION_BACKUPS);
            return true;
        } catch (const std::exception& e) {
            ultimo_fallo = texto(e);
        }
        if (con_portal_) {
            try {
                // The same typed pair is tried again, the user field now serving as the email.
                d_.iniciar_sesion_portal(usuario, password);
                return true;
            } catch (const std::exception& e) {
                ultimo_fallo = texto(e);
            }
        }
        mensajes().advertencia(parent_, QStringLiteral("Sin permiso"), ultimo_fallo);
        return false;
    }

    QString abrir_archivo(const QString& titulo, const QString& filtro) {
        if (d_.abrir_archivo) return d_.abrir_archivo(parent_, titulo, filtro);
        return DialogoAbrirArchivo::elegir(parent_, titulo, filtro);
    }

    // A failed maintenance step leaves the data base file as it was; a closed composition root
    // cannot serve this process any longer, so a new one takes over.
    std::string tras_fallo() {
        // The hook is optional; when it is not set the process is taken to be still usable and the
        // offer ends as cancelled.
        if (d_.container_cerrado && d_.container_cerrado()) return relanzar();
        return REINICIO_CANCELADO;
    }

    // Answers REINICIO_RELANZADO even when the new process could not be started. The callers get
    // here after a finished wipe or restore, or with the composition root closed, so this process
    // has to end either way and the operator is told to open Varnel by hand.
    std::string relanzar() {
        try {
            d_.relanzar();
        } catch (const std::exception& e) {
            spdlog::error("No se pudo volver a abrir Varnel: {}", e.what());
            mensajes().advertencia(
                parent_, TITULO_REINICIO,
                con_detalle(QStringLiteral("Varnel se va a cerrar y no pudo volver a abrirse solo. Abrilo de nuevo."),
                            e));
        }
        return REINICIO_RELANZADO;
    }

    // Held by reference, so the dependencies must outlive the offer.
    const DependenciasReinicio& d_;
    const bool con_portal_;
    QWidget* parent_;
};

}  // namespace

// Binds the login and portal hooks. The lambdas capture the three services by reference, so these
// must outlive the returned object and its copies. The maintenance hooks stay empty until
// `completar_mantenimiento`.
DependenciasReinicio dependencias_reinicio(AuthService& auth_service, Autorizador& autorizador,
                                           ICuentaPortal& cuenta_portal) {
    DependenciasReinicio d;
    d.login = [&auth_service](const std::string& username, const std::string& password) {
        return auth_service.login(username, password);
    };
    d.requiere_sin_elevacion = [&autorizador](const Usuario& usuario, std::string_view permiso) {
        // Must be a named local: it lives until the lambda returns and so covers the check on the
        // next line, while a discarded temporary would be destroyed before it.
        const auto suspension = autorizador.sin_elevacion();
        autorizador.requiere(usuario, permiso);
    };
    d.iniciar_sesion_portal = [&cuenta_portal](const std::string& email, const std::string& password) {
        cuenta_portal.iniciar_sesion(email, password);
    };
    d.token_portal = [&cuenta_portal] { return cuenta_portal.token_actual(); };
    return d;
}

// Adds the maintenance hooks to `d`. `config` is captured by reference and must outlive them.
void completar_mantenimiento(DependenciasReinicio& d, const AppConfig& config, MantenimientoReinicio mantenimiento) {
    // Shared because several hooks need the same object and `std::function` copies its callable;
    // it lives as long as any of those hooks does.
    auto m = std::make_shared<MantenimientoReinicio>(std::move(mantenimiento));
    // `raiz()` is asked for when the wipe runs, not when the hook is set; the restore does the
    // same.
    d.borrado_total = [m, &config] { return ejecutar_borrado_total(m->raiz(), config, m->opciones); };
    // Filled in just when empty, so a hook the caller has set is kept. The other hooks here are
    // overwritten.
    if (!d.olvidar_login_recordado) {
        d.olvidar_login_recordado = [] {
            QSettings settings(QStringLiteral("Varnel"), QStringLiteral("Varnel"));
            LoginController::olvidar_recordado(settings);
        };
    }
    d.restaurar_backup = [m, &config](const std::filesystem::path& archivo, const std::filesystem::path& clave,
                                      bool como_terminal_nueva) {
        ejecutar_restauracion_backup(m->raiz(), config, archivo, clave, como_terminal_nueva, m->opciones);
    };
    d.relanzar = [m] { relanzar_app(m->lanzador); };
    // May be empty, which `tras_fallo` allows for.
    d.container_cerrado = m->container_cerrado;
}

// The offer is a temporary that ends with this call, so `dependencias` has to stay alive no longer
// than that.
std::string _ofrecer_reinicio_instalacion(const DependenciasReinicio& dependencias, const AppConfig& config,
                                          QWidget* parent) {
    return Oferta(dependencias, config, parent).ejecutar();
}

// Builds the form and leaves the checking of what is typed to `identidad_verificada`. The widgets
// are children of the dialog and are deleted with it.
VerificacionIdentidadDialog::VerificacionIdentidadDialog(QWidget* parent, const QString& titulo, bool con_portal)
    : QDialog(parent) {
    setWindowTitle(titulo);
    setModal(true);
    setMinimumWidth(360);
    aplicar_sombra_modal(this);

    auto* layout = new QVBoxLayout(this);
    // One pair of fields serves both kinds of account, so the text mentions the portal email just
    // when the portal will be tried.
    explicacion_ = new QLabel(
        con_portal ? QStringLiteral("Ingresá el usuario y la contraseña de un administrador de esta PC, o el email "
                                    "y la contraseña de la cuenta de Varnel (portal).")
                   : QStringLiteral("Ingresá el usuario y la contraseña de un administrador de esta PC."),
        this);
    explicacion_->setWordWrap(true);
    layout->addWidget(explicacion_);

    usuario_ = new QLineEdit(this);
    usuario_->setPlaceholderText(QStringLiteral("Usuario"));
    layout->addWidget(usuario_);
    password_ = new QLineEdit(this);
    password_->setPlaceholderText(QStringLiteral("Contraseña"));
    password_->setEchoMode(QLineEdit::Password);
    layout->addWidget(password_);

    botones_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(botones_);
    // Accepting closes the dialog whatever the fields hold; empty ones are passed on like any
    // others.
    connect(botones_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    usuario_->setFocus();
}

// Blocks until the dialog closes. The credentials are returned by value because the dialog is
// destroyed on return.
std::optional<CredencialesReinicio> VerificacionIdentidadDialog::pedir(QWidget* parent, const QString& titulo,
                                                                      bool con_portal) {
    VerificacionIdentidadDialog dialogo(parent, titulo, con_portal);
    if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
    return dialogo.credenciales();
}

// Gives the text exactly as typed; trimming the user name happens in `identidad_verificada`.
CredencialesReinicio VerificacionIdentidadDialog::credenciales() const {
    return {usuario_->text(), password_->text()};
}

// The button belongs to the button box, so the pointer is valid while the dialog lives and must
// not be deleted.
QPushButton* VerificacionIdentidadDialog::boton_ok() const { return botones_->button(QDialogButtonBox::Ok); }

}  // namespace varnel
