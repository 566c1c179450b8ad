#pragma once

#include <cstdint>
#include <string>

#include "domain/entities/cliente.h"
#include "domain/entities/usuario.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "support/base_usuarios.h"

namespace varnel::pruebas {

// The user data base with the customers seeded at start-up ("Consumidor Final", the default,
// and "Eventual (No fiscal)"), a manager holding the four customer permissions and a cashier
// without "clientes.dar_baja".
class BaseClientes : public BaseUsuarios {
public:
    BaseClientes();

    // A customer written and committed at once (code and document as given).
    Cliente agregar_cliente(const std::string& razon_social, const std::string& codigo, bool activo = true,
                            std::optional<std::string> nro_doc = std::nullopt);
    // The id of the customer with that name.
    int64_t id_de(const std::string& razon_social) const;
    // The customer as committed, read through a second context.
    Cliente confirmado_cliente(int64_t id) const;
    // Every customer row as committed, read through a second context.
    std::string clientes_confirmados() const;

    SqlClienteRepository clientes{*ctx};
    Usuario encargado;
    Usuario cajero;
};

}  // namespace varnel::pruebas
