#pragma once

#include <string>

namespace varnel {

// The business's private key for the agency and its certificate request. The key's PEM text
// stays inside this port: it is written only protected by the machine's data protection, and
// read back in that form or as a plain PEM file that the user supplied. Failures are
// DomainError with a Spanish message (the cause kept for the log).
class IClavesArca {
public:
    virtual ~IClavesArca() = default;

    // Whether a file exists at `ruta`.
    virtual bool existe(const std::string& ruta) const = 0;

    // A new RSA key of 2048 bits (exponent 65537) written protected to `ruta`, creating its
    // folder and replacing an earlier key file.
    virtual void generar_clave_privada(const std::string& ruta) = 0;

    // The certificate request (PEM text, SHA-256) for the key at `ruta`: subject C=AR,
    // O=`razon_social` (or "Tolvek" when empty), CN=`alias`, serialNumber "CUIT " and the
    // digits of `cuit`. A key that cannot be read or is not RSA is refused.
    virtual std::string generar_csr(const std::string& ruta, const std::string& cuit,
                                    const std::string& razon_social, const std::string& alias) const = 0;
};

}  // namespace varnel
