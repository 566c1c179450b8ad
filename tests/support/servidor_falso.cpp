/*
 * Runs a cpp-httplib server on its own thread and keeps a log of the requests it gets. Each route
 * registered through en() is wrapped so that the request is copied into the log before the test's
 * handler runs. The server thread and the test share that log under a mutex, and detener() joins
 * the thread. The certificate code writes the PEM files that the HTTPS variant loads.
 */
#include "support/servidor_falso.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace varnel::pruebas {

void agregar_extension_x509(X509* cert, X509* emisor, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Gives OpenSSL the issuer and subject, which some extension texts need to work out their
    // value.
    X509V3_set_ctx(&ctx, emisor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (!ext) throw std::runtime_error("extensión X509");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

CertificadoPrueba CertificadoPrueba::generar(const std::string& carpeta) {
    EVP_PKEY* clave = EVP_EC_gen("P-256");
    if (!clave) throw std::runtime_error("clave de prueba");
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starts an hour in the past, so a small clock difference does not make it not yet valid; it
    // ends 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, clave);
    X509_NAME* nombre = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(nombre, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, nombre);
    agregar_extension_x509(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    agregar_extension_x509(cert, cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    agregar_extension_x509(cert, cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    // Signed last, because the signature covers every field and extension set above.
    X509_sign(cert, clave, EVP_sha256());

    CertificadoPrueba r{carpeta + "/cert_prueba.pem", carpeta + "/clave_prueba.pem"};
    FILE* f = std::fopen(r.cert_pem.c_str(), "wb");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(r.clave_pem.c_str(), "wb");
    PEM_write_PrivateKey(f, clave, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(clave);
    return r;
}

ServidorFalso::ServidorFalso() : servidor_(std::make_unique<httplib::Server>()) {}

ServidorFalso::ServidorFalso(const CertificadoPrueba& cert)
    : servidor_(std::make_unique<httplib::SSLServer>(cert.cert_pem.c_str(), cert.clave_pem.c_str())),
      tls_(true) {}

ServidorFalso::ServidorFalso(const std::function<bool(SSL_CTX&)>& configurar_tls)
    : servidor_(std::make_unique<httplib::SSLServer>(configurar_tls)), tls_(true) {}

// Destroying a std::thread that is still joinable ends the process, so the server is stopped and
// joined here.
ServidorFalso::~ServidorFalso() { detener(); }

ServidorFalso& ServidorFalso::en(const std::string& metodo, const std::string& ruta,
                                 Manejador manejador) {
    auto envuelto = [this, manejador](const httplib::Request& req, httplib::Response& res) {
        {
            // The lock ends with this block, before the handler runs, so a handler may itself call
            // peticiones() or anotar().
            std::lock_guard<std::mutex> lock(mutex_);
            const auto signo = req.target.find('?');
            std::vector<ParteRecibida> partes;
            for (const auto& [nombre, parte] : req.files)
                partes.push_back({nombre, parte.filename, parte.content_type, parte.content});
            // For "/a%20b?x=1&y=2" the path is "/a b", the query text "x=1&y=2" and the raw path
            // "/a%20b". Without a "?" the query is empty and substr(0, npos) keeps the whole
            // target.
            peticiones_.push_back({req.method, req.path, req.body,
                                   {req.headers.begin(), req.headers.end()}, req.params,
                                   signo == std::string::npos ? "" : req.target.substr(signo + 1),
                                   req.target.substr(0, signo),
                                   req.remote_port, std::move(partes)});
        }
        manejador(req, res);
    };
    if (metodo == "GET") servidor_->Get(ruta, envuelto);
    else if (metodo == "POST") servidor_->Post(ruta, envuelto);
    else if (metodo == "PUT") servidor_->Put(ruta, envuelto);
    else if (metodo == "PATCH") servidor_->Patch(ruta, envuelto);
    else if (metodo == "DELETE") servidor_->Delete(ruta, envuelto);
    else throw std::invalid_argument("método no soportado: " + metodo);
    return *this;
}

void ServidorFalso::iniciar() {
    // Binding before the thread starts means the port is known, and url_base() usable, as soon as
    // this returns.
    puerto_ = servidor_->bind_to_any_port("127.0.0.1");
    if (puerto_ <= 0) throw std::runtime_error("el servidor falso no pudo escuchar");
    hilo_ = std::thread([this] { servidor_->listen_after_bind(); });
    // Polls for up to about a second (200 times 5 ms) until the accept loop is running.
    for (int i = 0; i < 200 && !servidor_->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ServidorFalso::detener() {
    // False when never started or already joined, so a test may stop the server and the destructor
    // can call this again.
    if (hilo_.joinable()) {
        servidor_->stop();
        hilo_.join();
    }
}

std::string ServidorFalso::url_base() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(puerto_);
}

std::vector<PeticionRecibida> ServidorFalso::peticiones() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peticiones_;
}

void ServidorFalso::anotar(PeticionRecibida peticion) {
    std::lock_guard<std::mutex> lock(mutex_);
    peticiones_.push_back(std::move(peticion));
}

void ServidorFalso::olvidar_peticiones() {
    std::lock_guard<std::mutex> lock(mutex_);
    peticiones_.clear();
}

}  // namespace varnel::pruebas
