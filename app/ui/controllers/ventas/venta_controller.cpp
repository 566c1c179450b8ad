/*
 * Runs the sales screen: turns the view's signals into changes on the active tab's sale and paints
 * the result back. A tab holds a client, a sale that starts with its first product, and either a
 * promotion or a manual discount. After a cart change the discount is worked out first and the
 * cart painted next, because the total depends on the discount. Tabs exist while a register is
 * set, and changing the register discards them. Checkout asks for the payments, collects through
 * the sales service and then takes the sale out of its tab, even when issuing the voucher fails.
 */
#include "ui/controllers/ventas/venta_controller.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include <QCursor>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include <spdlog/spdlog.h>

#include "domain/codigo_barras_pesable.h"
#include "domain/exceptions/errores.h"
#include "domain/value_objects/precision_numerica.h"
#include "services/cliente_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/facturacion_service.h"
#include "services/venta_service.h"
#include "ui/cantidad_busqueda.h"
#include "ui/cobro_proveedor.h"
#include "ui/despues_del_cobro.h"
#include "ui/mensajes.h"
#include "ui/promociones_de_venta.h"
#include "ui/resources/sonidos.h"
#include "ui/views/clientes/seleccionar_cliente_dialog.h"
#include "ui/views/ventas/celdas_carrito.h"
#include "ui/views/ventas/cobro_dialog.h"
#include "ui/views/ventas/combo_descripcion_dialog.h"
#include "ui/views/ventas/descuento_general_dialog.h"
#include "ui/views/ventas/editar_subtotal_dialog.h"
#include "ui/views/ventas/promociones_venta_dialog.h"
#include "ui/views/ventas/venta_view.h"
#include "ui/views/ventas/vuelto_dialog.h"
#include "ui/widgets/tabla_carrito.h"
#include "ui/widgets/toast.h"

namespace varnel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const Dinero& d) { return QString::fromStdString(d.to_string()); }

// A number is whole when rounding it down changes nothing: 2 stays 2, while 1.5 drops to 1 and
// fails.
bool es_entero(const Decimal& d) { return d == d.redondear_entero(Redondeo::Piso); }

// "1.5" / "1,5" as typed in a quantity cell; none when unreadable.
std::optional<Decimal> leer_cantidad(const QString& texto) {
    // Comma and point are both the decimal mark here, with no thousands separator: "1.500" reads
    // as one and a half. Prices follow another rule, see leer_precio_celda.
    QString limpio = texto.trimmed();
    limpio.replace(QLatin1Char(','), QLatin1Char('.'));
    if (limpio.isEmpty()) return std::nullopt;
    return Decimal::try_parse(limpio.toStdString());
}

// Works on its own copy of the list. A method without an id sorts as if its id were 0.
std::vector<FormaPago> ordenadas_por_id(std::vector<FormaPago> formas) {
    std::sort(formas.begin(), formas.end(),
              [](const FormaPago& a, const FormaPago& b) { return a.id.value_or(0) < b.id.value_or(0); });
    return formas;
}

}  // namespace

QString texto_decimal_sin_ceros(const Decimal& valor) { return q(valor.normalizado().to_string()); }

// Reads a price written with points for thousands and a comma for decimals: "$ 1.234,56" loses the
// sign and the point, then the comma turns into a point, giving 1234.56. By the same rule "12.50"
// reads as 1250. Text that is not a number gives none, whereas a figure outside the permitted
// range leaves as an exception, so a caller has to handle both. Negative values pass here and are
// left to the caller.
std::optional<Dinero> leer_precio_celda(const QString& texto) {
    QString limpio = texto.trimmed();
    limpio.remove(QLatin1Char('$'));
    limpio = limpio.trimmed();
    limpio.remove(QLatin1Char('.'));
    limpio.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only a plain number is a price: a sign, digits and one decimal point.
    static const QRegularExpression numero(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!numero.match(limpio).hasMatch()) return std::nullopt;
    // Checked against the price column before it is rounded (a price past it is refused).
    const Dinero leido = leer_monto(limpio.toStdString(), "El precio", SignoPermitido::CUALQUIERA);
    // Rounds to cents with halves going up: 10.005 becomes 10.01.
    return Dinero(leido.monto().cuantizar(2, Redondeo::MitadArriba));
}

// The dialogs are run through function members, so a caller can replace them and drive the
// controller without opening windows. `sonidos_` is initialised from the member `extras_`, the
// parameter having been moved from, so `extras_` must stay declared before it in the class. When
// no sounds are supplied the controller creates its own and owns them as their parent.
VentaController::VentaController(VentaView& view, VentaService& venta_service, FacturacionService& facturacion_service,
                                 IProductoRepository& producto_repo, ClienteService& cliente_service,
                                 IFormaPagoRepository& forma_pago_repo,
                                 CuentaCorrienteService& cuenta_corriente_service,
                                 MotorPromocionesService& motor_promociones_service, std::shared_ptr<AppConfig> config,
                                 Usuario usuario, int punto_venta, MercadoPagoService* mercado_pago_service,
                                 IUsuarioRepository* usuario_repo, ExtrasVentaController extras, QObject* parent)
    : QObject(parent),
      ejecutar_selector_cliente([](SeleccionarClienteDialog& d) { return d.exec() == QDialog::Accepted; }),
      ejecutar_cobro([](CobroDialog& d) { return d.exec() == QDialog::Accepted; }),
      ejecutar_descuento_general([](DescuentoGeneralDialog& d) { return d.exec() == QDialog::Accepted; }),
      ejecutar_subtotal([](EditarSubtotalDialog& d) { return d.exec() == QDialog::Accepted; }),
      ejecutar_promociones([](PromocionesVentaDialog& d) { return d.exec() == QDialog::Accepted; }),
      view_(view),
      venta_service_(venta_service),
      facturacion_(facturacion_service),
      productos_(producto_repo),
      clientes_(cliente_service),
      formas_pago_(forma_pago_repo),
      cuentas_(cuenta_corriente_service),
      promociones_(motor_promociones_service),
      config_(std::move(config)),
      usuario_(std::move(usuario)),
      punto_venta_(punto_venta),
      mercado_pago_(mercado_pago_service),
      usuarios_(usuario_repo),
      extras_(std::move(extras)),
      sonidos_(extras_.sonidos ? extras_.sonidos : new Sonidos(this)) {
    mostrar_combo = [this](const QString& nombre, const QString& descripcion) {
        ComboDescripcionDialog d(nombre, descripcion, &view_);
        d.exec();
    };
    mostrar_vuelto_venta = [this](const Dinero& vuelto, const Dinero& total) {
        mostrar_vuelto(&view_, vuelto, QStringLiteral("Venta confirmada"), total);
    };
    mostrar_aviso = [this](const QString& texto) { mostrar_toast(&view_, texto); };
    pedir_descuento_linea = [this](const QString& titulo, const QString& etiqueta,
                                   const Decimal& actual) -> std::optional<Decimal> {
        // A text input read as a number from 0 to 100 with two decimals.
        const auto texto = mensajes().pedir_texto(&view_, titulo, etiqueta, texto_decimal_sin_ceros(actual), false);
        // None means the user cancelled, which callers treat as no change; unreadable text is a
        // different answer and does reach the service.
        if (!texto) return std::nullopt;
        const auto valor = leer_cantidad(*texto);
        if (!valor) return Decimal(-1);  // refused by the service's own check
        // Halves go to the even digit: 12.345 becomes 12.34 and 12.355 becomes 12.36.
        return valor->cuantizar(2, Redondeo::MitadPar);
    };

    connect(&view_, &VentaView::buscar_producto, this, &VentaController::on_buscar_producto);
    connect(&view_, &VentaView::texto_busqueda_cambiado, this, &VentaController::on_texto_busqueda);
    connect(&view_, &VentaView::producto_confirmado, this, &VentaController::on_producto_confirmado);
    connect(&view_, &VentaView::producto_rapido_seleccionado, this, &VentaController::on_producto_rapido);
    connect(&view_, &VentaView::cantidad_editada, this, &VentaController::on_cantidad_editada);
    connect(&view_, &VentaView::precio_editado, this, &VentaController::on_precio_editado);
    connect(&view_, &VentaView::solicitar_editar_subtotal, this, &VentaController::on_editar_subtotal);
    connect(&view_, &VentaView::solicitar_eliminar_item, this, &VentaController::on_eliminar_item);
    connect(&view_, &VentaView::solicitar_cambiar_cliente, this, &VentaController::cambiar_cliente);
    connect(&view_, &VentaView::pestana_seleccionada, this, &VentaController::seleccionar_pestana);
    connect(&view_, &VentaView::solicitar_nueva_pestana, this, &VentaController::nueva_pestana);
    connect(&view_, &VentaView::solicitar_cerrar_pestana, this, &VentaController::cerrar_pestana);
    connect(&view_, &VentaView::solicitar_ver_promociones, this, &VentaController::on_ver_promociones);
    connect(&view_, &VentaView::solicitar_descuento, this, &VentaController::aplicar_descuento_general);
    connect(&view_, &VentaView::solicitar_descuento_linea, this, &VentaController::aplicar_descuento_linea);
    connect(&view_, &VentaView::solicitar_cobro, this, &VentaController::solicitar_cobro);

    // The edit permissions and the tax column are taken from the settings once, at construction.
    // Other settings in this class, such as the grouping of equal items or the administrator code,
    // are read again at each use.
    const auto facturacion = config_->copia(&AppConfig::facturacion);
    view_.establecer_permisos_edicion(facturacion.permitir_editar_cantidad_venta,
                                      facturacion.permitir_editar_precio_venta);
    view_.establecer_impuestos_por_linea(facturacion.mostrar_impuestos_por_linea_venta);
    refrescar_visibilidad_panel_rapido();
    // The screen starts disabled and with an empty cart; set_caja enables it when a register
    // arrives.
    view_.set_habilitada(false);
    refrescar_pestanas();
    _refrescar_carrito();
}

