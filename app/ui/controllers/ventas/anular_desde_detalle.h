#pragma once

#include <QString>

#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"

class QDialog;
class QWidget;

namespace varnel {

class CajaService;
class VentaService;

// Annuls a ticket from its detail dialog: the question (which tells whether an open register
// takes the cash back), the reason, then the service. True when the sale was annulled; the
// detail is then closed and the success box shown over `vista`. Refusals stay on the detail.
bool anular_ticket_desde_detalle(VentaService& ventas, CajaService& cajas, const Venta& venta,
                                 const QString& ident, const Usuario& usuario, QDialog& detalle,
                                 QWidget* vista);

}  // namespace varnel
