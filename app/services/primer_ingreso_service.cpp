/*
 * Sets up or recovers the administrator account of an installation. Both public write paths follow
 * the same steps: obtain a display name, find the administrator role, hash the password, then
 * write the user in one transaction. Sign-in, role lookup and hashing come before the transaction
 * opens, so a failure in them leaves the stored users as they were. The e-mail serves as the
 * username, which lets a repeated run update the same account.
 */
#include "services/primer_ingreso_service.h"

#include "domain/exceptions/errores.h"

namespace varnel {

namespace {

// An empty string also yields npos and so counts as blank; space, tab, CR and LF are the
// characters ignored.
bool en_blanco(const std::string& texto) {
    return texto.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

PrimerIngresoService::PrimerIngresoService(ICuentaPortal& cuenta_portal, IUsuarioRepository& usuario_repo,
                                           IRolRepository& rol_repo, IUnitOfWork& unit_of_work,
                                           const AppConfig& config, const IPasswordHasher& hasher)
    : cuenta_portal_(cuenta_portal),
      usuario_repo_(usuario_repo),
      rol_repo_(rol_repo),
      unit_of_work_(unit_of_work),
      config_(config),
      hasher_(hasher) {}

bool PrimerIngresoService::hace_falta() { return usuario_repo_.listar_activos().empty(); }

bool PrimerIngresoService::hay_portal() const {
    // Tests for an empty URL and nothing more: a URL made of spaces still counts as configured and
    // sends completar through the cloud sign-in.
    return !config_.copia(&AppConfig::portal).servidor_url.empty();
}

Rol PrimerIngresoService::rol_administrador() {
    for (Rol& rol : rol_repo_.listar())
        if (rol.nombre == ROL_ADMINISTRADOR) return std::move(rol);
    throw DatosInvalidosError(MENSAJE_SIN_ROL);
}

// Part of the caller's transaction.
Usuario PrimerIngresoService::guardar_administrador(const std::string& email, const std::string& password_hash,
                                                    const std::string& nombre, int64_t rol_id) {
    // Starts as a blank user and is replaced by the stored one if the username exists, so the save
    // updates that row instead of adding another.
    Usuario admin;
    if (std::optional<Usuario> existente = usuario_repo_.obtener_por_username(email)) {
        // An update keeps the discount cap and the supervisor-code verifier.
        admin = std::move(*existente);
    }
    admin.username = email;
    admin.password_hash = password_hash;
    admin.nombre_completo = nombre;
    admin.rol_id = rol_id;
    // This is what brings a deactivated account back.
    admin.activo = true;
    return usuario_repo_.guardar(admin);
}

Usuario PrimerIngresoService::completar(const std::string& email, const std::string& password) {
    std::string nombre;
    if (hay_portal()) {
        nombre = cuenta_portal_.iniciar_sesion(email, password);
    } else {
        nombre = config_.copia(&AppConfig::empresa).razon_social;
    }
    // The username stands in for a missing name; with " " as the company name, the administrator
    // is shown by the e-mail.
    if (en_blanco(nombre)) nombre = email;
    const Rol rol = rol_administrador();
    const std::string hash = hasher_.hashear(password);
    return en_transaccion(unit_of_work_, [&] { return guardar_administrador(email, hash, nombre, rol.id); });
}

Usuario PrimerIngresoService::reiniciar_instalacion(const std::string& email, const std::string& password) {
    std::string nombre = cuenta_portal_.iniciar_sesion(email, password);
    if (en_blanco(nombre)) nombre = email;
    const Rol rol = rol_administrador();
    const std::string hash = hasher_.hashear(password);
    return en_transaccion(unit_of_work_, [&] {
        for (Usuario& otro : usuario_repo_.listar_activos()) {
            // The administrator's own row is left to guardar_administrador. With ana and beto
            // active and ana as the e-mail, beto is switched off and ana is updated.
            if (otro.username == email) continue;
            otro.activo = false;
            usuario_repo_.guardar(otro);
        }
        return guardar_administrador(email, hash, nombre, rol.id);
    });
}

}  // namespace varnel
