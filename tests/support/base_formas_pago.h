#pragma once

#include <string>

#include "domain/entities/usuario.h"
#include "support/base_usuarios.h"

namespace varnel::pruebas {

// The user data base with the six seeded payment methods, a manager ("encargado", role with
// "configuracion.apariencia") and a cashier ("caja", role without it).
class BaseFormasPago : public BaseUsuarios {
public:
    BaseFormasPago();

    // The id of the seeded method with that name.
    int64_t id_de(const std::string& nombre) const;
    // The methods and their plans as committed, read through a second context.
    std::string formas_confirmadas() const;

    Usuario encargado;
    Usuario cajero;
};

}  // namespace varnel::pruebas
