/*
 * Writes log lines straight to a file descriptor and keeps the file's size in a counter, so
 * deciding on a rotation needs no system call. sink_it_ formats a line, calls rotar when the line
 * would not fit, lets abrir reopen the file if it is closed, and then writes. rotar closes,
 * renames, purges and reopens, in that order. base_sink holds its mutex around sink_it_, so the
 * descriptor, the counter and the failure flag need no lock of their own here.
 */
#include "infrastructure/logging/sink_archivo_rotativo.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {

namespace {

// rotar builds names from these two and es_rotado recognises them by the same two, so files left
// under an older prefix would no longer be purged.
constexpr std::string_view PREFIJO = "tolvek.";
constexpr std::string_view EXTENSION = ".log";

std::string sello_rotacion() {
    using namespace std::chrono;
    const auto ahora = system_clock::now();
    const std::time_t t = system_clock::to_time_t(ahora);
    std::tm local{};
    localtime_r(&t, &local);
    char texto[32];
    std::strftime(texto, sizeof texto, "%Y-%m-%d_%H-%M-%S", &local);
    const auto micros = duration_cast<microseconds>(ahora.time_since_epoch()).count() % 1000000;
    char fraccion[16];
    std::snprintf(fraccion, sizeof fraccion, "_%06lld", static_cast<long long>(micros));
    return std::string(texto) + fraccion;
}

}  // namespace

SinkArchivoRotativo::SinkArchivoRotativo(std::filesystem::path directorio, uintmax_t tamano_maximo,
                                         std::chrono::seconds retencion)
    : directorio_(std::move(directorio)),
      actual_(directorio_ / NOMBRE_ACTUAL),
      tamano_maximo_(tamano_maximo),
      retencion_(retencion) {
    purgar();
    abrir();
}

SinkArchivoRotativo::~SinkArchivoRotativo() { cerrar(); }

bool SinkArchivoRotativo::es_rotado(const std::string& nombre) {
    // "tolvek.log" starts with the prefix and ends with the extension by sharing one dot, so it
    // has to be excluded: purgar deletes what this accepts.
    return nombre != NOMBRE_ACTUAL && nombre.size() > PREFIJO.size() + EXTENSION.size() &&
           nombre.starts_with(PREFIJO) && nombre.ends_with(EXTENSION);
}

bool SinkArchivoRotativo::abrir() {
    if (fd_ >= 0) {
        return true;
    }
    fd_ = ::open(actual_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);  // the log names users and sales
    if (fd_ < 0) {
        avisar_fallo("abrir " + actual_.string());
        return false;
    }
    struct stat info {};
    // An existing file's size is the starting count, so the limit holds across restarts.
    tamano_ = ::fstat(fd_, &info) == 0 ? static_cast<uintmax_t>(info.st_size) : 0;
    return true;
}

void SinkArchivoRotativo::cerrar() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void SinkArchivoRotativo::rotar() {
    // abrir returns at once while a descriptor is open, so without this close the lines would keep
    // going to the renamed file.
    cerrar();
    const std::string base = std::string(PREFIJO) + sello_rotacion();
    std::filesystem::path destino = directorio_ / (base + std::string(EXTENSION));
    std::error_code ec;
    // rename replaces an existing target on POSIX, so a taken name gets ".1", ".2" and so on.
    for (int n = 1; std::filesystem::exists(destino, ec); ++n) {
        destino = directorio_ / (base + "." + std::to_string(n) + std::string(EXTENSION));
    }
    std::filesystem::rename(actual_, destino, ec);
    if (ec) {
        avisar_fallo("rotar " + actual_.string() + ": " + ec.message());
    }
    purgar();
    abrir();
}

void SinkArchivoRotativo::purgar() {
    std::error_code ec;
    const auto limite = std::filesystem::file_time_type::clock::now() - retencion_;
    for (std::filesystem::directory_iterator it(directorio_, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_archivo;
        if (!it->is_regular_file(ec_archivo) || !es_rotado(it->path().filename().string())) {
            continue;
        }
        const auto modificado = it->last_write_time(ec_archivo);
        if (!ec_archivo && modificado < limite) {
            std::filesystem::remove(it->path(), ec_archivo);
        }
    }
}

void SinkArchivoRotativo::sink_it_(const spdlog::details::log_msg& msg) {
    try {
        spdlog::memory_buf_t linea;
        formatter_->format(msg, linea);
        // With a limit of 100 and 90 bytes written, a 10-byte line fits and an 11-byte one rotates
        // first. An empty file is never rotated, so a line longer than the limit is written whole.
        if (tamano_ > 0 && tamano_ + linea.size() > tamano_maximo_) {
            rotar();
        }
        if (!abrir()) {
            return;
        }
        const char* datos = linea.data();
        size_t resto = linea.size();
        // One append per line; a short write (rare) is finished by further appends under the lock.
        while (resto > 0) {
            const ssize_t n = ::write(fd_, datos, resto);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                avisar_fallo("escribir " + actual_.string());
                cerrar();  // reopened by the next line
                return;
            }
            datos += n;
            resto -= static_cast<size_t>(n);
            tamano_ += static_cast<uintmax_t>(n);
        }
        // A complete line ends the failure, so the next one is reported again.
        fallo_avisado_ = false;
    } catch (...) {
        avisar_fallo("formatear una línea");
    }
}

// Every line is already handed to the system by its own write.
void SinkArchivoRotativo::flush_() {}

void SinkArchivoRotativo::avisar_fallo(const std::string& que) {
    // Copied first, since the string work below may change errno.
    const int error = errno;
    if (fallo_avisado_) {
        return;
    }
    fallo_avisado_ = true;
    const std::string texto = "No se pudo " + que + " (log): " + std::strerror(error) + "\n";
    [[maybe_unused]] const auto r = ::write(STDERR_FILENO, texto.data(), texto.size());
}

}  // namespace varnel
