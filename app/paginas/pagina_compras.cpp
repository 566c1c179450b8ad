#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "services/compra_service.h"
#include "ui/controllers/compras/compra_controller.h"
#include "ui/views/compras/compras_view.h"

namespace varnel {

void pagina_compras(ContextoPaginas& ctx) {
    auto* vista = new ComprasView();
    QPointer<CompraController> controlador = new CompraController(
        *vista, *ctx.container.compra_service, *ctx.container.proveedor_repo, *ctx.container.producto_repo,
        ctx.usuario, vista);
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::COMPRAS];
    pagina.vista = vista;
    pagina.acciones["recargar"] = [controlador] {
        if (controlador) controlador->recargar();
    };
    pagina.acciones["enfocar_busqueda"] = [controlador] {
        if (controlador) controlador->enfocar_busqueda();
    };
}

}  // namespace varnel
