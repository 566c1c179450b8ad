/*
 * Makes RSA private keys and certificate signing requests as PEM text through the OpenSSL
 * functions that openssl_api() gives. Both public functions write their result to a memory BIO,
 * and texto_de copies it out before the BIO is released. A failed step becomes a
 * std::runtime_error, mostly worded by error_openssl from OpenSSL's error queue. generar_csr
 * accepts the key text that generar_clave_privada returns.
 */
#include "infrastructure/arca/solicitud_certificado.h"

#include <cctype>
#include <memory>
#include <stdexcept>

#include "infrastructure/security/openssl_ptr.h"

namespace varnel {

namespace {


// Takes the oldest queued error and then empties the queue, so that leftovers are not blamed for a
// later failure. With an empty queue the message is the context alone.
std::string error_openssl(const char* contexto) {
    const ApiOpenssl& api = openssl_api();
    const unsigned long codigo = api.err_get_error();
    api.err_clear_error();
    if (codigo == 0) return contexto;
    char texto[256];
    api.err_error_string_n(codigo, texto, sizeof texto);
    return std::string(contexto) + ": " + texto;
}

// The buffer belongs to the BIO and has no terminating zero, so it is copied by length.
std::string texto_de(BIO* bio) {
    char* datos = nullptr;
    const long largo = openssl_api().bio_get_mem_data(bio, &datos);
    return std::string(datos, static_cast<size_t>(largo));
}

// Answers OpenSSL's password request with an empty one. Without a callback OpenSSL would ask on
// the terminal; this way an encrypted key simply fails to load.
int sin_contrasena(char*, int, int, void*) { return 0; }

void agregar(X509_NAME* nombre, const char* campo, const std::string& valor) {
    if (openssl_api().x509_name_add_entry_by_txt(nombre, campo, MBSTRING_UTF8,
                                                 reinterpret_cast<const unsigned char*>(valor.data()),
                                                 static_cast<int>(valor.size()), -1, 0) != 1) {
        throw std::runtime_error(error_openssl("No se pudo armar el sujeto del pedido de certificado"));
    }
}

}  // namespace

std::string generar_clave_privada() {
    const ApiOpenssl& api = openssl_api();
    ClavePtr clave(api.evp_rsa_gen(2048));
    if (!clave) throw std::runtime_error(error_openssl("No se pudo generar la clave privada"));
    BioPtr salida(api.bio_new(api.bio_s_mem()));
    if (api.pem_write_bio_pkcs8privatekey(salida.get(), clave.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error(error_openssl("No se pudo escribir la clave privada"));
    }
    return texto_de(salida.get());
}

std::string generar_csr(const std::string& clave_privada_pem, const std::string& cuit,
                        const std::string& razon_social, const std::string& alias) {
    const ApiOpenssl& api = openssl_api();
    BioPtr entrada(api.bio_new_mem_buf(clave_privada_pem.data(), static_cast<int>(clave_privada_pem.size())));
    // Drops errors left by earlier calls, so that the message below describes this read.
    api.err_clear_error();
    ClavePtr clave(api.pem_read_bio_privatekey(entrada.get(), nullptr, &sin_contrasena, nullptr));
    if (!clave) throw std::runtime_error(error_openssl("No se pudo leer la clave privada"));
    if (api.evp_pkey_get_base_id(clave.get()) != EVP_PKEY_RSA) {
        throw std::runtime_error("La clave privada debe ser RSA (la única que genera generar_clave_privada)");
    }
    // "20-00000001-9" is reduced to "20000000019".
    std::string digitos;
    for (const char c : cuit) {
        if (std::isdigit(static_cast<unsigned char>(c))) digitos.push_back(c);
    }

    X509ReqPtr pedido(api.x509_req_new());
    // This name is owned by the request: entries are added in place and it must not be freed
    // separately.
    X509_NAME* sujeto = api.x509_req_get_subject_name(pedido.get());
    agregar(sujeto, "C", "AR");
    agregar(sujeto, "O", razon_social.empty() ? "Tolvek" : razon_social);
    agregar(sujeto, "CN", alias);
    agregar(sujeto, "serialNumber", "CUIT " + digitos);
    // Version 0 is how PKCS#10 encodes its version 1. Signing comes last because the signature
    // covers the version, subject and public key. It returns the signature's length, hence the
    // test for <= 0 and not for != 1.
    if (api.x509_req_set_version(pedido.get(), 0) != 1 || api.x509_req_set_pubkey(pedido.get(), clave.get()) != 1 ||
        api.x509_req_sign(pedido.get(), clave.get(), api.evp_sha256()) <= 0) {
        throw std::runtime_error(error_openssl("No se pudo firmar el pedido de certificado"));
    }
    BioPtr salida(api.bio_new(api.bio_s_mem()));
    if (api.pem_write_bio_x509_req(salida.get(), pedido.get()) != 1) {
        throw std::runtime_error(error_openssl("No se pudo escribir el pedido de certificado"));
    }
    return texto_de(salida.get());
}

}  // namespace varnel
