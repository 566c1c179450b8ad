/*
 * Drives the tables module, from the salon to the order editor, its kitchen tickets, discounts,
 * payments and moves. `mesa_actual_` holds the table being edited and is empty in the salon; the
 * order is read again from the service instead of being cached. After an edit that may change the
 * amount, _recalcular_promociones() stores the discount and _refrescar_carrito() then draws the
 * stored order, in that order. `promos_` keeps the promotion state per table and is erased when
 * the order is charged, annulled, moved away or discarded. A timer picks up changes made
 * elsewhere.
 */
#include "ui/controllers/mesas/mesas_controller.h"

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QStringList>

#include <spdlog/spdlog.h>

#include "domain/entities/cliente.h"
#include "domain/exceptions/errores.h"
#include "domain/hardware/impresora.h"
#include "domain/value_objects/cantidad.h"
#include "services/cliente_service.h"
#include "services/comanda_service.h"
#include "services/facturacion_service.h"
#include "services/motor_comandas_service.h"
#include "ui/cantidad_busqueda.h"
#include "ui/cobro_proveedor.h"
#include "ui/despues_del_cobro.h"
#include "ui/mensajes.h"
#include "ui/promociones_de_venta.h"
#include "ui/resources/sonidos.h"
#include "ui/resources/validadores.h"
#include "ui/textos_fecha.h"
#include "ui/views/clientes/seleccionar_cliente_dialog.h"
#include "ui/views/mesas/mesas_view.h"
#include "ui/views/mesas/dividir_cuenta_dialog.h"
#include "ui/views/mesas/seleccionar_mozo_dialog.h"
#include "ui/views/mesas/trasladar_mesa_dialog.h"
#include "ui/views/ventas/descuento_general_dialog.h"
#include "ui/views/ventas/promociones_venta_dialog.h"
#include "ui/views/ventas/vuelto_dialog.h"
#include "ui/widgets/toast.h"

namespace varnel {

namespace {

QString q(const std::string& texto) { return QString::fromStdString(texto); }
QString q(const Dinero& monto) { return q(monto.to_string()); }
std::string s(const QString& texto) { return texto.toStdString(); }
// A decimal without trailing zeros, decimal point: "10", "12.5".
QString texto_sin_ceros(const Decimal& valor) { return q(valor.normalizado().to_string()); }

// No value stays no value, so a table without a waiter or a note reaches the view as "none" and
// not as an empty text.
std::optional<QString> q(const std::optional<std::string>& texto) {
    if (!texto) return std::nullopt;
    return q(*texto);
}

// The label of the voucher a table would issue, or none for the kinds without one.
std::optional<QString> etiqueta_comprobante(TipoComprobante tipo) {
    switch (tipo) {
        case TipoComprobante::TICKET: return QStringLiteral("Ticket (no fiscal)");
        case TipoComprobante::FACTURA_A: return QStringLiteral("Factura A");
        case TipoComprobante::FACTURA_B: return QStringLiteral("Factura B");
        case TipoComprobante::FACTURA_C: return QStringLiteral("Factura C");
        default: return std::nullopt;
    }
}

// A line's quantity: a weighable product's as stored, with its decimals ("0.250"); a unit
// product's as whole units ("2", never "2.000").
QString cantidad_de_linea(const VentaDetalle& d) {
    return d.producto->es_pesable ? q(d.cantidad.to_string()) : q(texto_cantidad(d.cantidad));
}

// The included test comes first, so a line that is both included and a menu gets the included
// mark. Other lines get an empty text, not a missing one, because the marks are matched to the
// lines by position.
QString marca_menu(const VentaDetalle& d) {
    if (d.incluido_en_menu) return QStringLiteral("Incluido en menú · valor ") + q(d.subtotal_referencia());
    if (d.producto->es_menu) return QStringLiteral("Menú por persona");
    return {};
}

// Compares what the menus charge with the reference value of what was consumed under them. Menus
// charging 20000 with included consumption worth 23500 give a difference of 3500 with
// `diferencia_negativa` set: the amount is never below zero and the flag carries the sign. Without
// menus there is no summary.
std::optional<ResumenMenuMesa> resumen_menu(const Venta& venta) {
    const std::vector<VentaDetalle> menus = venta.menus_vendidos();
    if (menus.empty()) return std::nullopt;
    Decimal cantidad(0);
    for (const VentaDetalle& d : menus) cantidad = cantidad + d.cantidad;
    const Dinero cobrado = venta.total_menus();
    const Dinero incluido = venta.total_referencia_incluidos();
    const Dinero diferencia = incluido > cobrado ? incluido - cobrado : cobrado - incluido;
    return ResumenMenuMesa{.cantidad_menus = q(texto_cantidad(cantidad)),
                           .cobrado_menus = q(cobrado),
                           .consumo_incluido = q(incluido),
                           .diferencia = q(diferencia),
                           .diferencia_negativa = incluido > cobrado};
}

// The line at `fila` of the order, or none.
const VentaDetalle* linea_de(const std::optional<Venta>& venta, int fila) {
    // A missing order, a negative row and a row past the end all give null, so the handlers need a
    // single test before using a line.
    if (!venta || fila < 0 || static_cast<std::size_t>(fila) >= venta->items.size()) return nullptr;
    return &venta->items[static_cast<std::size_t>(fila)];
}
// The order must outlive the line.
const VentaDetalle* linea_de(std::optional<Venta>&& venta, int fila) = delete;

// Runs `operacion`; when it raises one of `Errores`, hands it to `al_fallar` and answers false.
template <class F, class A>
bool atrapando(F&& operacion, A&&) {
    operacion();
    return true;
}
// Peels one error type per level of recursion until the overload without types runs the operation.
// The first type listed is the outermost catch and the last one the innermost, so with related
// types the later one wins. `al_fallar` receives the error with its listed type, and errors
// outside the list go on to the caller.
template <class Error, class... Resto, class F, class A>
bool atrapando(F&& operacion, A&& al_fallar) {
    try {
        return atrapando<Resto...>(operacion, al_fallar);
    } catch (const Error& e) {
        al_fallar(e);
        return false;
    }
}

}  // namespace

// ---- text routines

QString _titulo_mesa(int numero, const std::optional<QString>& mozo) {
    QString t = _texto_mesa(numero);
    if (mozo) t += QStringLiteral(" · ") + *mozo;
    return t;
}

// Whole minutes, rounded towards zero: 119 seconds give 1. A missing moment gives 0, which stays
// under the lowest alert threshold, and a moment ahead of the clock gives 0 or a negative number,
// which _hace_texto() shows as "recién".
int64_t _minutos_desde(const std::optional<InstanteUtc>& momento, InstanteUtc ahora) {
    if (!momento) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(ahora - *momento).count() / 60;
}

QString _hace_texto(const std::optional<InstanteUtc>& momento, InstanteUtc ahora) {
    if (!momento) return {};
    const int64_t minutos = _minutos_desde(momento, ahora);
    if (minutos < 1) return QStringLiteral("recién");
    // From 1 to 59 minutes the text counts minutes; from 60 on it counts whole hours, so both 60
    // and 119 read "hace 1 h".
    if (minutos < 60) return QStringLiteral("hace %1 min").arg(minutos);
    return QStringLiteral("hace %1 h").arg(minutos / 60);
}

// Uses a decimal comma for the products listed on the salon's tables; _formatear_unidades() leaves
// the separator as texto_cantidad() writes it.
QString _cantidad_texto(const Decimal& cantidad) { return q(texto_cantidad(cantidad)).replace('.', ','); }

QString _formatear_unidades(const Decimal& cantidad) { return q(texto_cantidad(cantidad)); }

MesaVista mesa_vista(const EstadoMesa& e, bool con_pendientes, int minutos_alerta, InstanteUtc ahora) {
    // A table with no activity recorded yet counts from its opening, so both the elapsed text and
    // the alert have a starting point.
    const std::optional<InstanteUtc> actividad = e.ultima_actividad_en ? e.ultima_actividad_en : e.abierta_en;
    // The alert needs an occupied table and at least one full minute. With `minutos_alerta` at 0
    // the threshold becomes 1, so a table touched 40 seconds ago is not marked. The paid text
    // stays empty until something has been paid.
    MesaVista m{.numero = e.numero,
                .etiqueta = _titulo_mesa(e.numero),
                .ocupada = e.ocupada,
                .total_texto = q(e.total),
                .items_texto = QStringLiteral("%1 ítem%2").arg(e.cantidad_items).arg(e.cantidad_items == 1 ? "" : "s"),
                .hace_texto = _hace_texto(actividad, ahora),
                .pagado_texto = e.total_pagado.monto().signo() > 0 ? q(e.total_pagado) : QString(),
                .alerta = e.ocupada && _minutos_desde(actividad, ahora) >= std::max(1, minutos_alerta),
                .a_pagar = e.a_pagar(),
                .mozo = q(e.mozo),
                .tiene_items_sin_enviar = con_pendientes};
    for (const ProductoEnMesa& p : e.productos) {
        QStringList codigos;
        for (const std::string& c : p.codigos) codigos << q(c);
        m.productos.push_back({.nombre = q(p.nombre), .cantidad_texto = _cantidad_texto(p.cantidad), .codigos = codigos});
    }
    return m;
}

// ---- construction

MesasController::MesasController(MesasView& view, ComandaService& comanda_service, IProductoRepository& producto_repo,
                                 IFormaPagoRepository& forma_pago_repo, FacturacionService* facturacion_service,
                                 IImpresora* impresora, std::shared_ptr<AppConfig> config, Usuario usuario,
                                 MotorPromocionesService& motor_promociones, MotorComandasService& motor_comandas,
                                 ClienteService& cliente_service, ExtrasMesasController extras, QObject* parent)
    : QObject(parent),
      ejecutar_selector_cliente([](SeleccionarClienteDialog& d) { return d.exec() == QDialog::Accepted; }),
      view_(view),
      comandas_(comanda_service),
      productos_(producto_repo),
      formas_pago_(forma_pago_repo),
      facturacion_(facturacion_service),
      impresora_(impresora),
      config_(std::move(config)),
      usuario_(std::move(usuario)),
      promociones_(motor_promociones),
      motor_(motor_comandas),
      clientes_(cliente_service),
      extras_(std::move(extras)),
      sonidos_(extras_.sonidos ? extras_.sonidos : new Sonidos(this)) {
    // The windows are reached through functions that start with these defaults. A cancelled window
    // answers none or false, and the handlers take that as a step not confirmed.
    elegir_mozo = [this](const std::vector<Mozo>& mozos) -> std::optional<int64_t> {
        SeleccionarMozoDialog dialogo(mozos, &view_);
        if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
        return dialogo.mozo_id();
    };
    ejecutar_cobro = [](CobroDialog& d) { return d.exec() == QDialog::Accepted; };
    ejecutar_dividir = [](DividirCuentaDialog& d) { return d.exec() == QDialog::Accepted; };
    ejecutar_traslado = [](TrasladarMesaDialog& d) { return d.exec() == QDialog::Accepted; };
    ejecutar_promociones = [](PromocionesVentaDialog& d) { return d.exec() == QDialog::Accepted; };
    ejecutar_descuento_general = [](DescuentoGeneralDialog& d) { return d.exec() == QDialog::Accepted; };
    pedir_descuento_linea = [this](const QString& titulo, const QString& etiqueta,
                                   const Decimal& actual) -> std::optional<Decimal> {
        // A text read as a number from 0 to 100 with two decimals; anything else asks again.
        QString inicial = texto_sin_ceros(actual);
        for (;;) {
            const std::optional<QString> texto = mensajes().pedir_texto(&view_, titulo, etiqueta, inicial, false);
            if (!texto) return std::nullopt;
            if (const std::optional<Decimal> valor = porcentaje_escrito(*texto)) {
                // More than two decimals are refused instead of rounded: 12.345 differs from its
                // two-decimal form and is asked again, while 12.5 equals 12.50 and is returned.
                if (valor->cuantizar(2) == *valor) return valor->cuantizar(2);
            }
            sonidos_->reproducir_error();
            // The rejected text is offered again, so it can be corrected without typing it all
            // over.
            inicial = *texto;
        }
    };
    pedir_unidades = [this](const QString& titulo, const QString& etiqueta, int maximo) -> std::optional<int> {
        bool aceptado = false;
        // The box opens on the maximum and goes from 1 up to it: for a line of 6 units it proposes
        // 6, so accepting at once moves the whole line.
        const int valor = QInputDialog::getInt(&view_, titulo, etiqueta, maximo, 1, maximo, 1, &aceptado);
        if (!aceptado) return std::nullopt;
        return valor;
    };
    mostrar_vuelto_mesa = [this](const QString& titulo, const Dinero& vuelto, const std::optional<Dinero>& total) {
        mostrar_vuelto(&view_, vuelto, titulo, total);
    };
    mostrar_aviso = [this](const QString& texto) { mostrar_toast(&view_, texto); };
    // Missing extras get working defaults, so the poll can call both without testing them. The
    // default revision is a constant 0, which makes the poll see no change and redraw nothing.
    if (!extras_.hay_dialogo_modal) extras_.hay_dialogo_modal = [] { return QApplication::activeModalWidget() != nullptr; };
    if (!extras_.revision) extras_.revision = [] { return int64_t{0}; };

    MesasView* v = &view_;
    connect(v, &MesasView::mesa_abierta, this, &MesasController::_on_mesa_abierta);
    connect(v, &MesasView::solicitar_volver_al_salon, this, &MesasController::_on_volver_al_salon);
    connect(v, &MesasView::solicitar_cambiar_mozo, this, &MesasController::_on_cambiar_mozo);
    connect(v, &MesasView::texto_busqueda_cambiado, this, &MesasController::_on_texto_busqueda);
    connect(v, &MesasView::buscar_producto, this, &MesasController::_on_buscar_producto);
    connect(v, &MesasView::producto_elegido, this, &MesasController::_on_producto_elegido);
    connect(v, &MesasView::cantidad_editada, this, &MesasController::_on_cantidad_editada);
    connect(v, &MesasView::solicitar_quitar_item, this, &MesasController::_on_quitar_item);
    connect(v, &MesasView::solicitar_editar_nota, this, &MesasController::_on_editar_nota);
    connect(v, &MesasView::solicitar_alternar_incluido, this, &MesasController::_on_alternar_incluido);
    connect(v, &MesasView::solicitar_guardar_nota_mesa, this, &MesasController::_on_guardar_nota_mesa);
    connect(v, &MesasView::solicitar_cambiar_cliente, this, &MesasController::_on_cambiar_cliente);
    connect(v, &MesasView::solicitar_enviar_comanda, this, &MesasController::_on_enviar_comanda);
    connect(v, &MesasView::solicitar_enviar_y_volver, this, &MesasController::_on_enviar_y_volver);
    connect(v, &MesasView::solicitar_reintentar_comandas, this, &MesasController::_on_reintentar_comandas);
    connect(v, &MesasView::solicitar_reimprimir_comandas, this, &MesasController::_on_reimprimir_comandas);
    connect(v, &MesasView::solicitar_descuento, this, &MesasController::aplicar_descuento_manual);
    connect(v, &MesasView::solicitar_descuento_linea, this, &MesasController::_on_descuento_linea);
    connect(v, &MesasView::solicitar_ver_promociones, this, &MesasController::_on_ver_promociones);
    connect(v, &MesasView::solicitar_cobrar, this, &MesasController::_on_cobrar);
    connect(v, &MesasView::solicitar_dividir, this, &MesasController::_on_dividir_cuenta);
    connect(v, &MesasView::solicitar_cerrar_mesa, this, &MesasController::_on_cerrar_mesa);
    connect(v, &MesasView::solicitar_reabrir_mesa, this, &MesasController::_on_reabrir_mesa);
    connect(v, &MesasView::solicitar_anular, this, &MesasController::_on_anular_mesa);
    connect(v, &MesasView::solicitar_trasladar_mesa, this, &MesasController::_on_trasladar_mesa);
    connect(v, &MesasView::solicitar_trasladar_item, this, &MesasController::_on_trasladar_item);

    // Read before the first load on purpose: a change that lands between this line and recargar()
    // gives a different revision at the next tick and is drawn then, instead of being taken as
    // already seen.
    revision_web_ = extras_.revision();
    timer_.setInterval(PERIODO_MS);
    connect(&timer_, &QTimer::timeout, this, &MesasController::_actualizar_desde_web);
    timer_.start();
    recargar();
}

MesasController::~MesasController() = default;

// An injected clock wins over the system one. The cast lets the conditional yield a reference to
// the interface in both cases.
InstanteUtc MesasController::ahora() const {
    return (extras_.reloj ? *extras_.reloj : static_cast<const IReloj&>(reloj_sistema_)).ahora_utc();
}

// Runs a write on the order and sorts its failures. Invalid data is explained and the editor
// stays; a missing order or a table out of range means there is nothing left to edit, so the salon
// is loaded, which clears `mesa_actual_`. Both answer false, and callers must stop there. Other
// errors are not caught.
bool MesasController::escribir_en_comanda(const QString& titulo, const std::function<void()>& escribir) {
    return atrapando<DatosInvalidosError, MesaFueraDeRangoError, ComandaNoEncontradaError>(
        escribir, [&](const auto& e) {
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, DatosInvalidosError>)
                avisar(titulo, e, false);
            else
                recargar();
        });
}

