#include "infrastructure/persistence/engine.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "infrastructure/archivos/archivos_privados.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/funciones_busqueda.h"
#include "infrastructure/persistence/funciones_reportes.h"

namespace varnel {

namespace {

#if defined(__unix__)
// SQLite's locking of the shared-memory index file on POSIX: every process that has the data
// base open holds a read lock on this byte while it does.
constexpr off_t BYTE_EN_USO = (22 + SQLITE_SHM_NLOCK) * 4 + SQLITE_SHM_NLOCK;

// A descriptor of the index file, opened once per file and never closed: closing any
// descriptor of a file drops every lock this process holds on it, SQLite's own included. A file
// replaced under the same name gets a descriptor of its own; the old one stays open.
int descriptor_del_indice(const std::string& ruta) {
    struct Abierto {
        dev_t dispositivo;
        ino_t nodo;
        int fd;
    };
    static std::mutex mutex;
    static std::map<std::string, Abierto> abiertos;
    struct stat actual {};
    if (::stat(ruta.c_str(), &actual) != 0) return -1;
    std::lock_guard lock(mutex);
    if (auto it = abiertos.find(ruta);
        it != abiertos.end() && it->second.dispositivo == actual.st_dev && it->second.nodo == actual.st_ino)
        return it->second.fd;
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat abierto {};
    if (::fstat(fd, &abierto) != 0) return -1;  // left open, as above
    abiertos.insert_or_assign(ruta, Abierto{abierto.st_dev, abierto.st_ino, fd});
    return fd;
}
#endif

// A plain path of a file on disk, not an in-memory data base or a URI.
bool en_disco(const std::string& ruta) { return !ruta.empty() && ruta != ":memory:" && !ruta.starts_with("file:"); }

// Past this many changed products in one transaction the whole cache is emptied instead.
constexpr std::size_t MAX_IDS_POR_TRANSACCION = 100000;

// One connection's changes to "productos", collected row by row while its transaction runs and
// dropped from the cache once it commits (the WAL hook runs after the commit is visible) or
// rolls back. Lives as long as the connection: it is the destructor of a function registered
// on it.
struct VigiaProductos {
    CacheProductos* cache;
    // The checkpoint worker's own WAL hook, which this one chains to.
    int (*avisar_checkpoints)(void*, sqlite3*, const char*, int);
    void* checkpoints;
    std::vector<int64_t> cambiados;
    bool todos = false;

    void terminar_transaccion() {
        if (todos) cache->vaciar();
        else if (!cambiados.empty()) cache->descartar(cambiados);
        cambiados.clear();
        todos = false;
    }

    static void al_cambiar(void* yo, int, const char* base, const char* tabla, sqlite3_int64 id) {
        auto* v = static_cast<VigiaProductos*>(yo);
        if (sqlite3_stricmp(tabla, "productos") != 0 || std::strcmp(base, "main") != 0) return;
        if (v->todos) return;
        if (v->cambiados.size() >= MAX_IDS_POR_TRANSACCION) {
            v->todos = true;
            v->cambiados.clear();
            return;
        }
        try {
            v->cambiados.push_back(id);
        } catch (...) {  // no memory for the id: drop everything instead
            v->todos = true;
        }
    }
    static void al_deshacer(void* yo) { static_cast<VigiaProductos*>(yo)->terminar_transaccion(); }
    static int al_confirmar(void* yo, sqlite3* db, const char* base, int paginas) {
        auto* v = static_cast<VigiaProductos*>(yo);
        v->terminar_transaccion();
        return v->avisar_checkpoints(v->checkpoints, db, base, paginas);
    }
    static void sin_uso(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }
    static void destruir(void* yo) {
        auto* v = static_cast<VigiaProductos*>(yo);
        v->cache->conexion_cerrada();
        delete v;
    }
};

// SQLite counts the memory it takes under one lock of the whole process, so every allocation
// of a commit waits while the checkpoint worker, holding that lock, is off the processor. The
// counts are never read here. This only takes effect before SQLite's first use in the process.
void sin_cuentas_de_memoria() {
    static const int hecho = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)hecho;
}

}  // namespace

