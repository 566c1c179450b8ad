#include "ui/controllers/mesas/mesas_controller.h"

#include <algorithm>
#include <set>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QStringList>

#include <spdlog/spdlog.h>

#include "domain/entities/cliente.h"
#include "domain/exceptions/errores.h"
#include "domain/value_objects/cantidad.h"
#include "services/cliente_service.h"
#include "services/comanda_service.h"
#include "services/motor_comandas_service.h"
#include "ui/cantidad_busqueda.h"
#include "ui/mensajes.h"
#include "ui/resources/sonidos.h"
#include "ui/textos_fecha.h"
#include "ui/views/clientes/seleccionar_cliente_dialog.h"
#include "ui/views/mesas/mesas_view.h"
#include "ui/views/mesas/seleccionar_mozo_dialog.h"

namespace varnel {

namespace {

QString q(const std::string& texto) { return QString::fromStdString(texto); }
QString q(const Dinero& monto) { return q(monto.to_string()); }
std::string s(const QString& texto) { return texto.toStdString(); }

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

QString marca_menu(const VentaDetalle& d) {
    if (d.incluido_en_menu) return QStringLiteral("Incluido en menú · valor ") + q(d.subtotal_referencia());
    if (d.producto->es_menu) return QStringLiteral("Menú por persona");
    return {};
}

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
    if (!venta || fila < 0 || static_cast<std::size_t>(fila) >= venta->items.size()) return nullptr;
    return &venta->items[static_cast<std::size_t>(fila)];
}
// The order must outlive the line.
const VentaDetalle* linea_de(std::optional<Venta>&& venta, int fila) = delete;

}  // namespace

// ---- text routines

QString _titulo_mesa(int numero, const std::optional<QString>& mozo) {
    QString t = numero == MOSTRADOR ? QStringLiteral("Mostrador") : QStringLiteral("Mesa %1").arg(numero);
    if (mozo) t += QStringLiteral(" · ") + *mozo;
    return t;
}

int64_t _minutos_desde(const std::optional<InstanteUtc>& momento, InstanteUtc ahora) {
    if (!momento) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(ahora - *momento).count() / 60;
}

QString _hace_texto(const std::optional<InstanteUtc>& momento, InstanteUtc ahora) {
    if (!momento) return {};
    const int64_t minutos = _minutos_desde(momento, ahora);
    if (minutos < 1) return QStringLiteral("recién");
    if (minutos < 60) return QStringLiteral("hace %1 min").arg(minutos);
    return QStringLiteral("hace %1 h").arg(minutos / 60);
}

QString _cantidad_texto(const Decimal& cantidad) { return q(texto_cantidad(cantidad)).replace('.', ','); }

QString _formatear_unidades(const Decimal& cantidad) { return q(texto_cantidad(cantidad)); }

MesaVista mesa_vista(const EstadoMesa& e, bool con_pendientes, int minutos_alerta, InstanteUtc ahora) {
    const std::optional<InstanteUtc> actividad = e.ultima_actividad_en ? e.ultima_actividad_en : e.abierta_en;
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
    elegir_mozo = [this](const std::vector<Mozo>& mozos) -> std::optional<int64_t> {
        SeleccionarMozoDialog dialogo(mozos, &view_);
        if (dialogo.exec() != QDialog::Accepted) return std::nullopt;
        return dialogo.mozo_id();
    };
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
    // Charging, closing, annulment, discounts, promotions and moves are wired with their flows.

    revision_web_ = extras_.revision();
    timer_.setInterval(PERIODO_MS);
    connect(&timer_, &QTimer::timeout, this, &MesasController::_actualizar_desde_web);
    timer_.start();
    recargar();
}

MesasController::~MesasController() = default;

InstanteUtc MesasController::ahora() const {
    return (extras_.reloj ? *extras_.reloj : static_cast<const IReloj&>(reloj_sistema_)).ahora_utc();
}

void MesasController::avisar(const QString& titulo, const std::exception& e, bool con_sonido) {
    if (con_sonido) sonidos_->reproducir_error();
    mensajes().advertencia(&view_, titulo, q(std::string(e.what())));
}

std::optional<QString> MesasController::pedir_codigo(const QString& titulo, const QString& etiqueta) {
    return mensajes().pedir_texto(&view_, titulo, etiqueta, QString(), true);
}

// ---- main window operations

void MesasController::set_caja(const std::optional<Caja>& caja) {
    caja_ = caja;
    if (view_.esta_en_salon()) recargar();
}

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
    if (view_.buscador_comanda_tiene_contenido()) {
        view_.limpiar_busqueda();
        return;
    }
    _on_volver_al_salon();
}

