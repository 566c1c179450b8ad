/*
 * Settles what a charging screen must know once a sale is paid: whether cash was received, whether
 * to print the voucher, and what to say when the voucher fails.
 */
#include "ui/despues_del_cobro.h"

#include <algorithm>
#include <string>

#include "ui/mensajes.h"

namespace varnel {

bool incluye_efectivo(const std::vector<Pago>& pagos, const std::vector<FormaPago>& formas) {
    // A payment whose method id is not in `formas` does not count as cash, and an empty list on
    // either side gives false.
    return std::any_of(pagos.begin(), pagos.end(), [&](const Pago& p) {
        return std::any_of(formas.begin(), formas.end(), [&](const FormaPago& f) {
            return f.id == p.forma_pago_id && f.tipo == tipo_forma_pago::EFECTIVO;
        });
    });
}

bool decidir_impresion(QWidget* padre, const AppConfig& config, const QString& pregunta) {
    const std::string modo = config.copia(&AppConfig::ticket).modo_impresion;
    if (modo == "siempre") return true;
    if (modo == "no_imprimir") return false;
    return mensajes().pregunta(padre, QStringLiteral("Imprimir ticket"), pregunta, true);
}

QString texto_venta_ya_cobrada(const Venta& venta, const QString& error) {
    return QStringLiteral("La venta %1 ya fue cobrada. No vuelvas a cobrarla. No se pudo completar la emisión o "
                          "impresión del comprobante: %2")
        .arg(venta.id.value_or(venta.numero))
        .arg(error);
}

}  // namespace varnel
