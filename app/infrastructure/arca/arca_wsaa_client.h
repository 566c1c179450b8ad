#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "domain/config/secciones.h"
#include "infrastructure/arca/cliente_soap.h"
#include "infrastructure/arca/entorno_arca.h"
#include "infrastructure/arca/ticket_acceso.h"

namespace varnel {

// The user's message for a failed login: a refusal of the table by its fault code, a time-out,
// a failed connection, or the generic one.
std::string motivo_de_falla(const std::exception& error);

// The PEM text of the agency key file at `ruta`: in the protected form that the settings write
// (unprotected with `proteccion`) or as a plain PEM file. std::runtime_error naming the file
// when it cannot be read, is not PEM or does not unprotect here.
std::string leer_clave_pem(const std::string& ruta, const std::optional<ProteccionDatos>& proteccion);

// Access tickets of the agency's authentication service (WSAA). Logs in with the business's
// certificate (a CMS SignedData over the login ticket request) and keeps each ticket in an
// encrypted cache file beside the certificate until 5 minutes before it expires. Keeps only its
// settings; safe to share between threads (the cache files are the shared state; logins for
// one cache are serialised within the process).
class ArcaWsaaClient {
public:
    static constexpr const char* SERVICIO_WSFE = "wsfe";
    static constexpr const char* SERVICIO_PADRON = "ws_sr_padron_a5";

    // `config`: the `facturacion` section. Reads nothing from disk or network.
    explicit ArcaWsaaClient(std::shared_ptr<const FacturacionConfig> config, EntornoArca entorno = {});

    // The ticket of `servicio`, cached or new. ArcaNoDisponibleError with the user's message when
    // the login fails; a plain std::runtime_error when the certificate, the key or the reply
    // cannot be read.
    TicketAcceso obtener_ticket(const std::string& servicio = SERVICIO_WSFE) const;

    // The transport of the invoicing service: the invoicing hosts get ArcaTLSAdapter's settings,
    // every other host the default ones.
    SesionSoap crear_sesion_wsfe() const;
    // The transport of WSAA and of the registry: default TLS settings.
    SesionSoap crear_sesion() const;

    // The cache file of `servicio` (reads the certificate to hash it).
    std::filesystem::path archivo_cache(const std::string& servicio) const;

    const EntornoArca& entorno() const { return entorno_; }

private:
    FacturacionConfig leer_config() const;
    TicketAcceso iniciar_sesion(const FacturacionConfig& config, const std::string& clave_pem,
                                const std::string& servicio) const;

    std::shared_ptr<const FacturacionConfig> config_;
    EntornoArca entorno_;
    std::filesystem::path carpeta_;
};

}  // namespace varnel
