/*
 * Builds a settings tab with two cards of its own, general options and portal synchronisation,
 * followed by the payment methods view. Values come in through the two cargar_ methods. The two
 * cards save differently: the synchronisation button emits its values directly, while the options
 * button only announces the request and escribir_opciones copies the boxes into a section supplied
 * by the caller. Both cards only edit settings; synchronising is not done here.
 */
#include "ui/views/configuracion/pestana_parametros.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/views/configuracion/formas_pago_view.h"
#include "ui/views/configuracion/piezas_configuracion.h"

namespace varnel {

// Creates the widgets first and connects them at the end, when the pointers the connections use
// have been assigned.
PestanaParametros::PestanaParametros(QWidget* parent) : QWidget(parent) {
    auto* bloques = new QVBoxLayout(this);
    bloques->setContentsMargins(0, 0, 0, 0);
    bloques->setSpacing(16);

    // Gives both the card and its inner layout: widgets take the card as parent and are placed
    // through the layout, and the finished card is then added to the tab.
    auto [opciones, caja_opciones] = tarjeta_configuracion(this);
    caja_opciones->addWidget(titulo_configuracion(QStringLiteral("Opciones generales"), opciones));
    panel_rapido_ = new QCheckBox(QStringLiteral("Mostrar panel de productos rápidos/favoritos en Venta"), opciones);
    vuelto_ = new QCheckBox(QStringLiteral("Ver ventana de Vuelto"), opciones);
    agrupar_ = new QCheckBox(QStringLiteral("Agrupar productos iguales en una sola línea (Venta y Mesas)"), opciones);
    agrupar_->setToolTip(QStringLiteral(
        "Al cargar un producto que ya está en la venta o en la comanda de la mesa, suma la cantidad a esa línea en "
        "vez de agregar una línea nueva. No agrupa productos pesables ni líneas con nota, descuento o precio "
        "modificado."));
    retiro_ = new QCheckBox(QStringLiteral("Retiro automático de efectivo al cerrar caja"), opciones);
    retiro_->setToolTip(QStringLiteral(
        "Al cerrar la caja, registra automáticamente un retiro de efectivo por el total contado en el arqueo (en vez "
        "de arrastrarlo como saldo inicial de la caja siguiente, que queda en $0). Se imprime el recibo del retiro y "
        "a continuación el cierre de caja."));
    codigo_promo_ =
        new QCheckBox(QStringLiteral("Pedir código de supervisor para quitar promociones (Venta y Mesas)"), opciones);
    codigo_promo_->setToolTip(QStringLiteral(
        "Al quitar una promoción aplicada desde el botón Promociones, pide el código de supervisor de algún usuario "
        "(Usuarios → código de supervisor). Apagado, solo pide confirmar."));
    // The order of this list is the order on screen. A new option also needs a line in
    // cargar_opciones and in escribir_opciones.
    for (QCheckBox* c : {panel_rapido_, vuelto_, agrupar_, retiro_, codigo_promo_}) caja_opciones->addWidget(c);
    guardar_opciones_ = boton_guardar_cambios(opciones);
    caja_opciones->addWidget(guardar_opciones_, 0, Qt::AlignLeft);
    bloques->addWidget(opciones);

    auto [sync, caja_sync] = tarjeta_configuracion(this);
    caja_sync->addWidget(titulo_configuracion(QStringLiteral("Sincronización con el portal"), sync));
    caja_sync->addWidget(ayuda_configuracion(
        QStringLiteral("Envía automáticamente ventas, compras, cajas y stock al portal web. También se puede forzar "
                       "en cualquier momento con F5."),
        sync));
    sync_habilitado_ = new QCheckBox(QStringLiteral("Sincronizar automáticamente"), sync);
    caja_sync->addWidget(sync_habilitado_);
    auto* fila_intervalo = new QHBoxLayout();
    fila_intervalo->addWidget(new QLabel(QStringLiteral("Cada"), sync));
    sync_intervalo_ = new QSpinBox(sync);
    // Values outside the range are clamped: a loaded interval of 0 shows as 1 and 90 shows as 60,
    // and that is what the next save sends.
    sync_intervalo_->setRange(1, 60);
    sync_intervalo_->setSuffix(QStringLiteral(" min"));
    sync_intervalo_->setMinimumSize(110, 38);
    fila_intervalo->addWidget(sync_intervalo_);
    fila_intervalo->addStretch(1);
    caja_sync->addLayout(fila_intervalo);
    guardar_sync_ = boton_guardar_cambios(sync);
    caja_sync->addWidget(guardar_sync_, 0, Qt::AlignLeft);
    bloques->addWidget(sync);

    formas_pago_ = new FormasPagoView(this);
    bloques->addWidget(formas_pago_);
    bloques->addStretch(1);

    // The bool carried by toggled goes straight into setEnabled, so the interval can be edited
    // only while automatic synchronisation is ticked.
    connect(sync_habilitado_, &QCheckBox::toggled, sync_intervalo_, &QSpinBox::setEnabled);
    // toggled fires only on a change, so the starting state is set by hand; the new box is
    // unchecked and the interval therefore starts disabled.
    sync_intervalo_->setEnabled(sync_habilitado_->isChecked());
    // Hands over no option values, unlike the connection below; the boxes are read through
    // escribir_opciones.
    connect(guardar_opciones_, &QPushButton::clicked, this, &PestanaParametros::guardar_apariencia_pedido);
    // Sends the interval even when synchronisation is off, so the chosen number is not lost by
    // unticking the box.
    connect(guardar_sync_, &QPushButton::clicked, this,
            [this] { emit guardar_sync(sync_habilitado_->isChecked(), sync_intervalo_->value()); });
}

// Only ticks the boxes; no save follows, because saving depends on the button's click.
void PestanaParametros::cargar_opciones(const AparienciaConfig& datos) {
    panel_rapido_->setChecked(datos.panel_rapido_visible);
    vuelto_->setChecked(datos.ver_ventana_vuelto);
    agrupar_->setChecked(datos.agrupar_items_iguales);
    retiro_->setChecked(datos.retiro_automatico_cierre_caja);
    codigo_promo_->setChecked(datos.exigir_codigo_supervisor_quitar_promo);
}

// Overwrites just these five fields and leaves the rest of `datos` as the caller passed it. Pass
// the current section, not a fresh one, or the settings this tab does not show would go back to
// their defaults.
void PestanaParametros::escribir_opciones(AparienciaConfig& datos) const {
    datos.panel_rapido_visible = panel_rapido_->isChecked();
    datos.ver_ventana_vuelto = vuelto_->isChecked();
    datos.agrupar_items_iguales = agrupar_->isChecked();
    datos.retiro_automatico_cierre_caja = retiro_->isChecked();
    datos.exigir_codigo_supervisor_quitar_promo = codigo_promo_->isChecked();
}

void PestanaParametros::cargar_sync(bool habilitado, int intervalo_minutos) {
    sync_habilitado_->setChecked(habilitado);
    sync_intervalo_->setValue(intervalo_minutos);
    // Repeated here because setChecked emits nothing when the box already has that state. The
    // value above can be set even while the spin box is disabled.
    sync_intervalo_->setEnabled(habilitado);
}

}  // namespace varnel
