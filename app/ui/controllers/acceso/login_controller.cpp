/*
 * Carries a login attempt from the view to either an autenticado signal or an error message on
 * that view. The constructor prefills the form from the stored settings and connects the view's
 * signal; after that, intentar, verificar and tras_minimo run in this order, and the attempt ends
 * in fallar or in the signal. cargando_ and inicio_ms_ are shared along the way: the first blocks
 * a second attempt, the second marks when loading began. Clock and deferral are injected
 * functions, so the flow does not depend on real time.
 */
#include "ui/controllers/acceso/login_controller.h"

#include <QTimer>
#include <chrono>
#include <exception>
#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"

namespace varnel {

namespace {

int64_t reloj_monotono_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void diferir_qt(int ms, QObject* contexto, std::function<void()> accion) {
    QTimer::singleShot(ms, contexto, std::move(accion));
}

}  // namespace

LoginController::LoginController(LoginView* view, AuthService& auth_service, DependenciasLogin d,
                                 QObject* parent)
    : QObject(parent),
      view_(view),
      auth_service_(auth_service),
      settings_(d.settings),
      recordado_(d.recordado),
      reloj_ms_(d.reloj_ms ? std::move(d.reloj_ms) : reloj_monotono_ms),
      diferir_(d.diferir ? std::move(d.diferir) : diferir_qt) {
    // The raw pointer is what the methods use; the unique_ptr is filled only for the fallback. An
    // injected object stays the caller's and must outlive this controller.
    if (!settings_) {
        settings_propio_ = std::make_unique<QSettings>(QStringLiteral("Varnel"), QStringLiteral("Varnel"));
        settings_ = settings_propio_.get();
    }
    if (!recordado_) {
        recordado_propio_ = std::make_unique<LoginRecordado>();
        recordado_ = recordado_propio_.get();
    }

    connect(view, &LoginView::intento_login, this, &LoginController::intentar);

    const QString ultimo = settings_->value(CLAVE_ULTIMO_USUARIO).toString();
    if (!ultimo.isEmpty()) view->precargar_usuario(ultimo);

    if (!recordado_->recordar_password_disponible()) {
        view->ocultar_opcion_recordar();
        return;
    }
    // A password is prefilled only beside a stored user name, with the flag set and a stored text
    // that descifrar can open; otherwise the field stays empty.
    if (ultimo.isEmpty() || !settings_->value(CLAVE_RECORDAR, false).toBool()) return;
    const QString guardada = settings_->value(CLAVE_PASSWORD).toString();
    if (guardada.isEmpty()) return;
    if (std::optional<std::string> clara = recordado_->descifrar(guardada.toStdString()))
        view->precargar_password(QString::fromStdString(*clara));
}

LoginController::~LoginController() = default;

void LoginController::olvidar_recordado(QSettings& settings) {
    settings.remove(CLAVE_PASSWORD);
    settings.remove(CLAVE_RECORDAR);
    settings.remove(CLAVE_ULTIMO_USUARIO);
    settings.sync();
}

void LoginController::intentar(const QString& username, const QString& password) {
    // Only fallar clears cargando_, so after a successful login further attempts on this
    // controller are ignored.
    if (cargando_ || !view_) return;
    if (username.isEmpty() || password.isEmpty()) {
        view_->mostrar_error(QStringLiteral("Ingresá usuario y contraseña"));
        return;
    }
    cargando_ = true;
    inicio_ms_ = reloj_ms_();
    view_->iniciar_carga();
    // Even a zero delay returns to the event loop first, which lets the loading layer paint before
    // login blocks the thread. The strings are captured by value because the references end with
    // this call.
    diferir_(0, this, [this, username, password] { verificar(username, password); });
}

void LoginController::verificar(const QString& username, const QString& password) {
    std::optional<Usuario> usuario;
    QString mensaje;
    try {
        usuario = auth_service_.login(username.toStdString(), password.toStdString());
    } catch (const DomainError& e) {
        mensaje = QString::fromStdString(e.mensaje());
    } catch (const std::exception& e) {
        spdlog::error("Falló la verificación del usuario '{}': {}", username.toStdString(), e.what());
        mensaje = QStringLiteral("No se pudo verificar el usuario: ") + QString::fromStdString(e.what());
    }
    if (!usuario) {
        tras_minimo([this, mensaje] { fallar(mensaje); });
        return;
    }
    // Stores the name returned by the service, not the typed text.
    settings_->setValue(CLAVE_ULTIMO_USUARIO, QString::fromStdString(usuario->username));
    recordar(*usuario, password);
    settings_->sync();
    tras_minimo([this, u = *usuario] { emit autenticado(u); });
}

void LoginController::tras_minimo(std::function<void()> accion) {
    // Started at 1000 and now at 1250 leaves 600 - 250 = 350 ms to wait; at 1700 the result is
    // -100 and the action runs at once.
    const int64_t restante = MINIMO_CARGA_MS - (reloj_ms_() - inicio_ms_);
    if (restante > 0) {
        diferir_(static_cast<int>(restante), this, std::move(accion));
    } else {
        accion();
    }
}

void LoginController::fallar(const QString& mensaje) {
    cargando_ = false;
    if (!view_) return;
    view_->terminar_carga();
    view_->mostrar_error(mensaje);
}

void LoginController::recordar(const Usuario& usuario, const QString& password) {
    if (!recordado_->recordar_password_disponible() || !view_) return;
    if (view_->recordar_check()->isChecked()) {
        try {
            // Encrypting comes before both writes, so a failure leaves no new flag or password and
            // falls through to the clearing below, as an unticked box does.
            const std::string protegida = recordado_->cifrar(password.toStdString());
            settings_->setValue(CLAVE_RECORDAR, true);
            settings_->setValue(CLAVE_PASSWORD, QString::fromStdString(protegida));
            return;
        } catch (const std::exception& e) {
            // Never fall back to storing it in clear.
            spdlog::warn("No se pudo recordar la contraseña de '{}': {}", usuario.username, e.what());
        }
    }
    settings_->setValue(CLAVE_RECORDAR, false);
    settings_->remove(CLAVE_PASSWORD);
}

}  // namespace varnel