void MesasController::avisar(const QString& titulo, const std::exception& e, bool con_sonido) {
    // The sound comes before the message because the warning may hold execution until it is
    // answered.
    if (con_sonido) sonidos_->reproducir_error();
    mensajes().advertencia(&view_, titulo, q(std::string(e.what())));
}

std::optional<QString> MesasController::pedir_codigo(const QString& titulo, const QString& etiqueta) {
    return mensajes().pedir_texto(&view_, titulo, etiqueta, QString(), true);
}

// ---- main window operations

void MesasController::set_caja(const std::optional<Caja>& caja) {
    caja_ = caja;
    // An open editor is left undisturbed: the new register is looked at when a charge starts, in
    // _hay_caja().
    if (view_.esta_en_salon()) recargar();
}

// Loads the salon and leaves the editor. The pending tables are read once as a set and a single
// instant serves the whole list, so the elapsed times are comparable. `mesa_actual_` is cleared
// last: if a read throws, the table being edited is kept. Handlers that may end up here copy the
// table number first.
void MesasController::recargar() {
    const std::set<int> pendientes = motor_.mesas_con_pendientes();
    const std::vector<EstadoMesa> estados = comandas_.estado_salon();
    const int alerta = config_->copia(&AppConfig::mesas).minutos_inactividad_alerta;
    const InstanteUtc t = ahora();
    std::vector<MesaVista> mesas;
    mesas.reserve(estados.size());
    for (const EstadoMesa& e : estados) mesas.push_back(mesa_vista(e, pendientes.contains(e.numero), alerta, t));
    view_.mostrar_salon(mesas);
    mesa_actual_.reset();
}

void MesasController::enfocar_busqueda() { view_.enfocar_busqueda(); }

void MesasController::enviar_comanda() {
    // The main window can ask for this while the salon is showing, so this and the similar
    // operations below do nothing without an open table.
    if (mesa_actual_) _on_enviar_comanda();
}

void MesasController::quitar_item_seleccionado() {
    if (mesa_actual_) view_.quitar_item_seleccionado();
}

void MesasController::editar_nota_seleccionada() {
    if (mesa_actual_) view_.editar_nota_seleccionada();
}

void MesasController::volver_al_salon() {
    if (!mesa_actual_) return;
    // Leaving takes two steps when the search box has content: the first call clears the box and
    // the second one goes back to the salon.
    if (view_.buscador_comanda_tiene_contenido()) {
        view_.limpiar_busqueda();
        return;
    }
    _on_volver_al_salon();
}

void MesasController::cambiar_cliente() {
    const std::optional<Venta> venta = _comanda_actual();
    // Once the order has a payment the request is ignored without a message.
    if (venta && venta->pagos.empty()) _on_cambiar_cliente();
}

void MesasController::dividir_cuenta() {
    if (mesa_actual_) _on_dividir_cuenta();
}

