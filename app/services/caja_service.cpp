/*
 * Runs each cash-register operation in one order: permission first, then the checks on amounts and
 * text, and only then a transaction that changes the register and saves it. The public operations
 * that change a passed register and commit go through `guardado`, which keeps the object in memory
 * in step with what was stored. Both ways of closing meet in `cerrar_y_guardar`, so the caller's
 * hook runs inside the transaction in either case. `registrar_movimiento` and `agregar_movimiento`
 * open no transaction of their own and are meant to run inside the caller's.
 */
#include "services/caja_service.h"

#include <utility>

#include "domain/entities/auditoria.h"
#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "domain/value_objects/precision_numerica.h"

namespace varnel {

namespace {

constexpr const char* CONCEPTO_RETIRO_AUTOMATICO = "Retiro automático de cierre de caja";
// Used for both refusals in `agregar_movimiento`, so a register without an id and one that is no
// longer open read the same to the caller.
constexpr const char* MENSAJE_CAJA_NO_ABIERTA =
    "No se pueden registrar movimientos en una caja que no está abierta";

}  // namespace

// Without a clock, `reloj_` refers to this object's own `reloj_sistema_`. A copied service would
// keep pointing into the original, which is why the class cannot be copied. A clock passed in must
// outlive the service.
CajaService::CajaService(ICajaRepository& caja_repo, Autorizador& autorizador,
                         IUnitOfWork& unit_of_work, IAuditoriaRepository& auditoria_repo,
                         const IReloj* reloj)
    : cajas_(caja_repo),
      autorizador_(autorizador),
      uow_(unit_of_work),
      auditoria_(auditoria_repo),
      reloj_(reloj ? *reloj : reloj_sistema_) {}

// The return type is deduced, so this definition has to stay above the methods that call it.
template <class F>
auto CajaService::guardado(Caja& caja, F&& cambios) {
    // Copied before the work starts, because `cambios` changes `caja` directly and a rollback only
    // reaches the stored data. Without the copy, a failed close would leave the caller holding a
    // register that looks closed.
    const Caja antes = caja;
    try {
        return en_transaccion(uow_, std::forward<F>(cambios));
    } catch (...) {
        caja = antes;
        throw;
    }
}

std::optional<Caja> CajaService::obtener_caja_abierta() { return cajas_.obtener_abierta(); }

std::optional<Caja> CajaService::obtener_por_id(int64_t caja_id) {
    return cajas_.obtener_por_id(caja_id);
}

std::vector<Caja> CajaService::listar_cajas_recientes(int limite) {
    return cajas_.listar_recientes(limite);
}

// Opening refuses a second open register. One pending approval does not count as open, so it does
// not block a new opening.
Caja CajaService::abrir_caja(const Dinero& monto_inicial, const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::CAJA_ABRIR);
    exigir_monto(monto_inicial, "El monto inicial");
    if (cajas_.obtener_abierta())
        throw CajaCerradaError("Ya hay una caja abierta; cerrala antes de abrir una nueva");
    return en_transaccion(uow_, [&] {
        // The register starts without an id; the returned object is the one `guardar` gives back.
        return cajas_.guardar(Caja(std::nullopt, monto_inicial, usuario.id.value()));
    });
}

// Takes its own snapshot because callers may use it outside `guardado`. The snapshot covers only
// failures inside this method: if the caller's transaction fails later, `caja` keeps the movement
// and the caller must restore it.
Caja CajaService::registrar_movimiento(Caja& caja, TipoMovimientoCaja tipo, const Dinero& monto,
                                       const std::string& concepto, const Usuario& usuario,
                                       std::optional<int64_t> venta_id) {
    exigir_maximo_monto(monto.monto(), "El monto del movimiento");
    const Caja antes = caja;
    try {
        caja.registrar_movimiento(MovimientoCaja{.tipo = tipo,
                                                 .monto = monto,
                                                 .concepto = concepto,
                                                 .usuario_id = usuario.id.value(),
                                                 .venta_id = venta_id});
        return cajas_.guardar(caja);
    } catch (...) {
        caja = antes;
        throw;
    }
}

MovimientoCaja CajaService::agregar_movimiento(const Caja& caja, TipoMovimientoCaja tipo,
                                              const Dinero& monto, const std::string& concepto,
                                              const Usuario& usuario,
                                              std::optional<int64_t> venta_id) {
    // A register that was never stored has no row to add the movement to.
    if (!caja.id()) throw CajaCerradaError(MENSAJE_CAJA_NO_ABIERTA);
    exigir_maximo_monto(monto.monto(), "El monto del movimiento");
    std::optional<MovimientoCaja> guardado =
        cajas_.agregar_movimiento(*caja.id(), MovimientoCaja{.tipo = tipo,
                                                          .monto = monto,
                                                          .concepto = concepto,
                                                          .usuario_id = usuario.id.value(),
                                                          .venta_id = venta_id});
    // An empty result means that the stored register was not open when the statement ran, even if
    // `caja` still says it is.
    if (!guardado) throw CajaCerradaError(MENSAJE_CAJA_NO_ABIERTA);
    return *std::move(guardado);
}

