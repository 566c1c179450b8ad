#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "domain/entities/caja.h"

namespace varnel {

class ICajaRepository {
  public:
    virtual ~ICajaRepository() = default;

    // The register with its movements in the order they were added, or none.
    virtual std::optional<Caja> obtener_por_id(int64_t caja_id) = 0;
    // The register in state "abierta" (the lowest id should there be several), or none.
    virtual std::optional<Caja> obtener_abierta() = 0;
    // Registers closed within the local days `desde` to `hasta`, bounds included, newest
    // close first; those waiting for approval included.
    virtual std::vector<Caja> listar_por_periodo(std::chrono::year_month_day desde,
                                                 std::chrono::year_month_day hasta) = 0;
    // The latest registers of every state, newest opening first.
    virtual std::vector<Caja> listar_recientes(int limite = 50) = 0;
    // Inserts a new register or stores its close; appends its new movements. Returns the
    // register read back. Never commits.
    virtual Caja guardar(const Caja& caja) = 0;
    // What guardar does for an open register that gained one movement, without reading the
    // register back: writes its state only while the stored register is still "abierta" (the
    // check), then appends the movement. Returns the stored movement (id and time filled in),
    // or none when the register is missing or not open (nothing written). Never commits.
    virtual std::optional<MovimientoCaja> agregar_movimiento(int64_t caja_id,
                                                             const MovimientoCaja& movimiento) = 0;
};

}  // namespace varnel
