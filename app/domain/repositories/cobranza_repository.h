#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "domain/entities/cobranza.h"

namespace varnel {

class ICobranzaRepository {
  public:
    virtual ~ICobranzaRepository() = default;

    // The customer's confirmed sales on account with something still unpaid, oldest first.
    virtual std::vector<ComprobantePendienteCobranza> listar_comprobantes_pendientes(
        int64_t cliente_id) = 0;
    // Stores header, payment lines and applications; `numero` becomes the id. Never commits.
    virtual Cobranza registrar(const Cobranza& cobranza) = 0;
    // Per collection of the customer, the sales it was applied to.
    virtual std::unordered_map<int64_t, std::vector<int64_t>> listar_aplicaciones_de_cliente(
        int64_t cliente_id) = 0;
};

}  // namespace varnel
