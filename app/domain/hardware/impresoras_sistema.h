#pragma once

#include <string>
#include <vector>

namespace varnel {

// The printers that the operating system's spooler knows.
class IImpresorasSistema {
public:
    virtual ~IImpresorasSistema() = default;

    // Sorted names of the local printers and printer connections; empty when they cannot be
    // listed. Never raises.
    virtual std::vector<std::string> listar() const = 0;
    // The spooler status of one printer: "" for an empty name, "No encontrada en Windows", the
    // labels of its status flags joined by ", ", or "Lista". Never raises.
    virtual std::string estado(const std::string& nombre) const = 0;
};

}  // namespace varnel
