/*
 * Builds the collections page: its controller receives the view, the services it works with and
 * the signed-in user, and pagina_con_busqueda registers both under Modulo::COBRANZAS.
 */
#include "paginas.h"

#include "container.h"
#include "paginas/pagina_con_busqueda.h"
#include "ui/controllers/clientes/cobranza_controller.h"
#include "ui/views/clientes/cobranzas_view.h"

namespace varnel {

void pagina_cobranzas(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new CobranzasView();
    auto* controlador =
        new CobranzaController(*vista, *c.cobranza_service, *c.cliente_repo, *c.cuenta_corriente_service,
                               *c.forma_pago_service, *c.caja_service, *c.impresora, ctx.usuario, vista);
    pagina_con_busqueda(ctx, Modulo::COBRANZAS, vista, controlador);
}

}  // namespace varnel
