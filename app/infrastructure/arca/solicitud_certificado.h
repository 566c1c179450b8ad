#pragma once

#include <string>

namespace varnel {

// A new RSA private key of 2048 bits, exponent 65537, as unencrypted PKCS#8 PEM text.
std::string generar_clave_privada();

// The certificate signing request (PKCS#10 PEM, SHA-256) for the key `clave_privada_pem`
// (unencrypted PEM), with the subject C=AR, O=`razon_social` (or "Tolvek" when empty),
// CN=`alias`, serialNumber="CUIT " and the digits of `cuit`. Plain std::runtime_error when the
// key is not RSA or the text is not an unencrypted PEM private key.
std::string generar_csr(const std::string& clave_privada_pem, const std::string& cuit,
                        const std::string& razon_social, const std::string& alias);

}  // namespace varnel
