#pragma once

#include <vector>

#include <QString>

#include "domain/config/app_config.h"
#include "domain/entities/forma_pago.h"
#include "domain/entities/pago.h"
#include "domain/entities/venta.h"

class QWidget;

namespace varnel {

// What the screens that charge a sale share once it is collected.

// Whether a payment is of a method of type "efectivo" among `formas`.
bool incluye_efectivo(const std::vector<Pago>& pagos, const std::vector<FormaPago>& formas);

// Whether the voucher is printed, after `ticket.modo_impresion`: "siempre" yes, "no_imprimir"
// no, else the Yes/No question "Imprimir ticket" with `pregunta` (Yes by default).
bool decidir_impresion(QWidget* padre, const AppConfig& config, const QString& pregunta);

// The text of a collected sale whose voucher failed: it must not be collected again.
QString texto_venta_ya_cobrada(const Venta& venta, const QString& error);

}  // namespace varnel
