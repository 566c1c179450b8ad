#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/entities/rol.h"
#include "domain/entities/usuario.h"
#include "domain/ports/password_hasher.h"
#include "domain/repositories/rol_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/value_objects/decimal.h"
#include "services/autorizacion.h"

namespace varnel {

// Input of a new user. The password and the supervisor code come in clear and are hashed here.
struct DatosUsuario {
    std::string username;
    std::string password;
    std::string nombre_completo;
    int64_t rol_id = 0;
    Decimal tope_descuento{0};
    std::string codigo_supervisor;  // blank = no code
};

// User accounts: create, edit, deactivate and reactivate (never delete). Every operation needs
// "usuarios.gestionar"; writes commit once and roll back on any error.
class UsuarioService {
public:
    UsuarioService(IUsuarioRepository& usuario_repo, IRolRepository& rol_repo, Autorizador& autorizador,
                   IUnitOfWork& unit_of_work, const IPasswordHasher& hasher);

    // Empty text: the active users; otherwise every user holding all the words.
    std::vector<Usuario> listar(const Usuario& usuario_actual, std::string_view texto = "");
    std::vector<Rol> listar_roles(const Usuario& usuario_actual);
    Usuario crear(const Usuario& usuario_actual, const DatosUsuario& datos);
    Usuario actualizar(const Usuario& usuario_actual, int64_t usuario_id, const std::string& nombre_completo,
                       int64_t rol_id, const Decimal& tope_descuento = Decimal(0),
                       const std::string& codigo_supervisor = {}, bool quitar_codigo_supervisor = false);
    Usuario dar_de_baja(const Usuario& usuario_actual, int64_t usuario_id);
    Usuario reactivar(const Usuario& usuario_actual, int64_t usuario_id);

private:
    Usuario cambiar_activo(const Usuario& usuario_actual, int64_t usuario_id, bool activo);
    Usuario existente(int64_t usuario_id);
    std::optional<std::string> verificador_de(std::string_view codigo) const;

    IUsuarioRepository& usuarios_;
    IRolRepository& roles_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    const IPasswordHasher& hasher_;
};

}  // namespace varnel
