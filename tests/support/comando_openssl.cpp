/*
 * Runs openssl through the shell, so paths with spaces must arrive already quoted.
 */
#include "support/comando_openssl.h"

#include <array>
#include <cstdio>

namespace varnel::pruebas {

std::pair<std::string, int> openssl(const std::string& argumentos) {
    std::string salida;
    FILE* p = ::popen(("openssl " + argumentos + " 2>&1").c_str(), "r");
    if (!p) return {"", -1};
    std::array<char, 4096> buffer{};
    while (const size_t n = std::fread(buffer.data(), 1, buffer.size(), p)) salida.append(buffer.data(), n);
    // On POSIX this is a wait status: exit code 1 usually arrives as 256.
    return {salida, ::pclose(p)};
}

}  // namespace varnel::pruebas