VentaController::~VentaController() = default;

// The sound goes before the box so that it is heard as the box appears and not after it is closed.
void VentaController::avisar_error(const QString& titulo, const std::exception& e) {
    sonidos_->reproducir_error();
    mensajes().advertencia(&view_, titulo, QString::fromUtf8(e.what()));
}

// ---- register and tabs ----

_Pestana VentaController::pestana_nueva() {
    _Pestana p;
    // A tab is worth opening even when the default client cannot be read: it then starts with no
    // client, which the view shows as "Consumidor Final".
    try {
        p.cliente = clientes_.obtener_predeterminado();
    } catch (const DomainError& e) {
        spdlog::warn("No se pudo leer el cliente predeterminado: {}", e.what());
    }
    return p;
}

// Returns null when no tab is active. The pointer goes straight into the vector, so adding,
// erasing or clearing tabs invalidates it. Fetch it again after anything that may change the tabs,
// including a dialog, during which other events can run.
_Pestana* VentaController::pestana_activa() {
    if (activo_ < 0 || activo_ >= static_cast<int>(pestanas_.size())) return nullptr;
    return &pestanas_[static_cast<std::size_t>(activo_)];
}

// The id in the log is the address of the tab inside the vector. It tells whether two entries
// speak of the same slot, but a tab gets another address when the vector grows or an earlier tab
// is erased.
void VentaController::registrar_pestanas(const char* evento) {
    const _Pestana* p = pestana_activa();
    spdlog::info("Venta: {} (pestaña activa {}, {} pestañas, id {})", evento, activo_, pestanas_.size(),
                 static_cast<const void*>(p));
}

// Takes a register, or none when it is closed. The same register passed again just renews the
// stored copy and keeps the carts: going from register 4 to register 4 changes no tab. Going from
// 4 to 5, or from 4 to none, clears every tab together with its sale, without asking, and a new
// register starts with one fresh tab.
void VentaController::set_caja(const std::optional<Caja>& caja) {
    const std::optional<int64_t> id_anterior = caja_ ? caja_->id() : std::nullopt;
    const std::optional<int64_t> id_nuevo = caja ? caja->id() : std::nullopt;
    // Presence is compared apart from the id because a register without an id and no register at
    // all both give an empty id.
    const bool cambio = (caja_.has_value() != caja.has_value()) || id_anterior != id_nuevo;
    caja_ = caja;
    if (cambio) {
        pestanas_.clear();
        activo_ = -1;
        if (caja_) {
            pestanas_.push_back(pestana_nueva());
            activo_ = 0;
        }
        // The register's own text: GCC 12 mistakes a read of the copied optional for an
        // uninitialised one at -O3.
        spdlog::info("Venta: caja {}", caja_ && caja_->id() ? std::to_string(caja_->id().value())
                                                            : std::string("ninguna"));
        refrescar_pestanas();
    }
    // The enabling and the repaint run on every call, so the view matches the state even when the
    // register did not change.
    view_.set_habilitada(caja_.has_value());
    sincronizar_vista();
    // The quick panel is loaded again on each call. A failure is just logged, since products can
    // still be sold through the search.
    try {
        view_.establecer_productos_rapidos(productos_.listar_para_panel_rapido(PRODUCTOS_PANEL_RAPIDO));
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo cargar el panel rápido: {}", e.what());
    }
}

void VentaController::refrescar_visibilidad_panel_rapido() {
    view_.set_panel_rapido_visible(config_->copia(&AppConfig::apariencia).panel_rapido_visible);
}

void VentaController::enfocar_busqueda() {
    if (caja_) view_.busqueda_input->setFocus();
}

void VentaController::refrescar_pestanas() {
    QStringList etiquetas;
    for (std::size_t i = 0; i < pestanas_.size(); ++i) {
        const _Pestana& p = pestanas_[i];
        // A tab takes the name of its client; without one it is numbered from 1, so the tab at
        // index 0 reads "Venta 1".
        etiquetas << (p.cliente ? q(p.cliente->razon_social) : QStringLiteral("Venta %1").arg(i + 1));
    }
    view_.refrescar_pestanas(etiquetas, activo_);
}

// Paints everything that depends on the active tab. With a tab the work goes through _set_cliente,
// which also refreshes the tab bar, the promotions and the cart; without one those pieces are
// cleared here.
void VentaController::sincronizar_vista() {
    _Pestana* p = pestana_activa();
    if (p) {
        _set_cliente(p->cliente);
    } else {
        view_.mostrar_cliente(QStringLiteral("Consumidor Final"), std::nullopt);
        refrescar_pestanas();
        _refrescar_carrito();
    }
    // Needed even after _set_cliente: for a tab with no sale yet the recalculation returns early
    // and would leave the promotions of the previous tab on screen.
    _actualizar_vista_promociones();
}

void VentaController::nueva_pestana() {
    if (!caja_) return;
    pestanas_.push_back(pestana_nueva());
    activo_ = static_cast<int>(pestanas_.size()) - 1;
    registrar_pestanas("nueva pestaña");
    sincronizar_vista();
    view_.busqueda_input->setFocus();
}

void VentaController::seleccionar_pestana(int indice) {
    // Choosing the tab that is already active is ignored and causes no repaint.
    if (indice < 0 || indice == activo_ || indice >= static_cast<int>(pestanas_.size())) return;
    activo_ = indice;
    registrar_pestanas("pestaña elegida");
    sincronizar_vista();
}

