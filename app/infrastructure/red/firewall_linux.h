#pragma once

#include "domain/red/firewall.h"

namespace varnel {

// The firewall on a system other than Windows: never readable, never changed.
class FirewallLinux final : public IFirewall {
public:
    std::optional<LecturaFirewall> leer(const std::string&) override { return std::nullopt; }
    bool permitir_acceso(int, const std::string&, bool) override { return false; }
};

}  // namespace varnel
