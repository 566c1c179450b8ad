/*
 * Builds the promotions page, with a controller owned by the view, and registers "recargar" as its
 * single named action. The action holds a QPointer, so it does nothing after the view has taken
 * the controller down.
 */
#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "ui/controllers/promociones/promocion_controller.h"
#include "ui/views/promociones/promociones_view.h"

namespace varnel {

void pagina_promociones(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new PromocionesView();
    QPointer<PromocionController> controlador =
        new PromocionController(*vista, *c.motor_promociones_service, *c.catalogo_service, *c.producto_repo,
                                *c.cliente_repo, *c.forma_pago_repo, ctx.usuario, vista);
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::PROMOCIONES];
    pagina.vista = vista;
    pagina.acciones["recargar"] = [controlador] {
        if (controlador) controlador->recargar();
    };
}

}  // namespace varnel
