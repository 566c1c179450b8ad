/*
 * Walks the user through annulling a sale: question, reason, service call, closing of the detail.
 * Each step can end the walk with false, and nothing is changed before the service call.
 */
#include "ui/controllers/ventas/anular_desde_detalle.h"

#include <QDialog>

#include "domain/exceptions/errores.h"
#include "services/caja_service.h"
#include "services/venta_service.h"
#include "ui/mensajes.h"

namespace varnel {

bool anular_ticket_desde_detalle(VentaService& ventas, CajaService& cajas, const Venta& venta,
                                 const QString& ident, const Usuario& usuario, QDialog& detalle,
                                 QWidget* vista) {
    // Read once, so that the effect described in the question and the register handed to the
    // service are the same one. With none open the text warns that the cash has to be adjusted by
    // hand.
    const auto caja = cajas.obtener_caja_abierta();
    const QString efecto =
        caja ? QStringLiteral("El stock se revierte automáticamente y, si el pago fue en efectivo, se registra un egreso "
                              "por el monto cobrado en la caja abierta actual.")
             : QStringLiteral("El stock se revierte automáticamente, pero como no hay una caja abierta en este momento, "
                              "el importe cobrado NO se descuenta solo de ninguna caja — si corresponde devolver dinero, "
                              "hacé el ajuste a mano.");
    const QString pregunta = QStringLiteral("Vas a anular el comprobante ") + ident + QStringLiteral(".\n\n") + efecto +
                             QStringLiteral("\n\nEsta acción no se puede deshacer. ¿Continuar?");
    if (!mensajes().pregunta(&detalle, QStringLiteral("Anular comprobante"), pregunta, false)) return false;
    const auto [motivo, aceptado] = mensajes().pedir_motivo(&detalle, QStringLiteral("Anular comprobante"),
                                                            QStringLiteral("Motivo de anulación de ") + ident +
                                                                QLatin1Char(':'));
    // A reason of blanks counts as giving up; trimming is just for this test, and the service gets
    // the text as typed.
    if (!aceptado || motivo.trimmed().isEmpty()) return false;
    try {
        ventas.anular_venta(venta, motivo.toStdString(), usuario, caja);
    } catch (const DomainError& e) {
        mensajes().advertencia(&detalle, QStringLiteral("No se pudo anular el comprobante"), QString::fromUtf8(e.what()));
        return false;
    }
    // The detail closes before the success box, which therefore hangs from `vista` and not from
    // the dialog.
    detalle.accept();
    mensajes().informacion(vista, QStringLiteral("Comprobante anulado"), ident + QStringLiteral(" anulado."));
    return true;
}

}  // namespace varnel
