/*
 * Turns the requests of the payment methods card into service calls made as the user stored at
 * construction. A successful write is followed by a fresh read of the list, so the rows come from
 * the service and not from what was typed. Rows are identified by the id of the method, which the
 * view hands back in its signals. The form runs through a replaceable function, and its values
 * reach the service when that function answers true. View and service are held by reference and
 * must outlive the controller.
 */
#include "ui/controllers/configuracion/forma_pago_controller.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "domain/exceptions/errores.h"
#include "ui/mensajes.h"
#include "ui/views/configuracion/forma_pago_form_dialog.h"
#include "ui/views/configuracion/formas_pago_view.h"

namespace varnel {

FormaPagoController::FormaPagoController(FormasPagoView& view, FormaPagoService& forma_pago_service,
                                         Usuario usuario_actual, QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](FormaPagoFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      view_(view),
      servicio_(forma_pago_service),
      usuario_actual_(std::move(usuario_actual)) {
    connect(&view_, &FormasPagoView::solicitar_nueva, this, &FormaPagoController::nueva);
    connect(&view_, &FormasPagoView::solicitar_editar, this, [this](qint64 id) { editar(id); });
    connect(&view_, &FormasPagoView::solicitar_baja, this, [this](qint64 id) {
        // The list is read again after a success; after a refusal the rows stay as they were.
        if (intentar(QStringLiteral("No se pudo dar de baja"), [&] { servicio_.dar_de_baja(usuario_actual_, id); })) {
            recargar();
        }
    });
    connect(&view_, &FormasPagoView::solicitar_reactivar, this, [this](qint64 id) {
        if (intentar(QStringLiteral("No se pudo reactivar"), [&] { servicio_.reactivar(usuario_actual_, id); })) {
            recargar();
        }
    });
    recargar();
}

void FormaPagoController::recargar() {
    std::vector<FormaPago> formas;
    try {
        // A refusal leaves `formas` empty, and the refresh below still runs, so old rows do not
        // remain on screen.
        formas = servicio_.listar(usuario_actual_);
    } catch (const DomainError&) {
    }
    std::vector<FilaFormaPago> filas;
    for (const FormaPago& f : formas) {
        // `id` is optional, so this relies on listed methods having one. The view gets the number
        // of `cuotas`, not their contents.
        filas.push_back({*f.id, QString::fromStdString(f.nombre), QString::fromStdString(to_string(f.tipo_aplicacion)),
                         static_cast<int>(f.cuotas.size()), f.activa});
    }
    view_.refrescar(filas);
}

bool FormaPagoController::intentar(const QString& titulo, const std::function<void()>& operacion) {
    return avisar_si_falla(&view_, titulo, operacion);
}

void FormaPagoController::nueva() {
    FormaPagoFormDialog form(std::nullopt, &view_);
    if (!ejecutar_formulario(form)) return;
    const DatosFormaPago d = form.datos();
    if (intentar(QStringLiteral("No se pudo agregar"),
                 [&] { servicio_.crear(usuario_actual_, d.nombre.toStdString(), d.tipo_aplicacion, d.cuotas); })) {
        recargar();
    }
}

void FormaPagoController::editar(int64_t forma_pago_id) {
    const QString titulo = QStringLiteral("No se pudo actualizar");
    std::vector<FormaPago> formas;
    try {
        // Unlike in recargar(), a refusal is reported and ends the edit; going on with an empty
        // list would report the method as no longer existing.
        formas = servicio_.listar(usuario_actual_);
    } catch (const DomainError& e) {
        mensajes().advertencia(&view_, titulo, QString::fromStdString(e.mensaje()));
        return;
    }
    const auto it = std::find_if(formas.begin(), formas.end(),
                                 [&](const FormaPago& f) { return f.id == forma_pago_id; });
    if (it == formas.end()) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrada"), QStringLiteral("La forma de pago ya no existe"));
        // Reloading removes the row whose method was not found.
        return recargar();
    }
    FormaPagoFormDialog form(*it, &view_);
    if (!ejecutar_formulario(form)) return;
    const DatosFormaPago d = form.datos();
    if (intentar(titulo, [&] {
            servicio_.actualizar(usuario_actual_, forma_pago_id, d.nombre.toStdString(), d.tipo_aplicacion, d.cuotas);
        })) {
        recargar();
    }
}

}  // namespace varnel
