#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "domain/config/app_config.h"
#include "domain/entities/caja.h"
#include "domain/entities/cliente.h"
#include "domain/entities/forma_pago.h"
#include "domain/entities/pago.h"
#include "domain/entities/producto.h"
#include "domain/entities/promocion.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/mercado_pago/mercado_pago_client.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/ports/password_hasher.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "services/motor_promociones_service.h"
#include "ui/promociones_de_venta.h"

namespace varnel {

class ClienteService;
class CobroDialog;
class CuentaCorrienteService;
class DescuentoGeneralDialog;
class EditarSubtotalDialog;
class FacturacionService;
class MercadoPagoService;
class PromocionesVentaDialog;
class SeleccionarClienteDialog;
class Sonidos;
class VentaService;
class VentaView;

// One counter-sale tab, in memory only until its sale is collected, with its promotions.
struct _Pestana : EstadoPromociones {
    std::optional<Venta> venta;
    std::optional<Cliente> cliente;
};

// Seams and helpers the counter sale needs beyond its collaborators; all optional.
struct ExtrasVentaController {
    const IPasswordHasher* password_hasher = nullptr;  // none: no supervisor code is accepted
    const IZonaHoraria* zona = nullptr;                // none: the promotions are judged in UTC
    const IReloj* reloj = nullptr;                     // none: the system clock
    // Whether a provider payment id is already stored as a sale payment's reference.
    IMercadoPagoClient::PagoYaRegistrado pago_ya_registrado{};
    Sonidos* sonidos = nullptr;  // none: the controller's own
};

// Controller of the counter-sale screen: parallel carts in tabs, product entry and line edits,
// promotions and manual discounts, checkout, reprint and cancel.
class VentaController : public QObject {
    Q_OBJECT
public:
    static constexpr int PRODUCTOS_PANEL_RAPIDO = 20;

    VentaController(VentaView& view, VentaService& venta_service, FacturacionService& facturacion_service,
                    IProductoRepository& producto_repo, ClienteService& cliente_service,
                    IFormaPagoRepository& forma_pago_repo, CuentaCorrienteService& cuenta_corriente_service,
                    MotorPromocionesService& motor_promociones_service, std::shared_ptr<AppConfig> config,
                    Usuario usuario, int punto_venta, MercadoPagoService* mercado_pago_service = nullptr,
                    IUsuarioRepository* usuario_repo = nullptr, ExtrasVentaController extras = {},
                    QObject* parent = nullptr);
    ~VentaController() override;

    // ---- operations of the main window ----
    void set_caja(const std::optional<Caja>& caja);
    void refrescar_visibilidad_panel_rapido();
    void enfocar_busqueda();
    void cambiar_cliente();
    void asignar_cliente(const Cliente& cliente);
    void agregar_producto(const Producto& producto);
    void refrescar_sugerencias();
    void nueva_pestana();
    void quitar_item_seleccionado();
    void aplicar_descuento_general();
    void aplicar_descuento_linea();
    void reimprimir_ultimo_ticket();
    void cancelar_venta_actual();
    void confirmar_cobro();

    // ---- state, for the page and for tests ----
    const std::vector<_Pestana>& pestanas() const { return pestanas_; }
    int indice_activo() const { return activo_; }
    const std::optional<Caja>& caja() const { return caja_; }
    const std::optional<Venta>& ultima_venta() const { return ultima_venta_; }

    // ---- dialogs, replaceable for tests ----
    std::function<bool(SeleccionarClienteDialog&)> ejecutar_selector_cliente;
    std::function<bool(CobroDialog&)> ejecutar_cobro;
    std::function<bool(DescuentoGeneralDialog&)> ejecutar_descuento_general;
    std::function<bool(EditarSubtotalDialog&)> ejecutar_subtotal;
    std::function<bool(PromocionesVentaDialog&)> ejecutar_promociones;
    // The combo description (name, description) until closed.
    std::function<void(const QString&, const QString&)> mostrar_combo;
    // The change window (change, total).
    std::function<void(const Dinero&, const Dinero&)> mostrar_vuelto_venta;
    // A passing message.
    std::function<void(const QString&)> mostrar_aviso;
    // The line discount input (title, label, current value); none when cancelled.
    std::function<std::optional<Decimal>(const QString&, const QString&, const Decimal&)> pedir_descuento_linea;

signals:
    void venta_confirmada();

private:
    // The error sound and a warning with the error's message.
    void avisar_error(const QString& titulo, const std::exception& e);
    // tabs and register
    _Pestana pestana_nueva();
    _Pestana* pestana_activa();
    void seleccionar_pestana(int indice);
    void cerrar_pestana(int indice);
    void refrescar_pestanas();
    void sincronizar_vista();
    void cerrar_o_vaciar_pestana();
    void registrar_pestanas(const char* evento);
    bool _autorizar_descarte(const Venta& venta, const QString& titulo);
    Usuario _usuario_actual() const;
    void _set_cliente(const std::optional<Cliente>& cliente);

