#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnel::pruebas {

// One part of a multipart/form-data body.
struct ParteRecibida {
    std::string nombre;
    std::string nombre_archivo;  // "" for a text field
    std::string tipo;            // the part's content type, "" when none was given
    std::string contenido;
};

// One request as the fake server saw it.
struct PeticionRecibida {
    std::string metodo;
    std::string ruta;
    std::string cuerpo;
    std::multimap<std::string, std::string> cabeceras;
    httplib::Params parametros;
    std::string consulta;     // the raw query text, keys in the order sent
    std::string ruta_cruda;   // the path as sent, escapes kept
    int puerto_cliente = 0;   // the same for requests over one reused connection
    std::vector<ParteRecibida> partes;  // of a multipart/form-data body, by name (its body stays empty)
    std::string cabecera(const std::string& nombre) const {
        auto it = cabeceras.find(nombre);
        return it == cabeceras.end() ? "" : it->second;
    }
};

// Self-signed certificate for 127.0.0.1/localhost, written to a folder; its cert file is the CA
// that clients trust in tests.
struct CertificadoPrueba {
    std::string cert_pem;
    std::string clave_pem;
    static CertificadoPrueba generar(const std::string& carpeta);
};

// Adds the extension `nid` with the OpenSSL text `valor` to `cert`, issued by `emisor`.
void agregar_extension_x509(X509* cert, X509* emisor, int nid, const char* valor);

// Small HTTP(S) server on 127.0.0.1 with an ephemeral port, for the outside services' fakes.
// Register routes with `en()` before `iniciar()`; each request they serve is logged before its
// handler runs, so the log is complete when the client gets its answer.
class ServidorFalso {
public:
    ServidorFalso();  // plain HTTP
    ServidorFalso(const CertificadoPrueba& cert);  // HTTPS
    // HTTPS whose TLS context the caller sets up: certificate, key, protocol versions, suites.
    explicit ServidorFalso(const std::function<bool(SSL_CTX&)>& configurar_tls);
    ~ServidorFalso();

    using Manejador = std::function<void(const httplib::Request&, httplib::Response&)>;
    // metodo: "GET", "POST", "PUT", "PATCH", "DELETE"; ruta: an exact path or a cpp-httplib pattern.
    ServidorFalso& en(const std::string& metodo, const std::string& ruta, Manejador manejador);
    httplib::Server& http() { return *servidor_; }
    void iniciar();
    void detener();

    int puerto() const { return puerto_; }
    std::string url_base() const;

    std::vector<PeticionRecibida> peticiones() const;
    void olvidar_peticiones();
    // Adds a request to the log: for routes registered on `http()` directly (streamed bodies).
    void anotar(PeticionRecibida peticion);

private:
    std::unique_ptr<httplib::Server> servidor_;
    bool tls_ = false;
    int puerto_ = 0;
    std::thread hilo_;
    mutable std::mutex mutex_;
    std::vector<PeticionRecibida> peticiones_;
};

}  // namespace varnel::pruebas
