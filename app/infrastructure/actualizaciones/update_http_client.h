#pragma once

#include <memory>
#include <string>

#include "domain/actualizaciones/update_client.h"
#include "domain/config/app_config.h"
#include "infrastructure/http/cliente_http.h"

namespace varnel {

// The update server over HTTPS: the manifest at GET `actualizaciones.servidor_url` (without its
// trailing "/") + "/api/v1/version?canal=...", with no bearer token and the time-out
// `actualizaciones.timeout_segundos`, both read at each call; an address that is not HTTPS is
// refused unless its host is a loopback address. Redirects are followed only to HTTPS addresses.
// Trusts what `tls_nube` gives. One pool of connections for the life of the object.
class UpdateHttpClient : public IUpdateClient {
public:
    // Redirects followed at most by one request.
    static constexpr int MAX_REDIRECCIONES = 5;

    explicit UpdateHttpClient(std::shared_ptr<const AppConfig> config);

    ManifiestoVersion obtener_manifiesto(const std::string& canal) override;
    // Time-out of 30 seconds to connect and to wait for more bytes; no limit on the whole.
    InstaladorDescargado descargar_instalador(const std::string& url, const std::filesystem::path& destino,
                                              const ProgresoDescarga& progreso) override;

    // The manifest in a reply body; the short reason why it cannot be read or used, as
    // std::invalid_argument, otherwise.
    static ManifiestoVersion leer_manifiesto(const std::string& cuerpo);

private:
    std::shared_ptr<const AppConfig> config_;
    PoolHttp pool_;
};

}  // namespace varnel
