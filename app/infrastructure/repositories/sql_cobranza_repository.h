#pragma once

#include "domain/repositories/cobranza_repository.h"

namespace varnel {

class Contexto;

// Collections with their payment lines and applications, and the pending sales on account.
// Append-only; never commits.
class SqlCobranzaRepository : public ICobranzaRepository {
  public:
    explicit SqlCobranzaRepository(Contexto& ctx) : ctx_(ctx) {}

    std::vector<ComprobantePendienteCobranza> listar_comprobantes_pendientes(
        int64_t cliente_id) override;
    Cobranza registrar(const Cobranza& cobranza) override;
    std::unordered_map<int64_t, std::vector<int64_t>> listar_aplicaciones_de_cliente(
        int64_t cliente_id) override;
    // One stored collection with its lines, as registered.
    Cobranza leer(int64_t cobranza_id);

  private:
    Contexto& ctx_;
};

}  // namespace varnel