// Closes any tab, active or not. A tab whose sale has lines needs the discard to be authorised
// first; one with no sale, or with an emptied one, closes straight away.
void VentaController::cerrar_pestana(int indice) {
    if (indice < 0 || indice >= static_cast<int>(pestanas_.size())) return;
    // This reference points into the vector and must not be used once the tab has been erased.
    const _Pestana& cerrada = pestanas_[static_cast<std::size_t>(indice)];
    if (cerrada.venta && !cerrada.venta->items.empty() &&
        !_autorizar_descarte(*cerrada.venta, QStringLiteral("Cerrar venta"))) {
        return;
    }
    const _Pestana* activa = pestana_activa();
    const bool era_activa = indice == activo_;
    const int activa_antes = activo_;
    (void)activa;
    pestanas_.erase(pestanas_.begin() + indice);
    // With a register set there is always at least one tab, so closing the last one opens a fresh
    // one in its place.
    if (pestanas_.empty()) pestanas_.push_back(pestana_nueva());
    const int ultimo = static_cast<int>(pestanas_.size()) - 1;
    if (era_activa) {
        // The tab to the right takes the place of the closed one, or the new last tab when there
        // is none: with three tabs, closing the active one at index 2 activates index 1, and
        // closing it at index 0 activates the one that slides into 0.
        activo_ = std::min(indice, ultimo);
    } else {
        // The active tab stays active: it moved one place left when a tab before it went.
        activo_ = activa_antes > indice ? activa_antes - 1 : activa_antes;
    }
    registrar_pestanas("pestaña cerrada");
    sincronizar_vista();
}

// Asks for consent and has the service carry out the discard; true means it went through. The tab
// itself is left as it was, so the caller must remove or replace it afterwards. Depending on the
// settings the consent is an administrator code or a plain question, never both.
bool VentaController::_autorizar_descarte(const Venta& venta, const QString& titulo) {
    const QString aviso = QStringLiteral("Se van a descartar los %1 ítems cargados.").arg(venta.items.size());
    std::optional<std::string> codigo;
    if (config_->copia(&AppConfig::empresa).exigir_codigo_admin_eliminar_item) {
        const auto texto = mensajes().pedir_texto(&view_, titulo, aviso + QStringLiteral("\nCódigo administrador:"),
                                                  QString(), true);
        if (!texto) return false;
        codigo = texto->toStdString();
    } else if (!mensajes().pregunta(&view_, titulo, aviso + QStringLiteral(" ¿Continuar?"), false)) {
        return false;
    }
    try {
        // The code is not checked here: the service judges it along with the user's permission and
        // answers with the exceptions caught below.
        venta_service_.descartar_venta(venta, _usuario_actual(), codigo);
    } catch (const CredencialesInvalidasError& e) {
        avisar_error(QStringLiteral("Código inválido"), e);
        return false;
    } catch (const PermisoDenegadoError& e) {
        avisar_error(QStringLiteral("Sin permiso"), e);
        return false;
    }
    return true;
}

// Reads the signed-in user again, so that a permission changed during the session counts for the
// next sensitive action. The copy received at construction is the fallback when there is no
// repository, the user has no id, the record is gone or the read fails.
Usuario VentaController::_usuario_actual() const {
    if (!usuarios_ || !usuario_.id) return usuario_;
    try {
        if (auto leido = usuarios_->obtener_por_id(*usuario_.id)) return *leido;
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo releer el usuario {}: {}", *usuario_.id, e.what());
    }
    return usuario_;
}

void VentaController::_set_cliente(const std::optional<Cliente>& cliente) {
    _Pestana* p = pestana_activa();
    if (!p) return;
    p->cliente = cliente;
    // The tab and its started sale both hold the client, and they have to change together. A sale
    // started later takes the client from the tab.
    if (p->venta) p->venta->cliente_id = cliente ? cliente->id : std::nullopt;
    if (!cliente) {
        view_.mostrar_cliente(QStringLiteral("Consumidor Final"), std::nullopt);
    } else {
        std::optional<QString> documento;
        // The document is shown only when there is a number; a type alone would say nothing.
        if (cliente->nro_doc && !cliente->nro_doc->empty()) documento = q(cliente->tipo_doc + " " + *cliente->nro_doc);
        view_.mostrar_cliente(q(cliente->razon_social), documento);
    }
    refrescar_pestanas();
    // The promotions are evaluated with the client, so they are worked out again before the cart
    // and its total are painted.
    _recalcular_promociones(ids_formas_activas());
    _refrescar_carrito();
}

void VentaController::cambiar_cliente() {
    if (!caja_ || !pestana_activa()) return;
    // The dialog is built inside the try as well, so a refused permission is reported whether it
    // comes from building it or from running it.
    try {
        SeleccionarClienteDialog d(clientes_, usuario_, &view_);
        // The tab is checked again after the dialog, because the register or the tabs may have
        // changed while it was open.
        if (ejecutar_selector_cliente(d) && pestana_activa()) _set_cliente(d.cliente_seleccionado());
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), QString::fromUtf8(e.what()));
    }
    view_.busqueda_input->setFocus();
}

void VentaController::asignar_cliente(const Cliente& cliente) {
    if (!caja_ || !pestana_activa()) return;
    _set_cliente(cliente);
}

// ---- product entry ----

void VentaController::on_texto_busqueda(const QString& texto) {
    // A burst of keys (a scanner, or typing ahead of a busy screen) gets one search, for its last
    // text: the search is queued on the search field, whose keys that act on the list (arrows,
    // Enter, Esc, Ctrl+E) and whose losing the focus run it first (VentaView).
    texto_sugerencias_ = texto;
    // One queued call serves the whole burst: typing 7, 7 and 9 stores the text three times but
    // queues a single search, for "779".
    if (sugerencias_pendientes_) return;
    sugerencias_pendientes_ = true;
    QMetaObject::invokeMethod(
        view_.busqueda_input,
        [yo = QPointer<VentaController>(this)] {
            // The call is queued on the search field and not on this controller, so it can arrive
            // after the controller is gone; the guarded pointer is then null.
            if (yo) yo->buscar_sugerencias_pendientes();
        },
        Qt::QueuedConnection);
}

void VentaController::buscar_sugerencias_pendientes() {
    // The search may already have been run ahead of the queued call, which then finds the flag
    // down and does nothing.
    if (!sugerencias_pendientes_) return;
    // Lowered before any early return, otherwise the next text would never queue a search.
    sugerencias_pendientes_ = false;
    // A text the program replaced since (cleared after adding a product) or a page disabled
    // since has no suggestions of the typed text any more.
    const QLineEdit* campo = view_.busqueda_input;
    if (campo->text() != texto_sugerencias_ || !campo->isEnabled()) return;
    buscar_sugerencias(texto_sugerencias_);
}

// Searches with the text left after taking out the quantity. When only a quantity has been typed
// there is nothing to look for and the list is cleared.
void VentaController::buscar_sugerencias(const QString& texto) {
    const QString resto = extraer_cantidad(texto).second;
    if (resto.trimmed().isEmpty()) {
        view_.mostrar_sugerencias({});
        return;
    }
    try {
        // Only the rows the list shows.
        view_.mostrar_sugerencias(productos_.buscar_para_venta(
            resto.toStdString(), static_cast<std::size_t>(VentaView::MAX_SUGERENCIAS)));
    } catch (const std::exception& e) {
        // A failure empties the list, so that it does not go on offering results of an earlier
        // text, and goes to the log because a box would interrupt the typing.
        spdlog::warn("Falló la búsqueda de productos: {}", e.what());
        view_.mostrar_sugerencias({});
    }
}

void VentaController::on_producto_confirmado(const QString& texto, const Producto& producto) {
    if (!caja_ || !pestana_activa()) return;
    // The product comes from the list and just the quantity is read from the text, so no second
    // search can pick another product.
    _agregar_producto_al_carrito(producto, extraer_cantidad(texto).first);
}

void VentaController::on_buscar_producto(const QString& texto) {
    if (texto.trimmed().isEmpty() || !caja_ || !pestana_activa()) return;
    // The scale code is tried before anything else, because it carries its own quantity and must
    // not be split or searched as ordinary text.
    if (auto pesable = _resolver_producto_pesable(texto.trimmed())) {
        _agregar_producto_al_carrito(pesable->first, pesable->second);
        return;
    }
    const auto [cantidad, resto] = extraer_cantidad(texto);
    std::vector<Producto> encontrados;
    // Only the first product is added: the search stops at it.
    if (!resto.isEmpty()) encontrados = productos_.buscar_para_venta(resto.toStdString(), 1);
    // Text holding just a quantity skips the search and ends in the same box as a search with no
    // result.
    if (encontrados.empty()) {
        sonidos_->reproducir_error();
        mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                               QStringLiteral("No se encontró un producto para '%1'").arg(texto));
        view_.limpiar_busqueda();
        return;
    }
    _agregar_producto_al_carrito(encontrados.front(), cantidad);
}

