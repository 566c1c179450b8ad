#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "services/proveedor_service.h"
#include "ui/controllers/compras/proveedor_controller.h"
#include "ui/views/compras/proveedores_view.h"

namespace varnel {

void pagina_proveedores(ContextoPaginas& ctx) {
    auto* vista = new ProveedoresView();
    QPointer<ProveedorController> controlador = new ProveedorController(
        *vista, *ctx.container.proveedor_service, *ctx.container.proveedor_repo, ctx.usuario, vista);
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::PROVEEDORES];
    pagina.vista = vista;
    pagina.acciones["recargar"] = [controlador] {
        if (controlador) controlador->recargar();
    };
    pagina.acciones["enfocar_busqueda"] = [controlador] {
        if (controlador) controlador->enfocar_busqueda();
    };
}

}  // namespace varnel
