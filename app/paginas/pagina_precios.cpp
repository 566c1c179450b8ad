/*
 * Builds the bulk price page, whose controller belongs to the view, and registers its actions with
 * `pagina_con_acciones`. The view's request for a mass change is answered by the main window.
 */
#include "paginas.h"

#include "container.h"
#include "paginas/pagina_con_busqueda.h"
#include "ui/controllers/catalogo/precios_masivos_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/catalogo/precios_masivos_view.h"

namespace varnel {

void pagina_precios(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new PreciosMasivosView;
    auto* controlador = new PreciosMasivosController(
        *vista, *c.precio_masivo_service, *c.catalogo_service, *c.producto_service, *c.producto_repo,
        *c.historial_precio_repo, *c.proveedor_service, ctx.usuario, c.config, vista);
    // Taken out of `ctx` because the lambda runs later, when that reference may no longer be
    // valid.
    MainWindow* ventana = &ctx.ventana;
    QObject::connect(vista, &PreciosMasivosView::solicitar_cambio_masivo, ventana,
                     [ventana] { ventana->mostrar_cambio_masivo(); });

    using C = PreciosMasivosController;
    // Listed by hand because this page offers "restablecer" where `pagina_con_busqueda` would
    // register "enfocar_busqueda".
    pagina_con_acciones<C>(ctx, Modulo::PRECIOS, vista, controlador,
                           {{"recargar", &C::recargar}, {"restablecer", &C::restablecer}});
}

}  // namespace varnel
