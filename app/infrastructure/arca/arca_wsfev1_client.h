#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "domain/arca/arca_client.h"
#include "domain/arca/capacidades_arca.h"
#include "domain/arca/documento_fiscal.h"
#include "domain/arca/instantanea_fiscal.h"
#include "domain/config/secciones.h"
#include "domain/tiempo/tiempo.h"
#include "infrastructure/arca/arca_wsaa_client.h"
#include "infrastructure/arca/cliente_soap.h"
#include "infrastructure/arca/registro_fiscal.h"

namespace varnel {

// The agency's invoicing service WSFEv1. Every authorisation request is reserved in the fiscal
// register before it is sent and recorded after it; any later attempt for the same sale settles
// the earlier one by FECompConsultar, never by sending it again. Keeps no mutable state besides
// the process-wide set of keys in flight.
class ArcaWsfeV1Client final : public IArcaClient,
                               public ICapacidadEmisionConContexto,
                               public ICapacidadRecuperacion,
                               public ICapacidadListadoFiscal,
                               public ICapacidadDocumentoFiscal,
                               public ICapacidadAjustesFiscales,
                               public ICapacidadResolucionRechazo {
  public:
    using ProveedorEmpresa = std::function<EmpresaConfig()>;

    ArcaWsfeV1Client(std::shared_ptr<const FacturacionConfig> config, std::string cuit,
                     std::shared_ptr<const ArcaWsaaClient> wsaa,
                     std::shared_ptr<RegistroFiscal> registro = nullptr,
                     ProveedorEmpresa empresa = nullptr,
                     std::shared_ptr<const IReloj> reloj = nullptr);

    ResultadoAutorizacion solicitar_cae(const Venta& venta, const Cliente& cliente) override;
    ResultadoAutorizacion solicitar_cae(const Venta& venta, const Cliente& cliente,
                                        const std::optional<ContextoInstantanea>& contexto);
    ResultadoAutorizacion solicitar_cae_con_contexto(const Venta& venta, const Cliente& cliente,
                                                     const ContextoInstantanea& contexto) override;
    bool probar_conexion() noexcept override;

    std::vector<FilaOperacionFiscal> listar_operaciones() const override;
    ResultadoAutorizacion recuperar_operacion(const std::string& clave) override;
    ResultadoRecuperacion recuperar_pendientes(const std::function<bool()>& detener = {}) override;
    // The agency's voucher (`ResultGet`) as a nested record of its elements.
    nlohmann::json consultar_comprobante(int punto_venta, int tipo, int64_t numero);
    int64_t ultimo_autorizado(int punto_venta, int tipo);
    // Local only: the stored snapshot, request and authorisation of an operation.
    DocumentoFiscal documento_fiscal(const std::string& clave) const override;
    // The document of the sale's latest invoice attempt.
    DocumentoFiscal documento_venta(const Venta& venta) const override;

    // A credit or debit note of an authorised invoice, idempotent by `operacion_uuid`.
    ResultadoAutorizacion emitir_ajuste(const std::string& original_clave, const std::string& clase,
                                        const std::string& importe, const std::string& motivo,
                                        const std::string& operacion_uuid,
                                        std::optional<int64_t> usuario_id,
                                        bool anulacion_total = false) override;
    // Releases a refused, uncertain or stuck operation once the agency confirms its absence.
    std::string resolver_rechazo(const std::string& clave, std::optional<int64_t> usuario_id) override;
    ResumenAjustes resumen_venta(const Venta& venta) const override;

    // A SOAP client of WSFEv1 for one operation (loads the WSDL).
    std::unique_ptr<ClienteSoap> _cliente_soap() const;

    // Whether a detail explicitly refuses exactly the requested number, without a CAE.
    static bool _rechazo_explicitamente_confirmado(const pugi::xml_node& detalle, int64_t numero);
    static std::string _formatear_observaciones(const pugi::xml_node& detalle);

  private:
    // An answer of FECompConsultar: the voucher, the agency's explicit absence (602 alone) or
    // other errors.
    struct Consulta {
        std::optional<nlohmann::json> comprobante;
        bool ausente = false;
        std::optional<std::string> errores;
    };

    std::string prefijo() const;
    std::string cuit_digitos() const;
    ElementoSoap auth() const;
    // How long one request may wait for its answer, and the agency's processing window.
    std::chrono::seconds plazo_envio() const;
    std::chrono::minutes ventana() const;
    // ArcaNoDisponibleError when the login or the call fails. The second form takes, or makes
    // and keeps, the credentials and the SOAP client of a run of queries.
    Consulta consultar(int punto_venta, int tipo, int64_t numero);
    Consulta consultar(std::unique_ptr<ClienteSoap>& soap,
                       std::optional<ElementoSoap>& credenciales, int punto_venta, int tipo,
                       int64_t numero);
    // Before a number past `ultimo` is reserved in `serie`: the agency's vouchers after the
    // last one the register knows are queried; one that matches a released or unsettled
    // request is adopted by it, any other is recorded for the monitor.
    void conciliar(const std::string& serie, int punto_venta, int tipo, int64_t ultimo);
    ResultadoAutorizacion _recuperar(const OperacionFiscal& operacion, int punto_venta, int tipo);

    std::shared_ptr<const FacturacionConfig> config_;
    std::string cuit_;
    std::shared_ptr<const ArcaWsaaClient> wsaa_;
    std::shared_ptr<RegistroFiscal> registro_;
    ProveedorEmpresa empresa_;
    std::shared_ptr<const IReloj> reloj_;  // the local date of a note
};

}  // namespace varnel
