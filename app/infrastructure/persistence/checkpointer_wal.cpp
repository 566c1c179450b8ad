#include "infrastructure/persistence/checkpointer_wal.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "log/log.h"

namespace varnel {

namespace {
using reloj = std::chrono::steady_clock;

// A truncating checkpoint, or the worker taking the write lock, waits at most this long for
// readers and writers.
constexpr std::chrono::milliseconds ESPERA_BLOQUEANTE{100};
// While the worker waits for the write lock it tries again after each commit of this process,
// or after this long when none comes (another process holds the lock).
constexpr std::chrono::microseconds ESPERA_DE_TURNO{200};

bool ocupado(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// The one value of a statement that returns one row.
bool un_entero(sqlite3* db, const char* sql, int64_t& valor) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return false;
    const bool ok = sqlite3_step(s) == SQLITE_ROW;
    if (ok) valor = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return ok;
}

bool ejecutar(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void avisar_fallo(sqlite3* db, int rc) {
    if (!ocupado(rc)) log_warning("No se pudo pasar el registro WAL a la base: {}", sqlite3_errmsg(db));
}
}  // namespace

CheckpointerWal::CheckpointerWal(AbrirConexion abrir, OpcionesCheckpoint opciones, SoloEsteProceso solo)
    : abrir_(std::move(abrir)), opciones_(opciones), solo_este_proceso_(std::move(solo)) {
    ultimo_checkpoint_ = reloj::now();
    hilo_ = std::thread([this] { bucle(); });
}

CheckpointerWal::~CheckpointerWal() { detener(); }

void CheckpointerWal::vigilar(sqlite3* db) {
    sqlite3_wal_autocheckpoint(db, 0);
    sqlite3_wal_hook(db, &CheckpointerWal::al_confirmar, this);
}

int CheckpointerWal::al_confirmar(void* yo, sqlite3*, const char*, int paginas) {
    auto* self = static_cast<CheckpointerWal*>(yo);
    bool avisar = false;
    bool turno = false;
    {
        std::lock_guard lock(self->mutex_);
        if (paginas < self->paginas_revisadas_) self->paginas_revisadas_ = 0;  // the log restarted
        self->paginas_en_log_ = paginas;
        // The first commit after a checkpoint sets the worker's next deadline, the interval.
        // Beside another worker on the file, checkpoints keep to the worker's own timer: copies
        // that run more often there have met commits that started the log over at that moment.
        if (!self->commits_sin_copiar_ && self->solo_visto_) avisar = self->plazo_nuevo_ = true;
        avisar = !self->detenido_ && (avisar || paginas - self->paginas_revisadas_ >= self->opciones_.paginas);
        self->commits_sin_copiar_ = true;
        self->log_sin_truncar_ = true;
        self->ultimo_commit_ = reloj::now();
        // The write lock is free again: the worker waiting for it tries now.
        if (self->esperando_turno_) turno = self->commit_visto_ = true;
    }
    if (avisar) self->aviso_.notify_one();
    if (turno) self->turno_.notify_one();
    return SQLITE_OK;
}

int CheckpointerWal::esperar_turno(void* yo, int) {
    auto* self = static_cast<CheckpointerWal*>(yo);
    if (reloj::now() >= self->limite_turno_) return 0;
    std::unique_lock lock(self->mutex_);
    if (self->parar_) return 0;
    self->esperando_turno_ = true;
    self->turno_.wait_for(lock, ESPERA_DE_TURNO, [&] { return self->commit_visto_ || self->parar_; });
    self->esperando_turno_ = false;
    self->commit_visto_ = false;
    return self->parar_ ? 0 : 1;
}

void CheckpointerWal::abrir_conexiones() {
    // Opening a connection per checkpoint costs its pragmas and, on a log it opens anew, a
    // sync of the folder: the worker keeps its own while commits come.
    if (!conexion_) {
        conexion_ = abrir_();
        // The passive checkpoint waits for nothing; the restarting and truncating ones this long.
        sqlite3_busy_timeout(conexion_->getHandle(), static_cast<int>(ESPERA_BLOQUEANTE.count()));
    }
    if (!lector_) {
        lector_ = abrir_();
        sqlite3_busy_handler(lector_->getHandle(), &CheckpointerWal::esperar_turno, this);
    }
}

void CheckpointerWal::cerrar_conexiones() {
    soltar();
    fijado_ = false;  // closing the connection ends a read that failed to end
    lector_.reset();
    conexion_.reset();
}

void CheckpointerWal::soltar() {
    if (!fijado_) return;
    sqlite3* db = lector_->getHandle();
    if (!ejecutar(db, "COMMIT")) ejecutar(db, "ROLLBACK");
    fijado_ = sqlite3_get_autocommit(db) == 0;
}

void CheckpointerWal::fijar() {
    soltar();
    // Another process on the file keeps the log open by its own rules: holding it here could
    // keep both from ever starting it over.
    if (fijado_ || !solo()) return;
    sqlite3* db = lector_->getHandle();
    limite_turno_ = reloj::now() + ESPERA_BLOQUEANTE;
    int64_t version = 0;
    if (!ejecutar(db, "BEGIN")) return;
    if (un_entero(db, "PRAGMA schema_version", version)) fijado_ = true;
    else ejecutar(db, "ROLLBACK");
}

bool CheckpointerWal::tomar_escritura(std::chrono::milliseconds espera) {
    limite_turno_ = reloj::now() + espera;
    return ejecutar(lector_->getHandle(), "BEGIN IMMEDIATE");
}

// Rewrites the file's user version with its own value and commits: one page, whose commit
// starts the log over when its transaction began on a log copied whole.
void CheckpointerWal::escribir_inicio() {
    sqlite3* db = lector_->getHandle();
    int64_t version = 0;
    if (un_entero(db, "PRAGMA user_version", version) &&
        ejecutar(db, ("PRAGMA user_version = " + std::to_string(version)).c_str()) && ejecutar(db, "COMMIT"))
        return;
    log_warning("No se pudo reiniciar el registro WAL: {}", sqlite3_errmsg(db));
    ejecutar(db, "ROLLBACK");
}

bool CheckpointerWal::reiniciar_log() {
    soltar();
    if (!tomar_escritura(ESPERA_BLOQUEANTE)) return false;
    // No commit comes in now: this copies the rest of the log, unless a reader still needs it.
    int en_log = 0, copiadas = 0;
    const int rc = sqlite3_wal_checkpoint_v2(conexion_->getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &en_log,
                                             &copiadas);
    sqlite3* db = lector_->getHandle();
    ejecutar(db, "COMMIT");  // wrote nothing: only lets the lock go
    if (rc != SQLITE_OK || copiadas < en_log) return false;
    // Writers held off try again only after a wait of their own, so the lock is taken again at
    // once, now by a transaction that begins on a log copied whole.
    if (!tomar_escritura(std::chrono::milliseconds(0))) return false;
    escribir_inicio();
    return true;
}

bool CheckpointerWal::solo() {
    const bool solo = solo_este_proceso_ && solo_este_proceso_();
    std::lock_guard lock(mutex_);
    solo_visto_ = solo;
    return solo;
}

// Another engine or process on the file: SQLite's own restarting checkpoint, which holds
// writers off while it copies what came in during the passive one, so that the next commit
// starts the log over.
bool CheckpointerWal::reiniciar_con_sqlite() {
    return sqlite3_wal_checkpoint_v2(conexion_->getHandle(), nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) ==
           SQLITE_OK;
}

bool CheckpointerWal::pasivo() {
    int en_log = 0;
    bool reiniciado = false;
    try {
        abrir_conexiones();
        // A read at the latest commit: the checkpoint copies everything before it, and no
        // commit can start the copied log over while the read lasts.
        fijar();
        sqlite3* db = conexion_->getHandle();
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &en_log, nullptr);
        if (rc != SQLITE_OK) {
            avisar_fallo(db, rc);
            return false;
        }
        if (en_log >= opciones_.paginas_maximas) {
            reiniciado = solo() ? reiniciar_log() : reiniciar_con_sqlite();
            fijar();
        }
    } catch (const std::exception& e) {
        cerrar_conexiones();
        log_warning("No se pudo pasar el registro WAL a la base: {}", e.what());
        return false;
    }
    std::lock_guard lock(mutex_);
    // What was in the log when it ran counts as handled: frames a reader held back are moved
    // by the next passive or the truncating checkpoint, not by spinning here.
    paginas_revisadas_ = reiniciado ? 0 : std::max(en_log, 0);
    if (reiniciado) {
        paginas_en_log_ = 0;
        ++reinicios_;
    }
    ultimo_checkpoint_ = reloj::now();
    return true;
}

bool CheckpointerWal::truncar() {
    try {
        abrir_conexiones();
        soltar();
        sqlite3* db = conexion_->getHandle();
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            avisar_fallo(db, rc);
            fijar();
            return false;
        }
        // The next commit would write the emptied log's header and sync it on its own thread:
        // the worker writes it now. Left with one page that is not copied, the log cannot be
        // started over by a commit, so the worker's connections can go: the last connection of
        // the program to close still empties and removes the log.
        if (solo() && tomar_escritura(ESPERA_BLOQUEANTE)) escribir_inicio();
        cerrar_conexiones();
    } catch (const std::exception& e) {
        cerrar_conexiones();
        log_warning("No se pudo pasar el registro WAL a la base: {}", e.what());
        return false;
    }
    return true;
}

