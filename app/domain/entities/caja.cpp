/*
 * Carries a cash register from ABIERTA to CERRADA, either directly or through PENDIENTE_APROBACION
 * when the count differs too much. Movements can be added or reversed only while it is open, and
 * cerrar() works out the expected cash from them, so they must all be loaded before it is called.
 * Each state change checks the current state first and throws CajaCerradaError if it does not fit.
 */
#include "domain/entities/caja.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/texto.h"

namespace varnel {

Caja::Caja(std::optional<int64_t> id, Dinero monto_inicial, int64_t usuario_apertura_id,
           EstadoCaja estado)
    : id_(id),
      monto_inicial_(std::move(monto_inicial)),
      usuario_apertura_id_(usuario_apertura_id),
      estado_(estado) {}

// Takes the stored values as they are: nothing is checked or recomputed, so closed and pending
// registers can be rebuilt too.
Caja Caja::reconstruir(std::optional<int64_t> id, Dinero monto_inicial, int64_t usuario_apertura_id,
                       EstadoCaja estado, std::optional<InstanteUtc> fecha_apertura,
                       std::optional<InstanteUtc> fecha_cierre,
                       std::optional<int64_t> usuario_cierre_id,
                       std::optional<Dinero> monto_final_declarado,
                       std::optional<Dinero> monto_final_sistema, std::optional<Dinero> diferencia,
                       std::vector<MovimientoCaja> movimientos) {
    Caja caja(id, std::move(monto_inicial), usuario_apertura_id, estado);
    caja.fecha_apertura_ = fecha_apertura;
    caja.fecha_cierre_ = fecha_cierre;
    caja.usuario_cierre_id_ = usuario_cierre_id;
    caja.monto_final_declarado_ = std::move(monto_final_declarado);
    caja.monto_final_sistema_ = std::move(monto_final_sistema);
    caja.diferencia_ = std::move(diferencia);
    caja.movimientos_ = std::move(movimientos);
    return caja;
}

// Replaces the list in a copy, without appending to it; this object stays unchanged.
Caja Caja::con_movimientos(std::vector<MovimientoCaja> movimientos) const {
    Caja caja = *this;
    caja.movimientos_ = std::move(movimientos);
    return caja;
}

void Caja::registrar_movimiento(MovimientoCaja movimiento) {
    if (estado_ != EstadoCaja::ABIERTA)
        throw CajaCerradaError(
            "No se pueden registrar movimientos en una caja que no está abierta");
    movimientos_.push_back(std::move(movimiento));
}

// All checks run before the list is touched, so a refused reversal leaves the register as it was.
MovimientoCaja Caja::anular_movimiento(int64_t movimiento_id, const std::string& motivo,
                                       int64_t usuario_id) {
    if (estado_ != EstadoCaja::ABIERTA)
        throw CajaCerradaError("No se pueden anular movimientos de una caja que no está abierta");
    const auto original =
        std::find_if(movimientos_.begin(), movimientos_.end(),
                     [&](const MovimientoCaja& m) { return m.id == movimiento_id; });
    if (original == movimientos_.end())
        throw DatosInvalidosError("El movimiento " + std::to_string(movimiento_id) +
                                  " no existe en esta caja");
    if (original->venta_id)
        throw DatosInvalidosError(
            "Este movimiento pertenece a una venta — anulá la venta, no el movimiento.");
    // A reversal is known only by its anulado_de_id, so this relies on the list holding the
    // earlier reversals as well.
    const bool ya_anulado =
        std::any_of(movimientos_.begin(), movimientos_.end(),
                    [&](const MovimientoCaja& m) { return m.anulado_de_id == movimiento_id; });
    if (ya_anulado) throw DatosInvalidosError("Este movimiento ya fue anulado");
    const std::string motivo_limpio = recortar(motivo);
    if (motivo_limpio.empty())
        throw DatosInvalidosError("La anulación de un movimiento requiere un motivo");

    // Same amount with the opposite effect, so the pair adds up to nothing in the expected cash:
    // an expense of 50 is reversed by an income of 50. The original stays in the list.
    MovimientoCaja reverso{
        .tipo =
            original->suma_efectivo() ? TipoMovimientoCaja::EGRESO : TipoMovimientoCaja::INGRESO,
        .monto = original->monto,
        .concepto = "Anulación de mov. #" + std::to_string(movimiento_id) + " (" +
                    original->concepto + "): " + motivo_limpio,
        .usuario_id = usuario_id,
        .id = std::nullopt,
        .fecha = std::nullopt,
        .venta_id = std::nullopt,
        .anulado_de_id = movimiento_id,
    };
    // The append may reallocate the vector and invalidate `original`, so it must not be used after
    // this.
    movimientos_.push_back(reverso);
    return reverso;
}

// Starting from 1000, an income of 500 and an expense of 200 give 1300; without movements the
// result is the opening amount.
Dinero Caja::calcular_monto_esperado() const {
    Dinero esperado = monto_inicial_;
    for (const auto& m : movimientos_)
        esperado = m.suma_efectivo() ? esperado + m.monto : esperado - m.monto;
    return esperado;
}

Dinero Caja::cerrar(const Dinero& monto_declarado, int64_t usuario_id, const Dinero& tolerancia,
                    const IReloj& reloj) {
    if (estado_ != EstadoCaja::ABIERTA) throw CajaCerradaError("La caja ya está cerrada");
    const Dinero esperado = calcular_monto_esperado();
    // Negative when cash is missing, positive when there is too much.
    const Dinero diferencia = monto_declarado - esperado;
    fecha_cierre_ = reloj.ahora_utc();
    monto_final_sistema_ = esperado;
    monto_final_declarado_ = monto_declarado;
    diferencia_ = diferencia;
    // The limit itself is accepted, in both directions. With 1300 expected and a tolerance of 100,
    // declaring 1200 closes the register, while 1150 leaves it pending.
    if (diferencia.monto().abs() <= tolerancia.monto()) {
        estado_ = EstadoCaja::CERRADA;
        usuario_cierre_id_ = usuario_id;
    } else {
        estado_ = EstadoCaja::PENDIENTE_APROBACION;
        // No closing user is recorded until someone approves the difference.
        usuario_cierre_id_.reset();
    }
    return diferencia;
}

// Changes only the state and the closing user, who is the approver; the closing time and figures
// stay those of cerrar().
void Caja::aprobar_cierre_con_diferencia(int64_t usuario_id) {
    if (estado_ != EstadoCaja::PENDIENTE_APROBACION)
        throw CajaCerradaError("La caja no está pendiente de aprobación");
    estado_ = EstadoCaja::CERRADA;
    usuario_cierre_id_ = usuario_id;
}

}  // namespace varnel
