/*
 * Builds the suppliers page and hands view and controller to `pagina_con_busqueda`, which
 * registers the reload and search-focus actions and guards them against a destroyed controller.
 */
#include "paginas.h"

#include "container.h"
#include "paginas/pagina_con_busqueda.h"
#include "ui/controllers/compras/proveedor_controller.h"
#include "ui/views/compras/proveedores_view.h"

namespace varnel {

void pagina_proveedores(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new ProveedoresView();
    auto* controlador = new ProveedorController(*vista, *c.proveedor_service, *c.proveedor_repo, ctx.usuario, vista);
    pagina_con_busqueda(ctx, Modulo::PROVEEDORES, vista, controlador);
}

}  // namespace varnel