void MesasController::cambiar_cliente() {
    const std::optional<Venta> venta = _comanda_actual();
    if (venta && venta->pagos.empty()) _on_cambiar_cliente();
}

// ---- poll

void MesasController::_actualizar_desde_web() {
    const int64_t valor = extras_.revision();
    if (valor == revision_web_ || extras_.hay_dialogo_modal()) return;
    try {
        if (view_.esta_en_salon()) {
            recargar();
        } else {
            _refrescar_carrito();
        }
    } catch (const std::exception& e) {
        spdlog::warn("No se pudieron actualizar los cambios del mozo: {}", e.what());
        return;
    }
    revision_web_ = valor;
}

// ---- opening a table and its waiter

void MesasController::_on_mesa_abierta(int numero) {
    std::optional<int64_t> mozo;
    const MesasConfig cfg = config_->copia(&AppConfig::mesas);
    if (cfg.exigir_codigo_mozo && numero != MOSTRADOR) {
        std::optional<Venta> abierta;
        try {
            abierta = comandas_.obtener(numero);
        } catch (const MesaFueraDeRangoError& e) {
            avisar(QStringLiteral("Mesa inválida"), e, false);
            return;
        }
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
        venta = comandas_.abrir_o_traer(numero, usuario_, mozo);
    } catch (const MesaFueraDeRangoError& e) {
        avisar(QStringLiteral("Mesa inválida"), e, false);
        return;
    } catch (const PermisoDenegadoError& e) {
        avisar(QStringLiteral("Sin permiso"), e, false);
        return;
    }
    mesa_actual_ = numero;
    try {
        comandas_.agrupar_lineas(numero);
    } catch (const std::exception& e) {
        spdlog::warn("No se pudieron agrupar las líneas de la mesa {}: {}", numero, e.what());
    }
    view_.abrir_comanda(_titulo_mesa(numero, q(comandas_.nombre_mozo(venta.mozo_id))));
    view_.mostrar_nota_mesa(q(venta.nota_mesa));
    _reevaluar_promociones(numero);
    _refrescar_carrito();
}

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
    const int mesa = *mesa_actual_;
    const std::optional<int64_t> mozo = _elegir_mozo_del_listado();
    if (!mozo) return;
    Venta venta;
    try {
        venta = comandas_.reasignar_mozo(mesa, *mozo, usuario_);
    } catch (const DatosInvalidosError& e) {
        avisar(QStringLiteral("Cambiar mozo"), e, false);
        return;
    } catch (const MesaFueraDeRangoError&) {
        recargar();
        return;
    } catch (const ComandaNoEncontradaError&) {
        recargar();
        return;
    }
    view_.establecer_titulo_comanda(_titulo_mesa(mesa, q(comandas_.nombre_mozo(venta.mozo_id))));
    view_.enfocar_busqueda();
}

// ---- back to the salon

void MesasController::_on_volver_al_salon() {
    if (mesa_actual_) {
        const int mesa = *mesa_actual_;
        if (comandas_.descartar_si_vacia(mesa)) {
            spdlog::info("Mesa {} vuelta al salón sin cargar nada", mesa);
            promos_.erase(mesa);
        } else if (config_->copia(&AppConfig::mesas).impresion_comanda_automatica) {
            _enviar_comanda_automatica(mesa);
        }
    }
    recargar();
}

