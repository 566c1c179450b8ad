#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "domain/config/app_config.h"
#include "domain/entities/caja.h"
#include "domain/entities/mozo.h"
#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/producto_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "domain/value_objects/decimal.h"
#include "services/comanda_service.h"
#include "services/estado_mesa.h"
#include "services/motor_comandas_service.h"
#include "services/motor_promociones_service.h"
#include "ui/promociones_de_venta.h"
#include "ui/views/mesas/mesa_vista.h"
#include "ui/views/ventas/cobro_dialog.h"

namespace varnel {

class ClienteService;
class CobroDialog;
class ComandaService;
class DescuentoGeneralDialog;
class DividirCuentaDialog;
class FacturacionService;
class IImpresora;
class MercadoPagoService;
class MesasView;
class PromocionesVentaDialog;
class SeleccionarClienteDialog;
class Sonidos;
class TrasladarMesaDialog;

// Table titles and the time and quantity texts of the salon screen.
QString _titulo_mesa(int numero, const std::optional<QString>& mozo = std::nullopt);
// Whole minutes from the moment to `ahora`; 0 for none.
int64_t _minutos_desde(const std::optional<InstanteUtc>& momento, InstanteUtc ahora);
// "", "recién", "hace 5 min", "hace 2 h".
QString _hace_texto(const std::optional<InstanteUtc>& momento, InstanteUtc ahora);
// No trailing zeros, decimal comma: "2", "1,5".
QString _cantidad_texto(const Decimal& cantidad);
// No trailing zeros, decimal point: "3", "1.5".
QString _formatear_unidades(const Decimal& cantidad);

// The map card of a table.
MesaVista mesa_vista(const EstadoMesa& estado, bool con_pendientes, int minutos_alerta, InstanteUtc ahora);

// A table's promotions and manual discount, in memory only.
using _EstadoPromoMesa = EstadoPromociones;

// Seams and helpers of the salon screen beyond its collaborators; all optional.
struct ExtrasMesasController {
    // The change counter of the waiters' writes; none: never moves.
    std::function<int64_t()> revision{};
    // Whether a modal dialog of the application is open; none: QApplication's.
    std::function<bool()> hay_dialogo_modal{};
    Sonidos* sonidos = nullptr;           // none: the controller's own
    const IReloj* reloj = nullptr;        // none: the system clock
    const IZonaHoraria* zona = nullptr;   // none: line times are shown in UTC
    // Mercado Pago QR and transfers in the payment dialog; none: the dialog refuses them.
    MercadoPagoService* mercado_pago = nullptr;
    // Whether a transfer is already a stored payment, so that it is not offered again.
    std::function<bool(const std::string&)> pago_ya_registrado{};
};

// Controller of the salon screen: the map of the tables, the waiter rules on opening, the poll of
// the waiters' changes and the flows of the order editor.
class MesasController : public QObject {
    Q_OBJECT
public:
    static constexpr int PERIODO_MS = 250;

    MesasController(MesasView& view, ComandaService& comanda_service, IProductoRepository& producto_repo,
                    IFormaPagoRepository& forma_pago_repo, FacturacionService* facturacion_service,
                    IImpresora* impresora, std::shared_ptr<AppConfig> config, Usuario usuario,
                    MotorPromocionesService& motor_promociones, MotorComandasService& motor_comandas,
                    ClienteService& cliente_service, ExtrasMesasController extras = {}, QObject* parent = nullptr);
    ~MesasController() override;

    // ---- operations of the main window ----
    void set_caja(const std::optional<Caja>& caja);
    void recargar();
    void enfocar_busqueda();
    void enviar_comanda();
    void quitar_item_seleccionado();
    void editar_nota_seleccionada();
    void volver_al_salon();
    void cambiar_cliente();
    void dividir_cuenta();
    void anular_mesa();
    void cerrar_mesa();
    void confirmar_cobro();
    void aplicar_descuento_manual();
    void descuento_linea_seleccionada();

    // ---- state, for tests ----
    std::optional<int> mesa_actual() const { return mesa_actual_; }
    int64_t revision_web() const { return revision_web_; }
    const std::map<int, _EstadoPromoMesa>& promos() const { return promos_; }
    // One poll tick, as the timer runs it.
    void _actualizar_desde_web();

    // ---- dialogs, replaceable for tests ----
    std::function<bool(SeleccionarClienteDialog&)> ejecutar_selector_cliente;
    // The waiter picker on the active waiters; the chosen id, or none when cancelled.
    std::function<std::optional<int64_t>(const std::vector<Mozo>&)> elegir_mozo;
    // Each runs its dialog modally; true when accepted.
    std::function<bool(CobroDialog&)> ejecutar_cobro;
    std::function<bool(DividirCuentaDialog&)> ejecutar_dividir;
    std::function<bool(TrasladarMesaDialog&)> ejecutar_traslado;
    std::function<bool(PromocionesVentaDialog&)> ejecutar_promociones;
    std::function<bool(DescuentoGeneralDialog&)> ejecutar_descuento_general;
    // The line discount input (title, label, current percent); none when cancelled.
    std::function<std::optional<Decimal>(const QString&, const QString&, const Decimal&)> pedir_descuento_linea;
    // The whole-units input of a line move (title, label, maximum); none when cancelled.
    std::function<std::optional<int>(const QString&, const QString&, int)> pedir_unidades;
    // The change window (title, change, the sale's total or none).
    std::function<void(const QString&, const Dinero&, const std::optional<Dinero>&)> mostrar_vuelto_mesa;
    // A passing notice.
    std::function<void(const QString&)> mostrar_aviso;

signals:
    void comanda_cobrada();

private:
    // opening, waiters, back to the salon
    void _on_mesa_abierta(int numero);
    std::optional<int64_t> _elegir_mozo_del_listado();
    void _on_cambiar_mozo();
    void _on_volver_al_salon();
    void _enviar_comanda_automatica(int mesa);