Engine::Engine(std::string ruta, OpcionesEngine opciones)
    : ruta_(std::move(ruta)), opciones_(opciones) {
    if (opciones_.productos_en_memoria > 0)
        cache_productos_ = std::make_unique<CacheProductos>(opciones_.productos_en_memoria);
}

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

bool Engine::vaciar_registro(sqlite3* db) const {
    std::lock_guard lock(mutex_checkpoints_);
    if (checkpoints_) checkpoints_->pausar();
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (checkpoints_) checkpoints_->reanudar();
    return rc == SQLITE_OK;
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
    if (cache_productos_) vigilar_productos(db.getHandle());
}

void Engine::vigilar_productos(sqlite3* db) const {
    auto* vigia = new VigiaProductos{cache_productos_.get(), &CheckpointerWal::al_confirmar, checkpoints_.get(), {}};
    cache_productos_->conexion_abierta();
    // On failure SQLite runs the destructor itself.
    if (sqlite3_create_function_v2(db, "varnel_vigia_productos", 0, SQLITE_UTF8, vigia, &VigiaProductos::sin_uso,
                                   nullptr, nullptr, &VigiaProductos::destruir) != SQLITE_OK)
        throw ErrorBaseDatos(std::string("No se pudo vigilar la tabla de productos: ") + sqlite3_errmsg(db));
    sqlite3_update_hook(db, &VigiaProductos::al_cambiar, vigia);
    sqlite3_rollback_hook(db, &VigiaProductos::al_deshacer, vigia);
    sqlite3_wal_hook(db, &VigiaProductos::al_confirmar, vigia);
    productos_vigilados_ = true;
}

bool Engine::sin_otros_procesos() const {
#if defined(__unix__)
    if (!en_disco(ruta_)) return false;
    const int fd = descriptor_del_indice(ruta_ + "-shm");
    if (fd < 0) return false;
    // This process's own locks never conflict with its probe.
    struct flock prueba {};
    prueba.l_type = F_WRLCK;
    prueba.l_whence = SEEK_SET;
    prueba.l_start = BYTE_EN_USO;
    prueba.l_len = 1;
    return ::fcntl(fd, F_GETLK, &prueba) == 0 && prueba.l_type == F_UNLCK;
#else
    return false;
#endif
}

std::unique_ptr<SQLite::Database> Engine::conectar() const {
    sin_cuentas_de_memoria();
    // A new file is private (0600); SQLite gives its -wal and -shm the file's own mode.
    if (en_disco(ruta_)) {
        std::error_code ignorado;  // SQLite reports a path it cannot open
        crear_archivo_privado(ruta_, ignorado);
    }
    try {
        // A connection serves one thread at a time (a context's rule), so it takes no mutex of
        // its own on every call.
        auto db = std::make_unique<SQLite::Database>(ruta_.c_str(),
                                                     SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
        // The busy time-out comes first: switching to WAL takes a lock that another connection
        // opening at the same moment may hold.
        db->exec("PRAGMA busy_timeout=" + std::to_string(opciones_.busy_timeout.count()));
        db->exec("PRAGMA foreign_keys=ON");
        std::string modo = db->execAndGet("PRAGMA journal_mode=WAL").getString();
        if (modo != "wal" && modo != "memory")
            throw ErrorBaseDatos("No se pudo activar el modo WAL en " + ruta_ + " (" + modo + ")");
        // Every commit syncs the log before it returns: a sale whose ticket printed survives a
        // power cut. (NORMAL syncs only at checkpoints, so the latest commits may be lost.)
        db->exec("PRAGMA synchronous=FULL");
        // Reads map the file instead of copying each page into the connection's own cache.
        db->exec("PRAGMA mmap_size=" + std::to_string(opciones_.mmap_bytes));
        // Plans do not depend on bound values: a LIKE pattern bound anew does not re-prepare.
        sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
        registrar_funciones_busqueda(db->getHandle());
        registrar_funciones_reportes(db->getHandle());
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
