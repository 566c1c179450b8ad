#include "infrastructure/persistence/checkpointer_wal.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>

#include "log/log.h"

namespace varnel {

namespace {
using reloj = std::chrono::steady_clock;

// A restarting or truncating checkpoint waits at most this long for readers and writers;
// meanwhile it holds writers off.
constexpr int ESPERA_BLOQUEANTE_MS = 100;

bool ocupado(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }
}  // namespace

CheckpointerWal::CheckpointerWal(AbrirConexion abrir, OpcionesCheckpoint opciones)
    : abrir_(std::move(abrir)), opciones_(opciones) {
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
    {
        std::lock_guard lock(self->mutex_);
        if (paginas < self->paginas_revisadas_) self->paginas_revisadas_ = 0;  // the log restarted
        self->paginas_en_log_ = paginas;
        // The first commit after a checkpoint sets the worker's next deadline, the interval.
        if (!self->commits_sin_copiar_) avisar = self->plazo_nuevo_ = true;
        avisar = !self->detenido_ && (avisar || paginas - self->paginas_revisadas_ >= self->opciones_.paginas);
        self->commits_sin_copiar_ = true;
        self->log_sin_truncar_ = true;
        self->ultimo_commit_ = reloj::now();
    }
    if (avisar) self->aviso_.notify_one();
    return SQLITE_OK;
}

bool CheckpointerWal::checkpoint(int modo) {
    int en_log = 0;
    bool reiniciado = false;
    try {
        // Opening a connection per checkpoint costs its pragmas and, on a log it opens anew, a
        // sync of the folder: the worker keeps its own while commits come. A passive checkpoint
        // waits for nothing; the restarting and truncating ones wait this long.
        if (!conexion_) {
            conexion_ = abrir_();
            sqlite3_busy_timeout(conexion_->getHandle(), ESPERA_BLOQUEANTE_MS);
            // The checkpoints map nothing of the file. With SQLite 3.40, checkpoints from a
            // connection that maps it, run beside other connections' back-to-back commits, lost
            // commits and corrupted the file (in a few percent of stress runs, plain SQLite too).
            sqlite3_exec(conexion_->getHandle(), "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
        }
        sqlite3* db = conexion_->getHandle();
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, modo, &en_log, nullptr);
        if (rc != SQLITE_OK) {
            if (!ocupado(rc)) log_warning("No se pudo pasar el registro WAL a la base: {}", sqlite3_errmsg(db));
            return false;
        }
        // Only what came in during the passive copy is left to copy while writers wait.
        if (modo == SQLITE_CHECKPOINT_PASSIVE && en_log >= opciones_.paginas_maximas)
            reiniciado = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) ==
                         SQLITE_OK;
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
    // by the next passive or the truncating checkpoint, not by spinning here. After a restart
    // nothing is left until the next commit starts the log over.
    paginas_revisadas_ = reiniciado ? 0 : std::max(en_log, 0);
    if (reiniciado) {
        paginas_en_log_ = 0;
        ++reinicios_;
    }
    ultimo_checkpoint_ = reloj::now();
    return true;
}

void CheckpointerWal::bucle() {
    std::unique_lock lock(mutex_);
    while (!parar_) {
        if (pausas_ > 0) {
            en_pausa_ = true;
            pausa_lista_.notify_all();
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
            if (checkpoint(SQLITE_CHECKPOINT_TRUNCATE)) {
                ++truncados_;
                std::lock_guard relock(mutex_);
                paginas_en_log_ = paginas_revisadas_ = 0;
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
    if (hilo_.joinable()) hilo_.join();
}

}  // namespace varnel
