/*
 * Runs SQL on one SQLite connection, keeping its compiled statements and its transaction state.
 * preparar hands out a Sentencia over a cached or a fresh statement, and writes open the
 * transaction through iniciar_escritura. Whether a transaction is open is asked of SQLite itself,
 * while puntos_ counts the savepoints inside it and must be reset when it ends. Failures mostly
 * pass through fallo, which picks the exception and rolls back first on a lock error.
 */
#include "infrastructure/persistence/contexto.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/errores_persistencia.h"

namespace varnel {

namespace {
// Statements beyond this many distinct texts are prepared per use instead of cached.
constexpr size_t MAX_CACHE = 256;
}  // namespace

struct Contexto::EntradaCache {
    sqlite3_stmt* stmt = nullptr;
    bool en_uso = false;
    ~EntradaCache() { sqlite3_finalize(stmt); }
};

sqlite3_stmt* Contexto::compilar(std::string_view sql, bool persistente) {
    sqlite3_stmt* stmt = nullptr;
    const char* resto = nullptr;
    int rc = sqlite3_prepare_v3(db_->getHandle(), sql.data(), static_cast<int>(sql.size()),
                                persistente ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &resto);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fallo(sqlite3_extended_errcode(db_->getHandle()), sqlite3_errmsg(db_->getHandle()));
    }
    std::string_view sobra(resto, static_cast<size_t>(sql.data() + sql.size() - resto));
    // Empty or comment-only text compiles to a null statement. A final ";" is accepted, but
    // "SELECT 1; SELECT 2" is refused, because only its first statement was compiled.
    if (!stmt || sobra.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
        sqlite3_finalize(stmt);
        throw ErrorBaseDatos("Se esperaba una sola sentencia SQL: " + std::string(sql));
    }
    return stmt;
}

Contexto::Contexto(std::shared_ptr<Engine> engine, std::shared_ptr<const IReloj> reloj)
    : engine_(std::move(engine)), reloj_(std::move(reloj)), db_(engine_->abrir_conexion()) {
    // Called only once the connection is open: if abrir_conexion throws, the destructor does not
    // run either, so the two notices stay paired.
    engine_->contexto_abierto();
}