// Returns the product and the quantity read from a scale barcode. None means "treat it as ordinary
// text" and is not an error: the feature is off, the text does not decode with the configured
// prefixes, or the code belongs to no product sold by weight.
std::optional<std::pair<Producto, Decimal>> VentaController::_resolver_producto_pesable(const QString& texto) {
    const auto lector = config_->copia(&AppConfig::hardware).lector_codigo_barras;
    if (!lector.pesable_habilitado) return std::nullopt;
    const auto decodificado = decodificar_codigo_pesable(texto.toStdString(), lector.pesable_inicio);
    if (!decodificado) return std::nullopt;
    auto producto = productos_.obtener_por_codigo_interno(decodificado->first);
    if (!producto || !producto->es_pesable) return std::nullopt;
    return std::make_pair(*producto, decodificado->second);
}

void VentaController::on_producto_rapido(const Producto& producto) {
    if (!caja_ || !pestana_activa()) return;
    // The product comes from the panel, but a quantity typed beforehand in the search field still
    // applies.
    _agregar_producto_al_carrito(producto, extraer_cantidad(view_.busqueda_input->text(), false).first);
}

void VentaController::agregar_producto(const Producto& producto) {
    if (!caja_ || !pestana_activa()) return;
    _agregar_producto_al_carrito(producto, Decimal(1));
}

void VentaController::refrescar_sugerencias() {
    view_.busqueda_input->setFocus();
    // Cancels the queued search, since the one below already uses the current text.
    sugerencias_pendientes_ = false;
    buscar_sugerencias(view_.busqueda_input->text());
}

void VentaController::aviso_cantidad_invalida(const Producto& producto) {
    sonidos_->reproducir_error();
    mensajes().advertencia(
        &view_, QStringLiteral("Cantidad inválida"),
        QStringLiteral("'%1' no es fraccionado: la cantidad debe ser un número entero.").arg(q(producto.nombre)));
}

// Every way of adding a product ends here. The quantity must be whole unless the product is sold
// by weight. The tab's sale is created on the first product, the service adds the line or refuses
// it, and the promotions and the cart follow. A refused product can leave behind a started sale
// without lines, which is why other methods look at the lines and not just at the sale.
void VentaController::_agregar_producto_al_carrito(const Producto& producto, const Decimal& cantidad) {
    _Pestana* p = pestana_activa();
    if (!p || !caja_) return;
    if (!producto.es_pesable && !es_entero(cantidad)) {
        aviso_cantidad_invalida(producto);
        view_.limpiar_busqueda();
        return;
    }
    if (!p->venta) {
        try {
            // Started late so that an untouched tab holds no sale. If the service refuses, the tab
            // stays without one and the next product tries again.
            p->venta = venta_service_.iniciar_venta(usuario_, *caja_, punto_venta_, p->cliente, TipoComprobante::TICKET);
        } catch (const CajaCerradaError& e) {
            avisar_error(QStringLiteral("No se puede vender"), e);
            return;
        } catch (const PermisoDenegadoError& e) {
            avisar_error(QStringLiteral("Sin permiso"), e);
            return;
        }
    }
    try {
        std::optional<std::size_t> agrupar;
        if (config_->copia(&AppConfig::apariencia).agrupar_items_iguales) agrupar = p->venta->indice_agrupable(producto);
        if (agrupar) {
            // The service receives the new total of the line and not the increase: a line of 2
            // with 3 more is updated to 5.
            venta_service_.actualizar_cantidad_item(*p->venta, *agrupar, p->venta->items[*agrupar].cantidad + cantidad,
                                                    usuario_);
        } else {
            venta_service_.agregar_item(*p->venta, producto, cantidad, usuario_);
        }
    } catch (const StockInsuficienteError& e) {
        // Insufficient stock has its own title and is therefore caught ahead of the general
        // refusal.
        avisar_error(QStringLiteral("Stock insuficiente"), e);
        view_.limpiar_busqueda();
        return;
    } catch (const DomainError& e) {
        avisar_error(QStringLiteral("No se pudo agregar"), e);
        view_.limpiar_busqueda();
        return;
    }
    sonidos_->reproducir_carga();
    _recalcular_promociones(ids_formas_activas());
    _refrescar_carrito();
    view_.limpiar_busqueda();
    // The description of a combo comes last, when the cart is already painted, as its dialog waits
    // for the user.
    if (producto.es_combo && producto.descripcion && !producto.descripcion->empty()) {
        mostrar_combo(q(producto.nombre), q(*producto.descripcion));
    }
}

// ---- line edits ----

bool VentaController::es_linea(int fila) const {
    // The cast is needed because pestana_activa is not const; nothing is modified through it here.
    const auto* p = const_cast<VentaController*>(this)->pestana_activa();
    return p && p->venta && fila >= 0 && fila < static_cast<int>(p->venta->items.size());
}

// Common ending of the line edits. It is also used after a refused edit, because the cell still
// holds what the user typed and the repaint puts back the stored value.
void VentaController::despues_de_cambio() {
    _recalcular_promociones(ids_formas_activas());
    _refrescar_carrito();
    view_.busqueda_input->setFocus();
}

void VentaController::on_cantidad_editada(int fila, const QString& texto) {
    if (!es_linea(fila)) return;
    const auto cantidad = leer_cantidad(texto);
    // Zero does not remove the line: like a negative or unreadable quantity it is rejected with a
    // sound, and the old value returns to the cell.
    if (!cantidad || cantidad->signo() <= 0) {
        sonidos_->reproducir_error();
        despues_de_cambio();
        return;
    }
    cambiar_cantidad(fila, *cantidad);
}

// The caller must have checked the row with es_linea, since the tab, the sale and the index are
// used without further tests.
void VentaController::cambiar_cantidad(int fila, const Decimal& cantidad) {
    _Pestana* p = pestana_activa();
    const auto indice = static_cast<std::size_t>(fila);
    const Producto producto = *p->venta->items[indice].producto;
    if (!producto.es_pesable && !es_entero(cantidad)) {
        aviso_cantidad_invalida(producto);
        _refrescar_carrito();
        view_.busqueda_input->setFocus();
        return;
    }
    try {
        venta_service_.actualizar_cantidad_item(*p->venta, indice, cantidad, usuario_);
    } catch (const StockInsuficienteError& e) {
        avisar_error(QStringLiteral("Stock insuficiente"), e);
    } catch (const DomainError& e) {
        avisar_error(QStringLiteral("Cantidad inválida"), e);
    }
    // Runs after a refusal too, which brings back the quantity the sale really has.
    despues_de_cambio();
}

// Works out the quantity that gives the wanted subtotal, dividing it by the unit price after the
// line discount. With a price of 1000 and 10% off, the factor is 0.9 and the divisor 900, so a
// subtotal of 450 gives 0.5. For a product sold by whole units cambiar_cantidad then refuses that
// 0.5.
void VentaController::on_editar_subtotal(int fila) {
    if (!es_linea(fila)) return;
    _Pestana* p = pestana_activa();
    // A copy and not a reference, because the dialog stays open for a while and the cart could
    // change under it.
    const VentaDetalle linea = p->venta->items[static_cast<std::size_t>(fila)];
    // A price of zero would make the divisor zero.
    if (linea.precio_unitario.monto().signo() <= 0) return;
    EditarSubtotalDialog d(q(linea.producto->nombre), linea.precio_unitario, linea.subtotal(), &view_);
    if (!ejecutar_subtotal(d)) {
        view_.busqueda_input->setFocus();
        return;
    }
    const Decimal factor = Decimal(1) - linea.descuento_pct.dividir(Decimal(100), 10);
    // With a discount of 100% the factor is 0 and no quantity could reach the subtotal.
    if (factor.signo() <= 0) return;
    const Decimal divisor = linea.precio_unitario.monto() * factor;
    // The quantity keeps three decimals, so the resulting subtotal can differ a little from the
    // one typed: 100 over 900 gives 0.111, which is worth 99.90.
    const Decimal cantidad = d.subtotal().dividir(divisor, 3, Redondeo::MitadPar);
    // A very small subtotal rounds to nothing: 0.01 over 900 becomes 0.000.
    if (cantidad.signo() <= 0) {
        sonidos_->reproducir_error();
        despues_de_cambio();
        return;
    }
    cambiar_cantidad(fila, cantidad);
}

