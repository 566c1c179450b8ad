/*
 * Builds the cash page: creates its view and controller, stores the view with its named actions
 * under Modulo::CAJA, and fills the links through which the window reaches the register and the
 * cash count. The stored functions outlive this call and may run after Qt has destroyed the
 * objects, so they hold QPointers and test them first.
 */
#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "domain/entities/usuario.h"
#include "ui/controllers/caja/caja_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/caja/caja_view.h"

namespace varnel {

void pagina_caja(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new CajaView;
    QPointer<CajaController> controlador = new CajaController(
        *vista,
        DependenciasCaja{.caja_service = *c.caja_service,
                         .arqueo_service = *c.arqueo_service,
                         .venta_repo = *c.venta_repo,
                         .forma_pago_repo = *c.forma_pago_repo,
                         .impresora = *c.impresora,
                         .usuario_repo = *c.usuario_repo,
                         .auditoria_repo = c.auditoria_repo.get(),
                         .config = c.config,
                         .venta_service = c.venta_service.get(),
                         .facturacion_service = c.facturacion_service.get(),
                         .cliente_repo = c.cliente_repo.get(),
                         .rubro_repo = c.rubro_repo.get(),
                         .promocion_aplicacion_repo = c.promocion_aplicacion_repo.get(),
                         .promocion_repo = c.promocion_repo.get(),
                         .zona = c.zona_horaria.get()},
        ctx.usuario, c.config->copia(&AppConfig::empresa).punto_venta_default, vista);
    QObject::connect(controlador, &CajaController::caja_cambiada, &ctx.ventana, &MainWindow::on_caja_cambiada);

    // Turns a controller method into an action without arguments. The QPointer is copied into it,
    // so the action does nothing once the controller is gone.
    const auto con_controlador = [controlador](void (CajaController::*operacion)()) {
        return [controlador, operacion] {
            if (controlador) (controlador->*operacion)();
        };
    };
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::CAJA];
    pagina.vista = vista;
    // construir_paginas looks this key up to reload the cash page after a sale or a paid table;
    // under another name that link would silently not be made.
    pagina.acciones["recargar"] = con_controlador(&CajaController::recargar);
    pagina.acciones["avisar_mesas_abiertas_al_entrar"] = con_controlador(&CajaController::avisar_mesas_abiertas_al_entrar);
    pagina.acciones["atajo_abrir_caja"] = con_controlador(&CajaController::atajo_abrir_caja);
    pagina.acciones["atajo_cerrar_caja"] = con_controlador(&CajaController::atajo_cerrar_caja);

    EnlacesPaginas& enlaces = ctx.paginas.enlaces;
    // Answers with no register once the controller is gone.
    enlaces.caja_actual = [controlador]() -> std::optional<Caja> {
        return controlador ? controlador->caja() : std::nullopt;
    };
    enlaces.caja_set_usuario = [controlador](const Usuario& usuario) {
        if (controlador) controlador->establecer_usuario(usuario);
    };
    QPointer<CajaView> vista_viva = vista;
    // A destroyed view counts as having no unsaved count.
    enlaces.hay_conteo_arqueo_sin_guardar = [vista_viva] { return vista_viva && vista_viva->hay_conteo_arqueo_sin_guardar(); };
    enlaces.limpiar_arqueo = [vista_viva] {
        if (vista_viva) vista_viva->limpiar_arqueo();
    };
}

}  // namespace varnel