    // entry and line edits
    void on_texto_busqueda(const QString& texto);
    void buscar_sugerencias_pendientes();
    void buscar_sugerencias(const QString& texto);
    void on_producto_confirmado(const QString& texto, const Producto& producto);
    void on_buscar_producto(const QString& texto);
    void on_producto_rapido(const Producto& producto);
    std::optional<std::pair<Producto, Decimal>> _resolver_producto_pesable(const QString& texto);
    void _agregar_producto_al_carrito(const Producto& producto, const Decimal& cantidad);
    bool es_linea(int fila) const;
    void aviso_cantidad_invalida(const Producto& producto);
    void on_cantidad_editada(int fila, const QString& texto);
    void cambiar_cantidad(int fila, const Decimal& cantidad);
    void on_precio_editado(int fila, const QString& texto);
    void on_editar_subtotal(int fila);
    void on_eliminar_item(int fila);
    void _quitar_item(std::size_t indice);
    void _refrescar_carrito();
    void despues_de_cambio();

    // promotions and discounts
    std::vector<FormaPago> formas_activas();
    std::vector<int64_t> ids_formas_activas();
    void _recalcular_promociones(const std::optional<std::vector<int64_t>>& forma_pago_ids, bool pagos_reales = false);
    void _reaplicar_descuento_manual();
    void quitar_descuento_manual(_Pestana& p);
    void on_ver_promociones();
    bool _codigo_supervisor_valido(const QString& codigo);
    void _actualizar_vista_promociones();
    FechaHoraLocal ahora_local() const;
    static std::chrono::local_days dia_local(FechaHoraLocal momento);

    // checkout
    void solicitar_cobro(const QString& hint);
    std::optional<std::vector<Pago>> pagos_cuenta_corriente(const _Pestana& p, const Dinero& total,
                                                            const std::vector<FormaPago>& todas);
    std::optional<std::vector<Pago>> abrir_cobro(_Pestana& p, const Dinero& total, const QString& hint,
                                                 const std::vector<FormaPago>& activas);
    bool decidir_impresion();
    void error_post_cobro(const Venta& venta, const std::string& error);

    VentaView& view_;
    VentaService& venta_service_;
    FacturacionService& facturacion_;
    IProductoRepository& productos_;
    ClienteService& clientes_;
    IFormaPagoRepository& formas_pago_;
    CuentaCorrienteService& cuentas_;
    MotorPromocionesService& promociones_;
    std::shared_ptr<AppConfig> config_;
    Usuario usuario_;
    int punto_venta_;
    MercadoPagoService* mercado_pago_;
    IUsuarioRepository* usuarios_;
    ExtrasVentaController extras_;
    Sonidos* sonidos_;

    std::optional<Venta> ultima_venta_;
    QPointer<CobroDialog> cobro_;  // the payment dialog, kept from the first collection on
    // The payment methods and local day of the payment dialog's last promotion answer.
    struct EvaluacionCobro {
        std::vector<int64_t> formas;
        std::chrono::local_days dia;
    };
    std::optional<EvaluacionCobro> evaluado_en_cobro_;
    std::optional<Caja> caja_;
    std::vector<_Pestana> pestanas_;
    int activo_ = -1;
    // The suggestions follow the text typed last, once the keys already queued are handled.
    QString texto_sugerencias_;
    bool sugerencias_pendientes_ = false;
};

// "2.5" from a decimal: plain notation without trailing zeros.
QString texto_decimal_sin_ceros(const Decimal& valor);

// A unit price typed in the money format of its cell ("$ 1.234,50"): "$" and thousands dots
// removed, "," as decimal point, rounded to cents. None when unreadable; a price past the price
// column is refused with DatosInvalidosError ("El precio supera el máximo de ...").
std::optional<Dinero> leer_precio_celda(const QString& texto);

}  // namespace varnel