void VentaController::on_precio_editado(int fila, const QString& texto) {
    if (!es_linea(fila)) return;
    std::optional<Dinero> precio;
    // A price too large for its column arrives as an exception with its own message, while
    // unreadable text arrives as none and is handled below.
    try {
        precio = leer_precio_celda(texto);
    } catch (const DatosInvalidosError& e) {
        avisar_error(QStringLiteral("Precio inválido"), e);
        despues_de_cambio();
        return;
    }
    // The reader accepts signs, so zero and negative prices are stopped at this point.
    if (!precio || precio->monto().signo() <= 0) {
        sonidos_->reproducir_error();
        despues_de_cambio();
        return;
    }
    _Pestana* p = pestana_activa();
    try {
        venta_service_.actualizar_precio_item(*p->venta, static_cast<std::size_t>(fila), *precio, usuario_);
    } catch (const DomainError& e) {
        avisar_error(QStringLiteral("Precio inválido"), e);
    }
    despues_de_cambio();
}

void VentaController::on_eliminar_item(int fila) {
    if (!es_linea(fila)) return;
    // The user confirms once: when the settings demand the administrator code, the prompt in
    // _quitar_item takes the place of this question.
    if (!config_->copia(&AppConfig::empresa).exigir_codigo_admin_eliminar_item &&
        !mensajes().pregunta(&view_, QStringLiteral("Quitar línea"),
                             QStringLiteral("¿Está seguro que desea eliminar esta línea?"), false)) {
        return;
    }
    _quitar_item(static_cast<std::size_t>(fila));
    view_.busqueda_input->setFocus();
}

// Removes the line selected in the view. Unless the settings demand the administrator code it goes
// at once, without the question that on_eliminar_item asks.
void VentaController::quitar_item_seleccionado() {
    _Pestana* p = pestana_activa();
    if (!p || !p->venta) return;
    const int fila = view_.indice_item_seleccionado();
    if (!es_linea(fila)) return;
    _quitar_item(static_cast<std::size_t>(fila));
}

// Expects an index already checked against the active sale. The service judges the code and the
// permission, and a refusal leaves the line where it was. Removing the last line keeps the sale in
// the tab, now empty.
void VentaController::_quitar_item(std::size_t indice) {
    _Pestana* p = pestana_activa();
    std::optional<std::string> codigo;
    if (config_->copia(&AppConfig::empresa).exigir_codigo_admin_eliminar_item) {
        const auto texto = mensajes().pedir_texto(&view_, QStringLiteral("Eliminar ítem"),
                                                  QStringLiteral("Código administrador:"), QString(), true);
        if (!texto) return;
        codigo = texto->toStdString();
    }
    try {
        venta_service_.quitar_item(*p->venta, indice, _usuario_actual(), codigo);
    } catch (const CredencialesInvalidasError& e) {
        avisar_error(QStringLiteral("Código inválido"), e);
        return;
    } catch (const PermisoDenegadoError& e) {
        avisar_error(QStringLiteral("Sin permiso"), e);
        return;
    }
    sonidos_->reproducir_eliminacion();
    _recalcular_promociones(ids_formas_activas());
    _refrescar_carrito();
}

// Paints the whole cart again from the sale, without changing it. The tax summary, the total and
// the taxes by line can each fail on their own, so each has its own try and the rows are painted
// in any case.
void VentaController::_refrescar_carrito() {
    _Pestana* p = pestana_activa();
    if (!p || !p->venta) {
        view_.refrescar_carrito({}, q(Dinero::cero()));
        view_.mostrar_resumen_impuestos(QString());
        view_.ajustar_filas_carrito();
        return;
    }
    const Venta& venta = *p->venta;
    std::string resumen;
    try {
        resumen = resumen_impuestos(venta);
    } catch (const DomainError& e) {
        spdlog::warn("No se pudo resumir los impuestos de la venta: {}", e.what());
    }
    std::vector<LineaCarritoVista> filas;
    // Weights and units are summed apart, since they cannot be added together: 0.350 of a weighed
    // product plus lines of 2 and 1 units show 0.350 and 3.
    Decimal kg(0);
    Decimal unidades(0);
    for (const VentaDetalle& item : venta.items) {
        filas.push_back({q(item.cantidad.to_string()), q(item.producto->codigo_interno),
                         nombre_con_descuento(q(item.producto->nombre), item.descuento_pct), q(item.precio_unitario),
                         q(item.subtotal())});
        (item.producto->es_pesable ? kg : unidades) += item.cantidad;
    }
    std::vector<QStringList> promos;
    // Gives one list of promotion names for each line, in the order of the sale, to be matched
    // with the rows by position.
    for (const auto& nombres : MotorPromocionesService::nombres_por_item(p->promocion_seleccionada,
                                                                         static_cast<int>(venta.items.size()))) {
        QStringList lista;
        for (const auto& n : nombres) lista << q(n);
        promos.push_back(lista);
    }
    Dinero total = Dinero::cero();
    try {
        total = venta.calcular_total();
    } catch (const DomainError& e) {
        spdlog::warn("No se pudo calcular el total de la venta: {}", e.what());
    }
    view_.refrescar_carrito(filas, q(total), q(kg.to_string()), q(unidades.to_string()), promos);
    view_.mostrar_resumen_impuestos(q(resumen));
    // The taxes are written into rows that already exist, so this comes after the view has
    // received them. Entry i belongs to row i. The row adjustment waits until these texts are in
    // place.
    try {
        const auto desglose = venta.desglose_impuestos();
        for (std::size_t i = 0; i < desglose.size(); ++i) {
            view_.mostrar_impuestos_linea(static_cast<int>(i), q(desglose[i].neto),
                                          QStringLiteral("IVA %1%: %2")
                                              .arg(texto_decimal_sin_ceros(desglose[i].alicuota), q(desglose[i].iva)));
        }
    } catch (const DomainError&) {
        // Already reported with the summary.
    }
    view_.ajustar_filas_carrito();
}

// ---- promotions and manual discounts ----

std::vector<FormaPago> VentaController::formas_activas() {
    std::vector<FormaPago> activas;
    // The sorted list is a temporary that lives as long as the loop, so its elements can be moved
    // out instead of copied.
    for (FormaPago& f : ordenadas_por_id(formas_pago_.listar())) {
        if (f.activa) activas.push_back(std::move(f));
    }
    return activas;
}

// While the cart is being edited no payment is known yet, so the promotions are evaluated against
// all the active methods. A method without an id cannot be referred to and is skipped.
std::vector<int64_t> VentaController::ids_formas_activas() {
    std::vector<int64_t> ids;
    for (const FormaPago& f : formas_activas()) {
        if (f.id) ids.push_back(*f.id);
    }
    return ids;
}

// Drops the time of day, so that two moments of the same date compare equal.
std::chrono::local_days VentaController::dia_local(FechaHoraLocal momento) {
    return std::chrono::floor<std::chrono::days>(momento);
}

