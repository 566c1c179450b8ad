#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/entities/auditoria.h"
#include "domain/entities/cliente.h"
#include "domain/entities/enums.h"
#include "domain/entities/mozo.h"
#include "domain/entities/pago.h"
#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/ports/bloqueo_mesas.h"
#include "domain/ports/password_hasher.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/comanda_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/mozo_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/repositories/venta_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/estado_mesa.h"
#include "services/motor_promociones_service.h"
#include "services/venta_service.h"

namespace varnel {

// The counter's table number; tables are 1 to `mesas.cantidad`.
inline constexpr int MOSTRADOR = 0;

// One payment of a split bill.
struct ResultadoCobroParcial {
    // The order as stored after the payment, or the confirmed sale when it settled the table.
    Venta venta;
    bool saldada = false;
    Dinero saldo_pendiente{};  // 0 when settled
    Dinero vuelto{};           // 0 when not settled
};

// The promotion in use when a table is charged, with how it was chosen and the exclusions made
// on the table: their record of use commits with the charge.
struct PromocionesDelCobro {
    std::optional<PromocionCandidata> aplicada{};
    OpcionesAplicacion opciones{};
};

struct DependenciasComandaService {
    IVentaRepository& venta_repo;
    VentaService& venta_service;
    CajaService& caja_service;
    IClienteRepository& cliente_repo;
    IUnitOfWork& unit_of_work;
    const AppConfig& config;  // live: read at every operation
    IAuditoriaRepository& auditoria_repo;
    MotorPromocionesService& motor_promociones_service;
    IMozoRepository& mozo_repo;
    IComandaRepository& comanda_repo;
    IUsuarioRepository& usuario_repo;
    Autorizador& autorizador;
    // A partial payment on current account is checked against them before it is recorded.
    IFormaPagoRepository& forma_pago_repo;
    CuentaCorrienteService& cuenta_corriente_service;
    // The process-wide locks of this data base's tables.
    IBloqueoMesas& bloqueo_mesas;
    // Verifies supervisor codes.
    const IPasswordHasher& password_hasher;
    // The local time that promotions' time windows are judged by.
    const IZonaHoraria& zona_horaria;
    const IReloj* reloj = nullptr;  // the system clock when null
};

// The open orders of the tables ("comandas"): ordinary sales that carry a table number. Every
// operation starts from the data base (the desktop and the waiters' server each change them on
// their own contexts); each write holds the table's lock from its read to its commit and commits
// before it returns, and returns the order as stored.
class ComandaService {
public:
    explicit ComandaService(const DependenciasComandaService& dependencias);
    ComandaService(const ComandaService&) = delete;
    ComandaService& operator=(const ComandaService&) = delete;

    // ---- Reads (no permission, nothing written)

    // The counter first, then tables 1 to `mesas.cantidad`.
    std::vector<EstadoMesa> estado_salon();
    // The table's open order, or none; the number is validated.
    std::optional<Venta> obtener(int mesa_numero);
    // The table's open order; ComandaNoEncontradaError when the table is free.
    Venta _traer_obligatorio(int mesa_numero);
    std::vector<Mozo> listar_mozos_activos();
    // The waiter's name (inactive ones too), or none.
    std::optional<std::string> nombre_mozo(std::optional<int64_t> mozo_id);
    std::optional<Cliente> obtener_cliente(std::optional<int64_t> cliente_id);
    // Whether the code is the supervisor code of any active user.
    bool es_codigo_supervisor(std::optional<std::string_view> codigo);
    bool hay_codigo_supervisor_configurado();
    // The desktop's waiter rule: the waiter to open or enter the table with, or none.
    std::optional<int64_t> resolver_mozo_para_mesa(int mesa_numero, std::optional<std::string_view> codigo_mozo);
    // The waiters' server rule: MesaDeOtroMozoError when the order belongs to another waiter.
    void verificar_mozo_para_mesa(int mesa_numero, std::optional<int64_t> mozo_id);

