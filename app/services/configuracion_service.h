#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/arca/arca_client.h"
#include "domain/arca/capacidades_arca.h"
#include "domain/arca/documento_fiscal.h"
#include "domain/arca/resultado_autorizacion.h"
#include "domain/config/app_config.h"
#include "domain/entities/usuario.h"
#include "services/autorizacion.h"

namespace varnel {

// Queries the agency for one register operation by its key; never sends a request.
using ConsultaFiscal = std::function<ResultadoAutorizacion(const std::string& clave)>;
// Issues a credit or debit note: (invoice key, amount as decimal text, reason, operation
// identifier).
using EjecutorAjusteFiscal = std::function<ResultadoAutorizacion(
    const std::string& original_clave, const std::string& importe, const std::string& motivo,
    const std::string& operacion_uuid)>;
// Has the agency confirm that a stuck voucher was never issued and releases its series; answers
// the release message.
using ResolucionRechazo = std::function<std::string(const std::string& clave)>;

struct DependenciasConfiguracion {
    std::shared_ptr<AppConfig> config;
    std::shared_ptr<IArcaClient> arca_client;  // the facade that follows the configuration
    Autorizador* autorizador = nullptr;
};

// The settings screen's service. The fiscal monitor's entry points check their permission here,
// on the user-interface thread, and hand back functions that only call the invoicing client, so
// that the monitor may run them on a worker thread.
class ConfiguracionService {
public:
    explicit ConfiguracionService(DependenciasConfiguracion dependencias);

    const std::shared_ptr<AppConfig>& config() const { return deps_.config; }

    // "configuracion.facturacion"; empty when the client keeps no register.
    std::vector<FilaOperacionFiscal> listar_operaciones_fiscales(const Usuario& usuario);
    // "configuracion.facturacion"; DatosInvalidosError "No hay registro fiscal disponible" when
    // the client offers no documents.
    DocumentoFiscal obtener_documento_fiscal(const Usuario& usuario, const std::string& clave);
    // "configuracion.facturacion"; DatosInvalidosError "La facturación ARCA no está habilitada"
    // when the client offers no recovery.
    ConsultaFiscal preparar_consulta_fiscal(const Usuario& usuario);
    // `clase` "credito" ("fiscal.nota_credito") or "debito" ("fiscal.nota_debito"), else
    // DatosInvalidosError "Tipo de ajuste fiscal inválido" before any check. Without notes in the
    // client or without a stored user, "La emisión de notas no está disponible".
    EjecutorAjusteFiscal preparar_ajuste_fiscal(const Usuario& usuario, const std::string& clase);
    // "fiscal.resolver_rechazo"; without release in the client or without a stored user,
    // "No hay resolución de rechazos disponible".
    ResolucionRechazo preparar_resolucion_rechazo(const Usuario& usuario);

private:
    DependenciasConfiguracion deps_;
};

}  // namespace varnel