// The checks run before the transaction begins, so a refused movement touches neither the register
// nor the store. Permission comes first: a user without it gets that error whatever the data.
Caja CajaService::registrar_movimiento_manual(Caja& caja, TipoMovimientoCaja tipo,
                                              const Dinero& monto, const std::string& concepto,
                                              const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::CAJA_MOVIMIENTO_MANUAL);
    if (es_blanco(concepto))
        throw DatosInvalidosError("El motivo es obligatorio para un movimiento manual de caja");
    // Zero is refused as well as negatives. The direction comes from `tipo`, not from the sign.
    if (monto.monto().signo() <= 0) throw DatosInvalidosError("El monto debe ser mayor a cero");
    exigir_maximo_monto(monto.monto(), "El monto");
    // A failure while saving restores `caja` twice, first in `registrar_movimiento` and then in
    // `guardado`, to the same state. The outer restore is the one that also covers a failed
    // commit.
    return guardado(caja, [&] { return registrar_movimiento(caja, tipo, monto, concepto, usuario); });
}

// Must be called inside `guardado`, since it neither commits nor restores anything itself.
Caja CajaService::cerrar_y_guardar(Caja& caja, const Dinero& monto_declarado,
                                   const Usuario& usuario,
                                   const AntesDeConfirmar& antes_de_confirmar) {
    caja.cerrar(monto_declarado, usuario.id.value(), TOLERANCIA_DIFERENCIA_DEFAULT, reloj_);
    Caja guardada = cajas_.guardar(caja);
    // Comes after the save so that the hook sees the stored register. An empty hook is skipped,
    // because calling an empty `std::function` throws.
    if (antes_de_confirmar) antes_de_confirmar(guardada);
    return guardada;
}

Caja CajaService::cerrar_caja(Caja& caja, const Dinero& monto_declarado, const Usuario& usuario,
                              const AntesDeConfirmar& antes_de_confirmar) {
    autorizador_.requiere(usuario, permisos::CAJA_CERRAR);
    exigir_monto(monto_declarado, "El monto declarado");
    return guardado(caja,
                    [&] { return cerrar_y_guardar(caja, monto_declarado, usuario, antes_de_confirmar); });
}

// Example: with 1500 expected and 1480 declared, the withdrawal of 1480 leaves 20 expected, and
// closing with zero declared still shows the gap of 20. The shortage is not hidden by the
// withdrawal.
CierreConRetiro CajaService::cerrar_caja_con_retiro_automatico(
    Caja& caja, const Dinero& monto_declarado, const Usuario& usuario,
    const AntesDeConfirmar& antes_de_confirmar) {
    autorizador_.requiere(usuario, permisos::CAJA_CERRAR);
    exigir_monto(monto_declarado, "El monto declarado");
    return guardado(caja, [&] {
        const bool retira = monto_declarado.monto().signo() > 0;
        if (retira) {
            // Has to come before the close, as movements belong to an open register.
            caja.registrar_movimiento(MovimientoCaja{.tipo = TipoMovimientoCaja::EGRESO,
                                                     .monto = monto_declarado,
                                                     .concepto = CONCEPTO_RETIRO_AUTOMATICO,
                                                     .usuario_id = usuario.id.value()});
        }
        // The zero is in the currency of the declared amount.
        Caja guardada =
            cerrar_y_guardar(caja, Dinero::cero(monto_declarado.moneda()), usuario, antes_de_confirmar);
        std::optional<MovimientoCaja> retiro;
        // The withdrawal was the last movement added, so it is the last one in the stored
        // register. It is copied here, before `guardada` is moved into the result.
        if (retira) retiro = guardada.movimientos().back();
        return CierreConRetiro{std::move(guardada), std::move(retiro)};
    });
}

Caja CajaService::aprobar_cierre_con_diferencia(Caja& caja, const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::CAJA_CERRAR_CON_DIFERENCIA);
    return guardado(caja, [&] {
        caja.aprobar_cierre_con_diferencia(usuario.id.value());
        return cajas_.guardar(caja);
    });
}

// The reversal and its audit record share one transaction: if the audit write fails, the reversal
// is undone too and `caja` is restored.
Caja CajaService::anular_movimiento(Caja& caja, int64_t movimiento_id, const std::string& motivo,
                                    const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::CAJA_ANULAR_MOVIMIENTO);
    return guardado(caja, [&] {
        const int64_t usuario_id = usuario.id.value();
        caja.anular_movimiento(movimiento_id, motivo, usuario_id);
        Caja guardada = cajas_.guardar(caja);
        auditoria_.registrar(usuario_id, "anular_movimiento_caja", "movimiento_caja", movimiento_id,
                             DetalleAuditoria{{"motivo", motivo}, {"caja_id", guardada.id().value()}});
        return guardada;
    });
}

}  // namespace varnel
