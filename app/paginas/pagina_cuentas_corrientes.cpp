/*
 * Builds the customer accounts page and registers its reload and search-focus operations through
 * `pagina_con_busqueda`. The controller, owned by the view, receives a callback for opening a
 * sale, so it handles just a sale id and a parent widget.
 */
#include "paginas.h"

#include "container.h"
#include "paginas/pagina_con_busqueda.h"
#include "ui/controllers/clientes/cuenta_corriente_controller.h"
#include "ui/views/clientes/cuentas_corrientes_view.h"
#include "ui/views/ventas/detalle_venta_dialog.h"

namespace varnel {

void pagina_cuentas_corrientes(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new CuentasCorrientesView();
    // A sale's movement opens the sale's read-only detail.
    auto abrir_venta = [&c](int64_t venta_id, QWidget* padre) {
        // The repositories are dereferenced when a sale is opened, not when the page is built, so
        // the container must outlive the controller holding this callback.
        abrir_detalle_venta_solo_lectura(venta_id, *c.venta_repo, *c.cliente_repo, *c.factura_repo, *c.forma_pago_repo,
                                         padre);
    };
    auto* controlador = new CuentaCorrienteController(*vista, *c.cuenta_corriente_service, *c.cobranza_service,
                                                      *c.cliente_repo, *c.forma_pago_service, *c.caja_service,
                                                      *c.impresora, ctx.usuario, abrir_venta, vista);
    pagina_con_busqueda(ctx, Modulo::CUENTAS_CORRIENTES, vista, controlador);
}

}  // namespace varnel
