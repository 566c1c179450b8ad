/*
 * Two pages sit in a QStackedWidget, and its current widget is the one record of which page is
 * open: esta_en_salon reads it back and no separate flag has to be kept in step. Calls from the
 * controller travel down as forwards, while the pages' signals travel up through signal-to-signal
 * connections, so choosing a table or asking to go back switches nothing until the receiver calls
 * in again. mostrar_salon and abrir_comanda do the switching. abrir_comanda resets the lock, the
 * pending notice and the search but leaves the old cart in place, so the new table's data has to
 * be sent after it.
 */
#include "ui/views/mesas/mesas_view.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/resources/tema.h"
#include "ui/views/mesas/pagina_salon.h"

namespace varnel {

MesasView::MesasView(const QString& color, QWidget* parent, TiemposMesas tiempos)
    : QWidget(parent), primario_(obtener_tema(color).primario) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    pila_ = new QStackedWidget(this);
    // The blink period goes to both pages, but the clock goes to the order page alone, which times
    // double Enters with it. The clock is moved out of `tiempos`, so it must not be read from
    // there afterwards.
    salon_ = new _PaginaSalon(pila_, tiempos.periodo_parpadeo_ms);
    comanda_ = new _PaginaComanda(pila_, std::move(tiempos.reloj), tiempos.periodo_parpadeo_ms);
    pila_->addWidget(salon_);
    pila_->addWidget(comanda_);
    pila_->setCurrentWidget(salon_);
    capa->addWidget(pila_);

    // Signals are chained straight to signals with the same arguments. A new request of the order
    // page needs its own line here, or it ends at the page without any error.
    connect(salon_, &_PaginaSalon::mesa_elegida, this, &MesasView::mesa_abierta);
    connect(comanda_, &_PaginaComanda::volver, this, &MesasView::solicitar_volver_al_salon);
    connect(comanda_, &_PaginaComanda::texto_busqueda_cambiado, this, &MesasView::texto_busqueda_cambiado);
    connect(comanda_, &_PaginaComanda::buscar_producto, this, &MesasView::buscar_producto);
    connect(comanda_, &_PaginaComanda::producto_elegido, this, &MesasView::producto_elegido);
    connect(comanda_, &_PaginaComanda::cantidad_editada, this, &MesasView::cantidad_editada);
    connect(comanda_, &_PaginaComanda::solicitar_quitar_item, this, &MesasView::solicitar_quitar_item);
    connect(comanda_, &_PaginaComanda::solicitar_editar_nota, this, &MesasView::solicitar_editar_nota);
    connect(comanda_, &_PaginaComanda::solicitar_guardar_nota_mesa, this, &MesasView::solicitar_guardar_nota_mesa);
    connect(comanda_, &_PaginaComanda::solicitar_cobrar, this, &MesasView::solicitar_cobrar);
    connect(comanda_, &_PaginaComanda::solicitar_dividir, this, &MesasView::solicitar_dividir);
    connect(comanda_, &_PaginaComanda::solicitar_anular, this, &MesasView::solicitar_anular);
    connect(comanda_, &_PaginaComanda::solicitar_cerrar_mesa, this, &MesasView::solicitar_cerrar_mesa);
    connect(comanda_, &_PaginaComanda::solicitar_reabrir_mesa, this, &MesasView::solicitar_reabrir_mesa);
    connect(comanda_, &_PaginaComanda::solicitar_ver_promociones, this, &MesasView::solicitar_ver_promociones);
    connect(comanda_, &_PaginaComanda::solicitar_descuento, this, &MesasView::solicitar_descuento);
    connect(comanda_, &_PaginaComanda::solicitar_descuento_linea, this, &MesasView::solicitar_descuento_linea);
    connect(comanda_, &_PaginaComanda::solicitar_alternar_incluido, this, &MesasView::solicitar_alternar_incluido);
    connect(comanda_, &_PaginaComanda::solicitar_enviar_comanda, this, &MesasView::solicitar_enviar_comanda);
    connect(comanda_, &_PaginaComanda::solicitar_enviar_y_volver, this, &MesasView::solicitar_enviar_y_volver);
    connect(comanda_, &_PaginaComanda::solicitar_reintentar_comandas, this, &MesasView::solicitar_reintentar_comandas);
    connect(comanda_, &_PaginaComanda::solicitar_reimprimir_comandas, this, &MesasView::solicitar_reimprimir_comandas);
    connect(comanda_, &_PaginaComanda::solicitar_cambiar_cliente, this, &MesasView::solicitar_cambiar_cliente);
    connect(comanda_, &_PaginaComanda::solicitar_cambiar_mozo, this, &MesasView::solicitar_cambiar_mozo);
    connect(comanda_, &_PaginaComanda::solicitar_trasladar_mesa, this, &MesasView::solicitar_trasladar_mesa);
    connect(comanda_, &_PaginaComanda::solicitar_trasladar_item, this, &MesasView::solicitar_trasladar_item);
}

