#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "ui/controllers/clientes/cobranza_controller.h"
#include "ui/views/clientes/cobranzas_view.h"

namespace varnel {

void pagina_cobranzas(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new CobranzasView();
    QPointer<CobranzaController> controlador =
        new CobranzaController(*vista, *c.cobranza_service, *c.cliente_repo, *c.cuenta_corriente_service,
                               *c.forma_pago_service, *c.caja_service, *c.impresora, ctx.usuario, vista);
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::COBRANZAS];
    pagina.vista = vista;
    pagina.acciones["recargar"] = [controlador] {
        if (controlador) controlador->recargar();
    };
    pagina.acciones["enfocar_busqueda"] = [controlador] {
        if (controlador) controlador->enfocar_busqueda();
    };
}

}  // namespace varnel
