#include "paginas.h"

#include <QLineEdit>
#include <QPointer>

#include "ui/main_window/main_window.h"
#include "ui/views/ventas/venta_view.h"

namespace varnel {

void pagina_venta(ContextoPaginas& ctx) {
    auto* vista = new VentaView();
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::VENTA];
    pagina.vista = vista;
    QPointer<VentaView> v(vista);
    ctx.paginas.enlaces.venta_caja_busqueda = [v]() -> QLineEdit* { return v ? v->busqueda_input : nullptr; };
    ctx.paginas.enlaces.venta_permitir_editar_productos = [v](bool permitir) {
        if (v) v->permitir_editar_productos(permitir);
    };
    QObject::connect(vista, &VentaView::solicitar_editar_producto, &ctx.ventana,
                     [ventana = &ctx.ventana](const Producto& producto) { ventana->editar_producto_desde_venta(producto); });
}

}  // namespace varnel
