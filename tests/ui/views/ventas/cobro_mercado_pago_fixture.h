#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "infrastructure/mercado_pago/mercado_pago_http_client.h"
#include "infrastructure/security/generador_uuid.h"
#include "services/mercado_pago_service.h"
#include "support/carpeta_temporal.h"
#include "support/mercado_pago_falso.h"
#include "support/reloj_controlable.h"

namespace varnel::pruebas {

// The real service and REST client against the fake provider, with short intervals: polls every
// 500 ms (the lower bound) and a time-out of 1 s. Tests drive the ticks themselves or let the
// timers run.
class CobroMercadoPagoTest : public ::testing::Test {
protected:
    CobroMercadoPagoTest() : cert(CertificadoPrueba::generar(carpeta.ruta().string())), proveedor(cert) {
        proveedor.iniciar();
        seccion.habilitada = true;
        seccion.access_token = "APP_USR-token-de-prueba";
        seccion.user_id = "123456789";
        seccion.external_pos_id = "CAJA1";
        seccion.timeout_segundos = 1;
        seccion.intervalo_polling_segundos = 0;
        seccion.vencimiento_segundos = 300;
    }

    // Builds the client and the service over the section as it is now.
    MercadoPagoService& servicio() {
        auto objeto = std::make_shared<const MercadoPagoConfig>(seccion);
        cliente = std::make_unique<MercadoPagoHttpClient>(objeto, proveedor.url(), cert.cert_pem, reloj);
        servicio_ = std::make_unique<MercadoPagoService>(*cliente, objeto, uuid);
        return *servicio_;
    }

    size_t pedidos() const { return proveedor.servidor.peticiones().size(); }

    CarpetaTemporal carpeta;
    CertificadoPrueba cert;
    MercadoPagoFalso proveedor;
    MercadoPagoConfig seccion;
    std::shared_ptr<RelojControlable> reloj = std::make_shared<RelojControlable>();
    GeneradorUuid uuid;
    std::unique_ptr<MercadoPagoHttpClient> cliente;
    std::unique_ptr<MercadoPagoService> servicio_;
};

}  // namespace varnel::pruebas