void MesasController::anular_mesa() {
    if (!mesa_actual_) return;
    const std::optional<Venta> venta = _comanda_actual();
    // A table already closed and waiting for payment is left alone, with no question and no
    // message.
    if (venta && venta->estado == EstadoVenta::A_PAGAR) return;
    _on_anular_mesa();
}

void MesasController::cerrar_mesa() {
    if (mesa_actual_) _on_cerrar_mesa();
}

void MesasController::confirmar_cobro() {
    if (mesa_actual_) _on_cobrar();
}

void MesasController::descuento_linea_seleccionada() {
    if (mesa_actual_) view_.descuento_linea_seleccionada();
}

// ---- poll

void MesasController::_actualizar_desde_web() {
    const int64_t valor = extras_.revision();
    // Dialogs run their own event loop, so the timer keeps firing while a handler waits in one.
    // Redrawing then could clear `mesa_actual_` or move lines under that handler. `revision_web_`
    // is not updated on this path, so the change is still seen at the first tick after the dialog
    // closes.
    if (valor == revision_web_ || extras_.hay_dialogo_modal()) return;
    try {
        if (view_.esta_en_salon()) {
            recargar();
        } else {
            _refrescar_carrito();
        }
    } catch (const std::exception& e) {
        // The revision stays at its old value after a failure, so the next tick tries the refresh
        // again.
        spdlog::warn("No se pudieron actualizar los cambios del mozo: {}", e.what());
        return;
    }
    // Stores the value read before the refresh, not a new one: a change that arrived during the
    // redraw differs from it and causes another refresh.
    revision_web_ = valor;
}

// ---- opening a table and its waiter

void MesasController::_on_mesa_abierta(int numero) {
    std::optional<int64_t> mozo;
    const MesasConfig cfg = config_->copia(&AppConfig::mesas);
    // Settles which waiter opens the table before touching the order. MOSTRADOR is exempt whatever
    // the setting; on that path, or with the setting off, `mozo` stays empty.
    if (cfg.exigir_codigo_mozo && numero != MOSTRADOR) {
        std::optional<Venta> abierta;
        try {
            abierta = comandas_.obtener(numero);
        } catch (const MesaFueraDeRangoError& e) {
            avisar(QStringLiteral("Mesa inválida"), e, false);
            return;
        }
        // With selection from the list a waiter is asked for just when the table has no order yet;
        // an open table is entered directly and `mozo` stays empty.
        if (cfg.vincular_mozo_por_seleccion_app) {
            if (!abierta) {
                mozo = _elegir_mozo_del_listado();
                if (!mozo) return;
            }
        } else {
            const std::optional<QString> codigo = pedir_codigo(
                abierta ? QStringLiteral("Ingresar a la mesa") : QStringLiteral("Abrir la mesa"), QStringLiteral("Código de mozo:"));
            if (!codigo) return;
            const std::string texto = s(*codigo);
            // A supervisor's code has no waiter of its own here, so on a table without an order it
            // leads to the list of waiters. On a table already open the same code goes to
            // resolver_mozo_para_mesa() like any other.
            if (!abierta && comandas_.es_codigo_supervisor(texto)) {
                mozo = _elegir_mozo_del_listado();
                if (!mozo) return;
            } else {
                try {
                    mozo = comandas_.resolver_mozo_para_mesa(numero, texto);
                } catch (const CredencialesInvalidasError& e) {
                    avisar(QStringLiteral("Código inválido"), e, true);
                    return;
                } catch (const MesaFueraDeRangoError& e) {
                    avisar(QStringLiteral("Mesa inválida"), e, false);
                    return;
                }
            }
        }
    }
    Venta venta;
    try {
        // The steps above return on a cancelled prompt or a wrong code, so none of them leaves an
        // order opened by this call.
        venta = comandas_.abrir_o_traer(numero, usuario_, mozo);
    } catch (const MesaFueraDeRangoError& e) {
        avisar(QStringLiteral("Mesa inválida"), e, false);
        return;
    } catch (const PermisoDenegadoError& e) {
        avisar(QStringLiteral("Sin permiso"), e, false);
        return;
    }
    // Set once the order is known to exist, because _refrescar_carrito() reads the order of this
    // table.
    mesa_actual_ = numero;
    try {
        // Grouping comes before the drawing so that the rows on screen match the positions in the
        // order, which the line handlers use as index. A failure is logged and the table opens
        // with its lines as they were.
        comandas_.agrupar_lineas(numero);
    } catch (const std::exception& e) {
        spdlog::warn("No se pudieron agrupar las líneas de la mesa {}: {}", numero, e.what());
    }
    view_.abrir_comanda(_titulo_mesa(numero, q(comandas_.nombre_mozo(venta.mozo_id))));
    view_.mostrar_nota_mesa(q(venta.nota_mesa));
    // No payment has been chosen yet, so promotions are evaluated against the active payment
    // methods. The redraw must follow, since the total shown includes the discount stored here.
    _recalcular_promociones(numero, _todas_las_formas_pago_ids());
    _refrescar_carrito();
}

// None stands for two cases, an empty list and a cancelled choice. The first has already been
// explained to the user when this returns, so callers simply stop.
std::optional<int64_t> MesasController::_elegir_mozo_del_listado() {
    const std::vector<Mozo> mozos = comandas_.listar_mozos_activos();
    if (mozos.empty()) {
        mensajes().advertencia(&view_, QStringLiteral("Sin mozos"),
                               QStringLiteral("No hay mozos activos — cargalos en Configuración > Mesas."));
        return std::nullopt;
    }
    return elegir_mozo(mozos);
}

void MesasController::_on_cambiar_mozo() {
    if (!mesa_actual_) return;
    // Copied because a failed write can go through recargar(), which clears `mesa_actual_`.
    const int mesa = *mesa_actual_;
    const std::optional<int64_t> mozo = _elegir_mozo_del_listado();
    if (!mozo) return;
    Venta venta;
    if (!escribir_en_comanda(QStringLiteral("Cambiar mozo"),
                             [&] { venta = comandas_.reasignar_mozo(mesa, *mozo, usuario_); }))
        return;
    // The title is built from the waiter in the order returned by the service, not from the one
    // picked in the dialog.
    view_.establecer_titulo_comanda(_titulo_mesa(mesa, q(comandas_.nombre_mozo(venta.mozo_id))));
    view_.enfocar_busqueda();
}

// ---- back to the salon

void MesasController::_on_volver_al_salon() {
    if (mesa_actual_) {
        const int mesa = *mesa_actual_;
        // An order without content is discarded and its promotion state goes with it; otherwise
        // the next order at this table would start with an old manual discount. The automatic
        // sending applies to orders that remain.
        if (comandas_.descartar_si_vacia(mesa)) {
            spdlog::info("Mesa {} vuelta al salón sin cargar nada", mesa);
            promos_.erase(mesa);
        } else if (config_->copia(&AppConfig::mesas).impresion_comanda_automatica) {
            _enviar_comanda_automatica(mesa);
        }
    }
    // Reached also when the automatic sending failed: its errors are reported inside, and the way
    // back to the salon is not held up.
    recargar();
}

// Sends what is pending while the user is leaving the table. An exception is only logged, while
// printers that failed are named in a warning, because the user has to come back to the table to
// retry.
void MesasController::_enviar_comanda_automatica(int mesa) {
    ResultadoEnvioComanda resultado;
    try {
        // Without pending items nothing is sent, so leaving a table right after sending its order
        // does not send a second time.
        if (motor_.contar_pendientes(mesa) == 0) return;
        resultado = motor_.enviar_comanda(mesa, usuario_);
    } catch (const std::exception& e) {
        spdlog::warn("Falló el envío automático de comanda de la mesa {}: {}", mesa, e.what());
        return;
    }
    if (!resultado.hubo_error()) return;
    QStringList nombres;
    for (const auto& [comandera, comanda] : resultado.con_error) nombres << q(comandera.nombre);
    sonidos_->reproducir_error();
    mensajes().advertencia(&view_, QStringLiteral("Error de impresión de comanda"),
                           QStringLiteral("No se pudo imprimir la comanda de la mesa %1 en: %2. Entrá a la mesa y "
                                          "reintentá desde «Enviar comanda».")
                               .arg(mesa)
                               .arg(nombres.join(QStringLiteral(", "))));
}

// ---- shared routines

std::optional<Venta> MesasController::_comanda_actual() {
    // Each call reads the order again, so a handler sees changes made by others. None covers three
    // cases: no table being edited, a number out of range, or no order on the table.
    if (!mesa_actual_) return std::nullopt;
    try {
        return comandas_.obtener(*mesa_actual_);
    } catch (const MesaFueraDeRangoError&) {
        return std::nullopt;
    }
}

bool MesasController::_codigo_supervisor_valido(const QString& codigo) {
    return codigo_supervisor_aceptado(&view_, *sonidos_, comandas_.hay_codigo_supervisor_configurado(),
                                      [&] { return comandas_.es_codigo_supervisor(s(codigo)); });
}

// Explains the rejection itself, so callers just return on false. It asks the service directly,
// whereas _codigo_supervisor_valido() also tells its helper whether a code is configured.
bool MesasController::es_supervisor(const QString& codigo) {
    if (comandas_.es_codigo_supervisor(s(codigo))) return true;
    sonidos_->reproducir_error();
    mensajes().advertencia(&view_, QStringLiteral("Código inválido"), QStringLiteral("Código de supervisor incorrecto."));
    return false;
}

// Shows its own warning, so callers put it last in their conditions: an empty order is reported
// first and a missing register afterwards.
bool MesasController::_hay_caja() {
    if (caja_) return true;
    mensajes().advertencia(&view_, QStringLiteral("Sin caja abierta"),
                           QStringLiteral("Abrí la caja (módulo Caja) para poder cobrar la mesa."));
    return false;
}

// ---- product entry

void MesasController::_on_texto_busqueda(const QString& texto) {
    if (!mesa_actual_) return;
    // The text may carry a quantity before the product. It is cut off here so that it does not
    // spoil the search, and it is used later, when the product is added.
    const auto [cantidad, busqueda] = extraer_cantidad(texto, false);
    if (busqueda.isEmpty()) {
        view_.mostrar_resultados({});
        return;
    }
    view_.mostrar_resultados(productos_.buscar_para_venta(s(busqueda)));
}

