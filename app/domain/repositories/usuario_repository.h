#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/entities/usuario.h"

namespace varnel {

class IUsuarioRepository {
public:
    virtual ~IUsuarioRepository() = default;

    virtual std::optional<Usuario> obtener_por_id(int64_t usuario_id) = 0;
    // Exact, case-sensitive; active and inactive users alike.
    virtual std::optional<Usuario> obtener_por_username(std::string_view username) = 0;
    // Active users in ascending id order.
    virtual std::vector<Usuario> listar_activos() = 0;
    // Active and inactive users whose full name or user name holds every word of the text.
    virtual std::vector<Usuario> buscar_por_texto(std::string_view texto) = 0;
    // Inserts or updates and returns the stored record. A taken user name rolls the context
    // back and raises RegistroDuplicadoError; an unknown id raises a plain error.
    virtual Usuario guardar(const Usuario& usuario) = 0;
};

}  // namespace varnel
