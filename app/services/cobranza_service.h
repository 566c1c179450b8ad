#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/entities/caja.h"
#include "domain/entities/cobranza.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/cobranza_repository.h"
#include "domain/repositories/cuenta_corriente_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/value_objects/dinero.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"

namespace varnel {

// How a collection of `total` is applied: to the ticked sales among `pendientes` (all of them
// when none is ticked), oldest first, each taking the smaller of what is left and its balance.
std::vector<AplicacionCobranza> repartir_cobranza(const std::vector<ComprobantePendienteCobranza>& pendientes,
                                                  const std::vector<int64_t>& seleccionadas, const Dinero& total);

// Collections: what a customer pays, with one or more methods, towards the sales on account.
class CobranzaService {
public:
    CobranzaService(ICobranzaRepository& cobranza_repo, ICuentaCorrienteRepository& cc_repo,
                    IClienteRepository& cliente_repo, IFormaPagoRepository& forma_pago_repo,
                    CajaService& caja_service, Autorizador& autorizador, IUnitOfWork& unit_of_work);
    CobranzaService(const CobranzaService&) = delete;
    CobranzaService& operator=(const CobranzaService&) = delete;

    // Oldest first; "cobranzas.ver".
    std::vector<ComprobantePendienteCobranza> listar_comprobantes_pendientes(const Usuario& usuario,
                                                                             int64_t cliente_id);
    // Per collection of the customer that was applied to something, those sales; "cobranzas.ver".
    std::unordered_map<int64_t, std::vector<int64_t>> listar_aplicaciones_de_cliente(const Usuario& usuario,
                                                                                     int64_t cliente_id);

    // Checks everything, then stores header, lines, applications, the ledger payment and one
    // cash income per cash line in one transaction; "cobranzas.registrar". An empty list of
    // ticked sales counts as none.
    Cobranza registrar(int64_t cliente_id, const std::vector<LineaPagoCobranza>& lineas,
                       const std::optional<Caja>& caja, const Usuario& usuario,
                       const std::optional<std::vector<int64_t>>& ventas_seleccionadas = std::nullopt);

private:
    ICobranzaRepository& cobranzas_;
    ICuentaCorrienteRepository& movimientos_;
    IClienteRepository& clientes_;
    IFormaPagoRepository& formas_;
    CajaService& caja_service_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
};

}  // namespace varnel
