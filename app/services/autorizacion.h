#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "domain/entities/usuario.h"
#include "domain/repositories/autorizacion_repository.h"

namespace varnel {

// The one permission checker: role grants first, then (unless hidden or suspended) the
// elevation hook, else PermisoDenegadoError. The stored grants are consulted at every check.
class Autorizador {
public:
    // Asked with the acting user and the missing code; true grants the check.
    using Elevador = std::function<bool(const Usuario&, const std::string&)>;

    explicit Autorizador(IAutorizacionRepository& autorizacion_repo);

    // Returns when `usuario`'s role holds `permiso` or the hook grants it; otherwise throws
    // PermisoDenegadoError "Tu usuario no tiene permiso para <descripción>.".
    void requiere(const Usuario& usuario, std::string_view permiso);

    // While alive, a missing permission is refused without asking the hook. Nests; ends also
    // when an exception leaves its scope.
    class SinElevacion {
    public:
        explicit SinElevacion(Autorizador& autorizador);
        ~SinElevacion();
        SinElevacion(const SinElevacion&) = delete;
        SinElevacion& operator=(const SinElevacion&) = delete;

    private:
        Autorizador& autorizador_;
    };

    [[nodiscard]] SinElevacion sin_elevacion() { return SinElevacion(*this); }
    bool elevacion_suspendida() const { return suspension_.load() > 0; }

    // The refusal text of a permission code.
    static std::string mensaje_rechazo(std::string_view permiso);

    // Empty until the main window installs one.
    Elevador elevador;

private:
    IAutorizacionRepository& repo_;
    std::atomic<int> suspension_{0};
};

}  // namespace varnel