void MesasController::_enviar_comanda_automatica(int mesa) {
    ResultadoEnvioComanda resultado;
    try {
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
    if (!mesa_actual_) return std::nullopt;
    try {
        return comandas_.obtener(*mesa_actual_);
    } catch (const MesaFueraDeRangoError&) {
        return std::nullopt;
    }
}

bool MesasController::_codigo_supervisor_valido(const QString& codigo) {
    if (!comandas_.hay_codigo_supervisor_configurado()) {
        mensajes().advertencia(
            &view_, QStringLiteral("Sin código configurado"),
            QStringLiteral("No hay ningún usuario con código de supervisor configurado — cargalo en Usuarios."));
        return false;
    }
    if (!comandas_.es_codigo_supervisor(s(codigo))) {
        sonidos_->reproducir_error();
        mensajes().advertencia(&view_, QStringLiteral("Código inválido"), QStringLiteral("Código de supervisor incorrecto"));
        return false;
    }
    return true;
}

bool MesasController::es_supervisor(const QString& codigo) {
    if (comandas_.es_codigo_supervisor(s(codigo))) return true;
    sonidos_->reproducir_error();
    mensajes().advertencia(&view_, QStringLiteral("Código inválido"), QStringLiteral("Código de supervisor incorrecto."));
    return false;
}

bool MesasController::_hay_caja() {
    if (caja_) return true;
    mensajes().advertencia(&view_, QStringLiteral("Sin caja abierta"),
                           QStringLiteral("Abrí la caja (módulo Caja) para poder cobrar la mesa."));
    return false;
}

void MesasController::_reevaluar_promociones(int mesa) {
    std::vector<int64_t> ids;
    try {
        for (const FormaPago& f : formas_pago_.listar_activas())
            if (f.id) ids.push_back(*f.id);
        _EstadoPromoMesa& estado = promos_[mesa];
        estado.candidatas = comandas_.evaluar_candidatas_promocion(mesa, ids);
        estado.seleccionada = comandas_.aplicar_mejor_promocion(mesa, ids);
    } catch (const ComandaNoEncontradaError&) {
        promos_.erase(mesa);
    } catch (const std::exception& e) {
        spdlog::warn("No se pudieron evaluar las promociones de la mesa {}: {}", mesa, e.what());
    }
}

// ---- product entry

void MesasController::_on_texto_busqueda(const QString& texto) {
    if (!mesa_actual_) return;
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
    _agregar(producto, extraer_cantidad(view_.texto_busqueda_comanda(), false).first);
}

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
    _reevaluar_promociones(mesa);
    _refrescar_carrito();
    view_.limpiar_busqueda();
}

// ---- line edits

void MesasController::_on_cantidad_editada(int fila, const QString& texto) {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
    const std::optional<Venta> venta = _comanda_actual();
    const std::optional<Decimal> nueva = Decimal::try_parse(s(texto.trimmed().replace(',', '.')));
    const auto terminar = [&] {
        _reevaluar_promociones(mesa);
        _refrescar_carrito();
        view_.enfocar_busqueda();
    };
    if (!nueva || nueva->signo() <= 0) {
        sonidos_->reproducir_error();
        terminar();
        return;
    }
    if (const VentaDetalle* linea = linea_de(venta, fila)) {
        if (*nueva < linea->cantidad_enviada) {
            const Decimal anular = linea->cantidad_enviada - *nueva;
            const std::optional<QString> codigo = pedir_codigo(
                QStringLiteral("Anular unidades enviadas"),
                QStringLiteral("Vas a quitar %1 de %2 que ya se mandaron a la comandera. Código de supervisor:")
                    .arg(_formatear_unidades(anular), q(linea->producto->nombre)));
            if (!codigo || !_codigo_supervisor_valido(*codigo)) {
                _refrescar_carrito();
                return;
            }
            try {
                motor_.registrar_anulacion(mesa, fila, anular, usuario_);
            } catch (const std::exception& e) {
                spdlog::warn("No se pudo registrar la anulación parcial del ítem: {}", e.what());
            }
        }
    }
    try {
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
    const VentaDetalle* encontrada = linea_de(venta, fila);
    if (!encontrada) return;
    const VentaDetalle& linea = *encontrada;
    std::optional<std::string> codigo;
    if (linea.cantidad_enviada.signo() > 0) {
        const std::optional<QString> tecleado = pedir_codigo(
            QStringLiteral("Anular ítem enviado"), QStringLiteral("Este ítem ya se mandó a la comandera. Código de supervisor:"));
        if (!tecleado) return;
        if (!es_supervisor(*tecleado)) return;
        try {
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
    _reevaluar_promociones(mesa);
    _refrescar_carrito();
    view_.enfocar_busqueda();
}

void MesasController::_on_reimprimir_comandas() {
    if (!mesa_actual_) return;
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
    _reevaluar_promociones(mesa);
    _refrescar_carrito();
}

void MesasController::_on_cambiar_cliente() {
    if (!mesa_actual_) return;
    const int mesa = *mesa_actual_;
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
            comandas_.set_cliente(mesa, elegido ? elegido->id : std::nullopt);
        } catch (const MesaFueraDeRangoError&) {
            recargar();
            return;
        } catch (const ComandaNoEncontradaError&) {
            recargar();
            return;
        }
        _reevaluar_promociones(mesa);
        _refrescar_carrito();
    }
    view_.enfocar_busqueda();
}

// ---- kitchen

std::optional<ResultadoEnvioComanda> MesasController::enviar(int mesa, bool recargar_sin_comanda) {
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
    if (r->hubo_error()) {
        sonidos_->reproducir_error();
        _refrescar_carrito();
        return;
    }
    _on_volver_al_salon();
}

void MesasController::_on_reintentar_comandas() {
    if (!mesa_actual_) return;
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
        pendientes = 0;
        con_error.clear();
    }
    view_.actualizar_pendientes_comanda(pendientes);
    view_.mostrar_error_comanda(con_error);
}