void CheckpointerWal::bucle() {
    std::unique_lock lock(mutex_);
    while (!parar_) {
        if (pausas_ > 0) {
            if (!en_pausa_) {
                lock.unlock();
                soltar();
                lock.lock();
                en_pausa_ = true;
                pausa_lista_.notify_all();
            }
            aviso_.wait(lock, [&] { return parar_ || pausas_ == 0; });
            en_pausa_ = false;
            continue;
        }
        const auto ahora = reloj::now();
        auto hasta = ahora + opciones_.inactividad;
        if (commits_sin_copiar_) hasta = std::min(hasta, ultimo_checkpoint_ + opciones_.intervalo);
        if (log_sin_truncar_) hasta = std::min(hasta, ultimo_commit_ + opciones_.inactividad);
        aviso_.wait_until(lock, std::max(hasta, ahora), [&] {
            return parar_ || pausas_ > 0 || plazo_nuevo_ || paginas_en_log_ - paginas_revisadas_ >= opciones_.paginas;
        });
        plazo_nuevo_ = false;
        if (parar_) break;
        if (pausas_ > 0) continue;
        const auto momento = reloj::now();
        const bool por_tamano = paginas_en_log_ - paginas_revisadas_ >= opciones_.paginas;
        const bool por_tiempo = commits_sin_copiar_ && momento - ultimo_checkpoint_ >= opciones_.intervalo;
        const bool inactivo = log_sin_truncar_ && momento - ultimo_commit_ >= opciones_.inactividad;
        if (!por_tamano && !por_tiempo && !inactivo) continue;
        commits_sin_copiar_ = false;
        if (inactivo) log_sin_truncar_ = false;
        lock.unlock();
        if (inactivo) {
            if (truncar()) {
                ++truncados_;
                std::lock_guard relock(mutex_);
                paginas_en_log_ = paginas_revisadas_ = 0;
            } else {
                std::lock_guard relock(mutex_);
                log_sin_truncar_ = true;  // tried again after the next quiet spell
                ultimo_commit_ = reloj::now();
            }
        } else if (pasivo()) {
            ++pasivos_;
        } else {
            std::lock_guard relock(mutex_);
            ultimo_checkpoint_ = reloj::now();  // busy: retried after the interval
        }
        lock.lock();
    }
    lock.unlock();
    cerrar_conexiones();
    lock.lock();
    terminado_ = true;
    pausa_lista_.notify_all();
}

void CheckpointerWal::pausar() {
    std::unique_lock lock(mutex_);
    ++pausas_;
    aviso_.notify_one();
    pausa_lista_.wait(lock, [&] { return en_pausa_ || terminado_; });
}

void CheckpointerWal::reanudar() {
    {
        std::lock_guard lock(mutex_);
        --pausas_;
    }
    aviso_.notify_one();
}

void CheckpointerWal::detener() {
    {
        std::lock_guard lock(mutex_);
        if (detenido_) return;
        detenido_ = true;
        parar_ = true;
    }
    aviso_.notify_one();
    turno_.notify_all();
    if (hilo_.joinable()) hilo_.join();
}

}  // namespace varnel
