#include "infrastructure/persistence/engine.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <string>

#include "infrastructure/archivos/archivos_privados.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/funciones_busqueda.h"

namespace varnel {

namespace {

// SQLite counts the memory it takes under one lock of the whole process, so every allocation
// of a commit waits while the checkpoint worker, holding that lock, is off the processor. The
// counts are never read here. This only takes effect before SQLite's first use in the process.
void sin_cuentas_de_memoria() {
    static const int hecho = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)hecho;
}

}  // namespace

Engine::Engine(std::string ruta, OpcionesEngine opciones)
    : ruta_(std::move(ruta)), opciones_(opciones) {}

Engine::~Engine() { disponer(); }

void Engine::disponer() {
    dispuesto_ = true;
    std::lock_guard lock(mutex_checkpoints_);
    if (checkpoints_) checkpoints_->detener();
}

int64_t Engine::checkpoints_pasivos() const {
    std::lock_guard lock(mutex_checkpoints_);
    return checkpoints_ ? checkpoints_->pasivos() : 0;
}

int64_t Engine::checkpoints_truncados() const {
    std::lock_guard lock(mutex_checkpoints_);
    return checkpoints_ ? checkpoints_->truncados() : 0;
}

int64_t Engine::checkpoints_reiniciados() const {
    std::lock_guard lock(mutex_checkpoints_);
    return checkpoints_ ? checkpoints_->reinicios() : 0;
}

std::unique_ptr<SQLite::Database> Engine::abrir_conexion() const {
    if (dispuesto_) throw ErrorBaseDatos("La base de datos ya fue cerrada");
    auto db = conectar();
    vigilar(*db);
    return db;
}

std::shared_ptr<Engine> Engine::compartido() const {
    return std::const_pointer_cast<Engine>(shared_from_this());
}

void Engine::vigilar(SQLite::Database& db) const {
    // An in-memory data base has no log to move.
    if (db.execAndGet("PRAGMA journal_mode").getString() != "wal") return;
    std::lock_guard lock(mutex_checkpoints_);
    if (!checkpoints_) {
        if (dispuesto_) throw ErrorBaseDatos("La base de datos ya fue cerrada");
        checkpoints_ = std::make_unique<CheckpointerWal>([this] { return conectar(); }, opciones_.checkpoint);
    }
    checkpoints_->vigilar(db.getHandle());
}

std::unique_ptr<SQLite::Database> Engine::conectar() const {
    sin_cuentas_de_memoria();
    // A new file is private (0600); SQLite gives its -wal and -shm the file's own mode.
    if (!ruta_.empty() && ruta_ != ":memory:" && !ruta_.starts_with("file:")) {
        std::error_code ignorado;  // SQLite reports a path it cannot open
        crear_archivo_privado(ruta_, ignorado);
    }
    try {
        // A connection serves one thread at a time (a context's rule), so it takes no mutex of
        // its own on every call.
        auto db = std::make_unique<SQLite::Database>(
            ruta_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
        // The busy time-out comes first: switching to WAL takes a lock that another connection
        // opening at the same moment may hold.
        db->exec("PRAGMA busy_timeout=" + std::to_string(opciones_.busy_timeout.count()));
        db->exec("PRAGMA foreign_keys=ON");
        std::string modo = db->execAndGet("PRAGMA journal_mode=WAL").getString();
        if (modo != "wal" && modo != "memory")
            throw ErrorBaseDatos("No se pudo activar el modo WAL en " + ruta_ + " (" + modo + ")");
        db->exec("PRAGMA synchronous=NORMAL");
        // Reads map the file instead of copying each page into the connection's own cache.
        db->exec("PRAGMA mmap_size=" + std::to_string(opciones_.mmap_bytes));
        // Plans do not depend on bound values: a LIKE pattern bound anew does not re-prepare.
        sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
        registrar_funciones_busqueda(db->getHandle());
        return db;
    } catch (const SQLite::Exception& e) {
        throw ErrorBaseDatos("No se pudo abrir la base de datos " + ruta_ + ": " + e.what(),
                             e.getExtendedErrorCode());
    }
}

std::shared_ptr<Engine> crear_engine(const std::string& ruta, OpcionesEngine opciones) {
    return std::make_shared<Engine>(ruta, opciones);
}

}  // namespace varnel