Contexto::~Contexto() {
    // Statements are finalised before the connection closes. The rollback ignores its result, as a
    // destructor must not throw, and the engine is told last, with the connection already closed.
    cache_.clear();
    if (en_transaccion()) sqlite3_exec(db_->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    db_.reset();
    engine_->contexto_cerrado();
}

Sentencia Contexto::preparar(std::string_view sql) {
    auto it = cache_.find(sql);
    // The entry is stored only after compilar succeeds, so a failed text leaves nothing in the
    // cache.
    if (it == cache_.end() && cache_.size() < MAX_CACHE) {
        auto entrada = std::make_unique<EntradaCache>();
        entrada->stmt = compilar(sql, true);
        it = cache_.emplace(std::string(sql), std::move(entrada)).first;
    }
    if (it != cache_.end() && !it->second->en_uso) {
        it->second->en_uso = true;
        return Sentencia(*this, it->second->stmt, &it->second->en_uso);
    }
    // Reached when the cache is full or the same text is already in use, as in nested loops:
    // sharing the statement would disturb the outer one's cursor.
    return Sentencia(*this, compilar(sql, false), nullptr);
}

void Contexto::ejecutar_script(std::string_view sql) {
    iniciar_escritura();
    // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
    std::string texto(sql);
    char* error = nullptr;
    int rc = sqlite3_exec(db_->getHandle(), texto.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string mensaje = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        fallo(sqlite3_extended_errcode(db_->getHandle()), mensaje);
    }
}

void Contexto::iniciar_escritura() {
    if (en_transaccion()) return;
    // IMMEDIATE takes the write lock at once, so a competing writer shows up here and not midway
    // through the work.
    int rc = sqlite3_exec(db_->getHandle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fallo(sqlite3_extended_errcode(db_->getHandle()), sqlite3_errmsg(db_->getHandle()));
}

void Contexto::antes_de_escribir() { iniciar_escritura(); }

bool Contexto::en_transaccion() const { return sqlite3_get_autocommit(db_->getHandle()) == 0; }

void Contexto::commit() {
    puntos_ = 0;
    if (!en_transaccion()) return;
    int rc = sqlite3_exec(db_->getHandle(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Code and message are copied before the rollback, whose own calls would overwrite them.
        int codigo = sqlite3_extended_errcode(db_->getHandle());
        std::string mensaje = sqlite3_errmsg(db_->getHandle());
        // The commit's own failure is the one its caller gets, whatever the rollback answers.
        try {
            rollback();
        } catch (const ErrorBaseDatos&) {  // NOLINT(bugprone-empty-catch)
        }
        fallo(codigo, mensaje);
    }
}

void Contexto::rollback() {
    puntos_ = 0;
    if (!en_transaccion()) return;
    int rc = sqlite3_exec(db_->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    // Thrown directly and not through fallo, which calls rollback itself on a lock error.
    if (rc != SQLITE_OK)
        throw ErrorBaseDatos(std::string("No se pudo deshacer la transacción: ") +
                                 sqlite3_errmsg(db_->getHandle()),
                             sqlite3_extended_errcode(db_->getHandle()));
}

void Contexto::abrir_punto() {
    // SQLite may have ended the transaction on its own, leaving a stale count.
    if (!en_transaccion()) puntos_ = 0;
    iniciar_escritura();
    int rc = sqlite3_exec(db_->getHandle(), "SAVEPOINT punto", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fallo(sqlite3_extended_errcode(db_->getHandle()), sqlite3_errmsg(db_->getHandle()));
    ++puntos_;
}

void Contexto::liberar_punto() {
    int rc = sqlite3_exec(db_->getHandle(), "RELEASE punto", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fallo(sqlite3_extended_errcode(db_->getHandle()), sqlite3_errmsg(db_->getHandle()));
    if (puntos_ > 0) --puntos_;
}

void Contexto::volver_al_punto() {
    // After a disk, memory or lock failure SQLite may have ended the transaction on its own:
    // then there is no savepoint to go back to, and what the transaction held is gone.
    if (!en_transaccion()) {
        puntos_ = 0;
        throw ErrorBaseDatos("La transacción se perdió antes de deshacer el punto de guardado");
    }
    // ROLLBACK TO undoes the writes but keeps the savepoint open; RELEASE then removes it. The
    // shared name resolves to the innermost one.
    int rc = sqlite3_exec(db_->getHandle(), "ROLLBACK TO punto; RELEASE punto", nullptr, nullptr,
                          nullptr);
    if (rc != SQLITE_OK)
        throw ErrorBaseDatos(std::string("No se pudo deshacer el punto de guardado: ") +
                                 sqlite3_errmsg(db_->getHandle()),
                             sqlite3_extended_errcode(db_->getHandle()));
    if (puntos_ > 0) --puntos_;
}

void Contexto::deshacer_fallo() {
    // No RELEASE here, so puntos_ stays as it is and the caller still closes its savepoint. If
    // going back fails, the whole transaction is undone.
    if (puntos_ > 0 && en_transaccion() &&
        sqlite3_exec(db_->getHandle(), "ROLLBACK TO punto", nullptr, nullptr, nullptr) == SQLITE_OK)
        return;
    rollback();
}

int64_t Contexto::ultimo_id() const { return sqlite3_last_insert_rowid(db_->getHandle()); }

int Contexto::cambios() const { return sqlite3_changes(db_->getHandle()); }

void Contexto::fallo(int codigo_extendido, const std::string& mensaje) {
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5, SQLITE_BUSY.
    // Constraints need the full code to tell duplicates from the rest.
    switch (codigo_extendido & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            try {
                rollback();
            } catch (...) {  // the lock error is the one to report
            }
            throw BaseBloqueadaError("La base de datos está ocupada por otra operación: " + mensaje,
                                     codigo_extendido);
        case SQLITE_CONSTRAINT:
            if (codigo_extendido == SQLITE_CONSTRAINT_UNIQUE ||
                codigo_extendido == SQLITE_CONSTRAINT_PRIMARYKEY)
                throw ErrorUnicidad(mensaje, codigo_extendido);
            throw ErrorIntegridad(mensaje, codigo_extendido);
        default:
            throw ErrorBaseDatos(mensaje, codigo_extendido);
    }
}

}  // namespace varnel
