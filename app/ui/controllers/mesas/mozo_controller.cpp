/*
 * Turns the requests of the waiters view into service calls made as the signed-in user, and
 * redraws the list after each success. Writes run through intentar(), whose result decides whether
 * recargar() follows. No waiter is kept between calls: both the redraw and the edit form start
 * from a fresh listing, so the service stays the only source of the data.
 */
#include "ui/controllers/mesas/mozo_controller.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "domain/exceptions/errores.h"
#include "ui/mensajes.h"
#include "ui/views/mesas/mozo_form_dialog.h"
#include "ui/views/mesas/mozos_view.h"

namespace varnel {

MozoController::MozoController(MozosView& view, MozoService& mozo_service, Usuario usuario_actual, QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](MozoFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      view_(view),
      servicio_(mozo_service),
      usuario_actual_(std::move(usuario_actual)) {
    connect(&view_, &MozosView::solicitar_nuevo, this, &MozoController::nuevo);
    connect(&view_, &MozosView::solicitar_editar, this, [this](qint64 id) { editar(id); });
    connect(&view_, &MozosView::solicitar_baja, this, [this](qint64 id) {
        if (intentar(QStringLiteral("No se pudo dar de baja"), [&] { servicio_.dar_de_baja(usuario_actual_, id); })) {
            recargar();
        }
    });
    connect(&view_, &MozosView::solicitar_reactivar, this, [this](qint64 id) {
        if (intentar(QStringLiteral("No se pudo reactivar"), [&] { servicio_.reactivar(usuario_actual_, id); })) {
            recargar();
        }
    });
    recargar();
}

// Runs from the constructor too, so a DomainError is swallowed here instead of opening a warning
// box; the view is then refreshed with no rows.
void MozoController::recargar() {
    std::vector<Mozo> mozos;
    try {
        mozos = servicio_.listar(usuario_actual_);
    } catch (const DomainError&) {
    }
    std::vector<FilaMozo> filas;
    // Each listed waiter must have an id, because the optional is read unchecked. Of the code, the
    // row gets only whether a hash is stored.
    for (const Mozo& m : mozos) filas.push_back({*m.id, QString::fromStdString(m.nombre), !m.codigo_hash.empty(), m.activo});
    view_.refrescar(filas);
}

// Only DomainError becomes a warning and false; any other exception passes through to the caller.
bool MozoController::intentar(const QString& titulo, const std::function<void()>& operacion, const QString& prefijo) {
    try {
        operacion();
        return true;
    } catch (const DomainError& e) {
        mensajes().advertencia(&view_, titulo, prefijo + QString::fromStdString(e.mensaje()));
        return false;
    }
}

void MozoController::nuevo() {
    // The suggestion is optional: if the service refuses it, the form still opens, and a refusal
    // of the creation itself is shown later.
    std::optional<QString> sugerido;
    try {
        sugerido = QString::fromStdString(servicio_.proximo_codigo(usuario_actual_));
    } catch (const DomainError&) {
    }
    MozoFormDialog form(sugerido, std::nullopt, &view_);
    if (!ejecutar_formulario(form)) return;
    const std::string nombre = form.nombre().toStdString();
    const std::string codigo = form.codigo().toStdString();
    if (intentar(QStringLiteral("No se pudo agregar"), [&] { servicio_.crear(usuario_actual_, nombre, codigo); },
                 QStringLiteral("No se pudo agregar el mozo: "))) {
        recargar();
    }
}

void MozoController::editar(int64_t mozo_id) {
    const QString titulo = QStringLiteral("No se pudo actualizar");
    std::vector<Mozo> mozos;
    if (!intentar(titulo, [&] { mozos = servicio_.listar(usuario_actual_); })) return;
    // The row clicked may be older than the data, so the id is looked up again; when it is gone,
    // the list is redrawn to drop the stale row. A waiter without an id never matches.
    const auto it = std::find_if(mozos.begin(), mozos.end(), [&](const Mozo& m) { return m.id == mozo_id; });
    if (it == mozos.end()) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrado"), QStringLiteral("El mozo %1 no existe").arg(mozo_id));
        return recargar();
    }
    MozoFormDialog form(std::nullopt, *it, &view_);
    if (!ejecutar_formulario(form)) return;
    const std::string nombre = form.nombre().toStdString();
    const std::string codigo = form.codigo().toStdString();
    if (intentar(titulo, [&] { servicio_.actualizar(usuario_actual_, mozo_id, nombre, codigo); })) recargar();
}

}  // namespace varnel
