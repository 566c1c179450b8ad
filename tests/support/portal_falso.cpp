/*
 * Answers sign-ins from an in-memory map of accounts, through one route that both constructors
 * register before the server starts. The forced status, the body's shape and the password are
 * checked in that order, and the first that applies decides the answer.
 */
#include "support/portal_falso.h"

#include <nlohmann/json.hpp>

namespace varnel::pruebas {

PortalFalso::PortalFalso() { atender_login(); }

PortalFalso::PortalFalso(const CertificadoPrueba& cert) : servidor(cert) { atender_login(); }

void PortalFalso::atender_login() {
    servidor.en("POST", "/api/v1/auth/login", [this](const httplib::Request& req, httplib::Response& res) {
        if (estado_forzado_ != 0) {
            res.status = estado_forzado_;
            res.set_content(R"({"detail":"forzado"})", "application/json");
            return;
        }
        // With exceptions off, malformed JSON gives a discarded value, which is not an object, so
        // it answers 422 like a body lacking either field.
        nlohmann::json cuerpo = nlohmann::json::parse(req.body, nullptr, false);
        if (!cuerpo.is_object() || !cuerpo.contains("email") || !cuerpo.contains("password")) {
            res.status = 422;
            return;
        }
        auto it = cuentas_.find(cuerpo["email"].get<std::string>());
        if (it == cuentas_.end() || it->second.password != cuerpo["password"].get<std::string>()) {
            res.status = 401;
            res.set_content(R"({"detail":"Credenciales inválidas"})", "application/json");
            return;
        }
        // One counter serves all accounts and grows only on success: "tok-a@x-1", then
        // "tok-b@x-2".
        nlohmann::json r = {{"access_token", "tok-" + it->first + "-" + std::to_string(++emitidos_)},
                            {"razon_social", it->second.razon_social}};
        res.set_content(r.dump(), "application/json");
    });
}

void PortalFalso::agregar_cuenta(const std::string& email, const std::string& password,
                                 const std::string& razon_social) {
    cuentas_[email] = {password, razon_social};
}

}  // namespace varnel::pruebas
