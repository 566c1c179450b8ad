/*
 * Declares the SQL implementation of the user repository: lookups by id, username, text or active
 * state, and one method to save.
 */
#pragma once

#include "domain/repositories/usuario_repository.h"

namespace varnel {

class Contexto;

class SqlUsuarioRepository : public IUsuarioRepository {
public:
    explicit SqlUsuarioRepository(Contexto& ctx) : ctx_(ctx) {}

    std::optional<Usuario> obtener_por_id(int64_t usuario_id) override;
    std::optional<Usuario> obtener_por_username(std::string_view username) override;
    std::vector<Usuario> listar_activos() override;
    std::vector<Usuario> buscar_por_texto(std::string_view texto) override;
    Usuario guardar(const Usuario& usuario) override;

private:
    // Not owned: the context must outlive this object.
    Contexto& ctx_;
};

}  // namespace varnel
