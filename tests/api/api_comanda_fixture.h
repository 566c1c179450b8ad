#pragma once

#include <httplib.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "api/servidor_comanda.h"
#include "infrastructure/cambios_mesas/cambios_mesas.h"
#include "services/comanda_service_fixture.h"
#include "support/impresora_grabadora.h"

namespace varnel::pruebas {

// One answer as the phone reads it.
struct RespuestaPrueba {
    int estado = 0;
    std::string cuerpo;
    std::string tipo;

    nlohmann::json json() const { return nlohmann::json::parse(cuerpo); }
    // "code|detail" of an error body.
    std::string error() const {
        const auto j = nlohmann::json::parse(cuerpo, nullptr, false);
        if (!j.is_object() || !j.contains("code")) return "sin cuerpo de error: " + cuerpo;
        return j.value("code", "") + "|" + j.value("detail", "");
    }
};

// The seeded data base of the table services' tests with the waiters' server started in this
// process on 127.0.0.1 and an ephemeral port, and a real HTTP client as the phone. The desktop's
// services (`servicio`) work on their own context beside it.
class ApiComandaTest : public ComandaServiceTest {
protected:
    ApiComandaTest() {
        DatabaseConfig db;
        db.ruta = base.ruta();
        config.reemplazar(&AppConfig::database, db);
        // Port 0 (any free one) is below the section's limits: set on the object itself.
        config.mozos->host = "127.0.0.1";
        config.mozos->puerto = 0;
    }
    ~ApiComandaTest() override {
        if (servidor) servidor->detener();
    }

    void SetUp() override { arrancar(); }

    void arrancar(OpcionesServidorComanda opciones = {}) {
        if (opciones.carpeta_web.empty()) opciones.carpeta_web = base.carpeta().ruta() / "sin-web";
        opciones.reloj = &reloj;
        opciones.hilos = 4;
        servidor = std::make_unique<ServidorComanda>(base.factory(), config, &impresora, nullptr, opciones);
        servidor->iniciar();
        ASSERT_TRUE(servidor->escuchando());
        cliente = std::make_unique<httplib::Client>("127.0.0.1", servidor->puerto());
        cliente->set_keep_alive(true);
    }

    static httplib::Headers cabeceras(const std::string& token) {
        if (token.empty()) return {};
        return {{"Authorization", "Bearer " + token}};
    }

    static RespuestaPrueba de(const httplib::Result& r) {
        if (!r) return RespuestaPrueba{-1, "sin respuesta: " + httplib::to_string(r.error()), ""};
        return RespuestaPrueba{r->status, r->body, r->get_header_value("Content-Type")};
    }

    // A request with the API's prefix added to `ruta` when it begins with "/" and is not "/api".
    RespuestaPrueba pedir(const std::string& metodo, std::string ruta, const std::string& cuerpo = "",
                          const httplib::Headers& h = {}) {
        if (!ruta.starts_with("/api") && ruta.starts_with("/") && !crudo_) ruta = "/api/comanda" + ruta;
        if (metodo == "GET") return de(cliente->Get(ruta, h));
        if (metodo == "POST") return de(cliente->Post(ruta, h, cuerpo, "application/json"));
        if (metodo == "PUT") return de(cliente->Put(ruta, h, cuerpo, "application/json"));
        if (metodo == "PATCH") return de(cliente->Patch(ruta, h, cuerpo, "application/json"));
        if (metodo == "DELETE") return de(cliente->Delete(ruta, h, cuerpo, "application/json"));
        return {};
    }
    RespuestaPrueba con(const std::string& token, const std::string& metodo, const std::string& ruta,
                        const std::string& cuerpo = "") {
        return pedir(metodo, ruta, cuerpo, cabeceras(token));
    }

    // Signs a phone in with the waiter's code; the token.
    std::string ingresar(const std::string& codigo, const std::string& dispositivo = "Teléfono") {
        const RespuestaPrueba r = pedir(
            "POST", "/ingreso", nlohmann::json{{"codigo_mozo", codigo}, {"dispositivo", dispositivo}}.dump());
        EXPECT_EQ(r.estado, 200) << r.cuerpo;
        return r.estado == 200 ? r.json().at("token").get<std::string>() : std::string();
    }

    std::string agregar(const std::string& token, int mesa, const Producto& p, const std::string& cantidad = "1") {
        return con(token, "POST", "/mesas/" + std::to_string(mesa) + "/items",
                   R"({"producto_id":)" + std::to_string(*p.id) + R"(,"cantidad":")" + cantidad + "\"}")
            .cuerpo;
    }

    int64_t contador() const { return cambios_mesas::revision(base.ruta()); }

    void con_mozos(const std::function<void(MozosConfig&)>& cambiar) {
        MozosConfig m = *config.mozos;
        cambiar(m);
        config.mozos = std::make_shared<MozosConfig>(m);
    }

    ImpresoraGrabadora impresora;
    std::unique_ptr<ServidorComanda> servidor;
    std::unique_ptr<httplib::Client> cliente;
    bool crudo_ = false;
};

}  // namespace varnel::pruebas