FechaHoraLocal VentaController::ahora_local() const {
    // Declared outside the expression because `reloj` may refer to it and needs it alive until the
    // time is read.
    RelojSistema sistema;
    const IReloj& reloj = extras_.reloj ? *extras_.reloj : static_cast<const IReloj&>(sistema);
    const InstanteUtc ahora = reloj.ahora_utc();
    if (extras_.zona) return extras_.zona->a_local(ahora);
    // Without a time zone the UTC reading is taken as local time unchanged: 23:30 UTC counts as
    // 23:30.
    return FechaHoraLocal(ahora.time_since_epoch());
}

// Brings the discount of the sale up to date after any change to the lines, the client or the
// payments. A manual discount takes precedence: it is worked out again and no promotion is
// evaluated. Otherwise the candidates are evaluated at the current local time and the tab picks
// among them. The cart is not painted here, so callers follow with _refrescar_carrito.
void VentaController::_recalcular_promociones(const std::optional<std::vector<int64_t>>& forma_pago_ids,
                                              bool pagos_reales) {
    _Pestana* p = pestana_activa();
    if (!p || !p->venta) return;
    if (p->descuento_manual_pct) {
        _reaplicar_descuento_manual();
        return;
    }
    std::vector<PromocionCandidata> candidatas;
    try {
        candidatas = promociones_.evaluar(p->venta->items, p->cliente, forma_pago_ids, ahora_local(), pagos_reales);
    } catch (const DomainError& e) {
        // A failed evaluation goes on with no candidates, so the cart stays usable.
        spdlog::warn("No se pudieron evaluar las promociones: {}", e.what());
    }
    p->elegir(std::move(candidatas));
    // Written in both cases: without the zero, the discount of a promotion that no longer applies
    // would remain in the total.
    p->venta->descuento = p->promocion_seleccionada ? p->promocion_seleccionada->monto_descuento : Dinero::cero();
    _actualizar_vista_promociones();
}

// The tab's record of the discount and the amount in the sale are cleared together. Promotions are
// not evaluated here; the caller does it if it wants them back.
void VentaController::quitar_descuento_manual(_Pestana& p) {
    p.quitar_descuento_manual();
    if (p.venta) p.venta->descuento = Dinero::cero();
}

// Works out the manual discount again for the present lines. It relies on the caller having found
// a percentage in the tab, because that value marks that a manual discount exists and is read here
// without a test.
void VentaController::_reaplicar_descuento_manual() {
    _Pestana* p = pestana_activa();
    if (!p || !p->venta) return;
    if (p->venta->items.empty()) {
        quitar_descuento_manual(*p);
        _actualizar_vista_promociones();
        return;
    }
    try {
        ResultadoDescuentoGeneral r;
        if (p->descuento_manual_monto) {
            Dinero subtotal = Dinero::cero();
            for (const auto& item : p->venta->items) subtotal = subtotal + item.subtotal();
            // The amount is limited to what the lines are worth, while the one asked for stays
            // stored. With 500 requested and lines worth 300 the service is asked for 300; when
            // the lines reach 800 it is asked for 500 again.
            const Decimal pedido = std::min(*p->descuento_manual_monto, subtotal.monto());
            r = venta_service_.calcular_descuento_general_por_monto(*p->venta, pedido, p->cliente, _usuario_actual());
        } else {
            r = venta_service_.calcular_descuento_general(*p->venta, *p->descuento_manual_pct, p->cliente,
                                                         _usuario_actual());
        }
        // The applied percentage replaces the previous one, so a percentage discount continues
        // from what the service granted: if 15 was applied for a request of 20, the next pass
        // starts from 15.
        p->descuento_manual_pct = r.porcentaje_aplicado;
        p->venta->descuento = r.monto;
    } catch (const DomainError& e) {
        spdlog::warn("No se pudo reaplicar el descuento manual: {}", e.what());
        quitar_descuento_manual(*p);
    }
    // A manual discount and a promotion exclude each other, so the candidates and the chosen one
    // are dropped.
    p->candidatas_actuales.clear();
    p->promocion_seleccionada.reset();
    _actualizar_vista_promociones();
}

// Asks for a discount over the whole sale, by percentage or by amount. The service limits or
// refuses it; a refusal for invalid data leaves the previous discount as it was.
void VentaController::aplicar_descuento_general() {
    _Pestana* p = pestana_activa();
    if (!p || !p->venta || p->venta->items.empty()) return;
    const std::optional<PedidoDescuento> pedido = pedir_descuento_general(*p, &view_, ejecutar_descuento_general);
    if (!pedido) return;
    const bool es_monto = pedido->por_monto;
    const Decimal valor = pedido->valor;
    // Zero removes the discount. It has to be cleared before the recalculation, which would
    // otherwise apply it again instead of evaluating the promotions.
    if (valor.es_cero()) {
        quitar_descuento_manual(*p);
        _recalcular_promociones(ids_formas_activas());
        _refrescar_carrito();
        mostrar_aviso(QStringLiteral("Descuento manual quitado."));
        view_.busqueda_input->setFocus();
        return;
    }
    ResultadoDescuentoGeneral r;
    try {
        r = es_monto ? venta_service_.calcular_descuento_general_por_monto(*p->venta, valor, p->cliente, _usuario_actual())
                     : venta_service_.calcular_descuento_general(*p->venta, valor, p->cliente, _usuario_actual());
    } catch (const DatosInvalidosError& e) {
        mensajes().advertencia(&view_, QStringLiteral("Descuento inválido"), QString::fromUtf8(e.what()));
        return;
    }
    // The request is kept along with the result, so that later cart changes can work the discount
    // out again.
    p->fijar_descuento_manual(r, es_monto, valor);
    p->venta->descuento = r.monto;
    _actualizar_vista_promociones();
    _refrescar_carrito();
    if (const std::optional<QString> recorte = aviso_descuento_recortado(r, es_monto, valor)) {
        mostrar_aviso(*recorte);
    } else {
        // A discount requested by amount can have a long percentage, such as 100 over 300: four
        // decimals show it as 33.3333.
        mostrar_aviso(QStringLiteral("Descuento aplicado: -%1% (-%2).")
                          .arg(texto_decimal_sin_ceros(r.porcentaje_aplicado.cuantizar(4, Redondeo::MitadPar)),
                               q(r.monto)));
    }
    view_.busqueda_input->setFocus();
}

void VentaController::aplicar_descuento_linea() {
    _Pestana* p = pestana_activa();
    if (!p || !p->venta) return;
    const int fila = view_.indice_item_seleccionado();
    if (!es_linea(fila)) {
        mensajes().informacion(&view_, QStringLiteral("Descuento de línea"),
                               QStringLiteral("Seleccioná primero una línea del carrito."));
        return;
    }
    const auto indice = static_cast<std::size_t>(fila);
    const VentaDetalle& linea = p->venta->items[indice];
    const auto valor = pedir_descuento_linea(
        QStringLiteral("Descuento de línea"),
        QStringLiteral("Descuento (%) para %1 — 0 lo quita:").arg(q(linea.producto->nombre)), linea.descuento_pct);
    if (!valor) {
        view_.busqueda_input->setFocus();
        return;
    }
    ResultadoDescuentoGeneral r;
    try {
        // The value goes on as it came, even the one that stands for unreadable text: the service
        // does the range check and its message is the one shown.
        r = venta_service_.aplicar_descuento_item(*p->venta, indice, *valor, p->cliente, _usuario_actual());
    } catch (const DatosInvalidosError& e) {
        mensajes().advertencia(&view_, QStringLiteral("Descuento inválido"), QString::fromUtf8(e.what()));
        return;
    }
    // A line discount changes the subtotals, so the promotions or the manual discount have to
    // follow. The notice about a reduced discount waits until the cart shows the result.
    despues_de_cambio();
    if (const std::optional<QString> recorte = aviso_descuento_recortado(r, false, *valor)) mostrar_aviso(*recorte);
}

