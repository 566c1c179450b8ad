/*
 * Keeps a dialog open while its worker runs: lanzar raises the busy flag, and reject, done and
 * closeEvent do nothing until terminar lowers it.
 */
#include "ui/views/facturacion/dialogo_con_trabajador.h"

#include <QCloseEvent>
#include <utility>

namespace varnel {

DialogoConTrabajador::DialogoConTrabajador(QWidget* parent)
    : QDialog(parent), lanzar_en_hilo(lanzar_hilo_desprendido), relevo_(std::make_shared<RelevoHilo>(this)) {}

DialogoConTrabajador::~DialogoConTrabajador() { relevo_->soltar(); }

void DialogoConTrabajador::lanzar(std::function<void()> trabajo) {
    // Raised before the launch, so even a launcher that runs the work inline finds the dialog
    // busy.
    trabajando_ = true;
    lanzar_en_hilo(std::move(trabajo));
}

void DialogoConTrabajador::reject() {
    if (trabajando_) return;
    QDialog::reject();
}

void DialogoConTrabajador::done(int resultado) {
    if (trabajando_) return;
    QDialog::done(resultado);
}

void DialogoConTrabajador::closeEvent(QCloseEvent* e) {
    if (trabajando_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace varnel