    // ---- Writes

    // The open order unchanged (`mozo_id` ignored), or a new one, committed.
    Venta abrir_o_traer(int mesa_numero, const Usuario& usuario, std::optional<int64_t> mozo_id = std::nullopt);
    Venta reasignar_mozo(int mesa_numero, int64_t mozo_id, const Usuario& usuario);
    // Opens a free table first; that opening stays committed when the addition is refused.
    Venta agregar_item(int mesa_numero, const Producto& producto, const Decimal& cantidad, const Usuario& usuario,
                       const std::optional<std::string>& nota = std::nullopt,
                       std::optional<int64_t> mozo_id = std::nullopt);
    Venta actualizar_cantidad_item(int mesa_numero, int indice, const Decimal& cantidad, const Usuario& usuario);
    // The desktop asks for `exigir_permiso`; the waiters' server does not.
    Venta quitar_item(int mesa_numero, int indice, const Usuario& usuario,
                      const std::optional<std::string>& codigo_supervisor = std::nullopt,
                      bool exigir_permiso = false);
    Venta set_nota_item(int mesa_numero, int indice, const std::optional<std::string>& nota);
    Venta set_nota_mesa(int mesa_numero, const std::optional<std::string>& nota);
    Venta set_cliente(int mesa_numero, std::optional<int64_t> cliente_id);
    Venta marcar_incluido_en_menu(int mesa_numero, int indice, bool incluido, const Usuario& usuario);
    // None when grouping is off or the table is free; else the order, saved when lines merged.
    std::optional<Venta> agrupar_lineas(int mesa_numero);

    // ---- Promotions and discounts

    // The promotions whose conditions the order meets now; `pagos_reales`: the given methods
    // are those it is being paid with, after the methods of the payments already recorded.
    std::vector<PromocionCandidata> evaluar_candidatas_promocion(
        int mesa_numero, const std::optional<std::vector<int64_t>>& forma_pago_ids = std::nullopt,
        bool pagos_reales = false);
    // Stores the best candidate's discount (0 without one) and returns it.
    std::optional<PromocionCandidata> aplicar_mejor_promocion(
        int mesa_numero, const std::optional<std::vector<int64_t>>& forma_pago_ids = std::nullopt);
    // A whole-order discount by percentage or amount, cut to the caps; stores nothing.
    ResultadoDescuentoGeneral calcular_descuento_manual(int mesa_numero, const Decimal& valor, const Usuario& usuario,
                                                        bool por_monto);
    ResultadoDescuentoGeneral aplicar_descuento_item(int mesa_numero, int indice, const Decimal& porcentaje,
                                                     const Usuario& usuario);
    // Any open state; an amount above the lines' subtotals is refused by the save.
    Venta fijar_descuento(int mesa_numero, const Dinero& descuento);

    // ---- How an order ends

    // Deletes an order left without lines, payments or table note (annuls it when kitchen
    // tickets point to it); whether it did.
    bool descartar_si_vacia(int mesa_numero);
    // Every line to the destination (opened with the origin's waiter when free); the destination.
    Venta trasladar_mesa(int origen, int destino, const Usuario& usuario);
    // Line index to quantity moved; the origin as it remains, or none when it emptied and went.
    std::optional<Venta> trasladar_items(int origen, int destino, const std::map<int, Decimal>& cantidades,
                                         const Usuario& usuario);
    // "borrador" with lines to "a_pagar".
    Venta cerrar_mesa(int mesa_numero, const Usuario& usuario);
    // "a_pagar" back to "borrador" with any active user's supervisor code.
    Venta reabrir_mesa(int mesa_numero, std::string_view codigo_supervisor, const Usuario& usuario);
    // An order without payments to "anulada" with a supervisor code.
    void anular_comanda(int mesa_numero, std::string_view codigo_supervisor, const Usuario& cajero);
    // The voucher the order would be charged with now; none with invoicing off or a free table.
    std::optional<TipoComprobante> comprobante_previsto(int mesa_numero);
    // `pagos` covers what remains; the recorded payments join them in one collection, in the
    // register open now.
    ResultadoCobro cobrar(int mesa_numero, const std::vector<Pago>& pagos, const Usuario& usuario,
                          const PromocionesDelCobro& promociones = {});
    // Recorded on the order until the payments reach the total, which charges it as `cobrar`.
    ResultadoCobroParcial cobrar_parcial(int mesa_numero, const Pago& pago, const Usuario& usuario,
                                         const PromocionesDelCobro& promociones = {});

private:
    // An audit record of the order, written in the save's transaction.
    struct Auditoria {
        int64_t usuario_id;
        std::string accion;
        DetalleAuditoria detalle;
    };

