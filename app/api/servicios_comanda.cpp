/*
 * Builds the repositories and services of one request over a single database context, and lets
 * several service calls be written as one transaction. The graph creates and owns the parts, then
 * hands out a bundle through which callers reach the services. For a grouped write it takes the
 * table's lock, switches the unit of work to savepoints, runs the given work and commits once at
 * the end. This works because the services share one unit of work and one lock wrapper, so
 * switching those two changes how they all behave without their knowing.
 */
#include "api/servicios_comanda.h"

#include <algorithm>
#include <optional>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_comanda_repository.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_mozo_sesion_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"
#include "infrastructure/repositories/sql_promocion_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "log/log.h"
#include "services/auth_service.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "services/comanda_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/motor_comandas_service.h"
#include "services/motor_promociones_service.h"
#include "services/mozo_sesion_service.h"
#include "services/stock_service.h"
#include "services/venta_service.h"

namespace varnel {

namespace {

// The unit of work of one request. While it groups (`EscrituraUnica`), each commit of a service
// call becomes the end of a savepoint of one transaction and each rollback undoes only what
// came after the last of them, so the calls keep and drop what they did as on their own, and
// the disk sees one commit.
class UnidadDeLaPeticion : public IUnitOfWork {
public:
    explicit UnidadDeLaPeticion(Contexto& ctx) : real_(ctx) {}

    void commit() override {
        // Releasing the savepoint keeps the work of the call that just ended, and opening another
        // gives the next rollback a place to return to. If call A commits and call B then rolls
        // back, B's changes go and A's stay.
        if (!agrupando_) return real_.commit();
        real_.liberar_punto();
        real_.abrir_punto();
    }
    void rollback() override {
        if (!agrupando_) return real_.rollback();
        // A new savepoint is opened after going back, because the calls that follow, and terminar
        // at the end, count on finding one open.
        real_.volver_al_punto();
        real_.abrir_punto();
    }
    // This query and the three savepoint calls below go to the real unit in both modes; grouping
    // changes the meaning of commit and rollback alone.
    bool en_transaccion() const override { return real_.en_transaccion(); }
    void abrir_punto() override { real_.abrir_punto(); }
    void liberar_punto() override { real_.liberar_punto(); }
    void volver_al_punto() override { real_.volver_al_punto(); }

    // The first savepoint is opened before the flag is set, because from then on commit and
    // rollback take it for granted that there is one to end. If opening it throws, the flag stays
    // false and the unit keeps its plain behaviour.
    void agrupar() {
        real_.abrir_punto();
        agrupando_ = true;
    }
    // Keeps what the calls committed, drops what came after it, and commits.
    void terminar(bool con_fallo) {
        // Cleared first, so the unit is back to plain commits even if a call below throws.
        agrupando_ = false;
        // The commit below runs after a failure too. If a first call committed and a second threw
        // halfway, the first one's savepoint was already released and gets written, and only the
        // second one's part is undone.
        if (con_fallo) {
            real_.volver_al_punto();
        } else {
            real_.liberar_punto();
        }
        real_.commit();
    }

private:
    SqlUnitOfWork real_;
    bool agrupando_ = false;
};

// The tables' locks as one request sees them: a table it already holds for a grouped write is
// not locked again by the service calls inside it.
class BloqueoDeLaPeticion : public IBloqueoMesas {
public:
    explicit BloqueoDeLaPeticion(IBloqueoMesas& real) : real_(real) {}

    Bloqueo bloquear(std::initializer_list<int> mesas) override {
        // With table 5 held, {5} or {5, 5} gets an empty Bloqueo, since the outer holder already
        // keeps the real lock. Another number in the list sends the whole list to the real lock,
        // as does a call made while no table is held.
        if (tomada_ && std::all_of(mesas.begin(), mesas.end(), [&](int m) { return m == *tomada_; })) return {};
        return real_.bloquear(mesas);
    }