void VentaController::on_ver_promociones() {
    _Pestana* p = pestana_activa();
    if (!p) return;
    const std::optional<PedidoPromocion> pedido = pedir_cambio_de_promocion(
        *p, &view_, ejecutar_promociones, *config_, [this](const QString& codigo) { return _codigo_supervisor_valido(codigo); });
    if (!pedido) return;
    // Fetched again because the tabs may have changed while the dialog was open.
    p = pestana_activa();
    if (pedido->excluir) {
        if (!p) return;
        p->excluir(pedido->promocion, usuario_, pedido->motivo);
        // Excluding a promotion leaves its place to another, so the candidates are evaluated
        // again, now without it.
        _recalcular_promociones(ids_formas_activas());
        _refrescar_carrito();
        return;
    }
    if (!p || !p->venta || !p->usar_a_mano(pedido->promocion, usuario_)) return;
    // A promotion chosen by hand needs no new evaluation: it brings its amount with it, and
    // another pass would make the tab choose again.
    p->venta->descuento = p->promocion_seleccionada->monto_descuento;
    _actualizar_vista_promociones();
    _refrescar_carrito();
}

// Tells whether a code belongs to some active user with a supervisor code. Without a repository
// the list is empty, and without a hasher the comparison answers false.
bool VentaController::_codigo_supervisor_valido(const QString& codigo) {
    std::vector<Usuario> activos;
    if (usuarios_) activos = usuarios_->listar_activos();
    const bool alguno = std::any_of(activos.begin(), activos.end(), [](const Usuario& u) {
        return u.codigo_supervisor_hash && !u.codigo_supervisor_hash->empty();
    });
    // Kept in a variable of its own because the lambda passes on a view of it, which needs the
    // characters alive during the call.
    const std::string texto = codigo.toStdString();
    return codigo_supervisor_aceptado(&view_, *sonidos_, alguno, [&] {
        return extras_.password_hasher &&
               coincide_codigo_supervisor(activos, std::string_view(texto), *extras_.password_hasher);
    });
}

void VentaController::_actualizar_vista_promociones() {
    const _Pestana* p = pestana_activa();
    if (!p) {
        view_.establecer_promociones(0, std::nullopt);
        return;
    }
    // The discount is taken from the sale and not from the promotion, so a manual one is described
    // too.
    auto [cuantas, texto] = p->texto(p->venta ? p->venta->descuento : Dinero::cero());
    view_.establecer_promociones(cuantas, std::move(texto));
}

// ---- checkout, reprint and cancel ----

void VentaController::confirmar_cobro() { solicitar_cobro(QString()); }

// Offers to charge the whole total to the client's account. The caller must make sure that the tab
// has a client. None does not cancel the checkout: after a "no", or when no suitable payment
// method exists, the caller goes on to the payment dialog.
std::optional<std::vector<Pago>> VentaController::pagos_cuenta_corriente(const _Pestana& p, const Dinero& total,
                                                                          const std::vector<FormaPago>& todas) {
    const Cliente& cliente = *p.cliente;
    QString disponible = QStringLiteral("Sin límite");
    try {
        if (auto monto = cuentas_.disponible(cliente)) disponible = q(*monto);
    } catch (const DomainError& e) {
        spdlog::warn("No se pudo leer el disponible del cliente: {}", e.what());
    }
    const QString pregunta = QStringLiteral(
                                 "¿Desea guardar esta venta como Cta. Cte.?\n\nCliente: %1\nMonto disponible: %2\n"
                                 "Total de la venta: %3")
                                 .arg(q(cliente.razon_social), disponible, q(total));
    if (!mensajes().pregunta(&view_, QStringLiteral("Vender a cuenta corriente"), pregunta, false)) return std::nullopt;
    // Takes the first method of this type by id, looking among all of them, active or not.
    for (const FormaPago& f : todas) {
        if (f.tipo == tipo_forma_pago::CUENTA_CORRIENTE && f.id) {
            return std::vector<Pago>{Pago{.forma_pago_id = *f.id, .monto = total}};
        }
    }
    mensajes().advertencia(&view_, QStringLiteral("No se pudo cobrar"),
                           QStringLiteral("No hay ninguna forma de pago de tipo \"Cuenta Corriente\" configurada."));
    return std::nullopt;
}

// Shows the payment dialog and returns its payments, or none when it is cancelled.
std::optional<std::vector<Pago>> VentaController::abrir_cobro(_Pestana& p, const Dinero& total, const QString& hint,
                                                              const std::vector<FormaPago>& activas) {
    std::optional<std::string> sugerida;
    if (!hint.isEmpty()) sugerida = hint.toStdString();
    // The dialog calls this when it needs the promotions for a set of payment methods. The answer
    // is not just a preview: it changes the discount of the active sale, so the total returned is
    // the one the sale now has.
    const EvaluadorPromocionesCobro evaluador = [this](const std::vector<int64_t>& ids) {
        _recalcular_promociones(ids, true);
        // Remembers the methods and the day of this evaluation, so that solicitar_cobro can skip
        // repeating it.
        evaluado_en_cobro_ = EvaluacionCobro{ids, dia_local(ahora_local())};
        const _Pestana* activa = pestana_activa();
        RespuestaPromocionesCobro r;
        if (activa && activa->venta) {
            r.candidatas = activa->candidatas_actuales;
            r.aplicada = activa->promocion_seleccionada;
            r.total = activa->venta->calcular_total();
        }
        return r;
    };
    // One dialog for every collection of this screen, built at the first.
    if (!cobro_) {
        cobro_ = new CobroDialog(total, activas, sugerida, &view_, mercado_pago_, p.candidatas_actuales,
                                 p.promocion_seleccionada, evaluador);
        // Connected just once, when the dialog is built. Doing it at every checkout would pile up
        // connections on the same dialog.
        conectar_cobro_proveedor(*cobro_, mercado_pago_, extras_.pago_ya_registrado);
    } else {
        // The reused dialog still holds the previous collection, so every value that belongs to a
        // sale has to be handed over again. A new one added to the constructor call belongs here
        // as well.
        cobro_->preparar(total, activas, sugerida, mercado_pago_, p.candidatas_actuales,
                         p.promocion_seleccionada, evaluador);
    }
    CobroDialog& d = *cobro_;
    if (!ejecutar_cobro(d)) return std::nullopt;
    return d.pagos();
}

bool VentaController::decidir_impresion() {
    // The namespace is written out because this method hides the free function of the same name.
    return varnel::decidir_impresion(&view_, *config_, QStringLiteral("¿Querés imprimir el ticket de esta venta?"));
}

