#pragma once

#include <map>
#include <string>

#include "support/servidor_falso.h"

namespace varnel::pruebas {

// Fake cloud service on 127.0.0.1: the account sign-in, with accounts given by the test.
// Further routes of the cloud API can be added on `servidor` before `iniciar()`.
class PortalFalso {
public:
    PortalFalso();
    // Over HTTPS with this certificate.
    explicit PortalFalso(const CertificadoPrueba& cert);

    // email -> (password, business name); a sign-in answers a token "tok-<email>-<n>".
    void agregar_cuenta(const std::string& email, const std::string& password,
                        const std::string& razon_social);
    // Every sign-in answers this status instead (e.g. 500), when not 0.
    void forzar_estado(int estado) { estado_forzado_ = estado; }

    void iniciar() { servidor.iniciar(); }
    std::string url() const { return servidor.url_base(); }

    ServidorFalso servidor;

private:
    void atender_login();

    struct Cuenta {
        std::string password;
        std::string razon_social;
    };
    std::map<std::string, Cuenta> cuentas_;
    int estado_forzado_ = 0;
    int emitidos_ = 0;
};

}  // namespace varnel::pruebas
