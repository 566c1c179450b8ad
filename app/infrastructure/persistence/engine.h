#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "infrastructure/persistence/cache_productos.h"
#include "infrastructure/persistence/checkpointer_wal.h"

struct sqlite3;

namespace SQLite {
class Database;
}

namespace varnel {

struct OpcionesEngine {
    // How long a statement waits for another connection's lock before failing.
    std::chrono::milliseconds busy_timeout{30000};
    // Bytes of the file each connection reads through a memory map (0: none).
    int64_t mmap_bytes = int64_t{1} << 30;
    // When the background worker moves the write-ahead log into the file.
    OpcionesCheckpoint checkpoint{};
    // Products the weighted searches keep decoded in memory (0: none); past it they read rows.
    std::size_t productos_en_memoria = 200000;
};

// The data base file. Opens connections with the project's pragmas and counts the contexts
// open on it; once disposed it opens no more. Its connections never checkpoint on their own:
// one background worker, started with the first connection to a file in WAL mode, does it.
class Engine : public std::enable_shared_from_this<Engine> {
public:
    explicit Engine(std::string ruta, OpcionesEngine opciones = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const std::string& ruta() const { return ruta_; }
    const OpcionesEngine& opciones() const { return opciones_; }

    // A new connection, on SQLite's own file system, that ran, in order: busy_timeout,
    // foreign_keys=ON, journal_mode=WAL, synchronous=FULL (each commit is on disk when it
    // returns), with the search functions registered and its commits reported to the
    // checkpoint worker and, with the products each one changed, to the product cache. Throws
    // ErrorBaseDatos once disposed or on failure.
    std::unique_ptr<SQLite::Database> abrir_conexion() const;

    // This engine as shared by its owners, for contexts opened from a context it serves (reads
    // that spread over several connections). The engine must be owned by a shared_ptr.
    std::shared_ptr<Engine> compartido() const;

    // Refuses new connections and contexts from now on and stops the checkpoint worker (the
    // last connection to close empties the log). Open contexts keep working.
    void disponer();
    bool dispuesto() const { return dispuesto_; }

    // Checkpoints run by the worker so far (for tests and diagnostics).
    int64_t checkpoints_pasivos() const;
    int64_t checkpoints_truncados() const;
    int64_t checkpoints_reiniciados() const;

    // A truncating checkpoint on `db`, a connection of this engine outside a transaction, run
    // while the worker runs none. True when the log was emptied.
    bool vaciar_registro(sqlite3* db) const;

    int contextos_abiertos() const { return contextos_abiertos_; }

    // The products read by the searches, kept in step with every commit of this engine's
    // connections; null when they are not watched (a file not in WAL mode) or the option is 0.
    CacheProductos* cache_productos() const {
        return productos_vigilados_ ? cache_productos_.get() : nullptr;
    }

    // True while no other process has the file open. The cache sees only this process's
    // commits, so it serves only then; a process that opened, wrote and closed between two
    // calls goes unseen.
    bool sin_otros_procesos() const;

private:
    friend class Contexto;
    void contexto_abierto() { ++contextos_abiertos_; }
    void contexto_cerrado() { --contextos_abiertos_; }

    std::unique_ptr<SQLite::Database> conectar() const;
    void vigilar(SQLite::Database& db) const;
    void vigilar_productos(sqlite3* db) const;

    std::string ruta_;
    OpcionesEngine opciones_;
    mutable std::mutex mutex_checkpoints_;
    mutable std::unique_ptr<CheckpointerWal> checkpoints_;
    std::unique_ptr<CacheProductos> cache_productos_;
    mutable std::atomic<bool> productos_vigilados_{false};
    std::atomic<bool> dispuesto_{false};
    std::atomic<int> contextos_abiertos_{0};
};

std::shared_ptr<Engine> crear_engine(const std::string& ruta, OpcionesEngine opciones = {});

}  // namespace varnel
