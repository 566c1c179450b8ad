/*
 * Checks the typed e-mail and password, runs the service call selected by modo_ and ends in an
 * autenticado signal or an error on the view. The service call is synchronous, so en_curso_ and
 * the disabled button guard against a second attempt for its duration, and both are restored
 * before the outcome is shown.
 */
#include "ui/controllers/acceso/primer_ingreso_controller.h"

#include <exception>
#include <optional>
#include <spdlog/spdlog.h>

#include "domain/exceptions/errores.h"
#include "ui/cursor_espera.h"

namespace varnel {

PrimerIngresoController::PrimerIngresoController(PrimerIngresoView* view, PrimerIngresoService& service,
                                                 ModoPrimerIngreso modo, QObject* parent)
    : QObject(parent), view_(view), service_(service), modo_(modo) {
    connect(view, &PrimerIngresoView::intento_ingreso, this, &PrimerIngresoController::intentar);
}

void PrimerIngresoController::intentar(const QString& email, const QString& password) {
    if (en_curso_ || !view_) return;
    if (email.isEmpty() || password.isEmpty()) {
        view_->mostrar_error(QStringLiteral("Ingresá tu email y contraseña"));
        return;
    }
    if (!email.contains(u'@')) {
        view_->mostrar_error(QStringLiteral(
            "Ingresá un email, no un nombre de usuario. Los demás usuarios se crean después, en "
            "Configuración > Usuarios."));
        return;
    }

    std::optional<Usuario> usuario;
    QString mensaje;
    en_curso_ = true;
    view_->boton_ingresar()->setEnabled(false);
    {
        // The inner block ends the cursor object's life before an error is displayed or the signal
        // is emitted.
        CursorEspera espera;
        try {
            usuario = modo_ == ModoPrimerIngreso::PRIMER_INGRESO
                          ? service_.completar(email.toStdString(), password.toStdString())
                          : service_.reiniciar_instalacion(email.toStdString(), password.toStdString());
        } catch (const SyncNoDisponibleError& e) {
            // Handled ahead of DomainError so that a connection failure gets its own prefix.
            mensaje = QStringLiteral("No se pudo conectar con el portal: ") + QString::fromStdString(e.mensaje());
        } catch (const DomainError& e) {
            mensaje = QString::fromStdString(e.mensaje());
        } catch (const std::exception& e) {
            spdlog::error("Falló el primer ingreso de '{}': {}", email.toStdString(), e.what());
            mensaje = QStringLiteral("No se pudo guardar el usuario: ") + QString::fromStdString(e.what());
        }
    }
    en_curso_ = false;
    // The view may have been destroyed during the call; in that case nothing is shown and no
    // signal goes out, even after a success.
    if (!view_) return;
    view_->boton_ingresar()->setEnabled(true);
    if (!usuario) {
        view_->mostrar_error(mensaje);
        return;
    }
    emit autenticado(*usuario);
}

}  // namespace varnel