// Replaces the cards with the given ones and brings the map forward. The blinking of the order
// page is stopped first, since that page stays alive behind the map and would otherwise go on with
// it.
void MesasView::mostrar_salon(const std::vector<MesaVista>& mesas) {
    comanda_->detener_parpadeo();
    salon_->establecer(mesas, primario_);
    pila_->setCurrentWidget(salon_);
    salon_->enfocar_buscador();
}

bool MesasView::esta_en_salon() const { return pila_->currentWidget() == salon_; }

// Prepares the order page before it is shown, so the previous table's notices do not appear under
// the new title.
void MesasView::abrir_comanda(const QString& titulo) {
    salon_->limpiar_buscador();
    comanda_->al_abrir_mesa();
    comanda_->establecer_titulo(titulo);
    // An empty mode unlocks the page. This has to come before limpiar_busqueda: a locked page has
    // its search field disabled, and a disabled widget does not take the focus.
    comanda_->set_bloqueo(QString());
    pila_->setCurrentWidget(comanda_);
    comanda_->limpiar_busqueda();
}

void MesasView::establecer_titulo_comanda(const QString& titulo) { comanda_->establecer_titulo(titulo); }

void MesasView::refrescar_carrito(const std::vector<LineaComandaVista>& lineas, const QString& total,
                                  const std::vector<QStringList>& promociones, const std::vector<QString>& marcas_menu) {
    comanda_->refrescar_carrito(lineas, total, promociones, marcas_menu);
}

void MesasView::establecer_resumen_menu(const std::optional<ResumenMenuMesa>& resumen) {
    comanda_->establecer_resumen_menu(resumen);
}

void MesasView::establecer_promociones(int cantidad_aplicables, const std::optional<QString>& aplicada) {
    comanda_->establecer_promociones(cantidad_aplicables, aplicada);
}

void MesasView::set_bloqueo(const QString& modo, const QString& saldo_texto) { comanda_->set_bloqueo(modo, saldo_texto); }

void MesasView::mostrar_resultados(const std::vector<Producto>& productos) { comanda_->mostrar_resultados(productos); }

void MesasView::limpiar_busqueda() { comanda_->limpiar_busqueda(); }

void MesasView::actualizar_pendientes_comanda(int pendientes) { comanda_->actualizar_pendientes_comanda(pendientes); }

void MesasView::establecer_contador_items(const QString& texto) { comanda_->establecer_contador_items(texto); }

void MesasView::mostrar_cliente(const QString& nombre, const std::optional<QString>& detalle) {
    comanda_->mostrar_cliente(nombre, detalle);
}

void MesasView::mostrar_nota_mesa(const std::optional<QString>& nota) { comanda_->mostrar_nota_mesa(nota); }

void MesasView::mostrar_error_comanda(const QStringList& comanderas) { comanda_->mostrar_error_comanda(comanderas); }

void MesasView::enfocar_busqueda() { enfocar_pagina_actual(); }

// The order page keeps its table and selection while the map is in front, so without this check a
// shortcut pressed on the map could act on a line nobody sees. The two methods below hold the same
// guard.
void MesasView::quitar_item_seleccionado() {
    if (!esta_en_salon()) comanda_->quitar_item_seleccionado();
}

void MesasView::editar_nota_seleccionada() {
    if (!esta_en_salon()) comanda_->editar_nota_seleccionada();
}

void MesasView::descuento_linea_seleccionada() {
    if (!esta_en_salon()) comanda_->descuento_linea_seleccionada();
}

// Reads the field whichever page is in front; on the map it gives what was left there.
QString MesasView::texto_busqueda_comanda() const { return comanda_->texto_busqueda(); }

bool MesasView::buscador_comanda_tiene_contenido() const {
    return !esta_en_salon() && comanda_->buscador_tiene_contenido();
}

// Coming back to this screen puts the cursor in the search field of the open page, so typing can
// start without a click.
void MesasView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    enfocar_pagina_actual();
}

void MesasView::enfocar_pagina_actual() {
    if (esta_en_salon()) {
        salon_->enfocar_buscador();
    } else {
        comanda_->enfocar_busqueda();
    }
}

}  // namespace varnel
