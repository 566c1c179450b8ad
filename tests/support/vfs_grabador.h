#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace varnel::pruebas {

// A file system for SQLite that passes every call to SQLite's own and records, in order, each
// write, truncation, sync and deletion of the files SQLite names (data base, log, journal; not
// temporary files or the shared-memory index, which a restart rebuilds). From that record
// `CortesDeLuz` rebuilds the files as a power cut at any point could leave them. It can also
// make the writes or syncs of some files fail, as a full or broken disk would.
//
// While it lives it is the process's default file system, so the engine's connections (which
// ask for the default) go through it:
//   VfsGrabador grabador;
//   ... open, write, note grabador.marca() after each acknowledged commit ...
class VfsGrabador {
public:
    enum class Tipo { ESCRITURA, TRUNCADO, SINCRONIZACION, BORRADO };
    struct Operacion {
        Tipo tipo;
        std::size_t archivo;  // index into archivos()
        int64_t desde = 0;    // offset of a write, size of a truncation
        std::string datos;    // bytes of a write
    };
    enum class Fallo { NINGUNO, ESCRITURA, SINCRONIZACION };

    VfsGrabador();
    ~VfsGrabador();  // the previous default file system becomes the default again
    VfsGrabador(const VfsGrabador&) = delete;
    VfsGrabador& operator=(const VfsGrabador&) = delete;

    static constexpr const char* NOMBRE = "varnel_grabador";

    // Operations recorded so far: a cut point right after everything that happened until now.
    std::size_t marca() const;

    // From now on every write (or sync) of a file whose name ends with `sufijo` fails with
    // SQLite's I/O error, and is neither done nor recorded. Fallo::NINGUNO ends it.
    void fallar(Fallo fallo, std::string sufijo = "-wal");

    // The record so far (copies; for the rebuilder).
    std::vector<Operacion> operaciones() const;
    std::vector<std::filesystem::path> archivos() const;

    // Called by the file system's own functions.
    std::size_t archivo(const char* nombre);
    void registrar(Operacion op);
    bool falla(std::size_t archivo, Fallo que) const;
    // SQLite's own file system, which this one passes to.
    sqlite3_vfs* base() const { return anterior_; }

private:
    sqlite3_vfs propio_{};
    sqlite3_vfs* anterior_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Operacion> ops_;
    std::vector<std::filesystem::path> archivos_;
    std::map<std::string, std::size_t> indices_;
    Fallo fallo_ = Fallo::NINGUNO;
    std::string sufijo_fallo_;
};

// Rebuilds the recorded files as they could be on disk after a power cut. For a cut after the
// first `n` operations: what a sync (or deletion) of the same file covered before the cut is on
// disk; each write or truncation after that file's last sync is, at random, on disk, lost, or
// (writes) torn: only some of its 512-byte pieces arrived, or a prefix of a shorter write.
// Cuts must be asked in increasing order.
class CortesDeLuz {
public:
    explicit CortesDeLuz(const VfsGrabador& grabador);

    std::size_t total() const { return ops_.size(); }

    // Writes into `carpeta` (under each file's own name; a file absent at that point is not
    // written) the files as a cut after the first `n` operations leaves them.
    void escribir(std::size_t n, const std::filesystem::path& carpeta, std::mt19937_64& azar);

private:
    struct Imagen {
        std::string bytes;
        bool existe = false;
    };
    static void aplicar(Imagen& imagen, const VfsGrabador::Operacion& op);

    std::vector<VfsGrabador::Operacion> ops_;
    std::vector<std::filesystem::path> archivos_;
    // Per file: the indices of its syncs and deletions, in order.
    std::vector<std::vector<std::size_t>> firmes_;
    // Per file: its image with every operation up to its last sync before the latest cut, and
    // the index of the next operation not yet in it.
    std::vector<Imagen> en_disco_;
    std::vector<std::size_t> aplicadas_hasta_;
    std::size_t ultimo_corte_ = 0;
};

}  // namespace varnel::pruebas
