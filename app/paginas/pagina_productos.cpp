/*
 * Builds the products page and its controller, which the view owns, and registers the named
 * operations the main window can trigger. Requests go both ways: the view asks the window to load
 * a product into a sale, and `editar_producto` lets other code open this controller's product
 * editor.
 */
#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "ui/controllers/catalogo/producto_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/catalogo/productos_view.h"

namespace varnel {

void pagina_productos(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new ProductosView;
    QPointer<ProductoController> controlador = new ProductoController(
        *vista,
        DependenciasProductos{.producto_service = *c.producto_service,
                              .producto_repo = *c.producto_repo,
                              .catalogo_service = *c.catalogo_service,
                              .proveedor_service = *c.proveedor_service,
                              .importador = *c.importador_productos_service,
                              .config = c.config},
        ctx.usuario, vista);
    MainWindow* ventana = &ctx.ventana;
    // With the window as context object, the connection ends when the window is destroyed, so
    // `ventana` isn't used after that.
    QObject::connect(vista, &ProductosView::solicitar_cargar_en_venta, ventana,
                     [ventana](qint64 producto_id) { ventana->cargar_producto_en_venta(producto_id); });

    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::PRODUCTOS];
    pagina.vista = vista;
    // The elements must share one type for the list to be deduced, so an operation added here has
    // to take no arguments and return void like the others.
    for (const auto& [nombre, operacion] : {std::pair{"recargar", &ProductoController::recargar},
                                            std::pair{"restablecer", &ProductoController::restablecer},
                                            std::pair{"limpiar_busqueda", &ProductoController::limpiar_busqueda},
                                            std::pair{"enfocar_busqueda", &ProductoController::enfocar_busqueda}}) {
        // The init-capture copies the member pointer out of the loop's binding, so each action
        // keeps its own operation after the temporary list is gone.
        pagina.acciones[nombre] = [controlador, operacion = operacion] {
            if (controlador) (controlador->*operacion)();
        };
    }
    ctx.paginas.enlaces.editar_producto = [controlador](int64_t producto_id, QWidget* parent) {
        if (controlador) controlador->editar_producto(producto_id, parent);
    };
}

}  // namespace varnel
