/*
 * Each method forwards to the free varnel function of the same name, adding the stored firewall
 * where one is needed; only the LAN address can be replaced by a callable.
 */
#include "infrastructure/red/red_comanda_sistema.h"

#include <optional>
#include <utility>

#include "infrastructure/red/red_comanda.h"

namespace varnel {

// The firewall is held by reference, so it must outlive this object.
RedComandaSistema::RedComandaSistema(IFirewall& firewall, DireccionLan direccion_lan)
    : firewall_(firewall), direccion_lan_(std::move(direccion_lan)) {}

std::string RedComandaSistema::direccion_ip_lan() {
    // Without the varnel qualifier the name would find this method and recurse.
    return direccion_lan_ ? direccion_lan_() : varnel::direccion_ip_lan();
}

DiagnosticoComanda RedComandaSistema::diagnosticar(const std::string& host, int puerto) {
    return varnel::diagnosticar(firewall_, host, puerto);
}

bool RedComandaSistema::permitir_acceso(int puerto, bool marcar_red_privada) {
    return varnel::permitir_acceso(firewall_, puerto, std::nullopt, marcar_red_privada);
}

std::string RedComandaSistema::comando_manual(int puerto) { return varnel::comando_manual(puerto); }

}  // namespace varnel
