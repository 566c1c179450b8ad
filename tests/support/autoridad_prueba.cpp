/*
 * Runs a small certificate authority on OpenSSL: the constructor makes a P-256 key and a
 * self-signed certificate, and the issuing methods sign leaf certificates with them. Every
 * certificate starts as the unsigned one from nuevo; its maker then sets the issuer, adds
 * extensions and signs last, because the signature covers all the rest. RSA keys come from a
 * process-wide pool.
 */
#include "support/autoridad_prueba.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "infrastructure/arca/solicitud_certificado.h"
#include "infrastructure/security/openssl_ptr.h"

namespace varnel::pruebas {

namespace {

ClavePtr leer_clave(const std::string& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    ClavePtr clave(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!clave) throw std::runtime_error("clave de prueba ilegible");
    return clave;
}

X509Ptr nuevo(EVP_PKEY* publica, const std::string& cn, long desde_segundos, long hasta_segundos) {
    // Shared by all authorities in the process and incremented before use, so the first
    // certificate gets serial 2 and later ones get different numbers.
    static std::atomic<long> serie{1};
    X509Ptr cert(X509_new());
    // Version numbers count from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ++serie);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), desde_segundos);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), hasta_segundos);
    X509_set_pubkey(cert.get(), publica);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    return cert;
}

std::string pem_de(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char* datos = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &datos);
    // datos points into the BIO's own buffer, which goes when bio does, hence the copy.
    return std::string(datos, static_cast<size_t>(n));
}

void escribir(const std::filesystem::path& ruta, const std::string& texto) {
    std::ofstream(ruta, std::ios::binary) << texto;
}

}  // namespace

const std::string& AutoridadPrueba::clave_rsa(int n) {
    static std::array<std::string, 3> claves;
    static std::array<std::once_flag, 3> hechas;
    // at() rejects an n outside 0 to 2 with std::out_of_range before a key is made; a flag per
    // slot means threads wait only for the key they ask for.
    std::call_once(hechas.at(static_cast<size_t>(n)), [n] { claves[static_cast<size_t>(n)] = generar_clave_privada(); });
    return claves.at(static_cast<size_t>(n));
}

std::string AutoridadPrueba::clave_ec() {
    ClavePtr clave(EVP_EC_gen("P-256"));
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), clave.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* datos = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &datos);
    return std::string(datos, static_cast<size_t>(n));
}

AutoridadPrueba::AutoridadPrueba(const std::filesystem::path& carpeta) : carpeta_(carpeta) {
    clave_ = EVP_EC_gen("P-256");
    if (!clave_) throw std::runtime_error("clave de la CA de prueba");
    X509Ptr cert = nuevo(clave_, "CA de prueba", -3600, 3600L * 24 * 400);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
    agregar_extension_x509(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    agregar_extension_x509(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    X509_sign(cert.get(), clave_, EVP_sha256());
    certificado_ = cert.release();
    ruta_ca_ = (carpeta_ / "ca_prueba.pem").string();
    escribir(ruta_ca_, pem_de(certificado_));
}

AutoridadPrueba::~AutoridadPrueba() {
    X509_free(certificado_);
    EVP_PKEY_free(clave_);
}

CertificadoPrueba AutoridadPrueba::emitir_servidor() const {
    // Slot 2 is fixed, so every server certificate in the process has the same key, and a further
    // call on the same authority overwrites both files.
    const std::string& clave_pem = clave_rsa(2);
    ClavePtr clave = leer_clave(clave_pem);
    X509Ptr cert = nuevo(clave.get(), "127.0.0.1", -3600, 3600L * 24);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(certificado_));
    // A client that connects to an IP address checks it against the IP entry, not the DNS one.
    agregar_extension_x509(cert.get(), certificado_, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    agregar_extension_x509(cert.get(), certificado_, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    agregar_extension_x509(cert.get(), certificado_, NID_ext_key_usage, "serverAuth");
    X509_sign(cert.get(), clave_, EVP_sha256());
    CertificadoPrueba r{(carpeta_ / "servidor.pem").string(), (carpeta_ / "servidor.key").string()};
    escribir(r.cert_pem, pem_de(cert.get()));
    escribir(r.clave_pem, clave_pem);
    return r;
}

std::string AutoridadPrueba::emitir_certificado(const std::string& clave_pem, const std::string& nombre_comun,
                                                long dias) const {
    ClavePtr clave = leer_clave(clave_pem);
    // A negative dias needs an earlier start, or the certificate would end before it begins: -1
    // gives a window from two days ago to one day ago, while 365 runs from an hour ago.
    const long desde = dias < 0 ? 86400L * (dias - 1) : -3600;
    X509Ptr cert = nuevo(clave.get(), nombre_comun, desde, 86400L * dias);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(certificado_));
    agregar_extension_x509(cert.get(), certificado_, NID_key_usage, "critical,digitalSignature,nonRepudiation");
    X509_sign(cert.get(), clave_, EVP_sha256());
    return pem_de(cert.get());
}

X509_STORE* AutoridadPrueba::almacen() const {
    X509_STORE* almacen = X509_STORE_new();
    // The store takes its own reference to the certificate, so it stays usable after the authority
    // is destroyed; the caller releases it with X509_STORE_free.
    X509_STORE_add_cert(almacen, certificado_);
    return almacen;
}

}  // namespace varnel::pruebas
