#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/entities/movimiento_caja.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// Largest absolute difference with which a close is accepted at once.
inline const Dinero TOLERANCIA_DIFERENCIA_DEFAULT{100};

// One cash register from opening to close. Its movements are only ever appended; the
// expected cash is recomputed from them on every call.
class Caja {
  public:
    Caja(std::optional<int64_t> id, Dinero monto_inicial, int64_t usuario_apertura_id,
         EstadoCaja estado = EstadoCaja::ABIERTA);

    // Rebuilds a stored register with its movements in the order they were added.
    static Caja reconstruir(
        std::optional<int64_t> id, Dinero monto_inicial, int64_t usuario_apertura_id,
        EstadoCaja estado, std::optional<InstanteUtc> fecha_apertura,
        std::optional<InstanteUtc> fecha_cierre, std::optional<int64_t> usuario_cierre_id,
        std::optional<Dinero> monto_final_declarado, std::optional<Dinero> monto_final_sistema,
        std::optional<Dinero> diferencia, std::vector<MovimientoCaja> movimientos);
    // The same stored register with the movements read for it.
    Caja con_movimientos(std::vector<MovimientoCaja> movimientos) const;

    const std::optional<int64_t>& id() const { return id_; }
    const Dinero& monto_inicial() const { return monto_inicial_; }
    int64_t usuario_apertura_id() const { return usuario_apertura_id_; }
    EstadoCaja estado() const { return estado_; }
    const std::optional<InstanteUtc>& fecha_apertura() const { return fecha_apertura_; }
    const std::optional<InstanteUtc>& fecha_cierre() const { return fecha_cierre_; }
    const std::optional<int64_t>& usuario_cierre_id() const { return usuario_cierre_id_; }
    const std::optional<Dinero>& monto_final_declarado() const { return monto_final_declarado_; }
    const std::optional<Dinero>& monto_final_sistema() const { return monto_final_sistema_; }
    const std::optional<Dinero>& diferencia() const { return diferencia_; }
    const std::vector<MovimientoCaja>& movimientos() const { return movimientos_; }

    // Opening time to store; empty lets the data base use the time of insertion.
    void set_fecha_apertura(std::optional<InstanteUtc> fecha) { fecha_apertura_ = fecha; }

    // Appends the movement; only while the register is open.
    void registrar_movimiento(MovimientoCaja movimiento);
    // Appends and returns the movement that reverses the stored movement `movimiento_id`.
    MovimientoCaja anular_movimiento(int64_t movimiento_id, const std::string& motivo,
                                     int64_t usuario_id);
    // Opening amount plus incomes and sales minus expenses, over every movement.
    Dinero calcular_monto_esperado() const;
    // Stores the figures of this moment and returns declared minus expected. Within the
    // tolerance the register is closed; beyond it, it waits for approval.
    Dinero cerrar(const Dinero& monto_declarado, int64_t usuario_id,
                  const Dinero& tolerancia = TOLERANCIA_DIFERENCIA_DEFAULT,
                  const IReloj& reloj = RelojSistema{});
    void aprobar_cierre_con_diferencia(int64_t usuario_id);

  private:
    std::optional<int64_t> id_;
    Dinero monto_inicial_;
    int64_t usuario_apertura_id_;
    EstadoCaja estado_;
    std::optional<InstanteUtc> fecha_apertura_;
    std::optional<InstanteUtc> fecha_cierre_;
    std::optional<int64_t> usuario_cierre_id_;
    std::optional<Dinero> monto_final_declarado_;
    std::optional<Dinero> monto_final_sistema_;
    std::optional<Dinero> diferencia_;
    std::vector<MovimientoCaja> movimientos_;
};

}  // namespace varnel
