#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/arca/arca_client.h"
#include "domain/arca/capacidades_arca.h"
#include "domain/arca/claves_arca.h"
#include "domain/arca/documento_fiscal.h"
#include "domain/arca/resultado_autorizacion.h"
#include "domain/config/app_config.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/hardware/balanza.h"
#include "domain/hardware/cajon_monedero.h"
#include "domain/hardware/impresora.h"
#include "domain/hardware/impresoras_sistema.h"
#include "domain/hardware/lector_codigo_barras.h"
#include "domain/mercado_pago/mercado_pago_client.h"
#include "domain/mercado_pago/pagos_mercado_pago.h"
#include "domain/ports/archivos_configuracion.h"
#include "domain/ports/fabrica_diagnostico.h"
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
    std::shared_ptr<AppConfig> config{};  // the shared configuration, changed in place
    std::filesystem::path config_path{};  // the file that every save rewrites
    // The devices the composition root chose at start; only the reader is used here.
    IImpresora* impresora = nullptr;
    IBalanza* balanza = nullptr;
    ILectorCodigoBarras* lector = nullptr;
    ICajonMonedero* cajon = nullptr;
    std::shared_ptr<IArcaClient> arca_client{};         // the facade that follows the configuration
    IMercadoPagoClient* mercado_pago_client = nullptr;  // the client of the start; unused here
    Autorizador* autorizador = nullptr;
    std::shared_ptr<IArchivosConfiguracion> archivos{};          // configuration file and logos
    std::shared_ptr<IFabricaDiagnostico> fabrica_diagnostico{};  // new drivers for each test
    std::shared_ptr<IImpresorasSistema> impresoras_sistema{};    // the spooler's printers
    std::shared_ptr<IClavesArca> claves_arca{};                  // the agency key and its request
};

// The settings screen's service. Each save checks its permission, then changes the shared
// configuration and rewrites the whole file under the configuration lock; a refused save changes
// nothing, and a save whose file cannot be written puts the old values back before the error
// (a DomainError naming the file) reaches the caller. The connection tests build new drivers and
// clients from the saved settings. The fiscal monitor's entry points check their permission
// here, on the user-interface thread, and hand back functions that only call the invoicing
// client, so that the monitor may run them on a worker thread.
class ConfiguracionService {
public:
    // Fixed files, relative to the installation folder (the working directory).
    static constexpr const char* RUTA_LOGO_EMPRESA = "./config/logo_empresa.png";
    static constexpr const char* RUTA_LOGO_TICKET = "./config/ticket_logo.png";

    explicit ConfiguracionService(DependenciasConfiguracion dependencias);

    const std::shared_ptr<AppConfig>& config() const { return deps_.config; }

    // Whole-section saves. "configuracion.empresa": `guardar_empresa`, which keeps a point of
    // sale assigned by the cloud over the one sent; "configuracion.hardware": hardware, ticket;
    // "configuracion.facturacion"; "configuracion.mercado_pago"; "configuracion.apariencia":
    // appearance, stock bands, margin. A section its rules refuse raises DatosInvalidosError.
    void guardar_empresa(const Usuario& usuario, const EmpresaConfig& datos);
    void guardar_hardware(const Usuario& usuario, const HardwareConfig& datos);
    void guardar_facturacion(const Usuario& usuario, const FacturacionConfig& datos);
    void guardar_mercado_pago(const Usuario& usuario, const MercadoPagoConfig& datos);
    void guardar_ticket(const Usuario& usuario, const TicketConfig& datos);
    void guardar_apariencia(const Usuario& usuario, const AparienciaConfig& datos);
    void guardar_stock(const Usuario& usuario, const StockConfig& datos);
    void guardar_margen(const Usuario& usuario, const MargenConfig& datos);

    // "configuracion.mesas". With open table orders (`comandas_abiertas`, the counter's included)
    // it refuses with DatosInvalidosError to switch salon mode off, and to lower `cantidad` below
    // the highest table in use; nothing is saved then.
    void guardar_mesas(const Usuario& usuario, const MesasConfig& datos, const std::vector<Venta>& comandas_abiertas);
    // "configuracion.mesas": the waiters' app section, replaced whole.
    void guardar_mozos(const Usuario& usuario, const MozosConfig& datos);

    // "configuracion.apariencia"; edits the shared `sync` object in place (the scheduler holds
    // it). DatosInvalidosError "El intervalo de sincronización debe estar entre 1 y 60 minutos".
    void guardar_sync(const Usuario& usuario, bool habilitado, int intervalo_minutos);

    // "configuracion.empresa": stores the image as RUTA_LOGO_EMPRESA, sets `empresa.logo_path`
    // to it and saves; answers that path. An unreadable image is a DomainError and changes
    // nothing.
    std::string guardar_logo_empresa(const Usuario& usuario, const std::string& ruta_origen);
    // "configuracion.empresa": empties `empresa.logo_path`, saves, then deletes the old file.
    void quitar_logo_empresa(const Usuario& usuario);
    // "configuracion.hardware": stores the image as the 1-bit RUTA_LOGO_TICKET and answers that
    // path; `ticket.logo_path` is written by the next ticket save.
    std::string guardar_logo_ticket(const Usuario& usuario, const std::string& ruta_origen);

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

    // The connection test of "arca" ("configuracion.facturacion"), "mercado_pago"
    // ("configuracion.mercado_pago"), "impresora", "cajon", "balanza" (and any other name:
    // "configuracion.hardware") on new drivers and clients built from the saved settings. Answers
    // the result text; a refusal is DatosInvalidosError with its reason; the errors of the
    // drivers and clients pass through.
    std::string diagnosticar_conexion(const Usuario& usuario, const std::string& dispositivo);
    // "configuracion.hardware", then the reader's own test.
    bool probar_lector(const Usuario& usuario);

    // The spooler's printers and one printer's status; no permission (system state). Never raise.
    std::vector<std::string> listar_impresoras_windows() const;
    std::string estado_impresora_windows(const std::string& nombre) const;

    // "configuracion.mercado_pago"; a temporary client holding only `access_token` (every other
    // key at its default). MercadoPagoNoDisponibleError from the client.
    std::string detectar_mercado_pago_user_id(const Usuario& usuario, const std::string& access_token);
    std::vector<PuntoDeVentaMercadoPago> listar_puntos_de_venta_mercado_pago(const Usuario& usuario,
                                                                             const std::string& access_token);

    // "configuracion.facturacion": a new key written protected at the saved
    // `facturacion.clave_privada_path`; answers the path written.
    std::string generar_clave_privada_arca(const Usuario& usuario);
    // "configuracion.facturacion": the certificate request (PEM text) for the key at the saved
    // path; DatosInvalidosError "Todavía no generaste la clave privada — generala primero." when
    // there is no file there. Writes nothing.
    std::string generar_csr_arca(const Usuario& usuario, const std::string& alias);

private:
    DependenciasConfiguracion deps_;
};

}  // namespace varnel
