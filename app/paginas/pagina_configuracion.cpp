/*
 * Builds the settings page, a single view whose tabs are served by separate controllers that share
 * the logged-in user and the container's services. Each controller is a child of the view it
 * serves, so it is destroyed with it, and the callbacks left in `ctx.paginas.enlaces` hold
 * QPointers that then do nothing. Tab reloads are found by title in `recargar_pestana`, while
 * saved changes travel by signal to the main window and the sync scheduler.
 */
#include "paginas.h"

#include <QPointer>

#include "container.h"
#include "services/forma_pago_service.h"
#include "ui/controllers/configuracion/backup_controller.h"
#include "ui/controllers/configuracion/configuracion_controller.h"
#include "ui/controllers/configuracion/forma_pago_controller.h"
#include "ui/controllers/mesas/comandera_controller.h"
#include "ui/controllers/mesas/mozo_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/views/configuracion/configuracion_view.h"
#include "ui/views/configuracion/formas_pago_view.h"
#include "ui/views/mesas/comanderas_view.h"
#include "ui/views/mesas/mozos_view.h"

#include "ui/sync_scheduler.h"

namespace varnel {

void pagina_configuracion(ContextoPaginas& ctx) {
    Container& c = ctx.container;
    auto* vista = new ConfiguracionView();
    QPointer<ConfiguracionController> controlador =
        new ConfiguracionController(*vista, *c.configuracion_service, ctx.usuario, c.venta_repo.get(),
                                    c.red_comanda.get(), vista);

    // Binds the tabs for users and roles, which add their own entries to the same
    // `recargar_pestana` map filled below.
    enlazar_pestanas_usuarios_y_roles(ctx, *vista->usuarios_view(), *vista->roles_view());
    QPointer<FormaPagoController> formas_pago = new FormaPagoController(
        *vista->formas_pago_view(), *c.forma_pago_service, ctx.usuario, vista->formas_pago_view());

    QPointer<MozoController> mozos =
        new MozoController(*vista->mozos_view(), *c.mozo_service, ctx.usuario, vista->mozos_view());
    QPointer<ComanderaController> comanderas =
        new ComanderaController(*vista->comanderas_view(), *c.comandera_service, ctx.usuario, vista->comanderas_view());

    EnlacesPaginas& enlaces = ctx.paginas.enlaces;
    // The key is the exact title text, accent included; a lookup with another spelling doesn't
    // find this reload.
    enlaces.recargar_pestana[QStringLiteral("Parámetros")] = [formas_pago] {
        if (formas_pago) formas_pago->recargar();
    };
    // One tab covers two controllers. Each is checked separately, so the loss of one doesn't keep
    // the other from reloading.
    enlaces.recargar_pestana[QStringLiteral("Mesas")] = [mozos, comanderas] {
        if (mozos) mozos->recargar();
        if (comanderas) comanderas->recargar();
    };

    // "Backups": its controller refreshes the history and restores over this container.
    QPointer<BackupController> backups = new BackupController(
        DependenciasBackupController{.view = *vista,
                                     .backup_service = *c.backup_service,
                                     .backup_scheduler = c.backup_scheduler.get(),
                                     .usuario = ctx.usuario,
                                     .autorizador = *c.autorizador,
                                     .zona_horaria = *c.zona_horaria,
                                     .operaciones = operaciones_backup(c)},
        vista);
    enlaces.recargar_pestana[QStringLiteral("Backups")] = [backups] {
        if (backups) backups->recargar();
    };

    QPointer<ConfiguracionView> pagina = vista;
    // Once the view is gone the title is an empty string, so the caller gets a valid value instead
    // of a dangling read.
    enlaces.titulo_pestana_actual = [pagina] { return pagina ? pagina->titulo_pestana_actual() : QString(); };
    enlaces.alternar_modo_oscuro = [controlador] {
        if (controlador) controlador->alternar_modo_oscuro();
    };
    QObject::connect(vista, &ConfiguracionView::pestana_cambiada, &ctx.ventana,
                     &MainWindow::on_pestana_configuracion_cambiada);
    QObject::connect(controlador, &ConfiguracionController::apariencia_guardada, &ctx.ventana,
                     &MainWindow::on_apariencia_guardada);
    // The scheduler is optional; without it there is nothing to reprogram when the sync settings
    // are saved. As the connection's context object, `sync` also ends the connection when it is
    // destroyed, so the captured pointer isn't used after that.
    if (SyncScheduler* sync = c.sync_scheduler.get()) {
        QObject::connect(controlador, &ConfiguracionController::sync_guardada, sync, [sync] { sync->reprogramar(); });
    }
    // No entries go into `acciones` here: this page's reloads run tab by tab through
    // `recargar_pestana`.
    ctx.paginas.paginas[Modulo::CONFIGURACION].vista = vista;
}

}  // namespace varnel