void MesasController::_refrescar_cliente(const Venta& venta) {
    const std::optional<Cliente> cliente = comandas_.obtener_cliente(venta.cliente_id);
    std::optional<QString> comprobante;
    if (const std::optional<TipoComprobante> tipo = comandas_.comprobante_previsto(*venta.mesa_numero)) {
        if (const std::optional<QString> etiqueta = etiqueta_comprobante(*tipo)) comprobante = QStringLiteral("Emite ") + *etiqueta;
    }
    if (!cliente) {
        view_.mostrar_cliente(QStringLiteral("Consumidor Final"), comprobante);
        return;
    }
    QStringList partes;
    if (cliente->nro_doc && !cliente->nro_doc->empty()) partes << q(cliente->tipo_doc + " " + *cliente->nro_doc);
    if (comprobante) partes << *comprobante;
    view_.mostrar_cliente(q(cliente->razon_social),
                          partes.isEmpty() ? std::nullopt : std::optional<QString>(partes.join(QStringLiteral(" · "))));
}

void MesasController::_refrescar_carrito() {
    const std::optional<Venta> venta = _comanda_actual();
    if (!venta) {
        view_.refrescar_carrito({}, QStringLiteral("$ 0,00"));
        view_.establecer_resumen_menu(std::nullopt);
        view_.establecer_promociones(0, std::nullopt);
        view_.actualizar_pendientes_comanda(0);
        view_.establecer_contador_items(QString());
        view_.set_bloqueo(QString());
        return;
    }
    const int mesa = *mesa_actual_;
    _refrescar_pendientes_comanda(mesa);
    _refrescar_cliente(*venta);

    Decimal unidades(0);
    std::vector<LineaComandaVista> lineas;
    std::vector<QString> marcas;
    for (const VentaDetalle& d : venta->items) {
        unidades = unidades + d.cantidad;
        const QString nombre = q(d.producto->nombre);
        QString hora;
        if (d.agregado_en) {
            hora = hora_minutos(extras_.zona ? extras_.zona->a_local(*d.agregado_en)
                                             : FechaHoraLocal(d.agregado_en->time_since_epoch()));
        }
        lineas.push_back({.cantidad = q(d.cantidad.to_string()),
                          .nombre = nombre_con_descuento(nombre, d.descuento_pct),
                          .nota = q(d.nota.value_or(std::string())),
                          .precio_unitario = q(d.precio_unitario),
                          .subtotal = q(d.subtotal()),
                          .hora = hora,
                          .origen = d.mesa_origen ? _titulo_mesa(static_cast<int>(*d.mesa_origen)) : QString()});
        marcas.push_back(marca_menu(d));
    }
    view_.establecer_contador_items(_formatear_unidades(unidades));

    const auto promo = promos_.find(mesa);
    const std::optional<PromocionCandidata> aplicada =
        promo != promos_.end() ? promo->second.seleccionada : std::optional<PromocionCandidata>();
    std::vector<QStringList> nombres;
    for (const std::vector<std::string>& n : MotorPromocionesService::nombres_por_item(aplicada, static_cast<int>(venta->items.size()))) {
        QStringList l;
        for (const std::string& x : n) l << q(x);
        nombres.push_back(l);
    }
    view_.refrescar_carrito(lineas, q(venta->calcular_total()), nombres, marcas);
    view_.establecer_resumen_menu(resumen_menu(*venta));
    view_.establecer_promociones(promo != promos_.end() ? static_cast<int>(promo->second.candidatas.size()) : 0,
                                 aplicada ? std::optional<QString>(q(aplicada->nombre())) : std::nullopt);
    if (venta->estado == EstadoVenta::PARCIALMENTE_PAGADA) {
        view_.set_bloqueo(QStringLiteral("parcial"), q(venta->saldo_pendiente()));
    } else if (venta->estado == EstadoVenta::A_PAGAR) {
        view_.set_bloqueo(QStringLiteral("cerrada"));
    } else {
        view_.set_bloqueo(QString());
    }
}

}  // namespace varnel
