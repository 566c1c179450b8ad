/*
 * Answers the payment provider's routes from scripts held per route. The constructor loads a
 * default script for each route and registers handlers that all end in `atender`, which picks the
 * answer by how many requests the route has had since its script was set. Scripts and counters are
 * shared between the test and the server's handlers, so `guionar` and `atender` lock `mutex_`.
 */
#include "support/mercado_pago_falso.h"

#include <thread>

namespace varnel::pruebas {

namespace {

const char* const RUTA_ORDEN = "/instore/orders/qr/seller/collectors/";

// Sorts a recorded request by its path; only the order route also checks the method. `rfind(x, 0)
// == 0` is a "starts with" test.
bool es_de(MercadoPagoFalso::Ruta ruta, const PeticionRecibida& p) {
    using R = MercadoPagoFalso::Ruta;
    switch (ruta) {
        case R::ORDEN: return p.metodo == "PUT" && p.ruta.rfind(RUTA_ORDEN, 0) == 0;
        case R::ESTADO: return p.ruta == "/merchant_orders/search";
        case R::USUARIO_ME: return p.ruta == "/users/me";
        // "/users/me" also starts with "/users/", so it is left out here to keep the two routes
        // apart.
        case R::USUARIO: return p.ruta.rfind("/users/", 0) == 0 && p.ruta != "/users/me";
        case R::PUNTOS: return p.ruta == "/pos";
        case R::PAGOS: return p.ruta == "/v1/payments/search";
    }
    return false;
}

}  // namespace

// The handlers capture `this`, so the object must stay in place while the server runs.
MercadoPagoFalso::MercadoPagoFalso(const CertificadoPrueba& cert) : servidor(cert) {
    guiones_[Ruta::ORDEN] = {orden_creada()};
    guiones_[Ruta::ESTADO] = {pendiente()};
    guiones_[Ruta::USUARIO_ME] = {{200, R"({"id":123456789,"nickname":"NEGOCIO"})"}};
    guiones_[Ruta::USUARIO] = {{200, R"({"id":123456789})"}};
    guiones_[Ruta::PUNTOS] = {{200, R"({"results":[]})"}};
    guiones_[Ruta::PAGOS] = {pagos({})};
    const auto en = [this](Ruta ruta) {
        return [this, ruta](const httplib::Request&, httplib::Response& res) { atender(ruta, res); };
    };
    // Segments matched loosely, so that an escaped "/" inside them is still recorded.
    servidor.en("PUT", R"(/instore/orders/qr/seller/collectors/(.+)/pos/(.+)/qrs)", en(Ruta::ORDEN));
    servidor.en("GET", "/merchant_orders/search", en(Ruta::ESTADO));
    servidor.en("GET", "/users/me", en(Ruta::USUARIO_ME));
    // This pattern also matches "/users/me", whose own route is registered before it.
    servidor.en("GET", R"(/users/(.+))", en(Ruta::USUARIO));
    servidor.en("GET", "/pos", en(Ruta::PUNTOS));
    servidor.en("GET", "/v1/payments/search", en(Ruta::PAGOS));
}

// Resetting the counter makes the new script start at its first answer, however many requests came
// before.
void MercadoPagoFalso::guionar(Ruta ruta, std::vector<Respuesta> respuestas) {
    std::lock_guard lock(mutex_);
    guiones_[ruta] = std::move(respuestas);
    atendidas_[ruta] = 0;
}

MercadoPagoFalso::Respuesta MercadoPagoFalso::pendiente() {
    return {200, R"({"elements":[{"id":1,"status":"opened","payments":[{"id":555,"status":"in_process"}]}]})"};
}

// The id goes in without quotes, so "777" becomes the JSON number 777.
MercadoPagoFalso::Respuesta MercadoPagoFalso::aprobado(const std::string& payment_id) {
    return {200, R"({"elements":[{"id":1,"payments":[{"id":)" + payment_id + R"(,"status":"approved"}]}]})"};
}

MercadoPagoFalso::Respuesta MercadoPagoFalso::rechazado() {
    return {200, R"({"elements":[{"id":1,"payments":[{"id":556,"status":"rejected"}]}]})"};
}

// A time-out of 2000 ms gives a delay of 2700 ms, after which the pending answer is still sent.
MercadoPagoFalso::Respuesta MercadoPagoFalso::perdida(std::chrono::milliseconds timeout) {
    return {200, pendiente().cuerpo, timeout + std::chrono::milliseconds(700)};
}

// `total` is the number of entries; an empty list gives total 0 and empty `results`.
MercadoPagoFalso::Respuesta MercadoPagoFalso::pagos(const std::vector<std::string>& entradas) {
    std::string cuerpo = R"({"paging":{"total":)" + std::to_string(entradas.size()) + R"(},"results":[)";
    for (size_t i = 0; i < entradas.size(); ++i) cuerpo += (i ? "," : "") + entradas[i];
    return {200, cuerpo + "]}"};
}

std::vector<PeticionRecibida> MercadoPagoFalso::peticiones_a(Ruta ruta) const {
    std::vector<PeticionRecibida> r;
    for (const auto& p : servidor.peticiones()) {
        if (es_de(ruta, p)) r.push_back(p);
    }
    return r;
}

void MercadoPagoFalso::atender(Ruta ruta, httplib::Response& res) {
    Respuesta respuesta;
    {
        std::lock_guard lock(mutex_);
        const auto& guion = guiones_[ruta];
        size_t& n = atendidas_[ruta];
        // With two answers, requests 0, 1, 2 and 3 get answers 0, 1, 1 and 1. An empty script
        // leaves the default 200 with "{}", and the check keeps `size() - 1` from wrapping.
        if (!guion.empty()) respuesta = guion[std::min(n, guion.size() - 1)];
        ++n;
    }
    // Sleeps after the lock is released, on a copy of the answer, so a held request does not block
    // other handlers or `guionar`.
    if (respuesta.demora.count() > 0) std::this_thread::sleep_for(respuesta.demora);
    res.status = respuesta.estado;
    res.set_content(respuesta.cuerpo, "application/json");
}

}  // namespace varnel::pruebas