void MesasController::_on_buscar_producto(const QString& texto) {
    if (!mesa_actual_) return;
    const auto [cantidad, busqueda] = extraer_cantidad(texto, false);
    if (busqueda.isEmpty()) return;
    // One result is enough, since confirming the text adds the first match without offering a
    // choice.
    const std::vector<Producto> encontrados = productos_.buscar_para_venta(s(busqueda), 1);
    if (encontrados.empty()) {
        sonidos_->reproducir_error();
        mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                               QStringLiteral("No se encontró un producto para '%1'").arg(busqueda));
        view_.limpiar_busqueda();
        return;
    }
    _agregar(encontrados.front(), cantidad);
}

void MesasController::_on_producto_elegido(const Producto& producto) {
    if (!mesa_actual_) return;
    // A product picked from the list still takes the quantity typed in the search box. It has to
    // be read now, because _agregar() clears the box when it succeeds.
    _agregar(producto, extraer_cantidad(view_.texto_busqueda_comanda(), false).first);
}

// Common end of both ways of adding a product. A stock shortage keeps the editor open and clears
// the search; a missing order goes back to the salon. After a success the promotions are evaluated
// before the redraw, so the new total already has its discount.
void MesasController::_agregar(const Producto& producto, const Decimal& cantidad) {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    try {
        comandas_.agregar_item(mesa, producto, cantidad, usuario_);
    } catch (const StockInsuficienteError& e) {
        avisar(QStringLiteral("Stock insuficiente"), e, true);
        view_.limpiar_busqueda();
        return;
    } catch (const ComandaNoEncontradaError&) {
        recargar();
        return;
    }
    sonidos_->reproducir_carga();
    _recalcular_promociones(mesa, _todas_las_formas_pago_ids());
    _refrescar_carrito();
    view_.limpiar_busqueda();
}

// ---- line edits

void MesasController::_on_cantidad_editada(int fila, const QString& texto) {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<Venta> venta = _comanda_actual();
    // Accepts a comma or a point: " 1,5 " is read as 1.5. Text that is not a number gives none,
    // which is handled below like a zero or a negative quantity.
    const std::optional<Decimal> nueva = Decimal::try_parse(s(texto.trimmed().replace(',', '.')));
    // Also used after a rejected value: redrawing from the stored order replaces the typed text
    // with the real quantity.
    const auto terminar = [&] {
        _recalcular_promociones(mesa, _todas_las_formas_pago_ids());
        _refrescar_carrito();
        view_.enfocar_busqueda();
    };
    if (!nueva || nueva->signo() <= 0) {
        sonidos_->reproducir_error();
        terminar();
        return;
    }
    if (const VentaDetalle* linea = linea_de(venta, fila)) {
        // Going below what the kitchen already received needs a supervisor. With 5 units sent, a
        // new quantity of 3 asks for the code to annul 2, while 6, or 5 again, goes through
        // without it.
        if (*nueva < linea->cantidad_enviada) {
            const Decimal anular = linea->cantidad_enviada - *nueva;
            const std::optional<QString> codigo = pedir_codigo(
                QStringLiteral("Anular unidades enviadas"),
                QStringLiteral("Vas a quitar %1 de %2 que ya se mandaron a la comandera. Código de supervisor:")
                    .arg(_formatear_unidades(anular), q(linea->producto->nombre)));
            if (!codigo || !_codigo_supervisor_valido(*codigo)) {
                // Without an accepted code nothing was changed, so a redraw is enough to put the
                // old quantity back in the cell.
                _refrescar_carrito();
                return;
            }
            try {
                // A failure to register the annulment is logged and does not stop the change of
                // quantity.
                motor_.registrar_anulacion(mesa, fila, anular, usuario_);
            } catch (const std::exception& e) {
                spdlog::warn("No se pudo registrar la anulación parcial del ítem: {}", e.what());
            }
        }
    }
    try {
        // Whatever the service answers among these errors, the code falls through to `terminar`.
        // If the order is gone, the redraw finds none and empties the editor.
        comandas_.actualizar_cantidad_item(mesa, fila, *nueva, usuario_);
    } catch (const StockInsuficienteError& e) {
        avisar(QStringLiteral("Stock insuficiente"), e, true);
    } catch (const ComandaNoEncontradaError&) {
    } catch (const DatosInvalidosError&) {
        sonidos_->reproducir_error();  // a quantity the line cannot hold, like a bad text
    }
    terminar();
}

void MesasController::_on_quitar_item(int fila) {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<Venta> venta = _comanda_actual();
    // Points into `venta`, which must stay alive and unchanged while the line is used.
    const VentaDetalle* encontrada = linea_de(venta, fila);
    if (!encontrada) return;
    const VentaDetalle& linea = *encontrada;
    std::optional<std::string> codigo;
    // A line the kitchen has received, even in part, needs a supervisor's code; one that was not
    // sent needs just a confirmation, and its `codigo` stays empty.
    if (linea.cantidad_enviada.signo() > 0) {
        const std::optional<QString> tecleado = pedir_codigo(
            QStringLiteral("Anular ítem enviado"), QStringLiteral("Este ítem ya se mandó a la comandera. Código de supervisor:"));
        if (!tecleado) return;
        if (!es_supervisor(*tecleado)) return;
        try {
            // Must come before the removal: `fila` is a position, and once the line is gone it
            // would name the next line or none.
            motor_.registrar_anulacion(mesa, fila, linea.cantidad_enviada, usuario_);
        } catch (const std::exception& e) {
            spdlog::warn("No se pudo registrar la anulación del ítem: {}", e.what());
        }
        codigo = s(*tecleado);
    } else if (!mensajes().pregunta(&view_, QStringLiteral("Quitar línea"), QStringLiteral("¿Quitar esta línea de la comanda?"),
                                    false)) {
        return;
    }
    try {
        // A refused permission or code stops here with the line in place. A missing order or an
        // invalid row is passed over in silence, because the redraw below shows what is really
        // stored.
        comandas_.quitar_item(mesa, fila, usuario_, codigo, true);
    } catch (const PermisoDenegadoError& e) {
        avisar(QStringLiteral("Sin permiso"), e, true);
        return;
    } catch (const CredencialesInvalidasError& e) {
        avisar(QStringLiteral("Código inválido"), e, true);
        return;
    } catch (const ComandaNoEncontradaError&) {
    } catch (const DatosInvalidosError&) {
    }
    _recalcular_promociones(mesa, _todas_las_formas_pago_ids());
    _refrescar_carrito();
    view_.enfocar_busqueda();
}

void MesasController::_on_reimprimir_comandas() {
    if (!mesa_actual_) return;
    // Looked up before asking for the code, so a supervisor is not called over when there is
    // nothing to reprint.
    const std::vector<Comanda> comandas = motor_.comandas_reimprimibles(*mesa_actual_);
    if (comandas.empty()) {
        mensajes().informacion(&view_, QStringLiteral("Reimprimir comandas"),
                               QStringLiteral("Esta mesa todavía no envió ninguna comanda."));
        return;
    }
    const std::optional<QString> codigo = pedir_codigo(QStringLiteral("Reimprimir comandas"), QStringLiteral("Código de supervisor:"));
    if (!codigo) return;
    if (!es_supervisor(*codigo)) return;
    for (const Comanda& c : comandas) {
        // Each reprint has its own catch, so one that fails does not keep the following ones from
        // being tried.
        try {
            motor_.reimprimir_comanda(*c.id, usuario_);
        } catch (const std::exception& e) {
            spdlog::warn("No se pudo reimprimir la comanda {}: {}", *c.id, e.what());
        }
    }
    _refrescar_carrito();
}

void MesasController::_on_guardar_nota_mesa(const QString& texto) {
    if (!mesa_actual_) return;
    try {
        const Venta v = comandas_.set_nota_mesa(*mesa_actual_, s(texto));
        // Shows the note as the service returned it, which may differ from the typed text.
        view_.mostrar_nota_mesa(q(v.nota_mesa));
    } catch (const ComandaNoEncontradaError& e) {
        avisar(QStringLiteral("Nota de la mesa"), e, false);
    } catch (const ComprobanteInvalidoError& e) {
        avisar(QStringLiteral("Nota de la mesa"), e, false);
    }
}

void MesasController::_on_editar_nota(int fila) {
    if (!mesa_actual_) return;
    const std::optional<Venta> venta = _comanda_actual();
    const VentaDetalle* linea = linea_de(venta, fila);
    if (!linea) return;
    // The box starts with the current note, or empty when there is none. Cancelling leaves the
    // note alone, whereas accepting an empty text still sends it to the service.
    const std::optional<QString> texto =
        mensajes().pedir_texto(&view_, QStringLiteral("Nota del ítem"),
                               QStringLiteral("Nota para «%1» (ej. sin sal, bien cocida):")
                                   .arg(q(linea->producto->nombre)),
                               q(linea->nota.value_or(std::string())), false);
    if (!texto) return;
    try {
        comandas_.set_nota_item(*mesa_actual_, fila, s(*texto));
    } catch (const ComprobanteInvalidoError& e) {
        avisar(QStringLiteral("Nota del ítem"), e, false);
    } catch (const ComandaNoEncontradaError&) {
    } catch (const DatosInvalidosError&) {
    }
    _refrescar_carrito();
}

void MesasController::_on_alternar_incluido(int fila) {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<Venta> venta = _comanda_actual();
    const VentaDetalle* linea = linea_de(venta, fila);
    if (!linea) {
        mensajes().informacion(&view_, QStringLiteral("Menú por persona"),
                               QStringLiteral("Seleccioná primero una línea de la comanda."));
        return;
    }
    const bool incluido = linea->incluido_en_menu;
    try {
        // Sends the opposite of the state read above, so repeating the action switches the line
        // back. The three refusals return without a redraw, as the line has not changed.
        comandas_.marcar_incluido_en_menu(mesa, fila, !incluido, usuario_);
    } catch (const DatosInvalidosError& e) {
        avisar(QStringLiteral("Menú por persona"), e, false);
        return;
    } catch (const ComprobanteInvalidoError& e) {
        avisar(QStringLiteral("Menú por persona"), e, false);
        return;
    } catch (const ComandaNoEncontradaError& e) {
        avisar(QStringLiteral("Menú por persona"), e, false);
        return;
    }
    // Including a line can change what the order charges, so the discount is worked out again
    // before the total is drawn.
    _recalcular_promociones(mesa, _todas_las_formas_pago_ids());
    _refrescar_carrito();
}

