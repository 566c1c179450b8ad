#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/arca/arca_client.h"
#include "domain/arca/documento_fiscal.h"
#include "domain/arca/instantanea_fiscal.h"
#include "domain/arca/resultado_autorizacion.h"
#include "domain/arca/resumen_ajustes.h"
#include "domain/entities/cliente.h"
#include "domain/entities/venta.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

// Optional operations of an invoicing client, looked up with `IArcaClient::capacidad<T>()`.
// The disabled client offers none of them.

namespace varnel {

// One row of the fiscal register's list of operations.
struct FilaOperacionFiscal {
    std::string clave{};
    std::string serie{};
    std::string estado{};
    InstanteUtc fecha{};
    int tipo = 0;
    int64_t numero = 0;
    Decimal total{};
    int punto_venta = 0;
};

// Outcome of one recovery pass over the pending operations.
struct ResultadoRecuperacion {
    int recuperadas = 0;
    int pendientes = 0;
};

// Issue with the context the fiscal snapshot records (cashier, payment-method names).
class ICapacidadEmisionConContexto : public virtual ICapacidadArca {
  public:
    virtual ResultadoAutorizacion solicitar_cae_con_contexto(const Venta& venta,
                                                             const Cliente& cliente,
                                                             const ContextoInstantanea& contexto) = 0;
};

// Settling stored requests by querying the agency; never sends a request again.
class ICapacidadRecuperacion : public virtual ICapacidadArca {
  public:
    virtual ResultadoAutorizacion recuperar_operacion(const std::string& clave) = 0;
    // `detener` is checked before each operation; the pass stops early when it answers true.
    virtual ResultadoRecuperacion recuperar_pendientes(const std::function<bool()>& detener) = 0;
};

// The register's latest operations of the active environment and tax id, newest first.
class ICapacidadListadoFiscal : public virtual ICapacidadArca {
  public:
    virtual std::vector<FilaOperacionFiscal> listar_operaciones() const = 0;
};

// Historical documents, built from the stored snapshot, request and authorisation.
class ICapacidadDocumentoFiscal : public virtual ICapacidadArca {
  public:
    virtual DocumentoFiscal documento_fiscal(const std::string& clave) const = 0;
    // The document of the sale's latest invoice attempt.
    virtual DocumentoFiscal documento_venta(const Venta& venta) const = 0;
};

// Credit and debit notes of an authorised invoice.
class ICapacidadAjustesFiscales : public virtual ICapacidadArca {
  public:
    // Idempotent by `operacion_uuid`.
    virtual ResultadoAutorizacion emitir_ajuste(const std::string& original_clave,
                                                const std::string& clase,
                                                const std::string& importe,
                                                const std::string& motivo,
                                                const std::string& operacion_uuid,
                                                std::optional<int64_t> usuario_id,
                                                bool anulacion_total) = 0;
    virtual ResumenAjustes resumen_venta(const Venta& venta) const = 0;
};

// Release of a series stuck behind a refused, uncertain or hung request.
class ICapacidadResolucionRechazo : public virtual ICapacidadArca {
  public:
    // The agency-confirmed release message.
    virtual std::string resolver_rechazo(const std::string& clave,
                                         std::optional<int64_t> usuario_id) = 0;
};

}  // namespace varnel
