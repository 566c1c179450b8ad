#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/cliente.h"

namespace varnel {

class IClienteRepository {
  public:
    virtual ~IClienteRepository() = default;

    virtual std::optional<Cliente> obtener_por_id(int64_t cliente_id) = 0;
    // The customer with exactly this kind and number of document.
    virtual std::optional<Cliente> buscar_por_documento(const std::string& tipo_doc,
                                                        const std::string& nro_doc) = 0;
    // Every word in the name, trade name, code or document; active and inactive.
    virtual std::vector<Cliente> buscar_por_texto(const std::string& texto) = 0;
    virtual std::vector<Cliente> listar_activos() = 0;
    virtual std::vector<Cliente> listar_todos() = 0;
    // The default customer while it is active, else none.
    virtual std::optional<Cliente> obtener_predeterminado() = 0;
    // The first free numeric code.
    virtual std::string proximo_codigo() = 0;
    // Inserts or overwrites; a uniqueness clash rolls the context back and raises
    // RegistroDuplicadoError. Returns the customer read back. Never commits.
    virtual Cliente guardar(const Cliente& cliente) = 0;
};

}  // namespace varnel
