/*
 * Connects the payment dialog to the provider dialogs. conectar_cobro_proveedor stores a callback
 * in the dialog, which later calls cobrar_con_proveedor with the chosen method and amount and
 * receives a payment id or none.
 */
#include "ui/cobro_proveedor.h"

#include <algorithm>
#include <vector>

#include <QDialog>

#include "domain/entities/pago.h"
#include "ui/views/ventas/cobro_dialog.h"
#include "ui/views/ventas/escuchar_transferencia_dialog.h"
#include "ui/views/ventas/mercado_pago_qr_dialog.h"

namespace varnel {

std::optional<QString> cobrar_con_proveedor(CobroDialog& dialogo, const FormaPago& forma, const Dinero& monto,
                                            MercadoPagoService& mercado_pago,
                                            const IMercadoPagoClient::PagoYaRegistrado& ya_registrado) {
    if (forma.tipo == tipo_forma_pago::MERCADO_PAGO) {
        MercadoPagoQrDialog d(monto, mercado_pago, &dialogo);
        // Accepting without an id counts as cancelled, since there would be no payment to refer
        // to.
        if (d.exec() == QDialog::Accepted && !d.payment_id().isEmpty()) return d.payment_id();
        return std::nullopt;
    }
    const auto ya_cargado = [&dialogo, &ya_registrado](const std::string& payment_id) {
        // The lines are read again at each check, so the answer reflects what the dialog holds at
        // that moment.
        const std::vector<Pago> lineas = dialogo.pagos();
        if (std::any_of(lineas.begin(), lineas.end(), [&](const Pago& p) { return p.referencia == payment_id; })) {
            return true;
        }
        // An empty callback means that only the dialog's own lines are checked.
        return ya_registrado && ya_registrado(payment_id);
    };
    EscucharTransferenciaDialog d(monto, mercado_pago, &dialogo, ya_cargado);
    if (d.exec() == QDialog::Accepted && !d.payment_id().isEmpty()) return d.payment_id();
    return std::nullopt;
}

void conectar_cobro_proveedor(CobroDialog& dialogo, MercadoPagoService* mercado_pago,
                              const IMercadoPagoClient::PagoYaRegistrado& ya_registrado) {
    if (!mercado_pago) return;
    // The dialog is captured by pointer inside its own member, so a copy of this callback must not
    // outlive the dialog.
    dialogo.ejecutar_cobro_proveedor = [d = &dialogo, mercado_pago, &ya_registrado](const FormaPago& forma,
                                                                                    const Dinero& monto) {
        return cobrar_con_proveedor(*d, forma, monto, *mercado_pago, ya_registrado);
    };
}

}  // namespace varnel
