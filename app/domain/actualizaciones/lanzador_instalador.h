#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace varnel {

// The platform's way of starting a downloaded installer.
class ILanzadorInstalador {
public:
    virtual ~ILanzadorInstalador() = default;

    // Whether this system installs updates by starting the installer.
    virtual bool admite_instalacion_automatica() const = 0;

    // Starts `instalador` with `argumentos`, in this order, as a separate process, without
    // waiting for it and without handing it this program's handles; the file must still have the
    // SHA-256 `sha256` (hexadecimal, any case) when it is started, else nothing starts. Failures
    // are an ActualizacionNoDisponibleError.
    virtual void lanzar(const std::filesystem::path& instalador, const std::string& sha256,
                        const std::vector<std::string>& argumentos) = 0;
};

}  // namespace varnel
