#include "infrastructure/persistence/checkpointer_wal.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>

#include "log/log.h"

namespace varnel {

namespace {
// A truncating or restarting checkpoint waits at most this long for readers and writers;
// meanwhile it holds writers off.
constexpr int ESPERA_BLOQUEANTE_MS = 100;
}  // namespace

CheckpointerWal::CheckpointerWal(AbrirConexion abrir, OpcionesCheckpoint opciones)
    : abrir_(std::move(abrir)), opciones_(opciones) {
    ultimo_checkpoint_ = std::chrono::steady_clock::now();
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
    {
        std::lock_guard lock(self->mutex_);
        if (paginas < self->paginas_revisadas_) self->paginas_revisadas_ = 0;  // the log restarted
        self->paginas_en_log_ = paginas;
        self->commits_sin_copiar_ = true;
        self->log_sin_truncar_ = true;
        self->ultimo_commit_ = std::chrono::steady_clock::now();
        avisar = !self->detenido_ &&
                 paginas - self->paginas_revisadas_ >= self->opciones_.paginas;
    }
    if (avisar) self->aviso_.notify_one();
    return SQLITE_OK;
}

bool CheckpointerWal::checkpoint(int modo) {
    int en_log = 0;
    try {
        // Opening a connection per checkpoint costs its pragmas and, on a log it opens anew, a
        // sync of the folder: the worker keeps one while commits come.
        if (!conexion_) conexion_ = abrir_();
        sqlite3* db = conexion_->getHandle();
        if (modo == SQLITE_CHECKPOINT_TRUNCATE) sqlite3_busy_timeout(db, ESPERA_BLOQUEANTE_MS);
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, modo, &en_log, nullptr);
        if (rc == SQLITE_OK && modo == SQLITE_CHECKPOINT_PASSIVE && en_log >= opciones_.paginas_maximas) {
            // Only what came in during the passive copy is left to copy while writers wait.
            sqlite3_busy_timeout(db, ESPERA_BLOQUEANTE_MS);
            if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) == SQLITE_OK) {
                ++reinicios_;
                en_log = 0;
            }
        }
        if (rc != SQLITE_OK) {
            if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED)
                log_warning("No se pudo pasar el registro WAL a la base: {}", sqlite3_errmsg(db));
            return false;
        }
        // Once the log is emptied for a quiet spell the connection goes too, so that the last
        // connection of the program to close still removes the log as SQLite does.
        if (modo == SQLITE_CHECKPOINT_TRUNCATE) conexion_.reset();
    } catch (const std::exception& e) {
        conexion_.reset();
        log_warning("No se pudo pasar el registro WAL a la base: {}", e.what());
        return false;
    }
    std::lock_guard lock(mutex_);
    // What was in the log when it ran counts as handled: frames a reader held back are moved
    // by the next passive or the truncating checkpoint, not by spinning here.
    paginas_revisadas_ = std::max(en_log, 0);
    ultimo_checkpoint_ = std::chrono::steady_clock::now();
    return true;
}

void CheckpointerWal::bucle() {
    using reloj = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    while (!parar_) {
        const auto ahora = reloj::now();
        auto hasta = ahora + opciones_.inactividad;
        if (commits_sin_copiar_) hasta = std::min(hasta, ultimo_checkpoint_ + opciones_.intervalo);
        if (log_sin_truncar_) hasta = std::min(hasta, ultimo_commit_ + opciones_.inactividad);
        aviso_.wait_until(lock, std::max(hasta, ahora), [&] {
            return parar_ || paginas_en_log_ - paginas_revisadas_ >= opciones_.paginas;
        });
        if (parar_) break;
        const auto momento = reloj::now();
        const bool por_tamano = paginas_en_log_ - paginas_revisadas_ >= opciones_.paginas;
        const bool por_tiempo = commits_sin_copiar_ && momento - ultimo_checkpoint_ >= opciones_.intervalo;
        const bool inactivo = log_sin_truncar_ && momento - ultimo_commit_ >= opciones_.inactividad;
        if (!por_tamano && !por_tiempo && !inactivo) continue;
        commits_sin_copiar_ = false;
        if (inactivo) log_sin_truncar_ = false;
        lock.unlock();
        if (inactivo) {
            if (checkpoint(SQLITE_CHECKPOINT_TRUNCATE)) {
                ++truncados_;
            } else {
                std::lock_guard relock(mutex_);
                log_sin_truncar_ = true;  // tried again after the next quiet spell
                ultimo_commit_ = reloj::now();
            }
        } else if (checkpoint(SQLITE_CHECKPOINT_PASSIVE)) {
            ++pasivos_;
        } else {
            std::lock_guard relock(mutex_);
            ultimo_checkpoint_ = reloj::now();  // busy: retried after the interval
        }
        lock.lock();
    }
    lock.unlock();
    conexion_.reset();
}

void CheckpointerWal::detener() {
    {
        std::lock_guard lock(mutex_);
        if (detenido_) return;
        detenido_ = true;
        parar_ = true;
    }
    aviso_.notify_one();
    if (hilo_.joinable()) hilo_.join();
}

}  // namespace varnel
