#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "support/autoridad_prueba.h"
#include "support/servidor_falso.h"

namespace varnel::pruebas {

// Fake update server on 127.0.0.1 over HTTPS, with a test CA written into `carpeta`: the manifest
// at GET "/api/v1/version" (a scripted status and body; 404 until one is set) and installers at
// GET "/instaladores/<nombre>", each delivered whole, without Content-Length, cut halfway or
// refused; any other path can be made a redirect. Every request is recorded (`servidor`).
class ServidorActualizacionesFalso {
    std::unique_ptr<AutoridadPrueba> ca_;  // before `servidor`, whose certificate it issues

public:
    enum class Entrega { COMPLETA, SIN_LARGO, CORTADA, ERROR_500 };

    explicit ServidorActualizacionesFalso(const std::filesystem::path& carpeta);
    ~ServidorActualizacionesFalso();
    ServidorActualizacionesFalso(const ServidorActualizacionesFalso&) = delete;
    ServidorActualizacionesFalso& operator=(const ServidorActualizacionesFalso&) = delete;

    std::string url() const { return servidor.url_base(); }
    const std::string& ruta_ca() const { return ca_->ruta_ca(); }
    const AutoridadPrueba& ca() const { return *ca_; }

    void fijar_manifiesto(int estado, std::string cuerpo);
    // Publishes `bytes` at "/instaladores/<nombre>" and gives its address.
    std::string publicar(const std::string& nombre, std::string bytes, Entrega entrega = Entrega::COMPLETA);
    // GET `ruta` answers 302 to `destino`.
    void redirigir(const std::string& ruta, const std::string& destino);

    ServidorFalso servidor;

private:
    struct Instalador {
        std::string bytes;
        Entrega entrega;
    };
    void atender(const httplib::Request& req, httplib::Response& res);

    std::mutex mutex_;
    int estado_manifiesto_ = 404;
    std::string cuerpo_manifiesto_ = R"({"detail":"Not Found"})";
    std::map<std::string, Instalador> instaladores_;
    std::map<std::string, std::string> redirecciones_;
};

}  // namespace varnel::pruebas