void MesasController::_on_cambiar_cliente() {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    // Held by pointer because building the dialog can raise the permission error: it is created
    // inside the try and used after it.
    std::unique_ptr<SeleccionarClienteDialog> dialogo;
    try {
        dialogo = std::make_unique<SeleccionarClienteDialog>(clientes_, usuario_, &view_);
    } catch (const PermisoDenegadoError& e) {
        avisar(QStringLiteral("Sin permiso"), e, false);
        return;
    }
    if (ejecutar_selector_cliente(*dialogo)) {
        const std::optional<Cliente> elegido = dialogo->cliente_seleccionado();
        try {
            // Accepting without a client sends none as the order's client. If the order or the
            // table is gone, the salon is loaded, and the function returns before the search box
            // gets the focus.
            comandas_.set_cliente(mesa, elegido ? elegido->id : std::nullopt);
        } catch (const MesaFueraDeRangoError&) {
            recargar();
            return;
        } catch (const ComandaNoEncontradaError&) {
            recargar();
            return;
        }
        _recalcular_promociones(mesa, _todas_las_formas_pago_ids());
        _refrescar_carrito();
    }
    view_.enfocar_busqueda();
}

// ---- kitchen

std::optional<ResultadoEnvioComanda> MesasController::enviar(int mesa, bool recargar_sin_comanda) {
    // None tells the caller that nothing was sent and that no further step applies.
    // `recargar_sin_comanda` decides what a missing order does: the plain send ignores it, while
    // send-and-return goes back to the salon. Other failures are logged and shown.
    try {
        return motor_.enviar_comanda(mesa, usuario_);
    } catch (const ComandaNoEncontradaError&) {
        if (recargar_sin_comanda) recargar();
    } catch (const std::exception& e) {
        spdlog::warn("Falló el envío de comanda de la mesa {}: {}", mesa, e.what());
        mensajes().advertencia(&view_, QStringLiteral("No se pudo enviar la comanda"), q(std::string(e.what())));
    }
    return std::nullopt;
}

void MesasController::_on_enviar_comanda() {
    if (!mesa_actual_) return;
    const std::optional<ResultadoEnvioComanda> r = enviar(*mesa_actual_, false);
    if (!r) return;
    // Nothing pending is told to the user. A printing error just sounds here, because the redraw
    // below lists the failed printers in the editor.
    if (r->sin_pendientes()) {
        mensajes().informacion(&view_, QStringLiteral("Enviar comanda"), QStringLiteral("No hay ítems pendientes de enviar."));
    } else if (r->hubo_error()) {
        sonidos_->reproducir_error();
    }
    _refrescar_carrito();
}

void MesasController::_on_enviar_y_volver() {
    if (!mesa_actual_) return;
    const std::optional<ResultadoEnvioComanda> r = enviar(*mesa_actual_, true);
    if (!r) return;
    // With a printing error the editor stays open, so the failed printers are in view and can be
    // retried. Having nothing to send is not an obstacle and goes straight back to the salon.
    if (r->hubo_error()) {
        sonidos_->reproducir_error();
        _refrescar_carrito();
        return;
    }
    _on_volver_al_salon();
}

void MesasController::_on_reintentar_comandas() {
    if (!mesa_actual_) return;
    // The failed tickets are listed once and each is retried a single time per request; one that
    // fails again is logged and the loop continues with the rest.
    for (const Comanda& c : motor_.comandas_en_error(*mesa_actual_)) {
        try {
            motor_.reintentar_comanda(*c.id, usuario_);
        } catch (const std::exception& e) {
            spdlog::warn("Falló el reintento de la comanda {}: {}", *c.id, e.what());
        }
    }
    _refrescar_carrito();
}

// ---- redraw of the editor

void MesasController::_refrescar_pendientes_comanda(int mesa) {
    int pendientes = 0;
    QStringList con_error;
    try {
        pendientes = motor_.contar_pendientes(mesa);
        for (const std::string& n : motor_.comanderas_con_error(mesa)) con_error << q(n);
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo refrescar el estado de comandas: {}", e.what());
        // Both values are reset together: the count may have been read before the printers failed,
        // and the view should not show half of the state.
        pendientes = 0;
        con_error.clear();
    }
    view_.actualizar_pendientes_comanda(pendientes);
    view_.mostrar_error_comanda(con_error);
}

void MesasController::_refrescar_cliente(const Venta& venta) {
    const std::optional<Cliente> cliente = comandas_.obtener_cliente(venta.cliente_id);
    std::optional<QString> comprobante;
    // Dereferencing the table number relies on the order belonging to a table, as those read
    // through _comanda_actual() do.
    if (const std::optional<TipoComprobante> tipo = comandas_.comprobante_previsto(*venta.mesa_numero)) {
        if (const std::optional<QString> etiqueta = etiqueta_comprobante(*tipo)) comprobante = QStringLiteral("Emite ") + *etiqueta;
    }
    if (!cliente) {
        view_.mostrar_cliente(QStringLiteral("Consumidor Final"), comprobante);
        return;
    }
    // Joins what is known with " · ", for example "DNI 123 · Emite Factura B". A client without
    // document or voucher passes none instead of an empty text.
    QStringList partes;
    if (cliente->nro_doc && !cliente->nro_doc->empty()) partes << q(cliente->tipo_doc + " " + *cliente->nro_doc);
    if (comprobante) partes << *comprobante;
    view_.mostrar_cliente(q(cliente->razon_social),
                          partes.isEmpty() ? std::nullopt : std::optional<QString>(partes.join(QStringLiteral(" · "))));
}

// Draws the editor from the stored order, and is the last step of most handlers. It writes nothing
// to the order, so a discount has to be stored before calling it.
void MesasController::_refrescar_carrito() {
    const std::optional<Venta> venta = _comanda_actual();
    if (!venta) {
        // Without an order the parts of the editor are emptied one by one, so that lines,
        // promotions, pending count or lock of the previous order do not stay on screen.
        view_.refrescar_carrito({}, QStringLiteral("$ 0,00"));
        view_.establecer_resumen_menu(std::nullopt);
        _actualizar_vista_promociones(std::nullopt);
        view_.actualizar_pendientes_comanda(0);
        view_.establecer_contador_items(QString());
        view_.set_bloqueo(QString());
        return;
    }
    // Safe to read: _comanda_actual() answers with an order just when a table is set.
    const int mesa = *mesa_actual_;
    _refrescar_pendientes_comanda(mesa);
    _refrescar_cliente(*venta);

    Decimal unidades(0);
    std::vector<LineaComandaVista> lineas;
    std::vector<QString> marcas;
    for (const VentaDetalle& d : venta->items) {
        // Adds quantities whatever their kind, so 2 units and a weighed 0.250 count as 2.25.
        unidades = unidades + d.cantidad;
        const QString nombre = q(d.producto->nombre);
        QString hora;
        if (d.agregado_en) {
            // Without a configured zone the stored UTC time is shown as it is.
            hora = hora_minutos(extras_.zona ? extras_.zona->a_local(*d.agregado_en)
                                             : FechaHoraLocal(d.agregado_en->time_since_epoch()));
        }
        lineas.push_back({.cantidad = cantidad_de_linea(d),
                          .nombre = nombre_con_descuento(nombre, d.descuento_pct),
                          .nota = q(d.nota.value_or(std::string())),
                          .precio_unitario = q(d.precio_unitario),
                          .subtotal = q(d.subtotal()),
                          .hora = hora,
                          .origen = d.mesa_origen ? _titulo_mesa(static_cast<int>(*d.mesa_origen)) : QString()});
        // One mark is pushed per line, even when empty, which keeps `marcas` aligned with
        // `lineas`.
        marcas.push_back(marca_menu(d));
    }
    view_.establecer_contador_items(_formatear_unidades(unidades));

    // Uses find() and not _estado_promo(), which would create a state for a table that is just
    // being drawn.
    const auto promo = promos_.find(mesa);
    const std::optional<PromocionCandidata> aplicada =
        promo != promos_.end() ? promo->second.promocion_seleccionada : std::optional<PromocionCandidata>();
    std::vector<QStringList> nombres;
    for (const std::vector<std::string>& n : MotorPromocionesService::nombres_por_item(aplicada, static_cast<int>(venta->items.size()))) {
        QStringList l;
        for (const std::string& x : n) l << q(x);
        nombres.push_back(l);
    }
    view_.refrescar_carrito(lineas, q(venta->calcular_total()), nombres, marcas);
    view_.establecer_resumen_menu(resumen_menu(*venta));
    _actualizar_vista_promociones(venta);
    // The lock follows the state of the order: a partly paid one also shows its balance, a closed
    // one is marked as such, and any other state passes an empty text, which lifts a lock left
    // from before.
    if (venta->estado == EstadoVenta::PARCIALMENTE_PAGADA) {
        view_.set_bloqueo(QStringLiteral("parcial"), q(venta->saldo_pendiente()));
    } else if (venta->estado == EstadoVenta::A_PAGAR) {
        view_.set_bloqueo(QStringLiteral("cerrada"));
    } else {
        view_.set_bloqueo(QString());
    }
}

// ---- promotions and manual discounts

_EstadoPromoMesa& MesasController::_estado_promo(int mesa) { return promos_[mesa]; }

// Used while no payment has been chosen. If the methods cannot be read, the list comes back empty
// and the failure is logged, so editing an order does not depend on this read.
std::vector<int64_t> MesasController::_todas_las_formas_pago_ids() {
    std::vector<int64_t> ids;
    try {
        for (const FormaPago& f : formas_pago_.listar_activas())
            if (f.id) ids.push_back(*f.id);
    } catch (const std::exception& e) {
        spdlog::warn("No se pudieron leer las formas de pago: {}", e.what());
    }
    return ids;
}

