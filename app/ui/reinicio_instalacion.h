#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QString>

#include "domain/config/app_config.h"
#include "domain/entities/usuario.h"
#include "domain/portal/cuenta_portal.h"
#include "domain/portal/opcion_punto_venta.h"
#include "infrastructure/persistence/mantenimiento_base.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnel {

class AuthService;
class Autorizador;

// Answers of _ofrecer_reinicio_instalacion.
inline constexpr char REINICIO_CANCELADO[] = "cancelado";
inline constexpr char REINICIO_ACCESO[] = "acceso";
inline constexpr char REINICIO_RELANZADO[] = "relanzado";

struct CredencialesReinicio {
    QString usuario;
    QString password;
};

// What the installation reset uses. An empty dialog member takes the real dialog; an empty
// cloud member (listar_opciones, asignar) answers that the terminal is not linked to the cloud.
struct DependenciasReinicio {
    // The active local user with these credentials; throws (CredencialesInvalidasError) otherwise.
    std::function<Usuario(const std::string& username, const std::string& password)> login;
    // Throws PermisoDenegadoError unless the user's role holds the permission. Never asks for a
    // supervisor code.
    std::function<void(const Usuario& usuario, std::string_view permiso)> requiere_sin_elevacion;
    // The cloud account's sign-in (ICuentaPortal::iniciar_sesion) and its kept token.
    std::function<void(const std::string& email, const std::string& password)> iniciar_sesion_portal;
    std::function<std::optional<std::string>()> token_portal;
    // The cloud service's point-of-sale options for this terminal, and the reservation of one
    // (which also saves the section `terminal` of the configuration). SyncNoDisponibleError.
    std::function<std::vector<OpcionPuntoVenta>(const std::optional<std::string>& token)> listar_opciones;
    std::function<void(const std::optional<std::string>& token, const OpcionPuntoVenta& opcion)> asignar;

    // Maintenance of the data base in use: safety copy, the composition root closed, the file
    // deleted or replaced. The wipe answers where its safety copy was written. The restore fails
    // before any change when the key does not open the backup.
    std::function<std::filesystem::path()> borrado_total;
    // Forgets the login screen's remembered user and password (after a wipe).
    std::function<void()> olvidar_login_recordado;
    std::function<void(const std::filesystem::path& archivo, const std::filesystem::path& clave,
                       bool como_terminal_nueva)>
        restaurar_backup;
    // Starts a new process of the program.
    std::function<void()> relanzar;
    // Whether the composition root has been closed (then this process cannot go on using it).
    std::function<bool()> container_cerrado;

    // Dialogs.
    std::function<std::optional<std::string>(QWidget* parent)> elegir_opcion;
    std::function<std::optional<OpcionPuntoVenta>(const std::vector<OpcionPuntoVenta>& opciones, QWidget* parent)>
        elegir_punto_venta;
    std::function<std::optional<CredencialesReinicio>(QWidget* parent, const QString& titulo, bool con_portal)>
        pedir_credenciales;
    // Open-file dialog (no starting folder); an empty text when cancelled.
    std::function<QString(QWidget* parent, const QString& titulo, const QString& filtro)> abrir_archivo;
};

// Fills the sign-in, permission check and cloud account from the real pieces (the point-of-sale
// options and their reservation are the composition root's, over its cloud client).
DependenciasReinicio dependencias_reinicio(AuthService& auth_service, Autorizador& autorizador,
                                           ICuentaPortal& cuenta_portal);

// What the wipe and the restore need of the composition root and the program.
struct MantenimientoReinicio {
    // The composition root as the maintenance closes it, taken when the operation starts.
    std::function<RaizComposicion()> raiz;
    std::function<bool()> container_cerrado;
    // Its descifrar_y_verificar opens the downloaded backups (required by the restore).
    OpcionesMantenimiento opciones;
    // Empty: the program's own executable.
    LanzadorApp lanzador;
};

// Fills borrado_total, restaurar_backup, relanzar and container_cerrado with the maintenance
// operations over `config` (which must outlive `dependencias`), and, when empty,
// olvidar_login_recordado with the per-user settings of the application.
void completar_mantenimiento(DependenciasReinicio& dependencias, const AppConfig& config,
                             MantenimientoReinicio mantenimiento);

// Runs the installation reset over `parent` (the login screen) and answers REINICIO_CANCELADO
// (nothing changed but, after a failed restore as a new terminal, its point-of-sale assignment),
// REINICIO_ACCESO (nothing changed; show the first run in access-recovery mode) or
// REINICIO_RELANZADO (the data base was wiped or replaced, or the composition root was closed;
// a new process has been started and this one must quit without using the container).
std::string _ofrecer_reinicio_instalacion(const DependenciasReinicio& dependencias, const AppConfig& config,
                                          QWidget* parent);

// Asks for the credentials of the person who authorises a wipe or a restore.
class VerificacionIdentidadDialog : public QDialog {
    Q_OBJECT
public:
    VerificacionIdentidadDialog(QWidget* parent, const QString& titulo, bool con_portal);

    // Modal; the two texts as typed, or none when cancelled.
    static std::optional<CredencialesReinicio> pedir(QWidget* parent, const QString& titulo, bool con_portal);

    CredencialesReinicio credenciales() const;

    QLabel* explicacion() const { return explicacion_; }
    QLineEdit* campo_usuario() const { return usuario_; }
    QLineEdit* campo_password() const { return password_; }
    QPushButton* boton_ok() const;

private:
    QLabel* explicacion_;
    QLineEdit* usuario_;
    QLineEdit* password_;
    QDialogButtonBox* botones_;
};

}  // namespace varnel
