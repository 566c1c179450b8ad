/*
 * Builds the tabs of the settings page and carries data between them and whoever owns the page.
 * Going in, the loading and showing methods hand their arguments to the tab that displays them.
 * Going out, signals of the tabs are chained to signals of the page, so a listener connects to the
 * page alone. Company data and appearance are different, because each is spread over two tabs:
 * loading splits the struct and saving puts it together again. The lists for roles, users, payment
 * methods and the like are reached through getters, and their signals are not connected here.
 */
#include "ui/views/configuracion/configuracion_view.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/views/configuracion/formas_pago_view.h"
#include "ui/views/configuracion/pestana_backups.h"
#include "ui/views/configuracion/pestana_diseno.h"
#include "ui/views/configuracion/pestana_empresa.h"
#include "ui/views/configuracion/pestana_facturacion.h"
#include "ui/views/configuracion/pestana_hardware.h"
#include "ui/views/configuracion/pestana_mercado_pago.h"
#include "ui/views/configuracion/pestana_mesas.h"
#include "ui/views/configuracion/pestana_parametros.h"
#include "ui/views/configuracion/pestana_productos.h"
#include "ui/views/configuracion/pestana_ticket.h"
#include "ui/views/configuracion/piezas_configuracion.h"
#include "ui/views/usuarios/roles_view.h"
#include "ui/views/usuarios/usuarios_view.h"