// Takes the active sale from cart to collected. It sets the voucher type, evaluates the
// promotions, obtains the payments, evaluates again with the real ones, collects through the
// service and finally issues the voucher. Up to the collection any exit leaves the sale in its
// tab; after it, the sale leaves the tab no matter what fails. `hint` is a payment method type
// used to preselect, and may be empty.
void VentaController::solicitar_cobro(const QString& hint) {
    spdlog::info("Venta: cobro pedido (forma '{}', pestaña activa {}, {} pestañas)", hint.toStdString(), activo_,
                 pestanas_.size());
    _Pestana* p = pestana_activa();
    if (!p || !p->venta || p->venta->items.empty() || !caja_) {
        mensajes().advertencia(&view_, QStringLiteral("Carrito vacío"),
                               QStringLiteral("Agregá al menos un producto antes de cobrar"));
        return;
    }
    // The voucher type changes the tax summary: the repaint after the promotions shows it.
    if (config_->copia(&AppConfig::facturacion).habilitada) {
        p->venta->tipo_comprobante =
            comprobante_por_defecto(config_->copia(&AppConfig::empresa).condicion_iva, p->cliente);
    }
    // The payment methods are read once for the whole collection.
    const std::vector<FormaPago> todas = ordenadas_por_id(formas_pago_.listar());
    std::vector<FormaPago> activas;
    std::copy_if(todas.begin(), todas.end(), std::back_inserter(activas), [](const FormaPago& f) { return f.activa; });
    // Stays empty without a hint, and also when no active method is of the suggested type.
    std::optional<std::vector<int64_t>> ids_hint;
    if (!hint.isEmpty()) {
        std::vector<int64_t> ids;
        for (const FormaPago& f : activas) {
            if (f.id && f.tipo == hint.toStdString()) ids.push_back(*f.id);
        }
        if (!ids.empty()) ids_hint = ids;
    }
    _recalcular_promociones(ids_hint);
    _refrescar_carrito();
    // Read after the recalculation, which may have changed the discount.
    const Dinero total = p->venta->calcular_total();

    // An account sale never calls the dialog's evaluator, so a record left by an earlier checkout
    // with the same methods would pass for current and the recalculation below would be skipped.
    evaluado_en_cobro_.reset();
    std::optional<std::vector<Pago>> pagos;
    if (p->cliente && p->cliente->vende_a_cuenta_corriente) pagos = pagos_cuenta_corriente(*p, total, todas);
    if (!pagos) pagos = abrir_cobro(*p, total, hint, activas);
    // The dialogs let other events run, so the pointer is taken again before the sale is used.
    p = pestana_activa();
    if (!pagos || !p || !p->venta) return;

    std::vector<int64_t> ids_pagos;
    for (const Pago& pago : *pagos) ids_pagos.push_back(pago.forma_pago_id);
    // The payment dialog's last answer was worked out with these very payments on this same
    // cart (the dialog is modal) and day: the tab already holds what the promotions give them.
    const bool ya_evaluado = evaluado_en_cobro_ && evaluado_en_cobro_->formas == ids_pagos &&
                             evaluado_en_cobro_->dia == dia_local(ahora_local());
    // The comparison includes the order of the methods, and a mismatch merely costs another
    // evaluation. The day matters with a dialog left open: evaluated at 23:59 and accepted at
    // 00:01, the promotions are worked out again for the new date.
    if (!ya_evaluado) _recalcular_promociones(ids_pagos, true);
    _refrescar_carrito();

    // The record of the promotions used is written inside the collection's transaction.
    const std::optional<PromocionCandidata> aplicada = p->promocion_seleccionada;
    const OpcionesAplicacion opciones = p->opciones_aplicacion();
    // The promotion and its options are captured by value, so the record does not depend on what
    // the tab holds when the service runs it.
    const auto registrar = [this, aplicada, opciones](const Venta& guardada) {
        promociones_.preparar_aplicacion(guardada, aplicada, usuario_, opciones);
    };
    ResultadoCobro resultado;
    try {
        resultado = venta_service_.cobrar(*p->venta, *caja_, usuario_, *pagos, registrar);
    } catch (const std::exception& e) {
        // A refused collection (DomainError) or a failure of the data base: nothing stored, the
        // tab keeps its sale. Approved provider payments are not in any sale now.
        if (!dynamic_cast<const DomainError*>(&e)) spdlog::error("Falló el cobro de la venta: {}", e.what());
        // A provider payment may have been approved before the failure. Its reference is logged so
        // that the money can be traced by hand; payments without a reference or of other types
        // have nothing to trace.
        const auto todas = formas_pago_.listar();
        for (const Pago& pago : *pagos) {
            const auto forma = std::find_if(todas.begin(), todas.end(), [&](const FormaPago& f) {
                return f.id == pago.forma_pago_id &&
                       (f.tipo == tipo_forma_pago::MERCADO_PAGO || f.tipo == tipo_forma_pago::TRANSFERENCIA_MP);
            });
            if (pago.referencia && forma != todas.end()) {
                spdlog::warn("El pago aprobado {} no quedó registrado en ninguna venta", *pago.referencia);
            }
        }
        mensajes().advertencia(&view_, QStringLiteral("No se pudo cobrar"), QString::fromUtf8(e.what()));
        return;
    }

    // From here on the sale is collected: nothing may undo it nor leave it in the tab.
    const Venta guardada = resultado.venta;
    // Stored before any step that can fail, so the ticket can be printed again even if issuing it
    // goes wrong.
    ultima_venta_ = guardada;
    const std::optional<Cliente> cliente = p->cliente;
    const std::optional<std::string> nombre_promo =
        aplicada ? std::optional<std::string>(aplicada->nombre()) : std::nullopt;
    bool hubo_efectivo = false;
    // Any exception in this block is reported as a problem with the voucher and not with the
    // collection; keeping the sale in the tab would invite charging it twice.
    try {
        spdlog::info("Venta {} cobrada con {} líneas", guardada.numero, guardada.items.size());
        hubo_efectivo = incluye_efectivo(*pagos, todas);
        if (hubo_efectivo && config_->copia(&AppConfig::apariencia).ver_ventana_vuelto) {
            mostrar_vuelto_venta(resultado.vuelto, guardada.calcular_total());
        }
        // The answer decides about printing alone: the voucher is issued in both cases.
        const bool imprimir = decidir_impresion();
        facturacion_.emitir_comprobante(guardada, cliente, imprimir, nombre_promo);
    } catch (const std::exception& e) {
        error_post_cobro(guardada, e.what());
        return;
    }
    if (!hubo_efectivo) mostrar_aviso(QStringLiteral("Venta confirmada."));
    // The tab is erased or replaced here, so `p` must not be used from this point on.
    cerrar_o_vaciar_pestana();
    emit venta_confirmada();
    // Put off until control returns to the event loop, so that whatever the signal set off does
    // not take the focus away afterwards. With `this` as context the call is dropped if the
    // controller is destroyed first.
    QTimer::singleShot(0, this, [this] {
        QLineEdit* busqueda = view_.busqueda_input;
        busqueda->setFocus();
        // A hidden field has no useful place on the screen, so the cursor moves to its centre only
        // while it is visible.
        if (busqueda->isVisible()) QCursor::setPos(busqueda->mapToGlobal(busqueda->rect().center()));
    });
}

// Ends a collected sale whose voucher failed in the same way as a good one: the tab is released
// and the signal sent. The warning goes last, so the screen is already up to date while it is
// being read.
void VentaController::error_post_cobro(const Venta& venta, const std::string& error) {
    spdlog::error("Venta cobrada, falló la emisión del comprobante: {}", error);
    cerrar_o_vaciar_pestana();
    emit venta_confirmada();
    mensajes().advertencia(&view_, QStringLiteral("Venta cobrada: revisar comprobante"),
                           texto_venta_ya_cobrada(venta, q(error)));
}

// Releases the tab of a collected sale, without the authorisation cerrar_pestana asks for, because
// nothing is being discarded. With several tabs it goes away: with three and the active one at
// index 2, index 1 becomes active. A single tab is replaced by a fresh one.
void VentaController::cerrar_o_vaciar_pestana() {
    if (activo_ < 0 || activo_ >= static_cast<int>(pestanas_.size())) return;
    if (pestanas_.size() > 1) {
        pestanas_.erase(pestanas_.begin() + activo_);
        activo_ = std::min(activo_, static_cast<int>(pestanas_.size()) - 1);
    } else {
        pestanas_[static_cast<std::size_t>(activo_)] = pestana_nueva();
    }
    registrar_pestanas("venta cobrada");
    sincronizar_vista();
}

void VentaController::reimprimir_ultimo_ticket() {
    // The last sale is known from this controller's own checkouts, so there is nothing to reprint
    // until one has gone through.
    if (!ultima_venta_) {
        mensajes().advertencia(&view_, QStringLiteral("Nada para reimprimir"),
                               QStringLiteral("Todavía no se confirmó ninguna venta."));
        return;
    }
    try {
        facturacion_.reimprimir(usuario_, *ultima_venta_);
    } catch (const DomainError& e) {
        mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), QString::fromUtf8(e.what()));
    }
}

void VentaController::cancelar_venta_actual() {
    _Pestana* p = pestana_activa();
    if (!p || !p->venta || p->venta->items.empty()) return;
    if (!_autorizar_descarte(*p->venta, QStringLiteral("Cancelar venta"))) return;
    // The fresh tab takes the same position, so the other tabs and the active index stay as they
    // were.
    pestanas_[static_cast<std::size_t>(activo_)] = pestana_nueva();
    registrar_pestanas("venta cancelada");
    sincronizar_vista();
}

}  // namespace varnel
