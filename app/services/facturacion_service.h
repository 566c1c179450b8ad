#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/arca/arca_client.h"
#include "domain/arca/documento_fiscal.h"
#include "domain/arca/resultado_autorizacion.h"
#include "domain/arca/resumen_ajustes.h"
#include "domain/entities/cliente.h"
#include "domain/entities/enums.h"
#include "domain/entities/factura.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/hardware/impresora.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/factura_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/repositories/usuario_repository.h"

namespace varnel {

class Autorizador;

struct DependenciasFacturacionService {
    IFacturaRepository& factura_repo;
    IArcaClient& arca_client;
    IImpresora& impresora;
    IUnitOfWork& unit_of_work;
    IClienteRepository& cliente_repo;
    IFormaPagoRepository& forma_pago_repo;
    IUsuarioRepository& usuario_repo;
    Autorizador& autorizador;
};

// Issues a note of an invoice: (invoice key, amount text, reason, operation identifier). It only
// calls the agency client, so it may run on a worker thread.
using EjecutorNota = std::function<ResultadoAutorizacion(
    const std::string& clave, const std::string& importe, const std::string& motivo,
    const std::string& identificador)>;

// The voucher of a sale that is already confirmed and collected: a ticket is printed; an
// invoice is authorised at the agency, stored as a `Factura` in one commit and then printed.
// A failure to authorise or to print never undoes the sale. Holds no state of its own.
class FacturacionService {
  public:
    explicit FacturacionService(DependenciasFacturacionService dependencias);

    // The sale's `Factura`, or none for a ticket. `venta` is stored and confirmed; `cliente`
    // receives the voucher (none allowed for a ticket); `imprimir_ticket` only decides the
    // physical print; `nombre_promocion` only reaches the printed ticket.
    std::optional<Factura> emitir_comprobante(const Venta& venta,
                                              const std::optional<Cliente>& cliente,
                                              bool imprimir_ticket = true,
                                              const std::optional<std::string>& nombre_promocion =
                                                  std::nullopt);

    // Prints the sale's voucher again, never asking for an authorisation.
    void reimprimir(const Usuario& usuario_actual, const Venta& venta);

    // The notes situation of the sale's invoice, as the client's register keeps it.
    ResumenAjustes resumen_fiscal_venta(const Usuario& usuario, const Venta& venta);

    // `accion`: "anular", "credito" or "debito". The summary and the executor of the note.
    std::pair<ResumenAjustes, EjecutorNota> preparar_nota_venta(const Usuario& usuario,
                                                                const Venta& venta,
                                                                const std::string& accion);

    // The historical document of the sale's invoice or of one of its notes.
    DocumentoFiscal documento_fiscal_venta(const Usuario& usuario, const Venta& venta,
                                           const std::string& clave);

  private:
    struct DatosTicket {
        std::string cajero_nombre;
        std::map<int64_t, std::string> nombres_formas_pago;
    };
    DatosTicket datos_ticket(const Venta& venta);
    // The print step shared by issuing and reprinting.
    void imprimir(const Venta& venta, const std::optional<Factura>& factura,
                  const std::optional<Cliente>& cliente,
                  const std::optional<std::string>& nombre_promocion);
    ResumenAjustes resumen(const Venta& venta);

    DependenciasFacturacionService d_;
};

// Whether the invoice record counts as authorised ("autorizada_cae", "autorizada_caea",
// "regularizada").
bool factura_autorizada(const Factura& factura);

// The invoice types `cliente` may receive from a business of `empresa_condicion_iva`, as
// (label, type) in order; at most one entry.
std::vector<std::pair<std::string, TipoComprobante>> opciones_factura_disponibles(
    const std::string& empresa_condicion_iva, const std::optional<Cliente>& cliente);

// The voucher issued at checkout without asking: ticket without customer, else the single
// option, else ticket.
TipoComprobante comprobante_por_defecto(const std::string& empresa_condicion_iva,
                                        const std::optional<Cliente>& cliente);

// The sale's discount, net and VAT lines, separated by line breaks. DatosInvalidosError as the
// sale's tax breakdown raises it.
std::string resumen_impuestos(const Venta& venta);

}  // namespace varnel
