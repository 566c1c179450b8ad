#include "infrastructure/persistence/vfs_agrupado.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace varnel {

namespace {

// SQLite writes each frame of the log as two writes: its 24-byte header, whose second word is
// the file's size in pages on a commit's last frame and zero on every other, then the page.
constexpr int CABECERA_DE_MARCO = 24;
constexpr int CABECERA_DEL_LOG = 32;
// Past this many gathered bytes (a large transaction) they go to the file at once.
constexpr std::size_t LIMITE_AGRUPADO = std::size_t{1} << 20;
// The default file system writes at most 128 KiB less one byte per call.
constexpr std::size_t MAXIMO_POR_ESCRITURA = 124 * 1024;

sqlite3_vfs* base = nullptr;
sqlite3_vfs propio{};

// What SQLite holds as the file: this, with the default file system's own file right behind it.
struct Archivo {
    sqlite3_file cabecera;  // its methods: the delegating ones, or the gathering ones for a log
    sqlite3_file* real;
    // Gathered writes of a log, contiguous from `desde`.
    char* datos;
    std::size_t usados;
    std::size_t capacidad;
    sqlite3_int64 desde;
    bool cierra_commit;  // the header written last opens a commit's last frame
    bool directo;        // a write of an unexpected size was seen: no more gathering
};

Archivo* de(sqlite3_file* f) { return reinterpret_cast<Archivo*>(f); }
const sqlite3_io_methods* metodos(sqlite3_file* f) { return de(f)->real->pMethods; }

uint32_t leer32(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

bool es_pagina(int n) { return n >= 512 && n <= 65536 && (n & (n - 1)) == 0; }

int volcar(Archivo* a) {
    int rc = SQLITE_OK;
    for (std::size_t hecho = 0; hecho < a->usados && rc == SQLITE_OK; hecho += MAXIMO_POR_ESCRITURA) {
        const std::size_t n = std::min(MAXIMO_POR_ESCRITURA, a->usados - hecho);
        rc = a->real->pMethods->xWrite(a->real, a->datos + hecho, static_cast<int>(n),
                                        a->desde + static_cast<sqlite3_int64>(hecho));
    }
    a->usados = 0;
    return rc;
}

bool reservar(Archivo* a, std::size_t n) {
    if (n <= a->capacidad) return true;
    std::size_t nueva = a->capacidad ? a->capacidad : 64 * 1024;
    while (nueva < n) nueva *= 2;
    void* p = std::realloc(a->datos, nueva);
    if (!p) return false;
    a->datos = static_cast<char*>(p);
    a->capacidad = nueva;
    return true;
}

// The delegating methods, shared by every file; the log's own differ only where noted.
int cerrar(sqlite3_file* f) {
    Archivo* a = de(f);
    volcar(a);  // frames of no commit: the next writer writes over them
    std::free(a->datos);
    a->datos = nullptr;
    a->capacidad = 0;
    return a->real->pMethods ? a->real->pMethods->xClose(a->real) : SQLITE_OK;
}
int leer(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    if (int rc = volcar(de(f))) return rc;
    return metodos(f)->xRead(de(f)->real, b, n, o);
}
int escribir(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return metodos(f)->xWrite(de(f)->real, b, n, o); }
int truncar(sqlite3_file* f, sqlite3_int64 t) {
    if (int rc = volcar(de(f))) return rc;
    return metodos(f)->xTruncate(de(f)->real, t);
}
int sincronizar(sqlite3_file* f, int flags) {
    if (int rc = volcar(de(f))) return rc;
    return metodos(f)->xSync(de(f)->real, flags);
}
int tamano(sqlite3_file* f, sqlite3_int64* t) {
    if (int rc = volcar(de(f))) return rc;
    return metodos(f)->xFileSize(de(f)->real, t);
}
int bloquear(sqlite3_file* f, int l) { return metodos(f)->xLock(de(f)->real, l); }
int desbloquear(sqlite3_file* f, int l) { return metodos(f)->xUnlock(de(f)->real, l); }
int reservado(sqlite3_file* f, int* r) { return metodos(f)->xCheckReservedLock(de(f)->real, r); }
int control(sqlite3_file* f, int op, void* arg) {
    if (int rc = volcar(de(f))) return rc;
    return metodos(f)->xFileControl(de(f)->real, op, arg);
}
int sector(sqlite3_file* f) { return metodos(f)->xSectorSize(de(f)->real); }
int caracteristicas(sqlite3_file* f) { return metodos(f)->xDeviceCharacteristics(de(f)->real); }
int shm_map(sqlite3_file* f, int i, int n, int e, void volatile** p) {
    return metodos(f)->xShmMap(de(f)->real, i, n, e, p);
}
int shm_lock(sqlite3_file* f, int o, int n, int fl) { return metodos(f)->xShmLock(de(f)->real, o, n, fl); }
void shm_barrier(sqlite3_file* f) { metodos(f)->xShmBarrier(de(f)->real); }
int shm_unmap(sqlite3_file* f, int d) { return metodos(f)->xShmUnmap(de(f)->real, d); }
int fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return metodos(f)->xFetch(de(f)->real, o, n, p); }
int unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return metodos(f)->xUnfetch(de(f)->real, o, p); }

