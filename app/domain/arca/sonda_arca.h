#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnel {

// The answer of the invoicing service's health query: one state text per server ("OK" when up).
struct EstadoServidoresArca {
    std::string app_server;
    std::string db_server;
    std::string auth_server;
};

// One point of sale as the agency lists it, texts as received.
struct PuntoVentaArca {
    std::string nro;
    std::string emision_tipo;
    std::string bloqueado;
    std::optional<std::string> fch_baja;  // none when the element is missing
};

// One entry of an answer's error list.
struct ErrorArca {
    std::string code;
    std::string msg;
};

// The agency's list of the business's points of sale, or its errors.
struct PuntosVentaArca {
    std::vector<ErrorArca> errores;
    std::vector<PuntoVentaArca> puntos;
};

// A connection test of the agency built for one test from the saved invoicing settings: a new
// authentication client and a new invoicing client, nothing shared with the running ones.
// Failures of the login and of the calls are ArcaNoDisponibleError with the user's message.
class ISondaArca {
public:
    virtual ~ISondaArca() = default;

    // The access ticket of the invoicing service: a cached one while it is valid, else a login.
    virtual void obtener_ticket() = 0;
    // FEDummy.
    virtual EstadoServidoresArca consultar_estado() = 0;
    // FEParamGetPtosVenta with the ticket of `obtener_ticket` and the business's tax id.
    virtual PuntosVentaArca consultar_puntos_venta() = 0;
};

}  // namespace varnel
