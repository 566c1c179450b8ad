#pragma once

#include <memory>
#include <string>

#include "domain/config/secciones.h"
#include "domain/mercado_pago/mercado_pago_client.h"
#include "domain/tiempo/tiempo.h"
#include "infrastructure/http/cliente_http.h"

namespace varnel {

// The provider's REST API over one reused HTTPS session. Keeps the section object it was given
// for its whole life. Every failure is MercadoPagoNoDisponibleError (MercadoPagoSinRespuestaError
// when the request got no answer); the access token never reaches the log.
class MercadoPagoHttpClient final : public IMercadoPagoClient {
public:
    static constexpr const char* URL_API = "https://api.mercadopago.com";

    // `url_base` must be https unless its host is loopback; otherwise every request is refused
    // without being sent. `ca_archivo`: extra trust anchors (tests); `reloj`: the present moment
    // of the transfer search (the system clock when null).
    explicit MercadoPagoHttpClient(std::shared_ptr<const MercadoPagoConfig> config,
                                   std::string url_base = URL_API, std::string ca_archivo = {},
                                   std::shared_ptr<const IReloj> reloj = nullptr);

    OrdenPagoQr crear_orden_qr(const Dinero& monto, const std::string& external_reference,
                               const std::string& descripcion) override;
    std::pair<EstadoPagoMercadoPago, std::optional<std::string>> consultar_estado(
        const std::string& external_reference) override;
    void cancelar_orden(const std::string&) noexcept override {}
    bool probar_conexion() noexcept override;
    std::string obtener_user_id() override;
    std::vector<PuntoDeVentaMercadoPago> listar_puntos_de_venta() override;
    std::optional<TransferenciaRecibida> buscar_transferencia_aprobada(
        const Dinero& monto, InstanteUtc desde, const Decimal& tolerancia_pct,
        const PagoYaRegistrado& ya_registrado) override;

    const std::shared_ptr<const MercadoPagoConfig>& config() const { return config_; }
    const std::string& url_base() const { return url_base_; }

private:
    // Sends and maps transport failures and refusals to the provider's error texts.
    RespuestaHttp pedir(const std::string& metodo, const std::string& ruta, const std::string& cuerpo = {});

    std::shared_ptr<const MercadoPagoConfig> config_;
    std::string url_base_;
    std::shared_ptr<const IReloj> reloj_;
    SesionHttp sesion_;
};

// The provider's moment form: UTC, "YYYY-MM-DDTHH:MM:SS.mmm+00:00" (milliseconds truncated).
std::string _formatear_fecha_mp(InstanteUtc momento);

}  // namespace varnel
