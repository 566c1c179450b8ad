/*
 * Serves a scripted manifest, redirects and installers over HTTPS from one catch-all GET route,
 * with a certificate issued by a CA created first. The test changes the scripted answers under the
 * same mutex that atender() holds while it picks one, so they can change while the server runs.
 * Streamed bodies are sent after atender() has returned, from their own copy of the bytes.
 */
#include "support/servidor_actualizaciones_falso.h"

#include <algorithm>
#include <csignal>
#include <memory>

namespace varnel::pruebas {

namespace {

std::unique_ptr<AutoridadPrueba> nueva_ca(const std::filesystem::path& carpeta) {
    std::filesystem::create_directories(carpeta);
    return std::make_unique<AutoridadPrueba>(carpeta);
}

const std::string PREFIJO_INSTALADORES = "/instaladores/";
constexpr std::size_t TRAMO = 10000;  // bytes per chunk of a streamed answer

}  // namespace

ServidorActualizacionesFalso::ServidorActualizacionesFalso(const std::filesystem::path& carpeta)
    : ca_(nueva_ca(carpeta / "ca_actualizaciones")), servidor(ca_->emitir_servidor()) {
    // Writing to a client that has hung up raises SIGPIPE, whose default action ends the process.
    // Ignored, the write fails with an error instead; the setting is process-wide.
    std::signal(SIGPIPE, SIG_IGN);
    servidor.en("GET", R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { atender(req, res); });
    servidor.iniciar();
}

// The mutex and maps are declared after the server and so destroyed before it; stopping here ends
// the requests that use them first.
ServidorActualizacionesFalso::~ServidorActualizacionesFalso() { servidor.detener(); }

void ServidorActualizacionesFalso::fijar_manifiesto(int estado, std::string cuerpo) {
    std::lock_guard lock(mutex_);
    estado_manifiesto_ = estado;
    cuerpo_manifiesto_ = std::move(cuerpo);
}

std::string ServidorActualizacionesFalso::publicar(const std::string& nombre, std::string bytes, Entrega entrega) {
    std::lock_guard lock(mutex_);
    instaladores_[nombre] = {std::move(bytes), entrega};
    return url() + PREFIJO_INSTALADORES + nombre;
}

void ServidorActualizacionesFalso::redirigir(const std::string& ruta, const std::string& destino) {
    std::lock_guard lock(mutex_);
    redirecciones_[ruta] = destino;
}

void ServidorActualizacionesFalso::atender(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    if (req.path == "/api/v1/version") {
        res.status = estado_manifiesto_;
        res.set_content(cuerpo_manifiesto_, "application/json");
        return;
    }
    // Looked up before the installers, so a redirect on an installer's path wins over the
    // published file.
    if (const auto r = redirecciones_.find(req.path); r != redirecciones_.end()) {
        res.set_redirect(r->second, 302);
        return;
    }
    // rfind with position 0 tests for the prefix only: "/instaladores/a.exe" looks up "a.exe".
    const auto it = req.path.rfind(PREFIJO_INSTALADORES, 0) == 0
                        ? instaladores_.find(req.path.substr(PREFIJO_INSTALADORES.size()))
                        : instaladores_.end();
    if (it == instaladores_.end()) {
        res.status = 404;
        res.set_content(R"({"detail":"Not Found"})", "application/json");
        return;
    }
    // Shared with the provider lambdas, which run without the lock, when publicar() may already
    // have replaced the map entry.
    auto bytes = std::make_shared<std::string>(it->second.bytes);
    switch (it->second.entrega) {
        case Entrega::COMPLETA:
            res.set_content(*bytes, "application/octet-stream");
            break;
        case Entrega::SIN_LARGO:
            res.set_chunked_content_provider("application/octet-stream",
                                             [bytes](std::size_t desde, httplib::DataSink& sink) {
                                                 if (desde >= bytes->size()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // 25000 bytes go out as 10000, 10000 and 5000; the
                                                 // next call, at offset 25000, ends the answer.
                                                 const auto n = std::min(TRAMO, bytes->size() - desde);
                                                 return sink.write(bytes->data() + desde, n);
                                             });
            break;
        case Entrega::CORTADA:
            // Announces every byte, sends half and drops the connection.
            res.set_content_provider(bytes->size(), "application/octet-stream",
                                     [bytes](std::size_t desde, std::size_t largo, httplib::DataSink& sink) {
                                         // Of 25000 announced bytes, 10000 and 2500 are sent; at
                                         // offset 12500 returning false aborts the transfer.
                                         if (desde >= bytes->size() / 2) return false;
                                         const auto n = std::min({TRAMO, largo, bytes->size() / 2 - desde});
                                         return sink.write(bytes->data() + desde, n);
                                     });
            break;
        case Entrega::ERROR_500:
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
            break;
    }
}

}  // namespace varnel::pruebas
