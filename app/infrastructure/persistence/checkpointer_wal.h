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
    // Commits that never pause never let a passive checkpoint copy the whole log, so no commit
    // starts it over: once it holds this many pages a restarting checkpoint holds writers off
    // for a moment, copies what is left, and the next commit starts the log over.
    int paginas_maximas = 20000;
};

// Moves the write-ahead log into the data base file on a thread of its own, so that no commit
// of the engine's connections ever runs a checkpoint, and keeps the log bounded. Each connection
// reports its commits through its WAL hook (which also turns its automatic checkpoint off).
// SQLite itself starts the log over, in the first commit after a checkpoint that copied it
// whole. The worker keeps its connection from its first checkpoint until the log is emptied
// after a quiet spell (or it stops), so the last connection of the program to close still
// empties and removes the log as SQLite does.
class CheckpointerWal {
    friend class Engine;  // chains its own commit hook into al_confirmar

public:
    using AbrirConexion = std::function<std::unique_ptr<SQLite::Database>()>;

    // Starts the worker; `abrir` gives it connections of its own on the same file.
    CheckpointerWal(AbrirConexion abrir, OpcionesCheckpoint opciones);
    ~CheckpointerWal();
    CheckpointerWal(const CheckpointerWal&) = delete;
    CheckpointerWal& operator=(const CheckpointerWal&) = delete;

    // Routes the commits of `db` here; the object must outlive the connection.
    void vigilar(sqlite3* db);

    // Between pausar and reanudar the worker runs no checkpoint, so that another connection's
    // own checkpoint does not find the worker's in progress. Never from the worker itself.
    void pausar();
    void reanudar();

    // Stops the worker, waiting for a checkpoint in progress. Idempotent; later commits are
    // only counted.
    void detener();

    int64_t pasivos() const { return pasivos_; }
    int64_t truncados() const { return truncados_; }
    // Restarting checkpoints run at the log's bound.
    int64_t reinicios() const { return reinicios_; }

private:
    static int al_confirmar(void* yo, sqlite3* db, const char* base, int paginas);
    void bucle();
    // False when it could not run (busy or failed); the worker's own thread only.
    bool checkpoint(int modo);

    AbrirConexion abrir_;
    OpcionesCheckpoint opciones_;
    std::unique_ptr<SQLite::Database> conexion_;  // the worker's own, only its thread uses it

    std::mutex mutex_;
    std::condition_variable aviso_;
    std::condition_variable pausa_lista_;
    bool parar_ = false;
    bool detenido_ = false;
    bool terminado_ = false;  // the worker's thread has ended
    int pausas_ = 0;
    bool en_pausa_ = false;
    int paginas_en_log_ = 0;     // as the latest commit reported
    int paginas_revisadas_ = 0;  // log size when the latest checkpoint ran
    bool commits_sin_copiar_ = false;
    bool plazo_nuevo_ = false;   // a commit came that the worker's deadline does not count
    bool log_sin_truncar_ = false;
    std::chrono::steady_clock::time_point ultimo_commit_{};
    std::chrono::steady_clock::time_point ultimo_checkpoint_{};

    std::atomic<int64_t> pasivos_{0};
    std::atomic<int64_t> truncados_{0};
    std::atomic<int64_t> reinicios_{0};
    std::thread hilo_;
};

}  // namespace varnel
