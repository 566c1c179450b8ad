#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/servidor_falso.h"

namespace varnel::pruebas {

// Fake payment provider on 127.0.0.1 over HTTPS (trusting `cert`): the QR order, the merchant
// order search, the token owner, the account, the points of sale and the payment search. Each
// route answers its script in order and repeats the last answer; every request is recorded by
// `servidor`.
class MercadoPagoFalso {
public:
    enum class Ruta { ORDEN, ESTADO, USUARIO_ME, USUARIO, PUNTOS, PAGOS };

    struct Respuesta {
        int estado = 200;
        std::string cuerpo = "{}";
        std::chrono::milliseconds demora{0};  // held this long before answering
    };

    explicit MercadoPagoFalso(const CertificadoPrueba& cert);
    // Stops the server before the scripts go.
    ~MercadoPagoFalso() { servidor.detener(); }
    MercadoPagoFalso(const MercadoPagoFalso&) = delete;
    MercadoPagoFalso& operator=(const MercadoPagoFalso&) = delete;

    void guionar(Ruta ruta, std::vector<Respuesta> respuestas);

    // Scripted answers.
    static Respuesta orden_creada() { return {201, "{}"}; }
    static Respuesta pendiente();
    static Respuesta aprobado(const std::string& payment_id);
    static Respuesta rechazado();
    // Held past a client's time-out of `timeout`.
    static Respuesta perdida(std::chrono::milliseconds timeout);
    // A payment search answering these entries (JSON objects).
    static Respuesta pagos(const std::vector<std::string>& entradas);

    void iniciar() { servidor.iniciar(); }
    std::string url() const { return servidor.url_base(); }
    // Requests to this route (method and route pattern as registered).
    std::vector<PeticionRecibida> peticiones_a(Ruta ruta) const;

    ServidorFalso servidor;

private:
    void atender(Ruta ruta, httplib::Response& res);

    mutable std::mutex mutex_;
    std::map<Ruta, std::vector<Respuesta>> guiones_;
    std::map<Ruta, size_t> atendidas_;
};

}  // namespace varnel::pruebas
