/*
 * Builds the mass price change page, links its return signal to the price list and registers
 * "recargar" and "restablecer" as its actions.
 */
#include "paginas.h"

#include "container.h"
#include "paginas/pagina_con_busqueda.h"
#include "domain/config/app_config.h"
#include "ui/controllers/catalogo/cambio_precio_masivo_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/catalogo/cambio_precio_masivo_view.h"

namespace varnel {

void pagina_cambio_masivo(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new CambioPrecioMasivoView;
    const int punto_venta = c.config->copia(&AppConfig::empresa).punto_venta_default;
    auto* controlador = new CambioPrecioMasivoController(
        *vista, *c.precio_masivo_service, *c.catalogo_service, *c.proveedor_service, *c.caja_service,
        *c.usuario_repo, *c.producto_service, *c.producto_repo, ctx.usuario, punto_venta, vista);
    // The lambda keeps the window's own pointer because ctx is a local of construir_paginas and is
    // gone when the signal arrives. The window is also the connection's context, so the link ends
    // with it.
    MainWindow* ventana = &ctx.ventana;
    QObject::connect(vista, &CambioPrecioMasivoView::solicitar_volver, ventana, [ventana] { ventana->mostrar_precios(); });

    using C = CambioPrecioMasivoController;
    pagina_con_acciones<C>(ctx, Modulo::CAMBIO_MASIVO, vista, controlador,
                           {{"recargar", &C::recargar}, {"restablecer", &C::restablecer}});
}

}  // namespace varnel