namespace {

// The total already has the discount taken off, so adding it back gives the amount before it: a
// total of 900 with a discount of 100 comes from 1000.
Dinero subtotal_de(const Venta& venta) { return venta.calcular_total() + venta.descuento; }

// Stores the discount on the table's order unless it already holds it.
void guardar_descuento(ComandaService& comandas, int mesa, const Venta& venta, const Dinero& descuento) {
    // Avoids a write on each evaluation that changes nothing. `venta` must be the order as just
    // read, or the comparison would be made against an old discount.
    if (descuento == venta.descuento) return;
    try {
        comandas.fijar_descuento(mesa, descuento);
    } catch (const ComandaNoEncontradaError&) {
    }
}

}  // namespace

// Leaves the table's order with the discount that applies now: the manual one if there is one,
// otherwise the promotion in use among the candidates. `pagos_reales` is true when the ids come
// from payments being made and not from the list of active methods. Standard exceptions are caught
// here, so an edit already stored is not reported as failed because of its promotions.
void MesasController::_recalcular_promociones(int mesa, const std::vector<int64_t>& forma_pago_ids, bool pagos_reales) {
    try {
        const auto existente = promos_.find(mesa);
        // A manual discount wins over promotions and ends the work here. If it can no longer be
        // applied it has been dropped from the state, and the evaluation goes on as for any other
        // table.
        if (existente != promos_.end() && existente->second.descuento_manual_pct &&
            _reaplicar_descuento_manual(mesa, existente->second)) {
            return;
        }
        std::optional<Venta> venta;
        std::vector<PromocionCandidata> candidatas;
        try {
            venta = comandas_.obtener(mesa);
            if (!venta) return;
            candidatas = comandas_.evaluar_candidatas_promocion(mesa, forma_pago_ids, pagos_reales);
        } catch (const MesaFueraDeRangoError&) {
            return;
        } catch (const ComandaNoEncontradaError&) {
            return;
        }
        const std::optional<PromocionCandidata>& en_uso = _estado_promo(mesa).elegir(std::move(candidatas));
        // With no promotion in use a zero in the order's own currency is stored, which removes the
        // discount left by a promotion that has stopped applying.
        guardar_descuento(comandas_, mesa, *venta,
                          en_uso ? en_uso->monto_descuento : Dinero::cero(venta->descuento.moneda()));
    } catch (const std::exception& e) {
        spdlog::warn("No se pudieron evaluar las promociones de la mesa {}: {}", mesa, e.what());
    }
}

// Works the manual discount out again after the order changed. The caller must have checked that
// `descuento_manual_pct` holds a value. True means the discount stands; false means it was removed
// from the state and promotions apply again.
bool MesasController::_reaplicar_descuento_manual(int mesa, _EstadoPromoMesa& estado) {
    try {
        const std::optional<Venta> venta = comandas_.obtener(mesa);
        if (venta && !venta->items.empty()) {
            const bool por_monto = estado.descuento_manual_monto.has_value();
            // A fixed amount cannot exceed the current subtotal: a discount of 500 on an order
            // that dropped to 300 is calculated as 300. The original amount stays in the state, so
            // it counts in full again if the order grows.
            const Decimal valor = por_monto ? std::min(*estado.descuento_manual_monto, subtotal_de(*venta).monto())
                                            : *estado.descuento_manual_pct;
            const ResultadoDescuentoGeneral r = comandas_.calcular_descuento_manual(mesa, valor, usuario_, por_monto);
            guardar_descuento(comandas_, mesa, *venta, r.monto);
            // A percent cut by a cap stays cut.
            estado.descuento_manual_pct = r.porcentaje_aplicado;
            // Manual discount and promotions exclude each other, so the candidates are cleared and
            // neither the editor nor the payment dialog gets them from this state.
            estado.candidatas_actuales.clear();
            estado.promocion_seleccionada.reset();
            return true;
        }
    } catch (const DatosInvalidosError&) {
    } catch (const MesaFueraDeRangoError&) {
    } catch (const ComandaNoEncontradaError&) {
    }
    // Reached with an empty or missing order, or when the service rejects the value.
    estado.quitar_descuento_manual();
    return false;
}

void MesasController::_actualizar_vista_promociones(const std::optional<Venta>& venta) {
    // Looks up without creating. A table with no state is shown with zero promotions and no text.
    const auto estado = mesa_actual_ ? promos_.find(*mesa_actual_) : promos_.end();
    if (!mesa_actual_ || estado == promos_.end()) {
        view_.establecer_promociones(0, std::nullopt);
        return;
    }
    auto [cuantas, texto] = estado->second.texto(venta ? venta->descuento : Dinero::cero());
    view_.establecer_promociones(cuantas, std::move(texto));
}

void MesasController::_on_ver_promociones() {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<PedidoPromocion> pedido =
        pedir_cambio_de_promocion(_estado_promo(mesa), &view_, ejecutar_promociones, *config_,
                                  [this](const QString& codigo) { return _codigo_supervisor_valido(codigo); });
    if (!pedido) return;
    _EstadoPromoMesa& e = _estado_promo(mesa);
    // Leaving a promotion out calls for a new evaluation, because another candidate may take its
    // place.
    if (pedido->excluir) {
        e.excluir(pedido->promocion, usuario_, pedido->motivo);
        _recalcular_promociones(mesa, _todas_las_formas_pago_ids());
        _refrescar_carrito();
        return;
    }
    // False means the choice could not be put to use, so nothing is stored. After true,
    // `promocion_seleccionada` is expected to hold the chosen promotion, and its amount is stored
    // directly without evaluating again.
    if (!e.usar_a_mano(pedido->promocion, usuario_)) return;
    try {
        if (const std::optional<Venta> venta = comandas_.obtener(mesa))
            guardar_descuento(comandas_, mesa, *venta, e.promocion_seleccionada->monto_descuento);
    } catch (const std::exception& ex) {
        spdlog::warn("No se pudo guardar la promoción elegida de la mesa {}: {}", mesa, ex.what());
    }
    _refrescar_carrito();
}

// True means refused and already explained, so the caller returns. A discount changed now would
// alter a total that has been paid in part.
bool MesasController::_rechazar_si_hay_pagos(const Venta& venta, const QString& titulo) {
    if (venta.pagos.empty()) return false;
    mensajes().advertencia(&view_, titulo,
                           QStringLiteral("La cuenta ya tiene pagos cargados: no se le puede cambiar el descuento."));
    return true;
}

void MesasController::aplicar_descuento_manual() {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<Venta> venta = _comanda_actual();
    if (!venta || venta->items.empty()) return;
    if (_rechazar_si_hay_pagos(*venta, QStringLiteral("Descuento"))) return;
    const std::optional<PedidoDescuento> pedido =
        pedir_descuento_general(_estado_promo(mesa), &view_, ejecutar_descuento_general);
    if (!pedido) return;
    const bool por_monto = pedido->por_monto;
    const Decimal valor = pedido->valor;
    // Zero is the way to remove the manual discount: the state drops it and the evaluation brings
    // back whatever promotion applies.
    if (valor.es_cero()) {
        _estado_promo(mesa).quitar_descuento_manual();
        _recalcular_promociones(mesa, _todas_las_formas_pago_ids());
        _refrescar_carrito();
        return;
    }
    ResultadoDescuentoGeneral r;
    // Calculation and storage share one guard, so the promotion state below is updated once the
    // order holds the discount. If either step fails, the state keeps what it had.
    if (!escribir_en_comanda(QStringLiteral("Descuento inválido"), [&] {
            r = comandas_.calcular_descuento_manual(mesa, valor, usuario_, por_monto);
            comandas_.fijar_descuento(mesa, r.monto);
        }))
        return;
    _estado_promo(mesa).fijar_descuento_manual(r, por_monto, valor);
    _refrescar_carrito();
    // The service may grant less than was asked; the user is told after the editor shows the real
    // amount.
    if (const std::optional<QString> recorte = aviso_descuento_recortado(r, por_monto, valor)) mostrar_aviso(*recorte);
}

void MesasController::_on_descuento_linea(int fila) {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<Venta> venta = _comanda_actual();
    const VentaDetalle* linea = linea_de(venta, fila);
    if (!linea) {
        mensajes().informacion(&view_, QStringLiteral("Descuento de línea"),
                               QStringLiteral("Seleccioná primero una línea de la comanda."));
        return;
    }
    // `venta` can be dereferenced because a line was found in it.
    if (_rechazar_si_hay_pagos(*venta, QStringLiteral("Descuento de línea"))) return;
    const std::optional<Decimal> porcentaje = pedir_descuento_linea(
        QStringLiteral("Descuento de línea"),
        QStringLiteral("Descuento (%) para %1 — 0 lo quita:").arg(q(linea->producto->nombre)), linea->descuento_pct);
    // None is a cancelled prompt, while 0 is a valid answer that goes to the service and removes
    // the discount.
    if (!porcentaje) return;
    ResultadoDescuentoGeneral r;
    if (!escribir_en_comanda(QStringLiteral("Descuento inválido"),
                             [&] { r = comandas_.aplicar_descuento_item(mesa, fila, *porcentaje, usuario_); }))
        return;
    // The line's discount changes the base of the general one, so that is worked out again before
    // drawing.
    _recalcular_promociones(mesa, _todas_las_formas_pago_ids());
    _refrescar_carrito();
    if (const std::optional<QString> recorte = aviso_descuento_recortado(r, false, *porcentaje)) mostrar_aviso(*recorte);
}

// ---- charging

std::optional<Venta> MesasController::_comanda_con_lineas(const QString& texto) {
    // Gives back an order that has at least one line, or explains with the caller's text why the
    // action cannot start.
    std::optional<Venta> venta = _comanda_actual();
    if (venta && !venta->items.empty()) return venta;
    mensajes().advertencia(&view_, QStringLiteral("Comanda vacía"), texto);
    return std::nullopt;
}

bool MesasController::_incluye_efectivo(const std::vector<Pago>& pagos) {
    // Uses the complete list of methods and not just the active ones, so a method deactivated in
    // the meantime can still be recognised in the payment.
    return incluye_efectivo(pagos, formas_pago_.listar());
}

// Copies the state as it stands, so the values sent with the charge do not depend on later changes
// to `promos_`. A table without state sends no promotion.
PromocionesDelCobro MesasController::_promociones_del_cobro(int mesa) {
    PromocionesDelCobro r;
    const auto estado = promos_.find(mesa);
    if (estado == promos_.end()) return r;
    r.aplicada = estado->second.promocion_seleccionada;
    r.opciones = estado->second.opciones_aplicacion();
    return r;
}

