#pragma once

#include "domain/actualizaciones/lanzador_instalador.h"

namespace varnel {

// The installer is a Windows program: on this system nothing is ever started, and automatic
// installation is not offered.
class LanzadorInstaladorLinux : public ILanzadorInstalador {
public:
    bool admite_instalacion_automatica() const override { return false; }
    // Always ActualizacionNoDisponibleError; starts nothing.
    void lanzar(const std::filesystem::path& instalador, const std::string& sha256,
                const std::vector<std::string>& argumentos) override;
};

}  // namespace varnel
