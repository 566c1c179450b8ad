#pragma once

#include <functional>
#include <string>

#include "domain/red/firewall.h"
#include "domain/red/red_comanda.h"

namespace varnel {

// The network functions of this PC over its firewall, for the running program.
class RedComandaSistema final : public IRedComanda {
public:
    using DireccionLan = std::function<std::string()>;

    // `direccion_lan` replaces the discovery of the LAN address (tests); none: the system's.
    explicit RedComandaSistema(IFirewall& firewall, DireccionLan direccion_lan = {});

    std::string direccion_ip_lan() override;
    DiagnosticoComanda diagnosticar(const std::string& host, int puerto) override;
    bool permitir_acceso(int puerto, bool marcar_red_privada) override;
    std::string comando_manual(int puerto) override;

private:
    IFirewall& firewall_;
    DireccionLan direccion_lan_;
};

}  // namespace varnel
