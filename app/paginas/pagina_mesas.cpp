/*
 * Builds the tables page when the configuration enables it, and publishes its operations by name
 * for the main window to trigger. The view owns the controller, and the closures stored in
 * `acciones` and `enlaces` guard it with a QPointer. Two links join this page to the cash
 * register: one reports collected orders, the other hands the current register to the controller.
 */
#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "infrastructure/cambios_mesas/cambios_mesas.h"
#include "ui/controllers/mesas/mesas_controller.h"
#include "ui/views/mesas/mesas_view.h"

namespace varnel {

void pagina_mesas(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    // When tables are disabled nothing is registered: no view, no actions, and `mesas_al_cobrar`
    // and `mesas_set_caja` stay unassigned. Code that uses them has to check first, since calling
    // an empty std::function throws.
    if (!c.config->copia(&AppConfig::mesas).habilitado) return;
    auto* vista = new MesasView(QString::fromStdString(c.config->copia(&AppConfig::apariencia).color_principal));
    // The path is copied into the `revision` callback below, so a later change of the configured
    // path doesn't reach a page already built.
    const std::string ruta = c.config->copia(&AppConfig::database).ruta;
    QPointer<MesasController> controlador = new MesasController(
        *vista, *c.comanda_service, *c.producto_repo, *c.forma_pago_repo, c.facturacion_service.get(),
        c.impresora.get(), c.config, ctx.usuario, *c.motor_promociones_service, *c.motor_comandas_service,
        *c.cliente_service,
        ExtrasMesasController{.revision = [ruta] { return cambios_mesas::revision(ruta); },
                              .zona = c.zona_horaria.get(),
                              .mercado_pago = c.mercado_pago_service.get(),
                              .pago_ya_registrado = [ventas = c.venta_repo.get()](const std::string& payment_id) {
                                  // Runs when the controller asks, through a raw pointer that
                                  // relies on the container outliving the page.
                                  return ventas->existe_pago_con_referencia(payment_id);
                              }},
        vista);

    // Turns a member function into a guarded closure:
    // `con_controlador(&MesasController::recargar)` gives a callable that runs
    // `controlador->recargar()` while the controller lives and does nothing afterwards. It fits
    // operations with no arguments and no result.
    const auto con_controlador = [controlador](void (MesasController::*operacion)()) {
        return [controlador, operacion] {
            if (controlador) (controlador->*operacion)();
        };
    };
    PaginaModulo& pagina = ctx.paginas.paginas[Modulo::MESAS];
    pagina.vista = vista;
    pagina.acciones["recargar"] = con_controlador(&MesasController::recargar);
    pagina.acciones["enfocar_busqueda"] = con_controlador(&MesasController::enfocar_busqueda);
    pagina.acciones["enviar_comanda"] = con_controlador(&MesasController::enviar_comanda);
    pagina.acciones["quitar_item_seleccionado"] = con_controlador(&MesasController::quitar_item_seleccionado);
    pagina.acciones["editar_nota_seleccionada"] = con_controlador(&MesasController::editar_nota_seleccionada);
    pagina.acciones["volver_al_salon"] = con_controlador(&MesasController::volver_al_salon);
    pagina.acciones["cambiar_cliente"] = con_controlador(&MesasController::cambiar_cliente);
    pagina.acciones["dividir_cuenta"] = con_controlador(&MesasController::dividir_cuenta);
    pagina.acciones["anular_mesa"] = con_controlador(&MesasController::anular_mesa);
    pagina.acciones["cerrar_mesa"] = con_controlador(&MesasController::cerrar_mesa);
    pagina.acciones["confirmar_cobro"] = con_controlador(&MesasController::confirmar_cobro);
    pagina.acciones["aplicar_descuento_manual"] = con_controlador(&MesasController::aplicar_descuento_manual);
    pagina.acciones["descuento_linea_seleccionada"] = con_controlador(&MesasController::descuento_linea_seleccionada);

    // Each call adds another connection, so linking twice would run the reload twice for one
    // collected order. The controller is both sender and context, which ends the connection with
    // it.
    ctx.paginas.enlaces.mesas_al_cobrar = [controlador](std::function<void()> recargar_caja) {
        if (controlador) QObject::connect(controlador, &MesasController::comanda_cobrada, controlador, std::move(recargar_caja));
    };
    // An empty optional is passed on as it is, so the controller also learns that there is no
    // register.
    ctx.paginas.enlaces.mesas_set_caja = [controlador](const std::optional<Caja>& caja) {
        if (controlador) controlador->set_caja(caja);
    };
}

}  // namespace varnel
