#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "services/caja_service.h"
#include "services/cliente_service.h"
#include "ui/controllers/clientes/cliente_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/clientes/clientes_view.h"

namespace varnel {

void pagina_clientes(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new ClientesView();
    QPointer<ClienteController> controlador =
        new ClienteController(*vista, *c.cliente_service, *c.cliente_repo, *c.caja_service, ctx.usuario, vista);
    QObject::connect(vista, &ClientesView::solicitar_cargar_en_venta, &ctx.ventana,
                     [ventana = &ctx.ventana](qint64 cliente_id) { ventana->cargar_cliente_en_venta(cliente_id); });

    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::CLIENTES];
    pagina.vista = vista;
    pagina.acciones["recargar"] = [controlador] {
        if (controlador) controlador->recargar();
    };
    pagina.acciones["enfocar_busqueda"] = [controlador] {
        if (controlador) controlador->enfocar_busqueda();
    };
}

}  // namespace varnel