// A log's write: gathered while contiguous, written out once a commit's last frame is complete.
int escribir_log(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    Archivo* a = de(f);
    const bool esperado = n == CABECERA_DE_MARCO || (n == CABECERA_DEL_LOG && o == 0) || es_pagina(n);
    if (a->directo || !esperado) {
        // Not the frames this relies on (another SQLite): every write goes straight on.
        a->directo = true;
        if (int rc = volcar(a)) return rc;
        return metodos(f)->xWrite(a->real, b, n, o);
    }
    if (a->usados > 0 && o != a->desde + static_cast<sqlite3_int64>(a->usados))
        if (int rc = volcar(a)) return rc;
    if (!reservar(a, a->usados + static_cast<std::size_t>(n))) {
        if (int rc = volcar(a)) return rc;
        return metodos(f)->xWrite(a->real, b, n, o);
    }
    if (a->usados == 0) a->desde = o;
    std::memcpy(a->datos + a->usados, b, static_cast<std::size_t>(n));
    a->usados += static_cast<std::size_t>(n);
    if (n == CABECERA_DE_MARCO) {
        a->cierra_commit = leer32(static_cast<const char*>(b) + 4) != 0;
        return SQLITE_OK;
    }
    if (a->cierra_commit) {
        a->cierra_commit = false;
        return volcar(a);
    }
    return a->usados >= LIMITE_AGRUPADO ? volcar(a) : SQLITE_OK;
}

constexpr sqlite3_io_methods METODOS{3,        cerrar,          leer,    escribir,        truncar,   sincronizar,
                                     tamano,   bloquear,        desbloquear, reservado,   control,   sector,
                                     caracteristicas, shm_map,  shm_lock, shm_barrier,    shm_unmap, fetch,
                                     unfetch};
constexpr sqlite3_io_methods METODOS_LOG{3,        cerrar,          leer,    escribir_log,    truncar,   sincronizar,
                                         tamano,   bloquear,        desbloquear, reservado,   control,   sector,
                                         caracteristicas, shm_map,  shm_lock, shm_barrier,    shm_unmap, fetch,
                                         unfetch};

int abrir(sqlite3_vfs*, sqlite3_filename nombre, sqlite3_file* f, int flags, int* salida) {
    Archivo* a = de(f);
    *a = Archivo{};
    a->real = reinterpret_cast<sqlite3_file*>(a + 1);
    std::memset(a->real, 0, static_cast<std::size_t>(base->szOsFile));
    const int rc = base->xOpen(base, nombre, a->real, flags, salida);
    if (rc != SQLITE_OK || !a->real->pMethods) {
        // SQLite does not close a file whose open failed.
        if (a->real->pMethods) a->real->pMethods->xClose(a->real);
        f->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    // Only a file system of the same generation delegates every method.
    if (a->real->pMethods->iVersion < 3) {
        a->real->pMethods->xClose(a->real);
        f->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    f->pMethods = (flags & SQLITE_OPEN_WAL) ? &METODOS_LOG : &METODOS;
    return SQLITE_OK;
}

int borrar(sqlite3_vfs*, const char* n, int s) { return base->xDelete(base, n, s); }
int acceso(sqlite3_vfs*, const char* n, int fl, int* r) { return base->xAccess(base, n, fl, r); }
int ruta_completa(sqlite3_vfs*, const char* n, int t, char* s) { return base->xFullPathname(base, n, t, s); }
void* dl_abrir(sqlite3_vfs*, const char* n) { return base->xDlOpen(base, n); }
void dl_error(sqlite3_vfs*, int n, char* s) { base->xDlError(base, n, s); }
void (*dl_simbolo(sqlite3_vfs*, void* p, const char* s))(void) { return base->xDlSym(base, p, s); }
void dl_cerrar(sqlite3_vfs*, void* p) { base->xDlClose(base, p); }
int azar(sqlite3_vfs*, int n, char* s) { return base->xRandomness(base, n, s); }
int dormir(sqlite3_vfs*, int us) { return base->xSleep(base, us); }
int hora(sqlite3_vfs*, double* t) { return base->xCurrentTime(base, t); }
int ultimo_error(sqlite3_vfs*, int n, char* s) { return base->xGetLastError(base, n, s); }
int hora64(sqlite3_vfs*, sqlite3_int64* t) { return base->xCurrentTimeInt64(base, t); }
int poner_llamada(sqlite3_vfs*, const char* n, sqlite3_syscall_ptr p) { return base->xSetSystemCall(base, n, p); }
sqlite3_syscall_ptr tomar_llamada(sqlite3_vfs*, const char* n) { return base->xGetSystemCall(base, n); }
const char* siguiente_llamada(sqlite3_vfs*, const char* n) { return base->xNextSystemCall(base, n); }

const char* registrar() {
    base = sqlite3_vfs_find(nullptr);
    if (!base || base->iVersion < 3) return nullptr;
    propio = *base;
    propio.szOsFile = static_cast<int>(sizeof(Archivo)) + base->szOsFile;
    propio.zName = "varnel-agrupado";
    propio.pAppData = nullptr;
    propio.pNext = nullptr;
    propio.xOpen = abrir;
    propio.xDelete = borrar;
    propio.xAccess = acceso;
    propio.xFullPathname = ruta_completa;
    propio.xDlOpen = dl_abrir;
    propio.xDlError = dl_error;
    propio.xDlSym = dl_simbolo;
    propio.xDlClose = dl_cerrar;
    propio.xRandomness = azar;
    propio.xSleep = dormir;
    propio.xCurrentTime = hora;
    propio.xGetLastError = ultimo_error;
    propio.xCurrentTimeInt64 = hora64;
    propio.xSetSystemCall = poner_llamada;
    propio.xGetSystemCall = tomar_llamada;
    propio.xNextSystemCall = siguiente_llamada;
    return sqlite3_vfs_register(&propio, 0) == SQLITE_OK ? propio.zName : nullptr;
}

}  // namespace

const char* vfs_agrupado() {
    static const char* nombre = registrar();
    return nombre;
}

}  // namespace varnel
