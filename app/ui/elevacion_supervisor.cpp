/*
 * Lets a user without a permission go on when a supervisor's code is typed, and remembers the
 * answer for a short while. operator() is the way in: it consults the maps of grants and refusals
 * and only then lets pedir_codigo() open dialogs. The answer is stored with its expiry in one of
 * the two maps. descripcion() supplies the readable name of the permission for the prompts.
 */
#include "ui/elevacion_supervisor.h"

#include <algorithm>

#include <QApplication>
#include <QThread>
#include <QWidget>

#include "domain/entities/auditoria.h"
#include "log/log.h"
#include "ui/mensajes.h"

namespace varnel {

namespace {

QWidget* padre_de_dialogos() {
    // A modal dialog blocks the other windows, so the question must open over it. The result is
    // null when no window is active.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

bool en_hilo_de_interfaz() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

ElevacionSupervisor::ElevacionSupervisor(IUsuarioRepository& usuario_repo, IRolRepository& rol_repo,
                                         IAuditoriaRepository& auditoria_repo, const IPasswordHasher& hasher,
                                         RelojMonotonico reloj)
    : usuarios_(&usuario_repo),
      roles_(&rol_repo),
      auditoria_(&auditoria_repo),
      hasher_(&hasher),
      reloj_(std::move(reloj)) {}

bool ElevacionSupervisor::operator()(const Usuario& usuario, const std::string& permiso) {
    if (!en_hilo_de_interfaz()) return false;
    // The key joins user and permission, so a grant for one permission does not open another.
    const Clave clave{usuario.id, permiso};
    const Instante ahora = reloj_();
    if (auto it = concesiones_.find(clave); it != concesiones_.end() && ahora < it->second) return true;
    if (auto it = rechazos_.find(clave); it != rechazos_.end() && ahora < it->second) return false;

    const bool concedido = pedir_codigo(usuario, permiso);
    // The clock is read again because the dialog may stay open for long: after 20 s of typing, a 3
    // s refusal counted from `ahora` would already be over.
    const Instante fin = reloj_();
    if (concedido) {
        concesiones_[clave] = fin + DURACION_CONCESION;
    } else {
        rechazos_[clave] = fin + DURACION_RECHAZO;
    }
    return concedido;
}

bool ElevacionSupervisor::pedir_codigo(const Usuario& usuario, const std::string& permiso) {
    QWidget* padre = padre_de_dialogos();
    const std::vector<Usuario> activos = usuarios_->listar_activos();
    const QString accion = QString::fromStdString(descripcion(permiso));
    const bool hay_codigos = std::any_of(activos.begin(), activos.end(), [](const Usuario& u) {
        return u.codigo_supervisor_hash && !u.codigo_supervisor_hash->empty();
    });
    // With no code configured nothing typed could match, so the user gets an explanation instead
    // of a prompt.
    if (!hay_codigos) {
        mensajes().advertencia(padre, QStringLiteral("Sin permiso"),
                               QStringLiteral("Tu usuario no tiene permiso para: ") + accion +
                                   QStringLiteral(".\n\nNo hay ningún usuario con código de supervisor "
                                                  "configurado — cargá uno en Configuración → Usuarios "
                                                  "para poder autorizarlo."));
        return false;
    }
    const QString etiqueta = QStringLiteral("Tu usuario no tiene permiso para:\n") + accion +
                             QStringLiteral("\n\nCódigo de supervisor:");
    // A wrong code asks again. The loop ends only with a matching code or with a cancelled prompt,
    // which is the refusal.
    while (true) {
        const auto codigo =
            mensajes().pedir_texto(padre, QStringLiteral("Autorización de supervisor"), etiqueta, QString(), true);
        if (!codigo) return false;
        if (coincide_codigo_supervisor(activos, codigo->toStdString(), *hasher_)) break;
        mensajes().advertencia(padre, QStringLiteral("Código inválido"),
                               QStringLiteral("Código de supervisor incorrecto"));
    }
    log_info("Permiso {} autorizado con código de supervisor a {}", permiso, usuario.username);
    // The audit entry is filed under the user who asked and needs that id; without one only the
    // log line remains.
    if (usuario.id) {
        auditoria_->registrar(*usuario.id, "autorizacion_supervisor", "usuario", *usuario.id,
                              DetalleAuditoria{{"permiso", permiso}});
    }
    return true;
}

const std::string& ElevacionSupervisor::descripcion(const std::string& permiso) {
    if (!descripciones_) {
        // The map is filled apart and moved in at the end, so a failed read leaves
        // `descripciones_` empty and the next call tries again.
        std::map<std::string, std::string> mapa;
        for (const auto& info : roles_->listar_catalogo_permisos()) {
            const bool sin_texto = !info.descripcion || info.descripcion->empty();
            mapa[info.codigo] = sin_texto ? info.codigo : *info.descripcion;
        }
        descripciones_ = std::move(mapa);
    }
    auto it = descripciones_->find(permiso);
    // An unknown code is stored as its own description, which gives the returned reference an
    // entry to point to.
    if (it == descripciones_->end()) it = descripciones_->emplace(permiso, permiso).first;
    return it->second;
}

}  // namespace varnel
