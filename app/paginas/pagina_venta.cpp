/*
 * Builds the counter's sales page: the view, the controller it owns, the named actions and the
 * links other pages use to reach the sale in progress. The links that need just the view guard on
 * it, and the rest guard on the controller, so late calls do nothing. After a confirmed sale the
 * page reads the open register again and either announces it to the main window or asks the cash
 * page for a full reload.
 */
#include "paginas.h"

#include <QLineEdit>
#include <QPointer>

#include <spdlog/spdlog.h>

#include "container.h"
#include "services/caja_service.h"
#include "ui/controllers/ventas/venta_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/ventas/venta_view.h"

namespace varnel {

void pagina_venta(ContextoPaginas& ctx) {
    auto* vista = new VentaView();
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::VENTA];
    pagina.vista = vista;
    QPointer<VentaView> v(vista);
    // Gives null once the view is gone, so callers have to check the result. They should also ask
    // again each time instead of keeping the pointer, which the view owns.
    ctx.paginas.enlaces.venta_caja_busqueda = [v]() -> QLineEdit* { return v ? v->busqueda_input : nullptr; };
    ctx.paginas.enlaces.venta_permitir_editar_productos = [v](bool permitir) {
        if (v) v->permitir_editar_productos(permitir);
    };
    // The product editor belongs to the products page, so the view's request goes through the main
    // window instead of linking both pages directly.
    QObject::connect(vista, &VentaView::solicitar_editar_producto, &ctx.ventana,
                     [ventana = &ctx.ventana](const Producto& producto) { ventana->editar_producto_desde_venta(producto); });

    // The controller, built at every login; the view owns it.
    Container& c = ctx.container;
    IVentaRepository* ventas = c.venta_repo.get();
    ExtrasVentaController extras{
        .password_hasher = c.password_hasher.get(),
        .zona = c.zona_horaria.get(),
        .pago_ya_registrado = [ventas](const std::string& payment_id) {
            // The lookup happens at the moment of the question, so `ventas` must stay valid as
            // long as the controller does.
            return ventas->existe_pago_con_referencia(payment_id);
        }};
    // The default point of sale is read from the configuration once, here; a change saved later
    // doesn't reach this controller through this argument.
    QPointer<VentaController> controlador = new VentaController(
        *vista, *c.venta_service, *c.facturacion_service, *c.producto_repo, *c.cliente_service, *c.forma_pago_repo,
        *c.cuenta_corriente_service, *c.motor_promociones_service, c.config, ctx.usuario,
        c.config->copia(&AppConfig::empresa).punto_venta_default, c.mercado_pago_service.get(), c.usuario_repo.get(),
        std::move(extras), vista);

    // Binds a member function to the guarded controller, for example "nueva_pestana" to
    // `controlador->nueva_pestana()`. The member pointer is copied, so the closure stays valid
    // after this function returns.
    const auto con_controlador = [controlador](void (VentaController::*operacion)()) {
        return [controlador, operacion] {
            if (controlador) (controlador->*operacion)();
        };
    };
    pagina.acciones["enfocar_busqueda"] = con_controlador(&VentaController::enfocar_busqueda);
    pagina.acciones["cambiar_cliente"] = con_controlador(&VentaController::cambiar_cliente);
    pagina.acciones["aplicar_descuento_general"] = con_controlador(&VentaController::aplicar_descuento_general);
    pagina.acciones["nueva_pestana"] = con_controlador(&VentaController::nueva_pestana);
    pagina.acciones["reimprimir_ultimo_ticket"] = con_controlador(&VentaController::reimprimir_ultimo_ticket);
    pagina.acciones["cancelar_venta_actual"] = con_controlador(&VentaController::cancelar_venta_actual);
    pagina.acciones["quitar_item_seleccionado"] = con_controlador(&VentaController::quitar_item_seleccionado);
    pagina.acciones["confirmar_cobro"] = con_controlador(&VentaController::confirmar_cobro);
    pagina.acciones["aplicar_descuento_linea"] = con_controlador(&VentaController::aplicar_descuento_linea);
    pagina.acciones["refrescar_visibilidad_panel_rapido"] =
        con_controlador(&VentaController::refrescar_visibilidad_panel_rapido);

    EnlacesPaginas& enlaces = ctx.paginas.enlaces;
    // Receives the register that other code announces; an empty optional means that none is open.
    enlaces.venta_set_caja = [controlador](const std::optional<Caja>& caja) {
        if (controlador) controlador->set_caja(caja);
    };
    enlaces.venta_agregar_producto = [controlador](const Producto& producto) {
        if (controlador) controlador->agregar_producto(producto);
    };
    enlaces.venta_asignar_cliente = [controlador](const Cliente& cliente) {
        if (controlador) controlador->asignar_cliente(cliente);
    };
    // A link with no arguments, so the same helper as for the actions serves here.
    enlaces.venta_refrescar_sugerencias = con_controlador(&VentaController::refrescar_sugerencias);
    // After a collected sale the register is announced again, read on its own: the cash page,
    // hidden behind the counter, reloads its summary and history whenever it is shown. Without an
    // open register (closed meanwhile elsewhere) the cash page's full reload finds what to show.
    enlaces.venta_al_confirmar = [controlador, &c, ventana = &ctx.ventana](std::function<void()> recargar_caja) {
        // With no controller there is no signal to follow, and the callback is dropped without
        // being called.
        if (!controlador) return;
        // Each call adds a connection, so this link is meant to be used once per controller; a
        // second use would repeat the work below for every sale. The controller as context ends
        // the connection with it.
        QObject::connect(controlador, &VentaController::venta_confirmada, controlador,
                         [&c, ventana, recargar_caja = std::move(recargar_caja)] {
                             std::optional<Caja> abierta;
                             try {
                                 // A failed read is logged and leaves `abierta` empty, because the
                                 // sale is already confirmed and an exception must not escape from
                                 // the slot.
                                 abierta = c.caja_service->obtener_caja_abierta();
                             } catch (const std::exception& e) {
                                 spdlog::warn("No se pudo leer la caja abierta tras la venta: {}", e.what());
                             }
                             // With a register open, the window gets it through
                             // `on_caja_cambiada`. If none is open, or the read threw,
                             // `recargar_caja` runs instead, so it must hold a callable function.
                             if (abierta) {
                                 ventana->on_caja_cambiada(abierta);
                             } else {
                                 recargar_caja();
                             }
                         });
    };
}

}  // namespace varnel