    void _validar_mesa(int mesa_numero) const;
    bool en_rango(int mesa_numero) const;
    // The open order of a table in range; a number out of range reads as a free table.
    std::optional<Venta> abierta_si_en_rango(int mesa_numero);
    // Saves the order whole with its audit records and commits; rolls back and rethrows on failure.
    Venta _persistir(const Venta& venta, const std::vector<Auditoria>& auditorias = {});
    // The same save, staged in the caller's transaction.
    Venta _guardar(const Venta& venta, const std::vector<Auditoria>& auditorias = {});
    // Runs one write under the tables' locks; whatever a failure left uncommitted is rolled back.
    template <class F>
    decltype(auto) escribir(std::initializer_list<int> mesas, F&& trabajo);
    Venta abrir_o_traer_bloqueada(int mesa_numero, const Usuario& usuario, std::optional<int64_t> mozo_id);
    std::vector<PromocionCandidata> evaluar(const Venta& venta, std::optional<std::vector<int64_t>> forma_pago_ids,
                                            bool pagos_reales);
    bool descartar_bloqueada(int mesa_numero);
    // The origin of a move to another table: open, in "borrador".
    Venta origen_de_traslado(int origen, int destino);
    // The destination of a move, opened with the origin's waiter when free: in "borrador".
    Venta destino_de_traslado(int destino, const Usuario& usuario, std::optional<int64_t> mozo_id);
    // Refuses a code that is no active user's supervisor code.
    void verificar_codigo_supervisor(std::string_view codigo);
    Caja caja_para_cobrar();
    std::optional<Cliente> _cliente_para_facturar(const Venta& venta);
    void _fijar_comprobante(Venta& venta);
    // The whole collection of the order with `pagos`, in one transaction with the record of use.
    ResultadoCobro liquidar(Venta& venta, const Caja& caja, const std::vector<Pago>& pagos, const Usuario& usuario,
                            const PromocionesDelCobro& promociones);
    // A current-account part of the recorded payments needs the order's customer and its room.
    void verificar_cuenta_corriente(const Venta& venta, const std::vector<Pago>& pagos);
    FechaHoraLocal ahora_local() const;
    bool agrupar_iguales() const;
    std::string nombre_o_otro(std::optional<int64_t> mozo_id);

    IVentaRepository& ventas_;
    VentaService& venta_service_;
    CajaService& caja_service_;
    IClienteRepository& clientes_;
    IUnitOfWork& uow_;
    const AppConfig& config_;
    IAuditoriaRepository& auditoria_;
    MotorPromocionesService& motor_;
    IMozoRepository& mozos_;
    IComandaRepository& comandas_;
    IUsuarioRepository& usuarios_;
    Autorizador& autorizador_;
    IFormaPagoRepository& formas_pago_;
    CuentaCorrienteService& cuentas_;
    IBloqueoMesas& bloqueo_;
    const IPasswordHasher& hasher_;
    const IZonaHoraria& zona_;
    RelojSistema reloj_sistema_;
    const IReloj& reloj_;
};

}  // namespace varnel
