#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace SQLite {
class Database;
}

namespace varnel {

struct OpcionesCheckpoint {
    // A passive checkpoint runs once the log holds this many pages not yet copied. Each one
    // syncs the file, which slows the commits running beside it: not too often.
    int paginas = 4000;
    // While commits come, a passive checkpoint runs at least this often.
    std::chrono::milliseconds intervalo{1000};
    // After this long without a commit, a truncating checkpoint empties the log file.
    std::chrono::milliseconds inactividad{5000};
    // Commits that never pause never let a passive checkpoint catch up, so the log never
    // starts over by itself: once it holds this many pages the worker holds writers off for a
    // moment, copies what is left and starts the log over itself.
    int paginas_maximas = 20000;
};

// Moves the write-ahead log into the data base file on a thread of its own, so that no commit
// of the engine's connections ever runs a checkpoint, and keeps the log bounded. Each connection
// reports its commits through its WAL hook (which also turns its automatic checkpoint off).
//
// SQLite starts the log over in the first commit that finds every page of it copied, and that
// commit syncs the new log's header on its own thread. So the log is only ever started over
// here: while this process is alone on the file the worker keeps a read of the log open from
// one checkpoint to the next (a read at a copied log forbids starting it over), and starts it
// over itself, with a small write of its own, when the log reaches its bound under load or once
// it is emptied after a quiet spell. The worker keeps its connections from its first checkpoint
// until the log is emptied after a quiet spell (or it stops), so the last connection of the
// program to close still empties and removes the log as SQLite does.
class CheckpointerWal {
    friend class Engine;  // chains its own commit hook into al_confirmar

public:
    using AbrirConexion = std::function<std::unique_ptr<SQLite::Database>()>;
    // True while no other process has the file open.
    using SoloEsteProceso = std::function<bool()>;

    // Starts the worker; `abrir` gives it connections of its own on the same file. Without
    // `solo`, the worker never holds the log open.
    CheckpointerWal(AbrirConexion abrir, OpcionesCheckpoint opciones, SoloEsteProceso solo = {});
    ~CheckpointerWal();
    CheckpointerWal(const CheckpointerWal&) = delete;
    CheckpointerWal& operator=(const CheckpointerWal&) = delete;

    // Routes the commits of `db` here; the object must outlive the connection.
    void vigilar(sqlite3* db);

    // Between pausar and reanudar the worker runs no checkpoint and holds nothing of the log,
    // so that another connection can run a truncating checkpoint. Never from the worker itself.
    void pausar();
    void reanudar();

    // Stops the worker, waiting for a checkpoint in progress. Idempotent; later commits are
    // only counted.
    void detener();

    int64_t pasivos() const { return pasivos_; }
    int64_t truncados() const { return truncados_; }
    // Times the worker started the log over under load.
    int64_t reinicios() const { return reinicios_; }

private:
    static int al_confirmar(void* yo, sqlite3* db, const char* base, int paginas);
    static int esperar_turno(void* yo, int intentos);
    void bucle();
    // Each returns false when it could not run (busy or failed); the worker's own thread only.
    bool pasivo();
    bool truncar();
    bool reiniciar_log();
    bool reiniciar_con_sqlite();
    // Asks whether this engine is alone on the file, and notes the answer for the commits.
    bool solo();
    void abrir_conexiones();
    void cerrar_conexiones();
    void fijar();
    void soltar();
    bool tomar_escritura(std::chrono::milliseconds espera);
    void escribir_inicio();

    AbrirConexion abrir_;
    OpcionesCheckpoint opciones_;
    SoloEsteProceso solo_este_proceso_;
    // The worker's own, only its thread uses them: one runs the checkpoints, the other holds
    // the read of the log and writes the log's first page after a restart.
    std::unique_ptr<SQLite::Database> conexion_;
    std::unique_ptr<SQLite::Database> lector_;
    bool fijado_ = false;
    std::chrono::steady_clock::time_point limite_turno_{};

    std::mutex mutex_;
    std::condition_variable aviso_;
    std::condition_variable pausa_lista_;
    std::condition_variable turno_;
    bool parar_ = false;
    bool detenido_ = false;
    bool terminado_ = false;  // the worker's thread has ended
    int pausas_ = 0;
    bool en_pausa_ = false;
    bool esperando_turno_ = false;
    bool commit_visto_ = false;
    int paginas_en_log_ = 0;       // as the latest commit reported
    int paginas_revisadas_ = 0;    // log size when the latest checkpoint ran
    bool commits_sin_copiar_ = false;
    bool plazo_nuevo_ = false;     // a commit came that the worker's deadline does not count
    bool solo_visto_ = true;       // the worker's latest answer of solo()
    bool log_sin_truncar_ = false;
    std::chrono::steady_clock::time_point ultimo_commit_{};
    std::chrono::steady_clock::time_point ultimo_checkpoint_{};

    std::atomic<int64_t> pasivos_{0};
    std::atomic<int64_t> truncados_{0};
    std::atomic<int64_t> reinicios_{0};
    std::thread hilo_;
};

}  // namespace varnel
