/*
 * Builds the reports page, with a controller owned by the view, and registers a guarded "recargar"
 * action.
 */
#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "ui/controllers/reportes/reportes_controller.h"
#include "ui/views/reportes/reportes_view.h"

namespace varnel {

void pagina_reportes(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new ReportesView();
    // Dereferenced members must already exist in the container when this runs. The audit and
    // waiter repositories are passed as pointers instead, a form that can carry null.
    QPointer<ReportesController> controlador = new ReportesController(
        *vista, *c.reporte_service, *c.cliente_repo, *c.venta_repo, *c.forma_pago_repo, *c.caja_service,
        *c.venta_service, *c.facturacion_service, *c.arqueo_service, *c.impresora, *c.usuario_repo, ctx.usuario,
        c.auditoria_repo.get(), c.mozo_repo.get(), vista);
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::REPORTES];
    pagina.vista = vista;
    pagina.acciones["recargar"] = [controlador] {
        if (controlador) controlador->recargar();
    };
}

}  // namespace varnel
