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
#include "services/estado_mesa.h"
#include "services/motor_comandas_service.h"
#include "services/motor_promociones_service.h"
#include "ui/views/mesas/mesa_vista.h"

namespace varnel {

class ClienteService;
class ComandaService;
class FacturacionService;
class IImpresora;
class MesasView;
class SeleccionarClienteDialog;
class Sonidos;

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

// A table's promotions as last evaluated, in memory only.
struct _EstadoPromoMesa {
    std::vector<PromocionCandidata> candidatas;
    std::optional<PromocionCandidata> seleccionada;
};

// Seams and helpers of the salon screen beyond its collaborators; all optional.
struct ExtrasMesasController {
    // The change counter of the waiters' writes; none: never moves.
    std::function<int64_t()> revision{};
    // Whether a modal dialog of the application is open; none: QApplication's.
    std::function<bool()> hay_dialogo_modal{};
    Sonidos* sonidos = nullptr;           // none: the controller's own
    const IReloj* reloj = nullptr;        // none: the system clock
    const IZonaHoraria* zona = nullptr;   // none: line times are shown in UTC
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

    // shared routines
    std::optional<Venta> _comanda_actual();
    bool _codigo_supervisor_valido(const QString& codigo);
    bool _hay_caja();
    // Whether the code is a supervisor's; else the error sound and "Código inválido".
    bool es_supervisor(const QString& codigo);
    // The kitchen send of the table; none after a failure (shown) or a vanished order.
    std::optional<ResultadoEnvioComanda> enviar(int mesa, bool recargar_sin_comanda);
    void _reevaluar_promociones(int mesa);
    void avisar(const QString& titulo, const std::exception& e, bool con_sonido);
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
