#pragma once

#include "domain/repositories/caja_repository.h"

namespace varnel {

class Contexto;
class Sentencia;

// Registers and their append-only movements on one data base context; never commits.
class SqlCajaRepository : public ICajaRepository {
  public:
    explicit SqlCajaRepository(Contexto& ctx) : ctx_(ctx) {}

    std::optional<Caja> obtener_por_id(int64_t caja_id) override;
    std::optional<Caja> obtener_abierta() override;
    std::vector<Caja> listar_por_periodo(std::chrono::year_month_day desde,
                                         std::chrono::year_month_day hasta) override;
    std::vector<Caja> listar_recientes(int limite = 50) override;
    Caja guardar(const Caja& caja) override;
    std::optional<MovimientoCaja> agregar_movimiento(int64_t caja_id,
                                                     const MovimientoCaja& movimiento) override;

  private:
    // Every register row of `s`, each with its movements in ascending id.
    std::vector<Caja> leer_cajas(Sentencia& s);
    // The register's movements with an id above `despues_de`, in storage order.
    std::vector<MovimientoCaja> movimientos_de(int64_t caja_id, int64_t despues_de = 0);
    std::optional<Caja> como_guardada(int64_t caja_id, const Caja& caja);
    void insertar_movimientos_nuevos(int64_t caja_id, const Caja& caja);

    Contexto& ctx_;
};

}  // namespace varnel
