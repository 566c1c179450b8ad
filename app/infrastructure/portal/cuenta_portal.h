#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "domain/config/app_config.h"
#include "domain/portal/cuenta_portal.h"
#include "infrastructure/security/proteccion_datos.h"

namespace varnel {

// Signs in at POST {portal.servidor_url}/api/v1/auth/login with {"email", "password"}; a 200
// answers {"access_token", "razon_social"}. The token and the name are kept protected in
// `archivo_sesion` (machine scope), so they survive restarts; when the protection layer is not
// available they live in memory only. The connection trusts what `tls_nube` gives.
class CuentaPortal : public ICuentaPortal {
public:
    static constexpr const char* MENSAJE_CREDENCIALES = "Usuario o contraseña incorrectos";

    CuentaPortal(const AppConfig& config, ProteccionDatos proteccion,
                 std::filesystem::path archivo_sesion);

    // The session file beside the configuration file.
    static std::filesystem::path ruta_sesion(const std::filesystem::path& ruta_config);

    std::string iniciar_sesion(const std::string& email, const std::string& password) override;
    std::optional<std::string> token_actual() const override;
    std::optional<std::string> razon_social() const override;

private:
    void cargar();
    void guardar() const;

    const AppConfig& config_;
    ProteccionDatos proteccion_;
    std::filesystem::path archivo_sesion_;
    mutable std::mutex mutex_;
    std::optional<std::string> token_;
    std::optional<std::string> razon_social_;
};

}  // namespace varnel
