#include "infrastructure/persistence/bloqueo_instancia.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "domain/exceptions/errores.h"

namespace varnel {

namespace fs = std::filesystem;

namespace {

// Every lock of this process, for soltar_todos.
struct Registro {
    std::mutex mutex;
    std::set<BloqueoInstancia*> vivos;
};
Registro& registro() {
    static auto* r = new Registro;  // never destroyed: a lock may outlive this file's statics
    return *r;
}

// The file every path to it names: its folder resolved, and its own links followed even when
// the file they lead to is not there yet (SQLite then creates that one).
fs::path real(const fs::path& ruta_db) {
    std::error_code ec;
    fs::path ruta = fs::absolute(ruta_db, ec);
    if (ec) ruta = ruta_db;
    for (int saltos = 0; saltos < 40; ++saltos) {
        fs::path carpeta = fs::weakly_canonical(ruta.parent_path(), ec);
        if (ec) carpeta = ruta.parent_path().lexically_normal();
        ruta = carpeta / ruta.filename();
        if (!fs::is_symlink(fs::symlink_status(ruta, ec))) break;
        const fs::path destino = fs::read_symlink(ruta, ec);
        if (ec) break;
        ruta = destino.is_absolute() ? destino : carpeta / destino;
    }
    return ruta;
}

// An exclusive lock on the whole file, owned by this open file (not by the process, so a second
// take within one process is refused too) and dropped when it closes. False when another holds
// it; errno tells why otherwise.
bool bloquear(int fd, bool& ocupado) {
    struct flock bloqueo {};
    bloqueo.l_type = F_WRLCK;
    bloqueo.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &bloqueo) == 0) return true;
    if (errno == EAGAIN || errno == EACCES) {
        ocupado = true;
        return false;
    }
    // A file system without open-file locks: the older whole-file lock, owned the same way.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    ocupado = errno == EWOULDBLOCK;
    return false;
}

}  // namespace

std::string mensaje_base_ya_abierta(const fs::path& ruta_db) {
    return "Varnel ya está abierto con la base de datos '" + real(ruta_db).string() +
           "'. Usá esa ventana, o cerrala antes de volver a abrir el programa.";
}

fs::path BloqueoInstancia::archivo_de(const fs::path& ruta_db) {
    const fs::path r = real(ruta_db);
    return r.parent_path() / (r.filename().string() + "-instancia.lock");
}

std::unique_ptr<BloqueoInstancia> BloqueoInstancia::tomar(const fs::path& ruta_db) {
    const fs::path archivo = archivo_de(ruta_db);
    const int fd = ::open(archivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unique_ptr<BloqueoInstancia>(new BloqueoInstancia(archivo, -1));
    bool ocupado = false;
    if (!bloquear(fd, ocupado)) {
        ::close(fd);
        if (ocupado) throw DomainError(mensaje_base_ya_abierta(ruta_db));
        return std::unique_ptr<BloqueoInstancia>(new BloqueoInstancia(archivo, -1));
    }
    return std::unique_ptr<BloqueoInstancia>(new BloqueoInstancia(archivo, fd));
}

BloqueoInstancia::BloqueoInstancia(fs::path archivo, int fd) : archivo_(std::move(archivo)), fd_(fd) {
    if (fd_ < 0) return;
    auto& r = registro();
    std::lock_guard lock(r.mutex);
    r.vivos.insert(this);
}

BloqueoInstancia::~BloqueoInstancia() {
    auto& r = registro();
    std::lock_guard lock(r.mutex);
    r.vivos.erase(this);
    soltar();
}

void BloqueoInstancia::soltar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void BloqueoInstancia::soltar_todos() {
    auto& r = registro();
    std::lock_guard lock(r.mutex);
    for (BloqueoInstancia* b : r.vivos) b->soltar();
    r.vivos.clear();
}

}  // namespace varnel
