#pragma once

#include <filesystem>
#include <memory>

#include "domain/config/app_config.h"
#include "domain/hardware/comandera_impresora.h"
#include "domain/hardware/impresora.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

class SessionFactory;
class AppComanda;
class ServidorHttp;

struct OpcionesServidorComanda {
    // The web client's folder; empty: "web" beside the program.
    std::filesystem::path carpeta_web{};
    const IReloj* reloj = nullptr;  // the system clock when null
    // Worker threads of the HTTP server; 0: one per processor, at least 4.
    unsigned hilos = 0;
};

// The waiters' HTTP server, at most one per process: the phones' API, its documentation and
// the web client, on `mozos.host` and `mozos.puerto`, over the same data base and services as
// the desktop. The printers are the composition root's own, shared with the desktop.
class ServidorComanda {
public:
    ServidorComanda(const SessionFactory& fabrica, const AppConfig& config, IImpresora* impresora = nullptr,
                    IComanderaImpresora* impresora_comandera = nullptr, OpcionesServidorComanda opciones = {});
    ~ServidorComanda();
    ServidorComanda(const ServidorComanda&) = delete;
    ServidorComanda& operator=(const ServidorComanda&) = delete;

    // Builds the application, listens and serves on the thread "servidor-comanda"; returns at
    // once. A failure (port in use, address not available) is logged and leaves it stopped.
    void iniciar();
    // Stops the server and waits up to `timeout` seconds for its threads; a server never
    // started returns at once.
    void detener(double timeout = 3.0);

    bool escuchando() const;
    // The port it listens on; 0 when it is not listening.
    int puerto() const;

    struct Partes;

private:
    std::unique_ptr<Partes> partes_;
};

}  // namespace varnel
