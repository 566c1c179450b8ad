#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// The online copy of the live data base into a file of its own.
class ICopiaBaseDatos {
public:
    virtual ~ICopiaBaseDatos() = default;

    // Copies the data base file `origen`, which other connections may go on writing, into the
    // new file `destino` (its folder created when missing) as one consistent, checked data base,
    // and answers its size in bytes. No file is ever left under `destino` unless it is whole.
    // DomainError with the reason on failure.
    virtual int64_t copiar(const std::string& origen, const std::string& destino) = 0;
};

}  // namespace varnel