    Bloqueo tomar(int mesa) {
        // The mark is set only once the real lock has been obtained, so an exception while locking
        // leaves no table marked as held. The caller must keep the returned Bloqueo alive for the
        // whole write.
        Bloqueo b = real_.bloquear({mesa});
        tomada_ = mesa;
        return b;
    }
    // Forgets the mark only; the real lock stays with the Bloqueo that tomar handed out.
    void soltar() { tomada_.reset(); }

private:
    IBloqueoMesas& real_;
    // Empty outside a grouped write; it can name one table at a time.
    std::optional<int> tomada_;
};

}  // namespace

// In dependency order: every member is built from the ones above it.
struct GrafoComanda::Partes {
    // The services receive uow and bloqueo, the wrappers, and not the real unit of work or
    // r.bloqueo_mesas. A new service wired to the real ones would commit on its own or try to lock
    // the held table again in the middle of a grouped write. Waiters' codes go through
    // hasher_codigos_mozo, while the sale and order services get password_hasher, so the two must
    // not be swapped.
    Partes(Contexto& ctx, const RecursosComanda& r)
        : recursos(r),
          productos(ctx),
          ventas(ctx, productos),
          rubros(ctx),
          clientes(ctx),
          formas_pago(ctx),
          cajas(ctx),
          movimientos(ctx),
          auditoria(ctx),
          autorizacion(ctx),
          usuarios(ctx),
          cuentas(ctx),
          promociones(ctx),
          aplicaciones(ctx),
          mozos(ctx, r.hasher_codigos_mozo),
          sesiones(ctx),
          comandas(ctx),
          comanderas(ctx),
          uow(ctx),
          bloqueo(r.bloqueo_mesas),
          autorizador(autorizacion),
          auth(usuarios, &verificar_password),
          caja(cajas, autorizador, uow, auditoria, r.reloj),
          stock(productos, movimientos, autorizador, uow),
          cuenta_corriente(cuentas, clientes, caja, autorizador, uow),
          venta(DependenciasVentaService{.venta_repo = ventas,
                                         .stock_service = stock,
                                         .caja_service = caja,
                                         .forma_pago_repo = formas_pago,
                                         .autorizador = autorizador,
                                         .unit_of_work = uow,
                                         .auditoria_repo = auditoria,
                                         .cliente_repo = clientes,
                                         .cuenta_corriente_service = cuenta_corriente,
                                         .config = r.config,
                                         .usuario_repo = &usuarios,
                                         .password_hasher = &r.password_hasher,
                                         .reloj = r.reloj}),
          motor_promociones(promociones, aplicaciones, auth, autorizador, uow, r.zona_horaria, r.reloj),
          comanda(DependenciasComandaService{.venta_repo = ventas,
                                             .venta_service = venta,
                                             .caja_service = caja,
                                             .cliente_repo = clientes,
                                             .unit_of_work = uow,
                                             .config = r.config,
                                             .auditoria_repo = auditoria,
                                             .motor_promociones_service = motor_promociones,
                                             .mozo_repo = mozos,
                                             .comanda_repo = comandas,
                                             .usuario_repo = usuarios,
                                             .autorizador = autorizador,
                                             .forma_pago_repo = formas_pago,
                                             .cuenta_corriente_service = cuenta_corriente,
                                             .bloqueo_mesas = bloqueo,
                                             .password_hasher = r.password_hasher,
                                             .zona_horaria = r.zona_horaria,
                                             .reloj = r.reloj}),
          motor_comandas(DependenciasMotorComandas{.comanda_repo = comandas,
                                                   .comandera_repo = comanderas,
                                                   .venta_repo = ventas,
                                                   .rubro_repo = rubros,
                                                   .mozo_repo = mozos,
                                                   .impresora_comandera = r.impresora_comandera,
                                                   .auditoria_repo = auditoria,
                                                   .unit_of_work = uow,
                                                   .bloqueo_mesas = bloqueo,
                                                   .reloj = r.reloj}),
          mozo_sesion(DependenciasMozoSesionService{.mozo_sesion_repo = sesiones,
                                                    .mozo_repo = mozos,
                                                    .unit_of_work = uow,
                                                    .config = r.config,
                                                    .tokens = r.tokens,
                                                    .reloj = r.reloj}) {}

