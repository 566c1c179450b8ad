/*
 * Turns the requests of the kitchen printers card into service calls made as the user stored at
 * construction. Creating, editing, dropping and reactivating read the table again after a success,
 * while a test print changes no row and only reports its outcome. Rows carry the id of the
 * printer, and an edit looks that id up in a freshly read list. View and service are held by
 * reference and must outlive the controller.
 */
#include "ui/controllers/mesas/comandera_controller.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QStringList>

#include "domain/exceptions/errores.h"
#include "ui/mensajes.h"
#include "ui/views/mesas/comandera_form_dialog.h"
#include "ui/views/mesas/comanderas_view.h"

namespace varnel {

ComanderaController::ComanderaController(ComanderasView& view, ComanderaService& comandera_service,
                                         Usuario usuario_actual, QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](ComanderaFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      view_(view),
      servicio_(comandera_service),
      usuario_actual_(std::move(usuario_actual)) {
    connect(&view_, &ComanderasView::solicitar_nueva, this, &ComanderaController::_on_nueva);
    connect(&view_, &ComanderasView::solicitar_editar, this, [this](qint64 id) { _on_editar(id); });
    connect(&view_, &ComanderasView::solicitar_probar, this, [this](qint64 id) { _on_probar(id); });
    connect(&view_, &ComanderasView::solicitar_baja, this, [this](qint64 id) {
        // The table is read again after a success; after a refusal the rows stay as they were.
        if (intentar(QStringLiteral("No se pudo dar de baja"), [&] { servicio_.dar_de_baja(usuario_actual_, id); })) {
            recargar();
        }
    });
    connect(&view_, &ComanderasView::solicitar_reactivar, this, [this](qint64 id) {
        if (intentar(QStringLiteral("No se pudo reactivar"), [&] { servicio_.reactivar(usuario_actual_, id); })) {
            recargar();
        }
    });
    recargar();
}

void ComanderaController::recargar() {
    std::vector<Comandera> comanderas;
    try {
        // A refusal leaves `comanderas` empty, and the refresh below still runs, so old rows do
        // not remain.
        comanderas = servicio_.listar(usuario_actual_);
    } catch (const DomainError&) {
    }
    std::vector<FilaComandera> filas;
    for (const Comandera& c : comanderas) {
        filas.push_back({*c.id, QString::fromStdString(c.nombre), QString::fromStdString(c.codigo),
                         QString::fromStdString(c.impresora), c.es_general, c.activo});
    }
    view_.refrescar(filas);
}

bool ComanderaController::intentar(const QString& titulo, const std::function<void()>& operacion) {
    return avisar_si_falla(&view_, titulo, operacion);
}

QStringList ComanderaController::impresoras_instaladas() {
    QStringList nombres;
    // Asked again each time a form opens, so the names offered are those the service reports at
    // that moment.
    for (const std::string& nombre : servicio_.listar_impresoras_windows()) nombres << QString::fromStdString(nombre);
    return nombres;
}

void ComanderaController::_on_nueva() {
    std::optional<QString> sugerido;
    try {
        // The code is only a suggestion: when the service refuses it, `sugerido` stays empty and
        // the form opens without one.
        sugerido = QString::fromStdString(servicio_.proximo_codigo(usuario_actual_));
    } catch (const DomainError&) {
    }
    ComanderaFormDialog form(sugerido, impresoras_instaladas(), std::nullopt, &view_);
    if (!ejecutar_formulario(form)) return;
    const DatosComandera datos = form.datos();
    if (intentar(QStringLiteral("No se pudo agregar"), [&] { servicio_.crear(usuario_actual_, datos); })) recargar();
}

void ComanderaController::_on_editar(int64_t comandera_id) {
    std::vector<Comandera> comanderas;
    try {
        comanderas = servicio_.listar(usuario_actual_);
    } catch (const DomainError&) {
    }
    const auto it = std::find_if(comanderas.begin(), comanderas.end(),
                                 [&](const Comandera& c) { return c.id == comandera_id; });
    if (it == comanderas.end()) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrada"), QStringLiteral("La comandera ya no existe"));
        return recargar();
    }
    // The suggested code is left out when editing, and the form gets the printer just found.
    ComanderaFormDialog form(std::nullopt, impresoras_instaladas(), *it, &view_);
    if (!ejecutar_formulario(form)) return;
    const DatosComandera datos = form.datos();
    if (intentar(QStringLiteral("No se pudo actualizar"),
                 [&] { servicio_.actualizar(usuario_actual_, comandera_id, datos); })) {
        recargar();
    }
}

void ComanderaController::_on_probar(int64_t comandera_id) {
    bool impresa = false;
    // There are two levels of failure: an error raised by the service is shown by intentar() and
    // ends here, while a call that returns false is reported below as a print that did not come
    // out.
    if (!intentar(QStringLiteral("No se pudo probar"), [&] { impresa = servicio_.probar(usuario_actual_, comandera_id); })) {
        return;
    }
    const QString titulo = QStringLiteral("Impresión de prueba");
    if (impresa) {
        mensajes().informacion(&view_, titulo, QStringLiteral("Se envió la impresión de prueba."));
    } else {
        mensajes().advertencia(&view_, titulo,
                               QStringLiteral("No se pudo imprimir. Revisá que la impresora esté encendida y bien "
                                              "configurada."));
    }
}

}  // namespace varnel
