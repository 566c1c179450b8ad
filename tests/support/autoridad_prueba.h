#pragma once

#include <filesystem>
#include <string>

#include <openssl/types.h>

#include "support/servidor_falso.h"

namespace varnel::pruebas {

// A certificate authority made by the test: an EC key and a self-signed CA certificate written
// to a folder. It issues the fake servers' certificates and the business's certificates, and
// checks chains against itself.
class AutoridadPrueba {
public:
    explicit AutoridadPrueba(const std::filesystem::path& carpeta);
    ~AutoridadPrueba();
    AutoridadPrueba(const AutoridadPrueba&) = delete;
    AutoridadPrueba& operator=(const AutoridadPrueba&) = delete;

    // The CA certificate file, for the clients' trust anchors.
    const std::string& ruta_ca() const { return ruta_ca_; }

    // A server certificate for 127.0.0.1/localhost on an RSA 2048 key (one per process), written
    // beside the CA.
    CertificadoPrueba emitir_servidor() const;
    // A certificate (PEM text) for the public half of `clave_pem`, valid for `dias` from an hour ago
    // (negative: already expired).
    std::string emitir_certificado(const std::string& clave_pem, const std::string& nombre_comun,
                                   long dias = 365) const;

    // A store holding this CA, owned by the caller.
    X509_STORE* almacen() const;

    // An RSA 2048 key (PKCS#8 PEM), `n`-th of a small pool made once per process.
    static const std::string& clave_rsa(int n);
    // A fresh elliptic-curve key (P-256) as PEM.
    static std::string clave_ec();

private:
    std::filesystem::path carpeta_;
    std::string ruta_ca_;
    EVP_PKEY* clave_ = nullptr;
    X509* certificado_ = nullptr;
};

}  // namespace varnel::pruebas