    // C++ initialises members in the order declared here, whatever the order of the constructor's
    // list, so a new member goes below everything it takes. Moving comanda above venta, for
    // example, would hand it a reference to a service not yet built. Destruction runs the other
    // way, so the services go before the repositories they use. recursos is only a reference and
    // must outlive the graph.
    const RecursosComanda& recursos;
    SqlProductoRepository productos;
    SqlVentaRepository ventas;
    SqlRubroRepository rubros;
    SqlClienteRepository clientes;
    SqlFormaPagoRepository formas_pago;
    SqlCajaRepository cajas;
    SqlStockMovimientoRepository movimientos;
    SqlAuditoriaRepository auditoria;
    SqlAutorizacionRepository autorizacion;
    SqlUsuarioRepository usuarios;
    SqlCuentaCorrienteRepository cuentas;
    SqlPromocionRepository promociones;
    SqlPromocionAplicacionRepository aplicaciones;
    SqlMozoRepository mozos;
    SqlMozoSesionRepository sesiones;
    SqlComandaRepository comandas;
    SqlComanderaRepository comanderas;
    UnidadDeLaPeticion uow;
    BloqueoDeLaPeticion bloqueo;
    Autorizador autorizador;
    AuthService auth;
    CajaService caja;
    StockService stock;
    CuentaCorrienteService cuenta_corriente;
    VentaService venta;
    MotorPromocionesService motor_promociones;
    ComandaService comanda;
    MotorComandasService motor_comandas;
    MozoSesionService mozo_sesion;
};

// Partes stays at one heap address for its whole life, which matters because its services are
// wired to sibling members; copying or moving it would leave them tied to the old ones.
GrafoComanda::GrafoComanda(Contexto& contexto, const RecursosComanda& recursos)
    : partes_(std::make_unique<Partes>(contexto, recursos)) {}

// Defined here, where Partes is a complete type: unique_ptr cannot destroy an incomplete one, so
// the destructor cannot be defaulted in a header that only declares Partes.
GrafoComanda::~GrafoComanda() = default;

// Passes the graph's own repositories, so the lookup runs on the same context as the rest of the
// request.
Usuario GrafoComanda::resolver_operador(const std::string& configurado) {
    return _resolver_usuario_operador(partes_->usuarios, partes_->autorizacion, configurado);
}

// The bundle carries a pointer back to this graph, so it must not be used after the graph is gone.
ServiciosComanda GrafoComanda::servicios(Usuario operador) {
    Partes& p = *partes_;
    return ServiciosComanda{.escritura_unica = this,
                            .comanda_service = p.comanda,
                            .motor_comandas_service = p.motor_comandas,
                            .mozo_sesion_service = p.mozo_sesion,
                            .producto_repo = p.productos,
                            .rubro_repo = p.rubros,
                            .forma_pago_repo = p.formas_pago,
                            .impresora = p.recursos.impresora,
                            .usuario_operador = std::move(operador)};
}

// The lock is taken before the grouping starts, and the local bloqueo lives until the function is
// left, after terminar has run on either path. Whoever gets the table's lock next therefore finds
// the write already finished. Calls must not be nested: the wrappers keep a single mark and a
// single flag, and an inner call would clear both while the outer work is still running.
void GrafoComanda::en_una_escritura(int mesa_numero, const std::function<void()>& trabajo) {
    Partes& p = *partes_;
    const IBloqueoMesas::Bloqueo bloqueo = p.bloqueo.tomar(mesa_numero);
    p.uow.agrupar();
    try {
        trabajo();
    } catch (...) {
        p.bloqueo.soltar();
        // What the calls had committed inside trabajo is still written, as it would be without
        // grouping. If that fails as well, the second error is only logged, and the final throw
        // passes on the one from trabajo, which is the cause the caller needs to see.
        try {
            p.uow.terminar(true);
        } catch (const std::exception& e) {
            log_excepcion(e, "No se pudo confirmar lo escrito antes de la falla en la mesa {}", mesa_numero);
        }
        throw;
    }
    // Only the mark is cleared here, not the lock. An exception from the commit that follows is
    // not caught, so the caller learns that the write did not go through.
    p.bloqueo.soltar();
    p.uow.terminar(false);
}

// Lets a holder of the bundle group its writes without knowing the graph. escritura_unica has to
// be the graph that made the bundle, since that one controls the unit of work these services use.
void ServiciosComanda::en_una_escritura(int mesa_numero, const std::function<void()>& trabajo) {
    escritura_unica->en_una_escritura(mesa_numero, trabajo);
}

// The graph keeps a reference to recursos, so a temporary passed here would leave it dangling once
// the full expression ends.
std::unique_ptr<GrafoComanda> construir_servicios_comanda(Contexto& contexto, const RecursosComanda& recursos) {
    return std::make_unique<GrafoComanda>(contexto, recursos);
}

// Returns an active user whose role may create sales, or throws. A configured name is binding: if
// that user is missing, inactive or lacks the permission, the call fails even when other users
// would qualify. Only an empty name leads to the search through the active users.
Usuario _resolver_usuario_operador(IUsuarioRepository& usuarios, IAutorizacionRepository& autorizacion,
                                   const std::string& configurado) {
    if (!configurado.empty()) {
        std::optional<Usuario> u = usuarios.obtener_por_username(configurado);
        // Testing !u first keeps u->activo from reading an empty optional. A missing user and an
        // inactive one get the same message.
        if (!u || !u->activo) {
            throw PermisoDenegadoError("El usuario '" + configurado +
                                       "' de mozos.usuario_operador no existe o está inactivo.");
        }
        if (!autorizacion.rol_tiene_permiso(u->rol_id, permisos::VENTAS_CREAR)) {
            throw PermisoDenegadoError("El usuario '" + configurado +
                                       "' de mozos.usuario_operador no tiene el permiso ventas.crear.");
        }
        return std::move(*u);
    }
    // The first match wins, so the order of listar_activos decides: if the second and third users
    // have the permission, the second is returned. u can be moved from because the list is
    // discarded on return.
    for (Usuario& u : usuarios.listar_activos()) {
        if (autorizacion.rol_tiene_permiso(u.rol_id, permisos::VENTAS_CREAR)) return std::move(u);
    }
    throw PermisoDenegadoError(
        "No hay ningún usuario activo con permiso para operar la comanda (ventas.crear). Configurá "
        "'mozos.usuario_operador' o creá un usuario con ese rol.");
}

}  // namespace varnel
