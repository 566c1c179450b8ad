/*
 * Builds the sales history page, with a controller owned by the view, and registers a guarded
 * "recargar" action. The controller's many dependencies travel in one struct with named fields.
 */
#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "ui/controllers/ventas/ventas_controller.h"
#include "ui/views/ventas/ventas_view.h"

namespace varnel {

void pagina_ventas(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new VentasView();
    // The struct is a temporary, but its references point into the container, which therefore has
    // to outlive the controller. `mozo_repo` is the one repository given as a pointer, so it can
    // be null where the others can't.
    QPointer<VentasController> controlador = new VentasController(
        *vista,
        DependenciasVentasController{.reporte_service = *c.reporte_service,
                                     .venta_service = *c.venta_service,
                                     .facturacion_service = *c.facturacion_service,
                                     .caja_service = *c.caja_service,
                                     .cliente_service = *c.cliente_service,
                                     .venta_repo = *c.venta_repo,
                                     .cliente_repo = *c.cliente_repo,
                                     .forma_pago_repo = *c.forma_pago_repo,
                                     .factura_repo = *c.factura_repo,
                                     .mozo_repo = c.mozo_repo.get(),
                                     .config = *c.config},
        ctx.usuario, vista);
    // The page entry is filled after the controller exists, so the action captures a QPointer that
    // is already set.
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::VENTAS];
    pagina.vista = vista;
    pagina.acciones["recargar"] = [controlador] {
        if (controlador) controlador->recargar();
    };
}

}  // namespace varnel