namespace varnel {

namespace {

// A tab's content with its inner margins, wrapped in the scroll area.
QScrollArea* con_margen(QWidget* pestana) {
    // Created without a parent: the scroll area has to adopt it, and the tab is adopted in turn by
    // the layout below.
    auto* contenido = new QWidget();
    auto* caja = new QVBoxLayout(contenido);
    caja->setContentsMargins(16, 16, 16, 16);
    caja->addWidget(pestana);
    return _envolver_en_scroll(contenido);
}

}  // namespace

ConfiguracionView::ConfiguracionView(QWidget* parent) : QWidget(parent) {
    auto* caja = new QVBoxLayout(this);
    caja->setContentsMargins(24, 24, 24, 24);
    pestanas_ = new QTabWidget(this);
    caja->addWidget(pestanas_);

    // The tabs start without a parent and get one when they are added to a layout, scroll area or
    // tab widget below. All these pointers must be set before the connections, which dereference
    // them.
    empresa_ = new PestanaEmpresa();
    parametros_ = new PestanaParametros();
    diseno_ = new PestanaDiseno();
    productos_ = new PestanaProductos();
    hardware_ = new PestanaHardware();
    facturacion_ = new PestanaFacturacion();
    mercado_pago_ = new PestanaMercadoPago();
    ticket_ = new PestanaTicket();
    mesas_ = new PestanaMesas();
    roles_ = new RolesView();
    usuarios_ = new UsuariosView();

    pestanas_->addTab(con_margen(empresa_), QStringLiteral("Empresa"));
    pestanas_->addTab(con_margen(parametros_), QStringLiteral("Parámetros"));
    pestanas_->addTab(con_margen(diseno_), QStringLiteral("Diseño"));
    pestanas_->addTab(con_margen(productos_), QStringLiteral("Productos"));
    pestanas_->addTab(con_margen(hardware_), QStringLiteral("Hardware"));
    pestanas_->addTab(con_margen(facturacion_), QStringLiteral("Facturación"));
    pestanas_->addTab(con_margen(mercado_pago_), QStringLiteral("Mercado Pago"));
    pestanas_->addTab(con_margen(ticket_), QStringLiteral("Ticket"));
    // This tab goes into the scroll area directly, without the extra 16 pixel margin of the
    // others.
    pestanas_->addTab(_envolver_en_scroll(mesas_), QStringLiteral("Mesas"));
    // Roles and users are added bare, with neither the margin nor the outer scroll area.
    pestanas_->addTab(roles_, QStringLiteral("Roles"));
    pestanas_->addTab(usuarios_, QStringLiteral("Usuarios"));
    // Added last, so it takes index 11. The order of the addTab calls fixes the index that
    // `pestana_cambiada` reports, so moving a tab changes what its listeners receive.
    backups_ = new PestanaBackups();
    pestanas_->addTab(con_margen(backups_), QStringLiteral("Backups"));

    // Connected once the tabs are in place, because adding the first tab already changes the
    // current index from -1 to 0 and that change would be forwarded too.
    connect(pestanas_, &QTabWidget::currentChanged, this, &ConfiguracionView::pestana_cambiada);

    // The company tab announces the save without data, so the struct is collected here at the
    // moment of the click.
    connect(empresa_, &PestanaEmpresa::guardar_pedido, this, [this] {
        EmpresaConfig datos = empresa_->datos();
        // The logo is shown in the design tab, so its path is taken from there and replaces
        // whatever the company tab put in the struct. Without this line a logo changed in the
        // design tab would not reach the saved data.
        datos.logo_path = diseno_->ruta_logo_empresa().toStdString();
        emit guardar_empresa(datos);
    });
    // Connecting a signal to a signal re-emits it with the same arguments. Most connections below
    // work this way, so a change in a tab's signal parameters must be matched in the page's
    // signal.
    connect(diseno_, &PestanaDiseno::cargar_logo_empresa, this, &ConfiguracionView::cargar_logo_empresa);
    connect(diseno_, &PestanaDiseno::quitar_logo_empresa, this, &ConfiguracionView::quitar_logo_empresa);
    // This signal and its twin from the parameters tab end in one slot, because neither tab holds
    // the whole appearance section.
    connect(diseno_, &PestanaDiseno::guardar_apariencia_pedido, this, &ConfiguracionView::pedir_guardar_apariencia);
    connect(parametros_, &PestanaParametros::guardar_apariencia_pedido, this,
            &ConfiguracionView::pedir_guardar_apariencia);
    connect(parametros_, &PestanaParametros::guardar_sync, this, &ConfiguracionView::guardar_sync);
    connect(productos_, &PestanaProductos::guardar_stock, this, &ConfiguracionView::guardar_stock);
    connect(productos_, &PestanaProductos::guardar_margen, this, &ConfiguracionView::guardar_margen);

    connect(hardware_, &PestanaHardware::guardar_hardware, this, &ConfiguracionView::guardar_hardware);
    connect(hardware_, &PestanaHardware::impresora_seleccionada, this, &ConfiguracionView::impresora_seleccionada);
    connect(hardware_, &PestanaHardware::probar_impresora, this, &ConfiguracionView::probar_impresora);
    connect(hardware_, &PestanaHardware::probar_balanza, this, &ConfiguracionView::probar_balanza);
    connect(hardware_, &PestanaHardware::probar_lector, this, &ConfiguracionView::probar_lector);
    connect(hardware_, &PestanaHardware::probar_cajon, this, &ConfiguracionView::probar_cajon);
    connect(facturacion_, &PestanaFacturacion::guardar_facturacion, this, &ConfiguracionView::guardar_facturacion);
    connect(facturacion_, &PestanaFacturacion::generar_clave_privada_arca, this,
            &ConfiguracionView::generar_clave_privada_arca);
    connect(facturacion_, &PestanaFacturacion::generar_csr_arca, this, &ConfiguracionView::generar_csr_arca);
    connect(facturacion_, &PestanaFacturacion::probar_arca, this, &ConfiguracionView::probar_arca);
    connect(facturacion_, &PestanaFacturacion::abrir_monitor_fiscal, this, &ConfiguracionView::abrir_monitor_fiscal);
    connect(mercado_pago_, &PestanaMercadoPago::guardar_mercado_pago, this, &ConfiguracionView::guardar_mercado_pago);
    connect(mercado_pago_, &PestanaMercadoPago::detectar_mercado_pago_user_id, this,
            &ConfiguracionView::detectar_mercado_pago_user_id);
    connect(mercado_pago_, &PestanaMercadoPago::buscar_puntos_venta_mercado_pago, this,
            &ConfiguracionView::buscar_puntos_venta_mercado_pago);
    connect(mercado_pago_, &PestanaMercadoPago::probar_mercado_pago, this, &ConfiguracionView::probar_mercado_pago);
    connect(ticket_, &PestanaTicket::guardar_ticket, this, &ConfiguracionView::guardar_ticket);
    connect(ticket_, &PestanaTicket::cargar_logo_ticket, this, &ConfiguracionView::cargar_logo_ticket);
    connect(mesas_, &PestanaMesas::guardar_mesas, this, &ConfiguracionView::guardar_mesas);
    connect(mesas_, &PestanaMesas::guardar_mozos, this, &ConfiguracionView::guardar_mozos);
    connect(mesas_, &PestanaMesas::probar_conexion_comanda, this, &ConfiguracionView::probar_conexion_comanda);
    connect(mesas_, &PestanaMesas::permitir_firewall_comanda, this, &ConfiguracionView::permitir_firewall_comanda);

    connect(backups_, &PestanaBackups::respaldar_ahora, this, &ConfiguracionView::respaldar_ahora);
    connect(backups_, &PestanaBackups::guardar_backups, this, &ConfiguracionView::guardar_backups);
    connect(backups_, &PestanaBackups::exportar_clave_backup, this, &ConfiguracionView::exportar_clave_backup);
    connect(backups_, &PestanaBackups::recuperar_backup_nube, this, &ConfiguracionView::recuperar_backup_nube);
    connect(backups_, &PestanaBackups::restaurar_backup_solicitado, this,
            &ConfiguracionView::restaurar_backup_solicitado);
}

// Reads the visible text of the tab, so the result follows the titles given in the constructor;
// renaming a tab changes it.
QString ConfiguracionView::titulo_pestana_actual() const { return pestanas_->tabText(pestanas_->currentIndex()); }

// The list is nested in the parameters tab, which owns it; the next two getters reach into the
// tables tab in the same way.
FormasPagoView* ConfiguracionView::formas_pago_view() const { return parametros_->formas_pago_view(); }
MozosView* ConfiguracionView::mozos_view() const { return mesas_->mozos_view(); }
ComanderasView* ConfiguracionView::comanderas_view() const { return mesas_->comanderas_view(); }

void ConfiguracionView::pedir_guardar_apariencia() {
    const auto tema = diseno_->tema_seleccionado();
    // With no theme chosen nothing is emitted, even when the click came from the parameters tab,
    // and the user gets no message from here.
    if (!tema) return;
    // Starts from the struct's defaults, takes the colour and dark mode from the design tab and
    // then goes to the parameters tab for the options. A new field that neither tab fills would be
    // emitted with its default, not with the value loaded earlier.
    AparienciaConfig datos;
    datos.color_principal = tema->toStdString();
    datos.modo_oscuro = diseno_->modo_oscuro();
    parametros_->escribir_opciones(datos);
    emit guardar_apariencia(datos);
}

void ConfiguracionView::cargar_empresa(const EmpresaConfig& datos) {
    empresa_->cargar(datos);
    // The path must reach the design tab on load, because saving the company reads it back from
    // there. If this call were dropped, the next save would replace the stored path with whatever
    // that tab holds.
    mostrar_logo_empresa(QString::fromStdString(datos.logo_path));
}

void ConfiguracionView::bloquear_punto_venta(const QString& deposito_nombre) {
    empresa_->bloquear_punto_venta(deposito_nombre);
}

void ConfiguracionView::mostrar_logo_empresa(const QString& ruta) { diseno_->mostrar_logo_empresa(ruta); }

// The reverse of `pedir_guardar_apariencia`: the same struct goes to both tabs, and each takes its
// own part. Loading only one would let the next save overwrite the other half with stale widget
// values.
void ConfiguracionView::cargar_apariencia(const AparienciaConfig& datos) {
    diseno_->cargar_tema(datos);
    parametros_->cargar_opciones(datos);
}

void ConfiguracionView::cargar_sync(bool habilitado, int intervalo_minutos) {
    parametros_->cargar_sync(habilitado, intervalo_minutos);
}

void ConfiguracionView::cargar_stock(const StockConfig& datos) { productos_->cargar_stock(datos); }

void ConfiguracionView::cargar_margen(const MargenConfig& datos) { productos_->cargar_margen(datos); }

void ConfiguracionView::cargar_impresoras_disponibles(const QStringList& nombres) {
    hardware_->cargar_impresoras_disponibles(nombres);
}

void ConfiguracionView::mostrar_estado_impresora(const QString& texto) { hardware_->mostrar_estado_impresora(texto); }

void ConfiguracionView::cargar_hardware(const HardwareConfig& datos) { hardware_->cargar(datos); }

void ConfiguracionView::mostrar_diagnostico_prueba(const QString& dispositivo, const QString& mensaje) {
    // The hardware tab is asked first, and the two names that belong to other tabs then replace
    // its answer. For "arca" the field ends up as the one of the invoicing tab, whatever the
    // hardware tab returned.
    QLabel* campo = hardware_->resultado(dispositivo);
    if (dispositivo == QStringLiteral("arca")) campo = facturacion_->resultado();
    if (dispositivo == QStringLiteral("mercado_pago")) campo = mercado_pago_->resultado();
    // A device name that leads to no field drops the message silently.
    if (!campo) return;
    // A label guesses the format by default, so a message containing something like <b> would be
    // rendered as markup instead of shown literally. Set before the text so that it is never
    // interpreted.
    campo->setTextFormat(Qt::PlainText);
    campo->setText(mensaje);
}

void ConfiguracionView::cargar_facturacion(const FacturacionConfig& datos) { facturacion_->cargar(datos); }

void ConfiguracionView::mostrar_clave_generada(const QString& ruta) { facturacion_->mostrar_clave_generada(ruta); }

void ConfiguracionView::cargar_mercado_pago(const MercadoPagoConfig& datos) { mercado_pago_->cargar(datos); }

void ConfiguracionView::mostrar_user_id_detectado(const QString& user_id) {
    mercado_pago_->mostrar_user_id_detectado(user_id);
}

void ConfiguracionView::mostrar_pos_id_detectado(const QString& external_id) {
    mercado_pago_->mostrar_pos_id_detectado(external_id);
}

void ConfiguracionView::cargar_ticket(const TicketConfig& datos) { ticket_->cargar(datos); }

void ConfiguracionView::mostrar_logo_ticket(const QString& ruta) { ticket_->mostrar_logo_ticket(ruta); }

void ConfiguracionView::cargar_mesas(const MesasConfig& datos) { mesas_->cargar_mesas(datos); }

// The settings and the link travel together, so a change in either one means calling this again
// with both.
void ConfiguracionView::cargar_enlace_comanda(const MozosConfig& mozos, const QString& url) {
    mesas_->cargar_enlace_comanda(mozos, url);
}

void ConfiguracionView::mostrar_diagnostico_comanda(const QString& mensaje, bool ofrecer_permiso) {
    mesas_->mostrar_diagnostico_comanda(mensaje, ofrecer_permiso);
}

void ConfiguracionView::mostrar_aviso_ip_comanda(const QString& mensaje) { mesas_->mostrar_aviso_ip_comanda(mensaje); }

// Takes loose values, while saving emits a BackupsConfig; a new backup setting has to be added on
// both paths.
void ConfiguracionView::cargar_info_backups(const QString& frecuencia, const QString& hora, const QString& destino,
                                            bool nube) {
    backups_->cargar(frecuencia, hora, destino, nube);
}

void ConfiguracionView::refrescar_historial_backups(const QList<QStringList>& filas) {
    backups_->refrescar_historial(filas);
}

}  // namespace varnel
