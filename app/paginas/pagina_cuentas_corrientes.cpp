#include "paginas.h"

#include "container.h"
#include "paginas/pagina_con_busqueda.h"
#include "ui/controllers/clientes/cuenta_corriente_controller.h"
#include "ui/views/clientes/cuentas_corrientes_view.h"

namespace varnel {

void pagina_cuentas_corrientes(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new CuentasCorrientesView();
    // No sale-detail opener yet: double-clicking a sale's movement does nothing.
    auto* controlador = new CuentaCorrienteController(*vista, *c.cuenta_corriente_service, *c.cobranza_service,
                                                      *c.cliente_repo, *c.forma_pago_service, *c.caja_service,
                                                      *c.impresora, ctx.usuario, {}, vista);
    pagina_con_busqueda(ctx, Modulo::CUENTAS_CORRIENTES, vista, controlador);
}

}  // namespace varnel
