/*
 * Turns requests from the transfers view into calls to the stock transfer service and shows the
 * outcome. A dispatch needs a yes to a question, a receipt needs an accepted dialog; both then go
 * through one runner that performs the service call, reloads the table and notifies the stock
 * page, in that order. Failures end in a shared warning routine, while a failed reload only
 * empties the table.
 */
#include "ui/controllers/catalogo/transferencias_controller.h"

#include <spdlog/spdlog.h>

#include <QDialog>

#include "domain/exceptions/errores.h"
#include "ui/mensajes.h"
#include "ui/views/catalogo/recibir_transferencia_dialog.h"
#include "ui/views/catalogo/transferencias_view.h"

namespace varnel {

namespace {

const QString TITULO = QStringLiteral("Transferencia");

}  // namespace

TransferenciasController::TransferenciasController(TransferenciasView& view, TransferenciaStockService& servicio,
                                                   Usuario usuario, std::function<void()> on_stock_cambiado,
                                                   QObject* parent)
    : QObject(parent),
      ejecutar_dialogo([](QDialog& d) { return d.exec(); }),
      view_(view),
      servicio_(servicio),
      usuario_(std::move(usuario)),
      on_stock_cambiado_(std::move(on_stock_cambiado)) {
    connect(&view_, &TransferenciasView::confirmar_envio, this, &TransferenciasController::on_confirmar_envio);
    connect(&view_, &TransferenciasView::confirmar_recepcion, this,
            &TransferenciasController::on_confirmar_recepcion);
    recargar();
}

bool TransferenciasController::avisar(const std::exception& error) {
    // A domain error carries text meant for the user and is shown as it is; anything else is also
    // logged and gets a general prefix.
    if (dynamic_cast<const DomainError*>(&error)) {
        mensajes().advertencia(&view_, TITULO, QString::fromStdString(error.what()));
    } else {
        spdlog::error("Falló una operación de transferencias de stock: {}", error.what());
        mensajes().advertencia(&view_, TITULO,
                               QStringLiteral("No se pudo completar la operación: ") + QString::fromStdString(error.what()));
    }
    return false;
}

void TransferenciasController::recargar() {
    try {
        view_.mostrar(servicio_.listar(usuario_));
    } catch (const PermisoDenegadoError&) {
        // Handled before the general case so that a refused permission empties the table without a
        // log entry.
        view_.mostrar({});
    } catch (const std::exception& e) {
        view_.mostrar({});
        spdlog::warn("No se pudieron listar las transferencias de stock: {}", e.what());
    }
}

void TransferenciasController::confirmar(const std::function<void()>& operacion) {
    try {
        operacion();
    } catch (const std::exception& e) {
        avisar(e);
        // Leaving here keeps the table as it was and skips the callback, so the stock page reloads
        // only after a success.
        return;
    }
    recargar();
    // The callback is empty by default, and calling an empty std::function would throw.
    if (on_stock_cambiado_) on_stock_cambiado_();
}

void TransferenciasController::on_confirmar_envio(int transferencia_id) {
    if (!mensajes().pregunta(&view_, QStringLiteral("Confirmar envío"),
                             QStringLiteral("Se descuenta del stock de esta terminal lo que figura en la "
                                            "transferencia. ¿Confirmar el envío?"),
                             false))
        return;
    confirmar([&] { servicio_.confirmar_envio(usuario_, transferencia_id); });
}

void TransferenciasController::on_confirmar_recepcion(int transferencia_id) {
    std::vector<TransferenciaVista> transferencias;
    try {
        // The signal brings only an id, so the list is read again to give the dialog the whole
        // transfer.
        transferencias = servicio_.listar(usuario_);
    } catch (const std::exception& e) {
        avisar(e);
        return;
    }
    // Points into `transferencias`, which must stay unchanged while the pointer is in use.
    const TransferenciaVista* elegida = nullptr;
    for (const TransferenciaVista& t : transferencias)
        if (t.id == transferencia_id) elegida = &t;
    if (!elegida) return;

    RecibirTransferenciaDialog dialogo(*elegida, view_.window());
    if (ejecutar_dialogo(dialogo) != QDialog::Accepted) return;
    const CantidadesRecibidas recibido = dialogo.recibido();
    confirmar([&] { servicio_.confirmar_recepcion(usuario_, transferencia_id, recibido); });
}

}  // namespace varnel
