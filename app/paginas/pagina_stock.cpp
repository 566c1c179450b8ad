#include "paginas.h"

#include "container.h"
#include "paginas/pagina_con_busqueda.h"
#include "ui/controllers/catalogo/stock_controller.h"
#include "ui/views/catalogo/stock_view.h"

namespace varnel {

void pagina_stock(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new StockView();
    // The shared-stock status and the immediate stock sync stay none until the cloud sync exists;
    // so does the transfers tab's own reload after "recargar".
    auto* controlador = new StockController(*vista, *c.stock_service, *c.producto_service, *c.producto_repo,
                                            *c.catalogo_service, *c.proveedor_service, ctx.usuario, {}, {}, vista);
    pagina_con_busqueda(ctx, Modulo::STOCK, vista, controlador);
}

}  // namespace varnel
