/*
 * Builds the customers page and gives its controller two functions that open the account statement
 * and the collection dialog, so the services these need are bound here. A customer chosen for the
 * sale travels from the view's signal to the window.
 */
#include "paginas.h"

#include "container.h"
#include "paginas/pagina_con_busqueda.h"
#include "services/caja_service.h"
#include "services/cliente_service.h"
#include "services/cobranza_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/forma_pago_service.h"
#include "ui/controllers/clientes/cliente_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/clientes/clientes_view.h"
#include "ui/views/clientes/cobranza_dialog.h"
#include "ui/views/clientes/cuenta_corriente_detalle_dialog.h"

namespace varnel {

void pagina_clientes(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new ClientesView();
    auto* controlador =
        new ClienteController(*vista, *c.cliente_service, *c.cliente_repo, *c.caja_service, ctx.usuario, vista);
    // No sale-detail opener yet: double-clicking a sale's movement in the statement does nothing.
    controlador->abrir_cuenta_corriente = [&c, usuario = ctx.usuario](const Cliente& cliente,
                                                                      const std::optional<Caja>& caja, QWidget* padre) {
        CuentaCorrienteDetalleDialog detalle(cliente, *c.cuenta_corriente_service, *c.cobranza_service,
                                             *c.forma_pago_service, caja, usuario, *c.impresora, padre);
        // exec() blocks until the dialog closes, so the dialog can live on the stack and use the
        // arguments by reference.
        detalle.exec();
    };
    controlador->abrir_cobranza = [&c, usuario = ctx.usuario](const Cliente& cliente, const std::optional<Caja>& caja,
                                                              QWidget* padre) {
        CobranzaDialog cobranza(cliente, *c.cobranza_service, *c.cuenta_corriente_service, *c.forma_pago_service, caja,
                                usuario, *c.impresora, padre);
        cobranza.exec();
    };
    QObject::connect(vista, &ClientesView::solicitar_cargar_en_venta, &ctx.ventana,
                     [ventana = &ctx.ventana](qint64 cliente_id) { ventana->cargar_cliente_en_venta(cliente_id); });
    pagina_con_busqueda(ctx, Modulo::CLIENTES, vista, controlador);
}

}  // namespace varnel
