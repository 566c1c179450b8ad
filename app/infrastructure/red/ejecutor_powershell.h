#pragma once

#include "infrastructure/red/firewall_windows.h"

namespace varnel {

// Runs "powershell.exe" as a child process; its standard output is answered, its errors dropped.
class EjecutorPowershell final : public IEjecutorPowershell {
public:
    ResultadoPowershell ejecutar(const std::vector<std::string>& argumentos, std::chrono::seconds tiempo_maximo) override;
};

}  // namespace varnel
