/*
 * Simulates a print queue on disk: opening a job checks the staged failures and the printer name,
 * records the job and hands back a writer with its own file. The queue and its writers share one
 * Estado through a shared_ptr, so a writer can outlive the queue and still mark its job closed.
 * Each writer carries the byte limit in force when it was opened.
 */
#include "support/impresora_archivo.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "domain/exceptions/errores.h"

namespace varnel::pruebas {

// The mutex guards every other field. carpeta_ and impresoras_ stay outside because nothing
// changes them after construction.
struct ImpresoraArchivo::Estado {
    mutable std::mutex mutex;
    bool fallar_al_abrir = false;
    bool fallar_al_listar = false;
    std::optional<std::size_t> limite_bytes;
    std::map<std::string, uint32_t> flags;
    // Only ever grows, which keeps the index held by each open job valid.
    std::vector<Trabajo> trabajos;
};

class ImpresoraArchivo::TrabajoArchivo final : public ITrabajoImpresion {
public:
    // Runs while abrir_trabajo holds the mutex, so it must not lock it: std::mutex is not
    // recursive.
    TrabajoArchivo(std::shared_ptr<Estado> estado, std::size_t indice, std::filesystem::path archivo,
                   std::optional<std::size_t> limite)
        : estado_(std::move(estado)),
          indice_(indice),
          salida_(archivo, std::ios::binary | std::ios::trunc),
          limite_(limite) {
        if (!salida_) throw ImpresoraNoDisponibleError("No se pudo crear " + archivo.string());
    }
    ~TrabajoArchivo() override { cerrar(); }

    void escribir(std::string_view bytes) override {
        if (cerrado_) throw ImpresoraNoDisponibleError("El trabajo de impresión ya está cerrado");
        // With a limit of 10 and 6 bytes written, a write of 7 stores 4 and throws, and any later
        // non-empty write stores 0 and throws again. Landing exactly on the limit passes.
        // escritos_ never exceeds the limit, so the subtraction cannot wrap.
        if (limite_ && escritos_ + bytes.size() > *limite_) {
            const std::size_t caben = *limite_ - escritos_;
            salida_.write(bytes.data(), static_cast<std::streamsize>(caben));
            salida_.flush();
            escritos_ += caben;
            throw ImpresoraNoDisponibleError(
                fmt::format("La impresora dejó de responder tras {} bytes", *limite_));
        }
        salida_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing lets bytes_trabajo, which opens the file separately, see the bytes of a job
        // that is still open.
        salida_.flush();
        escritos_ += bytes.size();
    }

    // The file is closed before the record says so, so whoever sees cerrado set there finds the
    // file closed. A second call, such as the destructor's after an explicit close, returns early.
    void cerrar() override {
        if (cerrado_) return;
        cerrado_ = true;
        salida_.close();
        std::lock_guard lock(estado_->mutex);
        estado_->trabajos[indice_].cerrado = true;
    }

private:
    std::shared_ptr<Estado> estado_;
    std::size_t indice_;
    std::ofstream salida_;
    std::optional<std::size_t> limite_;
    std::size_t escritos_ = 0;
    bool cerrado_ = false;
};

ImpresoraArchivo::ImpresoraArchivo(std::filesystem::path carpeta, std::vector<std::string> impresoras)
    : carpeta_(std::move(carpeta)),
      impresoras_(std::move(impresoras)),
      estado_(std::make_shared<Estado>()) {
    // Numbering starts at 1 for each object, so two queues on one folder would truncate each
    // other's files.
    std::filesystem::create_directories(carpeta_);
}

std::unique_ptr<ITrabajoImpresion> ImpresoraArchivo::abrir_trabajo(
    const std::string& impresora, const std::string& documento) const {
    std::lock_guard lock(estado_->mutex);
    if (estado_->fallar_al_abrir) {
        throw ImpresoraNoDisponibleError(
            fmt::format("No se pudo abrir la impresora '{}'", impresora));
    }
    if (impresora.empty() ||
        std::find(impresoras_.begin(), impresoras_.end(), impresora) == impresoras_.end()) {
        throw ImpresoraNoDisponibleError(fmt::format("No se encontró la impresora '{}'", impresora));
    }
    // The index is taken under the same lock as the push_back, so concurrent opens get different
    // files; index 0 gives trabajo-0001.bin.
    const std::size_t indice = estado_->trabajos.size();
    const auto archivo = carpeta_ / fmt::format("trabajo-{:04d}.bin", indice + 1);
    estado_->trabajos.push_back({impresora, documento, archivo, false});
    return std::make_unique<TrabajoArchivo>(estado_, indice, archivo, estado_->limite_bytes);
}

std::vector<std::string> ImpresoraArchivo::listar() const {
    std::lock_guard lock(estado_->mutex);
    if (estado_->fallar_al_listar) throw std::runtime_error("el servicio de impresión no responde");
    return impresoras_;
}

// A listed printer without flags reports 0; an unlisted one reports nullopt even if fijar_estado
// stored flags for it.
std::optional<uint32_t> ImpresoraArchivo::estado(const std::string& impresora) const {
    std::lock_guard lock(estado_->mutex);
    if (std::find(impresoras_.begin(), impresoras_.end(), impresora) == impresoras_.end()) {
        return std::nullopt;
    }
    const auto it = estado_->flags.find(impresora);
    return it == estado_->flags.end() ? 0U : it->second;
}

void ImpresoraArchivo::fallar_al_abrir(bool fallar) {
    std::lock_guard lock(estado_->mutex);
    estado_->fallar_al_abrir = fallar;
}

void ImpresoraArchivo::fallar_al_listar(bool fallar) {
    std::lock_guard lock(estado_->mutex);
    estado_->fallar_al_listar = fallar;
}

void ImpresoraArchivo::fallar_tras_bytes(std::optional<std::size_t> bytes) {
    std::lock_guard lock(estado_->mutex);
    estado_->limite_bytes = bytes;
}

void ImpresoraArchivo::fijar_estado(const std::string& impresora, uint32_t flags) {
    std::lock_guard lock(estado_->mutex);
    estado_->flags[impresora] = flags;
}

std::vector<ImpresoraArchivo::Trabajo> ImpresoraArchivo::trabajos() const {
    std::lock_guard lock(estado_->mutex);
    return estado_->trabajos;
}

std::size_t ImpresoraArchivo::cantidad_trabajos() const { return trabajos().size(); }

std::string ImpresoraArchivo::bytes_trabajo(std::size_t indice) const {
    const auto lista = trabajos();
    std::ifstream entrada(lista.at(indice).archivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

std::string ImpresoraArchivo::ultimo_trabajo() const {
    const std::size_t n = cantidad_trabajos();
    return n == 0 ? std::string() : bytes_trabajo(n - 1);
}

}  // namespace varnel::pruebas