RespuestaPromocionesCobro MesasController::_evaluar_promociones_por_forma(int mesa, const std::vector<int64_t>& forma_pago_ids,
                                                                         const Dinero& monto_previo) {
    // The payment dialog calls this with the methods chosen so far. It stores the resulting
    // discount on the order, so the total is read back afterwards, and a cancelled dialog may
    // leave another discount behind.
    _recalcular_promociones(mesa, forma_pago_ids, true);
    RespuestaPromocionesCobro r;
    r.total = monto_previo;
    if (const auto estado = promos_.find(mesa); estado != promos_.end()) {
        r.candidatas = estado->second.candidatas_actuales;
        r.aplicada = estado->second.promocion_seleccionada;
    }
    // Called from inside the payment dialog: a failed read keeps the amount it shows.
    try {
        if (const std::optional<Venta> venta = comandas_.obtener(mesa))
            r.total = venta->pagos.empty() ? venta->calcular_total() : venta->saldo_pendiente();
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo leer la mesa {} durante el cobro: {}", mesa, e.what());
    }
    return r;
}

void MesasController::_cobro_rechazado(int mesa, const std::exception& e, const std::vector<Pago>& pagos) {
    // Nothing was stored: a refusal (DomainError) or a failure of the data base.
    const bool de_negocio = dynamic_cast<const DomainError*>(&e) != nullptr;
    // A refusal by a business rule is only shown to the user; any other failure is also logged as
    // an error.
    if (!de_negocio) spdlog::error("Falló el cobro de la mesa {}: {}", mesa, e.what());
    for (const Pago& p : pagos) {
        // A payment with a reference was approved before the sale was stored. The reference goes
        // to the log so that the payment can be traced, since no sale carries it.
        if (p.referencia) spdlog::warn("El pago aprobado {} no quedó registrado en ninguna venta", *p.referencia);
    }
    const bool sin_caja = dynamic_cast<const CajaCerradaError*>(&e) != nullptr;
    avisar(sin_caja ? QStringLiteral("Sin caja abierta") : QStringLiteral("No se pudo cobrar"), e, false);
    // The discount goes back to what the loaded order gets.
    _recalcular_promociones(mesa, _todas_las_formas_pago_ids());
    _refrescar_carrito();
}

void MesasController::_avisar_revisar_comprobante(const Venta& venta, const QString& error) {
    spdlog::error("Mesa cobrada, falló la emisión del comprobante: {}", s(error));
    mensajes().advertencia(&view_, QStringLiteral("Mesa cobrada: revisar comprobante"),
                           texto_venta_ya_cobrada(venta, error));
}

void MesasController::_emitir_ticket(const Venta& venta, const std::optional<std::string>& nombre_promocion) {
    try {
        // The answer affects just the printing; the voucher is issued either way.
        const bool imprimir =
            decidir_impresion(&view_, *config_, QStringLiteral("¿Querés imprimir el ticket de la mesa?"));
        // Without the service the charge stands and the sale stays without a voucher, which is
        // left in the log.
        if (!facturacion_) {
            spdlog::warn("Mesa cobrada sin servicio de comprobantes: la venta {} queda sin emitir", venta.numero);
            return;
        }
        facturacion_->emitir_comprobante(venta, comandas_.obtener_cliente(venta.cliente_id), imprimir, nombre_promocion);
    } catch (const std::exception& e) {
        _avisar_revisar_comprobante(venta, q(std::string(e.what())));
    }
}

void MesasController::_despues_del_cobro(int mesa, const Venta& venta, const std::function<void()>& pasos) {
    // The sale is charged and committed: whatever fails from here on is reported and nothing
    // leaves this function.
    try {
        // `pasos` runs before the salon is loaded, so its windows open over the editor of the
        // table just charged.
        pasos();
    } catch (const std::exception& e) {
        _avisar_revisar_comprobante(venta, q(std::string(e.what())));
    } catch (...) {
        _avisar_revisar_comprobante(venta, QStringLiteral("error desconocido"));
    }
    try {
        spdlog::info("Mesa {} cobrada (venta #{})", mesa, venta.numero);
        recargar();
    } catch (const std::exception& e) {
        spdlog::error("No se pudo volver al salón después de cobrar la mesa {}: {}", mesa, e.what());
        // If the salon cannot be loaded, the table is still let go, so that the handlers do not
        // keep working on an order already charged.
        mesa_actual_.reset();
    }
    // Emitted even when a step above failed, because the charge itself is done.
    emit comanda_cobrada();
}

// Charges the whole balance at once. The order of steps matters: evaluate the promotions for the
// methods actually used, copy them, charge, erase the table's state and then show the change and
// issue the voucher.
void MesasController::_on_cobrar() {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<Venta> venta = _comanda_con_lineas(QStringLiteral("Cargá al menos un producto antes de cobrar."));
    if (!venta || !_hay_caja()) return;
    // With earlier partial payments the balance is charged: a total of 1000 with 400 paid opens
    // the dialog on 600.
    const Dinero monto = venta->pagos.empty() ? venta->calcular_total() : venta->saldo_pendiente();
    std::vector<PromocionCandidata> candidatas;
    std::optional<PromocionCandidata> en_uso;
    if (const auto estado = promos_.find(mesa); estado != promos_.end()) {
        candidatas = estado->second.candidatas_actuales;
        en_uso = estado->second.promocion_seleccionada;
    }
    CobroDialog dialogo(monto, formas_pago_.listar_activas(), std::nullopt, &view_, extras_.mercado_pago, candidatas, en_uso,
                        [this, mesa, monto](const std::vector<int64_t>& ids) {
                            return _evaluar_promociones_por_forma(mesa, ids, monto);
                        });
    conectar_cobro_proveedor(dialogo, extras_.mercado_pago, extras_.pago_ya_registrado);
    if (!ejecutar_cobro(dialogo)) {
        _refrescar_carrito();  // the evaluations inside the dialog may have moved the stored discount
        return;
    }
    const std::vector<Pago> pagos = dialogo.pagos();
    std::vector<int64_t> ids;
    for (const Pago& p : pagos) ids.push_back(p.forma_pago_id);
    // Evaluated once more with the methods of the final payments, since the last evaluation inside
    // the dialog may have been for a different choice. The copy that goes with the charge is taken
    // right after.
    _recalcular_promociones(mesa, ids, true);
    const PromocionesDelCobro promociones = _promociones_del_cobro(mesa);
    ResultadoCobro resultado;
    try {
        resultado = comandas_.cobrar(mesa, pagos, usuario_, promociones);
    } catch (const std::exception& e) {
        _cobro_rechazado(mesa, e, pagos);
        return;
    }
    // The state belongs to the order just charged; kept, it would pass its discount or exclusions
    // on to the next order at this table. The name for the voucher is taken from the copy.
    promos_.erase(mesa);
    const std::optional<std::string> nombre =
        promociones.aplicada ? std::optional<std::string>(promociones.aplicada->nombre()) : std::nullopt;
    _despues_del_cobro(mesa, resultado.venta, [&] {
        const bool efectivo = _incluye_efectivo(pagos);
        // The change window needs cash among the payments and the setting turned on. It comes
        // before the voucher, so the cashier can give the change without waiting for it. Payments
        // without cash get a plain message at the end.
        if (efectivo && config_->copia(&AppConfig::apariencia).ver_ventana_vuelto) {
            mostrar_vuelto_mesa(QStringLiteral("Mesa cobrada"), resultado.vuelto, resultado.venta.calcular_total());
        }
        _emitir_ticket(resultado.venta, nombre);
        if (!efectivo) mensajes().informacion(&view_, QStringLiteral("Mesa cobrada"), QStringLiteral("Cobro registrado."));
    });
}

// Takes one payment per round until the balance is covered or the user stops. Each payment is
// stored on its own, so stopping midway, or a later failure, leaves the earlier ones on the order.
void MesasController::_on_dividir_cuenta() {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    if (!_comanda_con_lineas(QStringLiteral("Cargá al menos un producto antes de dividir.")) || !_hay_caja()) return;
    const std::vector<FormaPago> activas = formas_pago_.listar_activas();
    for (;;) {
        // Read again in each round because the previous payment changed the balance: on a total of
        // 1000, after paying 400 the next dialog opens on a balance of 600.
        const std::optional<Venta> venta = _comanda_actual();
        if (!venta) break;
        const Dinero total = venta->calcular_total();
        DividirCuentaDialog dialogo(total, venta->saldo_pendiente(), activas, &view_);
        if (!ejecutar_dividir(dialogo) || !dialogo.resultado()) break;
        const auto [pago, nombre_forma, recibo] = *dialogo.resultado();

        _recalcular_promociones(mesa, {pago.forma_pago_id}, true);
        // The promotion may depend on the method just chosen, so the total can differ from the one
        // the dialog showed. The user is told before the payment is stored.
        if (const std::optional<Venta> ahora = _comanda_actual(); ahora && ahora->calcular_total() != total) {
            mensajes().informacion(&view_, QStringLiteral("Promoción recalculada"),
                                   QStringLiteral("La promoción depende de la forma de pago y no todos los pagos la "
                                                  "cumplen. Nuevo total de la mesa: %1.")
                                       .arg(q(ahora->calcular_total())));
        }
        const PromocionesDelCobro promociones = _promociones_del_cobro(mesa);
        ResultadoCobroParcial r;
        try {
            r = comandas_.cobrar_parcial(mesa, pago, usuario_, promociones);
        } catch (const std::exception& e) {
            _cobro_rechazado(mesa, e, {pago});
            return;
        }
        // The last payment closes the sale and follows the same path as _on_cobrar(): state
        // erased, change, voucher and salon.
        if (r.saldada) {
            promos_.erase(mesa);
            const std::optional<std::string> nombre =
                promociones.aplicada ? std::optional<std::string>(promociones.aplicada->nombre()) : std::nullopt;
            _despues_del_cobro(mesa, r.venta, [&] {
                if (config_->copia(&AppConfig::apariencia).ver_ventana_vuelto) {
                    if (r.vuelto.monto().signo() > 0) {
                        mostrar_vuelto_mesa(QStringLiteral("Mesa cobrada"), r.vuelto, std::nullopt);
                    } else {
                        mensajes().informacion(&view_, QStringLiteral("Mesa cobrada"), QStringLiteral("Mesa cobrada."));
                    }
                }
                _emitir_ticket(r.venta, nombre);
            });
            return;
        }
        // A receipt is printed when it was asked for and there is a printer; without one the
        // payment goes on silently.
        if (recibo && impresora_) impresora_->imprimir_recibo_pago_parcial(mesa, pago.monto, r.saldo_pendiente, s(nombre_forma));
        _refrescar_carrito();
        if (!mensajes().pregunta(&view_, QStringLiteral("Pago parcial registrado"),
                                 QStringLiteral("Saldo pendiente: %1.\n¿Cargar otro pago ahora?").arg(q(r.saldo_pendiente)),
                                 true)) {
            break;
        }
    }
    _refrescar_carrito();
}

