/*
 * Moves the application between its top-level windows: first access or login, then the main
 * window, and back to login when the session closes. `pantalla_` holds the access screen and
 * `ventana_` the main window, both as QPointers that become null if Qt destroys the widget. A
 * replacement is shown before the old window is retired, so there is no moment without a window.
 * Update notices and fiscal status that arrive before a login are kept and shown once the main
 * window opens.
 */
#include "pantallas.h"

#include <spdlog/spdlog.h>

#include "container.h"
#include "domain/entities/usuario.h"
#include "services/asignacion_terminal.h"
#include "services/primer_ingreso_service.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "dependencias_ventana.h"
#include "ganchos_nube.h"
#include "infrastructure/persistence/mantenimiento_base.h"
#include "paginas.h"
#include "ui/recuperacion_fiscal.h"
#include "ui/reinicio_instalacion.h"
#include "ui/sync_scheduler.h"

#include "ui/controllers/acceso/login_controller.h"
#include "ui/main_window/main_window.h"
#include "ui/controllers/acceso/primer_ingreso_controller.h"
#include "ui/views/acceso/login_view.h"
#include "ui/views/acceso/primer_ingreso_view.h"
#include "ui/resources/recursos.h"

namespace varnel {

namespace {

// Puts a first screen in the middle of the screen that `referencia` is on (the primary screen
// when none), as the window system does with the first one.
void centrar(QWidget* ventana, QWidget* referencia) {
    // Falls back in steps: the reference's screen, then the primary one, and with no screen at all
    // the window stays where it is.
    QScreen* pantalla = referencia ? referencia->screen() : nullptr;
    if (!pantalla) pantalla = QGuiApplication::primaryScreen();
    if (!pantalla) return;
    QRect marco(QPoint(0, 0), ventana->size());
    // With an available area of 1920x1040 at the origin, the center is (959, 519), and a 400x300
    // window gets its corner at (760, 370). The available area leaves out taskbars, so the window
    // isn't centered under them.
    marco.moveCenter(pantalla->availableGeometry().center());
    ventana->move(marco.topLeft());
}

// Closes a window that a newer one replaced; it is freed once its events are done.
void retirar(QWidget* ventana) {
    if (!ventana) return;
    ventana->close();
    // Deletion waits for the event loop because this can run inside a signal of the same window,
    // as when login succeeds; deleting at once would destroy the sender while it is still
    // emitting.
    ventana->deleteLater();
}

}  // namespace

Pantallas::Pantallas(Container& container) : container_(container) {}

// Null until someone logs in, and again from logout to the next login.
QWidget* Pantallas::ventana_principal() const { return ventana_.data(); }

Pantallas::~Pantallas() {
    // Deleted directly because the event loop may no longer run to serve a `deleteLater`. Deleting
    // null is harmless, so it doesn't matter which of the two exists.
    delete pantalla_.data();
    delete ventana_.data();
}

void Pantallas::mostrar_primera_pantalla() {
    if (container_.primer_ingreso_service->hace_falta()) {
        mostrar_primer_ingreso(false);
    } else {
        mostrar_login();
    }
    // Emitted after either screen has been shown, so listeners can count on a visible window.
    emit primera_pantalla_mostrada();
}

void Pantallas::reemplazar_pantalla(QWidget* nueva) {
    // The old screen is saved before `pantalla_` is overwritten; it places the new one and is
    // retired at the end.
    QPointer<QWidget> anterior = pantalla_;
    pantalla_ = nueva;
    centrar(nueva, anterior ? anterior.data() : ventana_.data());
    // Shown before the old one closes: by default Qt quits the application when its last visible
    // window closes.
    nueva->show();
    retirar(anterior);
}

void Pantallas::mostrar_login() {
    const auto empresa = container_.config->copia(&AppConfig::empresa);
    const auto apariencia = container_.config->copia(&AppConfig::apariencia);
    auto* vista = new LoginView(nullptr, QString::fromStdString(empresa.logo_path),
                                QString::fromStdString(apariencia.color_principal));
    auto* controlador = new LoginController(vista, *container_.auth_service, {}, vista);
    // The direct connection runs `al_autenticar` inside the emission, while the `Usuario` passed
    // by reference is still alive.
    connect(controlador, &LoginController::autenticado, this,
            [this](const Usuario& u) { al_autenticar(u); }, Qt::DirectConnection);
    connect(vista, &LoginView::reiniciar_solicitado, this, [this, vista] { al_pedir_reinicio(vista); });
    reemplazar_pantalla(vista);
}

void Pantallas::al_pedir_reinicio(QWidget* vista) {
    Container& c = container_;
    DependenciasReinicio d = dependencias_reinicio(*c.auth_service, *c.autorizador, *c.cuenta_portal);
    // The engine is taken when the operation starts, never kept here.
    completar_mantenimiento(d, *c.config,
                            {[&c] { return RaizComposicion{[&c] { c.cerrar(); }, c.engine}; },
                             [&c] { return c.cerrado(); },
                             OpcionesMantenimiento{.descifrar_y_verificar = c.descifrar_backup, .reloj = nullptr,
                                                   .espera = ESPERA_USO_EXCLUSIVO}, {}});
    // The point of sale of a terminal restored as new, reserved in the cloud.
    d.listar_opciones = [&c](const std::optional<std::string>& token) {
        return asignacion_terminal::listar_opciones(c.sync_client.get(), token);
    };
    d.asignar = [&c](const std::optional<std::string>& token, const OpcionPuntoVenta& opcion) {
        asignacion_terminal::asignar(c.sync_client.get(), token, *c.config, c.config_path, *c.archivos_configuracion,
                                     opcion);
    };
    // The hook runs after the fields above are filled, so it can replace any of them before the
    // dialog uses them.
    if (ajustar_reinicio) ajustar_reinicio(d);
    const std::string respuesta = _ofrecer_reinicio_instalacion(d, *c.config, vista);
    // One answer leads to the first-access screen in recovery mode, and another ends this process
    // because the application was relaunched. With any other answer the login stays as it was.
    if (respuesta == REINICIO_ACCESO) {
        mostrar_primer_ingreso(true);
    } else if (respuesta == REINICIO_RELANZADO) {
        QCoreApplication::quit();
    }
}

void Pantallas::mostrar_primer_ingreso(bool recuperacion) {
    const auto empresa = container_.config->copia(&AppConfig::empresa);
    // The portal option depends on a configured server address; an empty one turns it off in the
    // view.
    const bool con_portal = !container_.config->copia(&AppConfig::portal).servidor_url.empty();
    auto* vista = new PrimerIngresoView(nullptr, QString::fromStdString(empresa.logo_path), con_portal);
    auto* controlador = new PrimerIngresoController(
        vista, *container_.primer_ingreso_service,
        recuperacion ? ModoPrimerIngreso::RECUPERACION_ACCESO : ModoPrimerIngreso::PRIMER_INGRESO, vista);
    connect(controlador, &PrimerIngresoController::autenticado, this,
            [this](const Usuario& u) { al_autenticar(u); }, Qt::DirectConnection);
    reemplazar_pantalla(vista);
}

void Pantallas::al_autenticar(const Usuario& usuario) {
    cargar_fuentes();  // the rest of the fonts, before the first screen that uses them
    spdlog::info("Login exitoso: {}", usuario.username);
    container_.iniciar_servidor_comanda_si_corresponde();
    DependenciasVentana dependencias = dependencias_ventana(container_);
    // The pages are built when the window calls this, not here, and for the user the window holds
    // at that moment.
    dependencias.construir_paginas = [&c = container_](MainWindow& v) { return construir_paginas(c, v, v.usuario()); };
    // Comes after the default page builder is set, so the hook can replace that too, and before
    // the dependencies are moved into the window.
    if (ajustar_ventana) ajustar_ventana(dependencias);
    auto* ventana = new MainWindow(std::move(dependencias), usuario);
    ventana_ = ventana;
    connect(ventana, &MainWindow::cerrar_sesion_solicitado, this, [this] { al_cerrar_sesion(); });
    if (SyncScheduler* sync = container_.sync_scheduler.get()) {
        // The footer's sync line follows the full cycles; it starts from the last success known.
        connect(sync, &SyncScheduler::estado_cambiado, ventana,
                [ventana](std::optional<InstanteUtc> ultima, bool ok) { ventana->mostrar_estado_sync(ultima, ok); });
        // The outcome is left empty because no cycle has finished since this window opened; just
        // the time of the last success is known.
        ventana->mostrar_estado_sync(sync->ultima_sincronizacion(), std::nullopt);
    }
    ventana->show();
    // The text is kept after being shown, so every later login in this run shows it again.
    if (!estado_fiscal_.isEmpty()) ventana->statusBar()->showMessage(estado_fiscal_);
    // The access screen closes after the main window is visible. `pantalla_` is cleared by hand
    // because the widget stays alive until its deferred deletion.
    retirar(pantalla_);
    pantalla_ = nullptr;
    // Maximizing waits for the next turn of the event loop, and the focus follows 50 ms later. The
    // window is the timers' context, so they are dropped if it is destroyed first.
    QTimer::singleShot(0, ventana, &QWidget::showMaximized);
    QTimer::singleShot(50, ventana, &MainWindow::enfocar_al_abrir);
    if (actualizacion_pendiente_) {
        // Once the window is shown, so that the notice opens above it.
        QTimer::singleShot(100, ventana, [this, manifiesto = std::move(*actualizacion_pendiente_)] {
            on_actualizacion_disponible(manifiesto);
        });
        // The lambda has already taken the manifest, but a moved-from optional still counts as
        // full; without the reset the next login would announce an emptied manifest.
        actualizacion_pendiente_.reset();
    }
}

void Pantallas::on_actualizacion_disponible(const ManifiestoVersion& manifiesto) {
    if (!container_.update_service) return;
    if (!ventana_) {
        // Kept until `al_autenticar` delivers it. A newer notice replaces one still waiting, so at
        // most one is shown.
        actualizacion_pendiente_ = manifiesto;
        return;
    }
    ventana_->on_actualizacion_disponible(crear_aviso_actualizacion(container_.update_service, manifiesto));
}

void Pantallas::aplicar_recuperacion_fiscal(const ResultadoRecuperacionFiscal& resultado) {
    const QString texto = texto_estado_fiscal(resultado);
    // An empty text means there is nothing to tell, and a status stored earlier is kept.
    if (texto.isEmpty()) return;
    estado_fiscal_ = texto;
    // The text goes in as an argument, not as the format, so braces in it aren't read as
    // placeholders.
    spdlog::info("{}", texto.toStdString());
    // With no window open yet, the stored text waits for the next login.
    if (ventana_) ventana_->statusBar()->showMessage(estado_fiscal_);
}

void Pantallas::al_cerrar_sesion() {
    QPointer<MainWindow> anterior = ventana_;
    // Cleared before the login appears, so `ventana_principal()` stops returning a window on its
    // way out and an update notice arriving now waits for the next session.
    ventana_ = nullptr;
    mostrar_login();
    // Closed last, with the login already visible; `anterior` is the remaining reference to it
    // here.
    retirar(anterior);
}

}  // namespace varnel
