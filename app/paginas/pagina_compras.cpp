/*
 * Builds the purchases page from the container's purchase service and its supplier and product
 * repositories, and registers it through pagina_con_busqueda under Modulo::COMPRAS.
 */
#include "paginas.h"

#include "container.h"
#include "paginas/pagina_con_busqueda.h"
#include "ui/controllers/compras/compra_controller.h"
#include "ui/views/compras/compras_view.h"

namespace varnel {

void pagina_compras(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new ComprasView();
    auto* controlador =
        new CompraController(*vista, *c.compra_service, *c.proveedor_repo, *c.producto_repo, ctx.usuario, vista);
    pagina_con_busqueda(ctx, Modulo::COMPRAS, vista, controlador);
}

}  // namespace varnel
