#pragma once

#include "domain/repositories/autorizacion_repository.h"

namespace varnel {

class Contexto;

// The codes of `permisos` linked to the role in `rol_permisos` (granted) or
// `rol_permisos_ocultos` (hidden). Shared by the role and the authorisation repositories.
std::set<std::string> leer_permisos_de_rol(Contexto& ctx, int64_t rol_id);
std::set<std::string> leer_permisos_ocultos_de_rol(Contexto& ctx, int64_t rol_id);
bool rol_tiene_permiso(Contexto& ctx, int64_t rol_id, std::string_view permiso);

class SqlAutorizacionRepository : public IAutorizacionRepository {
public:
    explicit SqlAutorizacionRepository(Contexto& ctx) : ctx_(ctx) {}

    std::set<std::string> permisos_de_rol(int64_t rol_id) override {
        return leer_permisos_de_rol(ctx_, rol_id);
    }
    std::set<std::string> permisos_ocultos_de_rol(int64_t rol_id) override {
        return leer_permisos_ocultos_de_rol(ctx_, rol_id);
    }
    bool rol_tiene_permiso(int64_t rol_id, std::string_view permiso) override {
        return varnel::rol_tiene_permiso(ctx_, rol_id, permiso);
    }

private:
    Contexto& ctx_;
};

}  // namespace varnel
