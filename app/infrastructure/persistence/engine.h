#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace SQLite {
class Database;
}

namespace varnel {

struct OpcionesEngine {
    // How long a statement waits for another connection's lock before failing.
    std::chrono::milliseconds busy_timeout{30000};
};

// The data base file. Opens connections with the project's pragmas and counts the contexts
// open on it; once disposed it opens no more.
class Engine {
public:
    explicit Engine(std::string ruta, OpcionesEngine opciones = {});
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const std::string& ruta() const { return ruta_; }
    const OpcionesEngine& opciones() const { return opciones_; }

    // A new connection that ran, in order: foreign_keys=ON, journal_mode=WAL,
    // busy_timeout, synchronous=NORMAL, with the search functions registered. Throws ErrorBaseDatos once disposed or on failure.
    std::unique_ptr<SQLite::Database> abrir_conexion() const;

    // Refuses new connections and contexts from now on. Open contexts keep working.
    void disponer() { dispuesto_ = true; }
    bool dispuesto() const { return dispuesto_; }

    int contextos_abiertos() const { return contextos_abiertos_; }

private:
    friend class Contexto;
    void contexto_abierto() { ++contextos_abiertos_; }
    void contexto_cerrado() { --contextos_abiertos_; }

    std::string ruta_;
    OpcionesEngine opciones_;
    std::atomic<bool> dispuesto_{false};
    std::atomic<int> contextos_abiertos_{0};
};

std::shared_ptr<Engine> crear_engine(const std::string& ruta, OpcionesEngine opciones = {});

}  // namespace varnel