    // order editor
    void _on_texto_busqueda(const QString& texto);
    void _on_buscar_producto(const QString& texto);
    void _on_producto_elegido(const Producto& producto);
    void _agregar(const Producto& producto, const Decimal& cantidad);
    void _on_cantidad_editada(int fila, const QString& texto);
    void _on_quitar_item(int fila);
    void _on_reimprimir_comandas();
    void _on_guardar_nota_mesa(const QString& texto);
    void _on_editar_nota(int fila);
    void _on_alternar_incluido(int fila);
    void _on_cambiar_cliente();
    void _on_enviar_comanda();
    void _on_enviar_y_volver();
    void _on_reintentar_comandas();
    void _refrescar_carrito();
    void _refrescar_pendientes_comanda(int mesa);
    void _refrescar_cliente(const Venta& venta);

    // promotions and manual discounts
    _EstadoPromoMesa& _estado_promo(int mesa);
    std::vector<int64_t> _todas_las_formas_pago_ids();
    void _recalcular_promociones(int mesa, const std::vector<int64_t>& forma_pago_ids, bool pagos_reales = false);
    bool _reaplicar_descuento_manual(int mesa, _EstadoPromoMesa& estado);
    void _actualizar_vista_promociones(const std::optional<Venta>& venta);
    void _on_ver_promociones();
    void _on_descuento_linea(int fila);
    // Whether the order has payments; then the warning titled `titulo`.
    bool _rechazar_si_hay_pagos(const Venta& venta, const QString& titulo);

    // charging, closing, annulment
    void _on_cobrar();
    void _on_dividir_cuenta();
    void _on_cerrar_mesa();
    void _on_reabrir_mesa();
    void _on_anular_mesa();
    // The order when it has lines; else the warning "Comanda vacía" with `texto`.
    std::optional<Venta> _comanda_con_lineas(const QString& texto);
    // The promotions of the charge, for its record of use.
    PromocionesDelCobro _promociones_del_cobro(int mesa);
    // A refused charge: its warning, the promotions of the loaded order again and the redraw.
    void _cobro_rechazado(int mesa, const std::exception& e, const std::vector<Pago>& pagos);
    // What follows a committed charge (`pasos`: change, voucher, notices), then the map and
    // `comanda_cobrada`; a failure is logged and shown, never thrown.
    void _despues_del_cobro(int mesa, const Venta& venta, const std::function<void()>& pasos);
    void _emitir_ticket(const Venta& venta, const std::optional<std::string>& nombre_promocion);
    void _avisar_revisar_comprobante(const Venta& venta, const QString& error);
    bool _incluye_efectivo(const std::vector<Pago>& pagos);
    RespuestaPromocionesCobro _evaluar_promociones_por_forma(int mesa, const std::vector<int64_t>& forma_pago_ids,
                                                             const Dinero& monto_previo);

    // A write checked by a supervisor code: a wrong code sounds and shows "Código inválido", a
    // refusal shows `titulo`; whether it was done.
    bool con_codigo(const std::function<void()>& operacion, const QString& titulo);
    // A move: a refusal shows `titulo`; whether it was done.
    bool trasladando(const std::function<void()>& operacion, const QString& titulo);

    // moves
    void _on_trasladar_mesa();
    void _on_trasladar_item(int fila);

    // shared routines
    std::optional<Venta> _comanda_actual();
    bool _codigo_supervisor_valido(const QString& codigo);
    bool _hay_caja();
    // Whether the code is a supervisor's; else the error sound and "Código inválido".
    bool es_supervisor(const QString& codigo);
    // The kitchen send of the table; none after a failure (shown) or a vanished order.
    std::optional<ResultadoEnvioComanda> enviar(int mesa, bool recargar_sin_comanda);
    void avisar(const QString& titulo, const std::exception& e, bool con_sonido);
    // Runs a write on a table's order: invalid data is told under `titulo`, a table out of range or an
    // order gone reloads the salon. False when refused.
    bool escribir_en_comanda(const QString& titulo, const std::function<void()>& escribir);
    // A masked one-line input; none when cancelled.
    std::optional<QString> pedir_codigo(const QString& titulo, const QString& etiqueta);
    InstanteUtc ahora() const;

    MesasView& view_;
    ComandaService& comandas_;
    IProductoRepository& productos_;
    IFormaPagoRepository& formas_pago_;
    FacturacionService* facturacion_;
    IImpresora* impresora_;
    std::shared_ptr<AppConfig> config_;
    Usuario usuario_;
    MotorPromocionesService& promociones_;
    MotorComandasService& motor_;
    ClienteService& clientes_;
    ExtrasMesasController extras_;
    RelojSistema reloj_sistema_;

    std::optional<int> mesa_actual_;
    std::optional<Caja> caja_;
    std::map<int, _EstadoPromoMesa> promos_;
    int64_t revision_web_ = 0;
    QTimer timer_;
    Sonidos* sonidos_;
};

}  // namespace varnel
