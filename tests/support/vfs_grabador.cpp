/*
 * Puts a recording layer between SQLite and its own file system, then replays the record to build
 * the files a power cut could leave. The constructor copies the default sqlite3_vfs, swaps its
 * functions and registers the copy as default; each open file is then a small header whose calls
 * go on to the real file behind it. Successful writes, truncations, syncs and deletions are
 * appended to one list under a mutex, and a position in that list is a cut point. CortesDeLuz
 * copies the list and, for rising cut points, applies what was synced for certain and the rest by
 * chance.
 */
#include "support/vfs_grabador.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace varnel::pruebas {

namespace {

// What SQLite holds as an open file: this header, with SQLite's own file right behind it.
struct Archivo {
    // Must stay the first member: SQLite knows only a sqlite3_file pointer, and de() casts that
    // pointer back to the whole struct.
    sqlite3_file base;  // its methods: the recording ones
    // Points just past this struct, inside the same block that SQLite allocated, so it is not
    // freed on its own.
    sqlite3_file* real;
    VfsGrabador* grabador;
    // Index into the recorder's file list; it means nothing when `grabado` is false.
    std::size_t indice;
    bool grabado;  // a named file of the data base; temporary files pass unrecorded
};

Archivo* de(sqlite3_file* f) { return reinterpret_cast<Archivo*>(f); }
sqlite3_file* real(sqlite3_file* f) { return de(f)->real; }
VfsGrabador* del_vfs(sqlite3_vfs* vfs) { return static_cast<VfsGrabador*>(vfs->pAppData); }
sqlite3_vfs* anterior(sqlite3_vfs* vfs) { return del_vfs(vfs)->base(); }

// The real file has no methods after an open that failed, and then there is nothing to close.
int cerrar(sqlite3_file* f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
int leer(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
// The failure check comes first, so a refused write reaches neither the disk nor the record. A
// write is recorded only once it has succeeded, with its bytes copied because the buffer belongs
// to SQLite.
int escribir(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    Archivo* a = de(f);
    if (a->grabado && a->grabador->falla(a->indice, VfsGrabador::Fallo::ESCRITURA)) return SQLITE_IOERR_WRITE;
    const int rc = a->real->pMethods->xWrite(a->real, b, n, o);
    if (rc == SQLITE_OK && a->grabado)
        a->grabador->registrar({VfsGrabador::Tipo::ESCRITURA, a->indice, o,
                                std::string(static_cast<const char*>(b), static_cast<std::size_t>(n))});
    return rc;
}
// The new size travels in the record's `desde` field. fallar() has no effect on truncations.
int truncar(sqlite3_file* f, sqlite3_int64 n) {
    Archivo* a = de(f);
    const int rc = a->real->pMethods->xTruncate(a->real, n);
    if (rc == SQLITE_OK && a->grabado) a->grabador->registrar({VfsGrabador::Tipo::TRUNCADO, a->indice, n, {}});
    return rc;
}
int sincronizar(sqlite3_file* f, int banderas) {
    Archivo* a = de(f);
    if (a->grabado && a->grabador->falla(a->indice, VfsGrabador::Fallo::SINCRONIZACION)) return SQLITE_IOERR_FSYNC;
    const int rc = a->real->pMethods->xSync(a->real, banderas);
    if (rc == SQLITE_OK && a->grabado) a->grabador->registrar({VfsGrabador::Tipo::SINCRONIZACION, a->indice, 0, {}});
    return rc;
}
int tamano(sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); }
int bloquear(sqlite3_file* f, int n) { return real(f)->pMethods->xLock(real(f), n); }
int desbloquear(sqlite3_file* f, int n) { return real(f)->pMethods->xUnlock(real(f), n); }
int reservado(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int sector(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int caracteristicas(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int shm_map(sqlite3_file* f, int i, int n, int e, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), i, n, e, p);
}
int shm_lock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int shm_unmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// Filled by position, in the order of SQLite's struct. Several entries share a signature, such as
// bloquear and desbloquear, so swapping them would still compile. The leading 3 is the interface
// version that includes xFetch and xUnfetch.
const sqlite3_io_methods METODOS = {3,        cerrar,   leer,       escribir,   truncar,  sincronizar,
                                    tamano,   bloquear, desbloquear, reservado, control,  sector,
                                    caracteristicas, shm_map, shm_lock, shm_barrier, shm_unmap, fetch,
                                    unfetch};

int abrir(sqlite3_vfs* vfs, const char* nombre, sqlite3_file* f, int banderas, int* salida) {
    Archivo* a = de(f);
    // One whole header past `a`; the szOsFile set in the constructor makes SQLite allocate room
    // for both parts.
    a->real = reinterpret_cast<sqlite3_file*>(a + 1);
    a->grabador = del_vfs(vfs);
    // Temporary files come with a null name or the delete-on-close flag. The other kinds of file
    // that SQLite opens are forwarded without being recorded.
    a->grabado = nombre != nullptr && (banderas & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) &&
                 !(banderas & SQLITE_OPEN_DELETEONCLOSE);
    // The name gets its index before the real open, so it is listed even if that open fails.
    a->indice = a->grabado ? a->grabador->archivo(nombre) : 0;
    sqlite3_vfs* base = anterior(vfs);
    const int rc = base->xOpen(base, nombre, a->real, banderas, salida);
    // SQLite calls xClose only on a file whose methods are set.
    a->base.pMethods = a->real->pMethods ? &METODOS : nullptr;
    return rc;
}

// Only a deletion that succeeded is recorded. Here the name is not filtered by kind, and one never
// opened through this layer gets a new index.
int borrar(sqlite3_vfs* vfs, const char* nombre, int sincronizar_carpeta) {
    sqlite3_vfs* base = anterior(vfs);
    const int rc = base->xDelete(base, nombre, sincronizar_carpeta);
    if (rc == SQLITE_OK) {
        VfsGrabador* g = del_vfs(vfs);
        g->registrar({VfsGrabador::Tipo::BORRADO, g->archivo(nombre), 0, {}});
    }
    return rc;
}

// The rest is SQLite's own, called with its own file system.
int acceso(sqlite3_vfs* v, const char* n, int f, int* r) { return anterior(v)->xAccess(anterior(v), n, f, r); }
int ruta_completa(sqlite3_vfs* v, const char* n, int t, char* r) {
    return anterior(v)->xFullPathname(anterior(v), n, t, r);
}
int azar(sqlite3_vfs* v, int n, char* r) { return anterior(v)->xRandomness(anterior(v), n, r); }
int dormir(sqlite3_vfs* v, int us) { return anterior(v)->xSleep(anterior(v), us); }
int hora(sqlite3_vfs* v, double* r) { return anterior(v)->xCurrentTime(anterior(v), r); }
int ultimo_error(sqlite3_vfs* v, int n, char* r) { return anterior(v)->xGetLastError(anterior(v), n, r); }
int hora64(sqlite3_vfs* v, sqlite3_int64* r) { return anterior(v)->xCurrentTimeInt64(anterior(v), r); }

}  // namespace

VfsGrabador::VfsGrabador() {
    sqlite3_initialize();
    // Must be taken before registering this one; afterwards the default would be this object, and
    // each call would forward to itself without end.
    anterior_ = sqlite3_vfs_find(nullptr);
    if (!anterior_) throw std::runtime_error("SQLite no tiene sistema de archivos por defecto");
    // The copy brings the fields not set below, such as the version and the longest path. The
    // functions are replaced because the original ones may expect their own pAppData, which now
    // holds this recorder.
    propio_ = *anterior_;
    propio_.pNext = nullptr;
    propio_.zName = NOMBRE;
    // SQLite allocates this many bytes per open file: a 40-byte header and a 120-byte real file
    // would need 160.
    propio_.szOsFile = static_cast<int>(sizeof(Archivo)) + anterior_->szOsFile;
    propio_.pAppData = this;
    propio_.xOpen = abrir;
    propio_.xDelete = borrar;
    propio_.xAccess = acceso;
    propio_.xFullPathname = ruta_completa;
    propio_.xRandomness = azar;
    propio_.xSleep = dormir;
    propio_.xCurrentTime = hora;
    propio_.xGetLastError = ultimo_error;
    propio_.xCurrentTimeInt64 = hora64;
    // No extensions are loaded, and the system calls stay SQLite's.
    propio_.xDlOpen = nullptr;
    propio_.xDlError = nullptr;
    propio_.xDlSym = nullptr;
    propio_.xDlClose = nullptr;
    propio_.xSetSystemCall = nullptr;
    propio_.xGetSystemCall = nullptr;
    propio_.xNextSystemCall = nullptr;
    if (sqlite3_vfs_register(&propio_, 1) != SQLITE_OK) throw std::runtime_error("sqlite3_vfs_register");
}

// Connections opened through this file system must be closed before, since their files still point
// to this object.
VfsGrabador::~VfsGrabador() {
    sqlite3_vfs_unregister(&propio_);
    sqlite3_vfs_register(anterior_, 1);
}

std::size_t VfsGrabador::marca() const {
    std::lock_guard lock(mutex_);
    return ops_.size();
}

// There is a single rule at a time: a new call replaces both the kind of failure and the suffix.
void VfsGrabador::fallar(Fallo fallo, std::string sufijo) {
    std::lock_guard lock(mutex_);
    fallo_ = fallo;
    sufijo_fallo_ = std::move(sufijo);
}

std::vector<VfsGrabador::Operacion> VfsGrabador::operaciones() const {
    std::lock_guard lock(mutex_);
    return ops_;
}

std::vector<std::filesystem::path> VfsGrabador::archivos() const {
    std::lock_guard lock(mutex_);
    return archivos_;
}

// Offers the next free index but keeps the old one for a known name: the first file gets 0, the
// second 1, and the first opened again is still 0.
std::size_t VfsGrabador::archivo(const char* nombre) {
    std::lock_guard lock(mutex_);
    const auto [it, nuevo] = indices_.try_emplace(nombre, archivos_.size());
    if (nuevo) archivos_.emplace_back(nombre);
    return it->second;
}

void VfsGrabador::registrar(Operacion op) {
    std::lock_guard lock(mutex_);
    ops_.push_back(std::move(op));
}

bool VfsGrabador::falla(std::size_t archivo, Fallo que) const {
    std::lock_guard lock(mutex_);
    return fallo_ == que && archivos_.at(archivo).string().ends_with(sufijo_fallo_);
}

// The operations are copied before the file list. Files are only ever added, so every index in the
// copied operations exists in the copied list even if SQLite keeps working in between.
CortesDeLuz::CortesDeLuz(const VfsGrabador& grabador)
    : ops_(grabador.operaciones()), archivos_(grabador.archivos()) {
    firmes_.resize(archivos_.size());
    en_disco_.resize(archivos_.size());
    aplicadas_hasta_.assign(archivos_.size(), 0);
    // Walking the record in order leaves each file's indices sorted, as the binary search in
    // escribir needs.
    for (std::size_t i = 0; i < ops_.size(); ++i)
        if (ops_[i].tipo == VfsGrabador::Tipo::SINCRONIZACION || ops_[i].tipo == VfsGrabador::Tipo::BORRADO)
            firmes_[ops_[i].archivo].push_back(i);
}

void CortesDeLuz::aplicar(Imagen& imagen, const VfsGrabador::Operacion& op) {
    switch (op.tipo) {
        case VfsGrabador::Tipo::ESCRITURA: {
            const auto fin = static_cast<std::size_t>(op.desde) + op.datos.size();
            // A write past the end fills the gap with zeros: 3 bytes at offset 10 of a 4-byte
            // image make it 13 long, with bytes 4 to 9 zero.
            if (imagen.bytes.size() < fin) imagen.bytes.resize(fin, '\0');
            std::memcpy(imagen.bytes.data() + op.desde, op.datos.data(), op.datos.size());
            imagen.existe = true;
            break;
        }
        case VfsGrabador::Tipo::TRUNCADO:
            imagen.bytes.resize(static_cast<std::size_t>(op.desde), '\0');
            imagen.existe = true;
            break;
        case VfsGrabador::Tipo::BORRADO:
            imagen.bytes.clear();
            imagen.existe = false;
            break;
        case VfsGrabador::Tipo::SINCRONIZACION:
            break;
    }
}

void CortesDeLuz::escribir(std::size_t n, const std::filesystem::path& carpeta, std::mt19937_64& azar) {
    // Going back would mean undoing operations already in en_disco_. The same `n` may be asked
    // again and gives another random outcome of the same cut.
    if (n < ultimo_corte_ || n > ops_.size()) throw std::logic_error("cortes fuera de orden");
    ultimo_corte_ = n;
    // Three equal chances for each operation: 0 lost, 1 whole, 2 torn.
    std::uniform_int_distribution<int> suerte(0, 2);
    for (std::size_t f = 0; f < archivos_.size(); ++f) {
        // The file's last sync or deletion before the cut: everything of it up to there is on disk.
        const auto& firmes = firmes_[f];
        const auto it = std::lower_bound(firmes.begin(), firmes.end(), n);
        // Turns the last sync before the cut into an exclusive end. With syncs at 3 and 8, a cut
        // at 8 gives 4, as operation 8 has not happened yet; a cut at 9 gives 9.
        const std::size_t firme_hasta = it == firmes.begin() ? 0 : *std::prev(it) + 1;
        // Starts where the previous cut stopped, so each durable operation enters en_disco_ just
        // once.
        for (std::size_t i = aplicadas_hasta_[f]; i < firme_hasta; ++i)
            if (ops_[i].archivo == f) aplicar(en_disco_[f], ops_[i]);
        aplicadas_hasta_[f] = std::max(aplicadas_hasta_[f], firme_hasta);
        // What came after it, each at random.
        Imagen imagen = en_disco_[f];
        // These act on a copy of the durable image, so what is lost in one cut can still survive
        // in a later one.
        for (std::size_t i = aplicadas_hasta_[f]; i < n; ++i) {
            const auto& op = ops_[i];
            if (op.archivo != f) continue;
            const int caso = suerte(azar);
            if (caso == 0) continue;  // lost
            // A truncation cannot be torn, and neither can a write of a single byte, so case 2
            // applies them whole.
            if (caso == 1 || op.tipo != VfsGrabador::Tipo::ESCRITURA || op.datos.size() <= 1) {
                aplicar(imagen, op);
                continue;
            }
            // Torn.
            VfsGrabador::Operacion parte = op;
            if (op.datos.size() <= 512) {
                // A short write keeps a prefix that is never empty nor complete: 24 bytes leave
                // between 1 and 23.
                parte.datos.resize(std::uniform_int_distribution<std::size_t>(1, op.datos.size() - 1)(azar));
                aplicar(imagen, parte);
                continue;
            }
            // Each piece is lost with a chance of one in three, so all or none may arrive. The
            // last can be shorter: 1000 bytes make pieces of 512 and 488.
            for (std::size_t desde = 0; desde < op.datos.size(); desde += 512) {
                if (suerte(azar) == 0) continue;
                parte.desde = op.desde + static_cast<int64_t>(desde);
                parte.datos = op.datos.substr(desde, 512);
                aplicar(imagen, parte);
            }
        }
        // Only the file name is kept, so recorded files from different folders need different
        // names.
        const auto destino = carpeta / archivos_[f].filename();
        // Clears the file of an earlier cut; otherwise one that does not exist at this cut would
        // seem to.
        std::filesystem::remove(destino);
        if (!imagen.existe) continue;
        std::ofstream salida(destino, std::ios::binary | std::ios::trunc);
        salida.write(imagen.bytes.data(), static_cast<std::streamsize>(imagen.bytes.size()));
        if (!salida) throw std::runtime_error("no se pudo escribir " + destino.string());
    }
}

}  // namespace varnel::pruebas