// ---- closing, reopening, annulment

bool MesasController::con_codigo(const std::function<void()>& operacion, const QString& titulo) {
    // The guards are nested because the failures are told differently: a wrong code gets its own
    // title and the error sound, the others use the caller's title without sound. `hecha` stays
    // false in both cases and turns true when the operation finishes.
    bool hecha = false;
    atrapando<CredencialesInvalidasError>(
        [&] {
            hecha = atrapando<ComprobanteInvalidoError, ComandaNoEncontradaError>(
                operacion, [&](const std::exception& e) { avisar(titulo, e, false); });
        },
        [&](const std::exception& e) { avisar(QStringLiteral("Código inválido"), e, true); });
    return hecha;
}

// Groups the failures a move can meet under one title. False means the editor stays on the
// original table, since callers return before changing `mesa_actual_`.
bool MesasController::trasladando(const std::function<void()>& operacion, const QString& titulo) {
    return atrapando<ComprobanteInvalidoError, ComandaNoEncontradaError, MesaFueraDeRangoError>(
        operacion, [&](const std::exception& e) { avisar(titulo, e, false); });
}

void MesasController::_on_cerrar_mesa() {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    if (!_comanda_con_lineas(QStringLiteral("Cargá al menos un producto antes de cerrar la mesa."))) return;
    if (!mensajes().pregunta(&view_, QStringLiteral("Cerrar mesa"),
                             QStringLiteral("Se va a imprimir el resumen de la cuenta y la mesa pasará a «A pagar» — no se "
                                            "van a poder cargar más ítems hasta que se cobre o se reabra con el código de "
                                            "supervisor.\n\n¿Confirmás el cierre?"),
                             false)) {
        return;
    }
    try {
        // What is still pending goes to the kitchen while the table is open, since no more items
        // are loaded after the closing. A failure is logged and does not stop it.
        motor_.enviar_comanda(mesa, usuario_);
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo enviar la comanda pendiente al cerrar la mesa: {}", e.what());
    }
    Venta cerrada;
    if (!atrapando<ComprobanteInvalidoError, ComandaNoEncontradaError>(
            [&] { cerrada = comandas_.cerrar_mesa(mesa, usuario_); },
            [&](const std::exception& e) { avisar(QStringLiteral("No se pudo cerrar la mesa"), e, false); })) {
        // The pending items may have been sent just before, so the editor is redrawn even though
        // the table stays open.
        _refrescar_carrito();
        return;
    }
    if (impresora_) {
        std::optional<std::string> promocion;
        if (const auto estado = promos_.find(mesa); estado != promos_.end() && estado->second.promocion_seleccionada)
            promocion = estado->second.promocion_seleccionada->nombre();
        std::optional<std::string> mozo;
        // The table is already closed at this point, so a failure to read the waiter's name must
        // not prevent the summary from printing; it comes out without the name.
        try {
            mozo = comandas_.nombre_mozo(cerrada.mozo_id);
        } catch (const std::exception& e) {
            spdlog::warn("No se pudo leer el mozo de la mesa {}: {}", mesa, e.what());
        }
        impresora_->imprimir_resumen_mesa(cerrada, mesa, promocion, mozo);
    }
    _refrescar_carrito();
}

void MesasController::_on_reabrir_mesa() {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<QString> codigo = pedir_codigo(QStringLiteral("Reabrir mesa"), QStringLiteral("Código de supervisor:"));
    // An empty code counts as cancelled, so it gives no error message.
    if (!codigo || codigo->isEmpty()) return;
    if (!con_codigo([&] { comandas_.reabrir_mesa(mesa, s(*codigo), usuario_); }, QStringLiteral("No se pudo reabrir la mesa")))
        return;
    _refrescar_carrito();
}

void MesasController::_on_anular_mesa() {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<Venta> venta = _comanda_actual();
    // Both obstacles, an empty order and existing payments, are checked before the code is asked
    // for, so a supervisor is not called over in vain.
    if (!venta || venta->items.empty()) {
        mensajes().informacion(&view_, QStringLiteral("Nada para anular"),
                               QStringLiteral("La comanda está vacía — usá «Volver al salón» para cerrarla."));
        return;
    }
    if (!venta->pagos.empty()) {
        mensajes().advertencia(&view_, QStringLiteral("No se puede anular"),
                               QStringLiteral("La mesa tiene pagos parciales — cobrala o gestioná la devolución primero."));
        return;
    }
    const std::optional<QString> codigo = pedir_codigo(QStringLiteral("Anular mesa"), QStringLiteral("Código de supervisor:"));
    if (!codigo || codigo->isEmpty()) return;
    if (!con_codigo([&] { comandas_.anular_comanda(mesa, s(*codigo), usuario_); }, QStringLiteral("No se pudo anular")))
        return;
    // Erased so that the next order at this table does not inherit the discount or exclusions of
    // the annulled one.
    promos_.erase(mesa);
    mensajes().informacion(&view_, QStringLiteral("Mesa anulada"), QStringLiteral("La comanda quedó anulada."));
    recargar();
}

// ---- moves

void MesasController::_on_trasladar_mesa() {
    if (!mesa_actual_) return;
    const int origen = *mesa_actual_;
    if (!_comanda_con_lineas(QStringLiteral("Cargá al menos un producto antes de trasladar."))) return;
    TrasladarMesaDialog dialogo(origen, comandas_.estado_salon(), std::nullopt, &view_);
    if (!ejecutar_traslado(dialogo)) return;
    const std::optional<int> destino = dialogo.mesa_destino();
    if (!destino) return;
    // Kept for the closing message, which tells a merge with an existing order from a move to a
    // free table.
    const bool unifica = dialogo.es_unificacion();
    if (!trasladando([&] { comandas_.trasladar_mesa(origen, *destino, usuario_); },
                     QStringLiteral("No se pudo trasladar la mesa")))
        return;
    // The promotion state does not travel with the order. A manual discount set at the origin is
    // dropped from it, and the destination is evaluated below with its own state.
    promos_.erase(origen);
    std::optional<Venta> llegada;
    std::optional<QString> mozo;
    // The move is already stored, so a failed read is only logged; the editor then opens the
    // destination with no waiter in the title and no note.
    try {
        llegada = comandas_.obtener(*destino);
        if (llegada) mozo = q(comandas_.nombre_mozo(llegada->mozo_id));
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo leer la mesa {} después del traslado: {}", *destino, e.what());
    }
    // The editor follows the order to its new table. This must come before the redraw, which reads
    // the order of `mesa_actual_`.
    mesa_actual_ = *destino;
    view_.establecer_titulo_comanda(_titulo_mesa(*destino, mozo));
    view_.mostrar_nota_mesa(llegada ? q(llegada->nota_mesa) : std::nullopt);
    _recalcular_promociones(*destino, _todas_las_formas_pago_ids());
    _refrescar_carrito();
    mensajes().informacion(&view_, QStringLiteral("Mesa trasladada"),
                           unifica ? QStringLiteral("Se unificó con lo que ya tenía %1.").arg(_titulo_mesa(*destino))
                                   : QStringLiteral("%1 lista.").arg(_titulo_mesa(*destino)));
}

void MesasController::_on_trasladar_item(int fila) {
    if (!mesa_actual_) return;
    const int origen = *mesa_actual_;
    const std::optional<Venta> venta = _comanda_actual();
    const VentaDetalle* linea = linea_de(venta, fila);
    if (!linea) return;
    Decimal cantidad = linea->cantidad;
    const QString nombre = q(linea->producto->nombre);
    // Asks how many units when the quantity is whole and above 1: 3.000 equals its truncation and
    // asks, while 0.250 and a single unit move the whole line without asking.
    const bool entera = cantidad == cantidad.cuantizar(0, Redondeo::Truncar);
    if (entera && cantidad > Decimal(1)) {
        // The maximum is capped at 1000000 before the cast, so a very large quantity fits in an
        // int.
        const std::optional<int> unidades =
            pedir_unidades(QStringLiteral("Trasladar ítem"), QStringLiteral("¿Cuántas unidades de «%1» trasladar?").arg(nombre),
                           static_cast<int>(std::min<int64_t>(cantidad.a_entero(), 1000000)));
        if (!unidades) return;
        cantidad = Decimal(*unidades);
    }
    TrasladarMesaDialog dialogo(origen, comandas_.estado_salon(),
                                QStringLiteral("%1 × %2").arg(_formatear_unidades(cantidad), nombre), &view_);
    if (!ejecutar_traslado(dialogo)) return;
    const std::optional<int> destino = dialogo.mesa_destino();
    if (!destino) return;
    std::optional<Venta> queda;
    // Moves part or all of the line and returns what is left at the origin, or none when no order
    // remains there.
    if (!trasladando([&] { queda = comandas_.trasladar_items(origen, *destino, {{fila, cantidad}}, usuario_); },
                     QStringLiteral("No se pudo trasladar el ítem")))
        return;
    const std::vector<int64_t> ids = _todas_las_formas_pago_ids();
    // The destination is not on screen, but its total changed too, so its discount has to be
    // stored now.
    _recalcular_promociones(*destino, ids);
    if (!queda) {
        // With no order left at the origin there is nothing to edit: its state is dropped and the
        // salon is loaded.
        promos_.erase(origen);
        recargar();
        return;
    }
    _recalcular_promociones(origen, ids);
    _refrescar_carrito();
}

}  // namespace varnel
