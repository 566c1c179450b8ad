#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/entities/auditoria.h"
#include "domain/entities/cliente.h"
#include "domain/entities/mozo.h"
#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/ports/bloqueo_mesas.h"
#include "domain/ports/password_hasher.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/comanda_repository.h"
#include "domain/repositories/mozo_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/repositories/venta_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "domain/value_objects/decimal.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "services/estado_mesa.h"
#include "services/motor_promociones_service.h"
#include "services/venta_service.h"

namespace varnel {

// The counter's table number; tables are 1 to `mesas.cantidad`.
inline constexpr int MOSTRADOR = 0;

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
    // Runs one write under the tables' locks; whatever a failure left uncommitted is rolled back.
    template <class F>
    decltype(auto) escribir(std::initializer_list<int> mesas, F&& trabajo);
    Venta abrir_o_traer_bloqueada(int mesa_numero, const Usuario& usuario, std::optional<int64_t> mozo_id);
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
    IBloqueoMesas& bloqueo_;
    const IPasswordHasher& hasher_;
    const IZonaHoraria& zona_;
    RelojSistema reloj_sistema_;
    const IReloj& reloj_;
};

}  // namespace varnel
