/*
 * Turns a DomainError into a warning box, choosing the title by a runtime type test so that
 * callers need a single catch clause.
 */
#include "ui/controllers/usuarios/avisos_de_gestion.h"

#include "ui/mensajes.h"

namespace varnel {

void avisar(QWidget* padre, const QString& titulo, const DomainError& e) {
    mensajes().advertencia(padre, titulo, QString::fromStdString(e.mensaje()));
}

void avisar_fallo(QWidget* padre, const QString& accion, const DomainError& e) {
    avisar(padre, dynamic_cast<const PermisoDenegadoError*>(&e) ? QStringLiteral("Sin permiso") : accion, e);
}

}  // namespace varnel
