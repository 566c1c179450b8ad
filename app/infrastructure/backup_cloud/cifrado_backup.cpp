/*
 * Encrypts backups, opens them again and manages the key files both need. Encryption streams the
 * source through Fernet into a partial file, hashes the encrypted text on the way and renames the
 * file at the end. Decryption streams the token's plain data to memory or to a temporary file.
 * That data can come out before the token is verified, so the SQLite header check and the handing
 * over of the result wait until decryption has returned.
 */
#include "infrastructure/backup_cloud/cifrado_backup.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "domain/exceptions/errores.h"
#include "infrastructure/archivos/archivos_privados.h"
#include "infrastructure/persistence/mantenimiento_base.h"
#include "infrastructure/security/fernet.h"
#include "infrastructure/security/sha256.h"
#include "log/log.h"

namespace varnel {

namespace fs = std::filesystem;

namespace {

// The explicit length keeps the final NUL, 15 characters plus one; built from the pointer alone,
// the view would stop before it.
constexpr std::string_view ENCABEZADO_SQLITE{"SQLite format 3\0", 16};
constexpr std::string_view SUFIJO_PARCIAL = ".parcial";
// A key file is a line of text; anything much larger is not one.
constexpr std::uintmax_t MAX_BYTES_CLAVE = 4096;

constexpr const char* MENSAJE_CLAVE_INVALIDA = "El archivo de clave no contiene una clave de recuperación válida.";
constexpr const char* MENSAJE_CLAVE_AJENA =
    "La clave de recuperación está protegida para otra computadora. Usá la clave exportada desde la pestaña "
    "Backups.";
constexpr const char* MENSAJE_NO_ABRE =
    "La clave de recuperación no corresponde a este backup, o el archivo del backup fue modificado.";
constexpr const char* MENSAJE_INCOMPLETO = "El backup está incompleto: el archivo se cortó antes de terminar.";
constexpr const char* MENSAJE_NO_ES_BACKUP = "El archivo no es un backup cifrado de Varnel.";

std::string error_del_sistema(int codigo) { return std::error_code(codigo, std::generic_category()).message(); }

// A file descriptor closed at the end of its scope.
class Descriptor {
public:
    // Takes a negative fd from a failed open as well: valido() then answers false and the
    // destructor skips the close.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is left with -1 so that only one object closes the descriptor.
    Descriptor(Descriptor&& otro) noexcept : fd_(otro.fd_) { otro.fd_ = -1; }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;

    int fd() const { return fd_; }
    bool valido() const { return fd_ >= 0; }
    // Syncs and closes; the errno value of the failure, 0 when it went well.
    int sincronizar_y_cerrar() {
        // The close happens even after a failed fsync, and the first error is the one reported.
        // fd_ becomes -1 whatever the result: a second close by the destructor could hit a file
        // that has since been given the same number.
        int error = ::fsync(fd_) == 0 ? 0 : errno;
        if (::close(fd_) != 0 && error == 0) error = errno;
        fd_ = -1;
        return error;
    }

private:
    int fd_;
};

// Repeats the read only when a signal interrupted it. It may return fewer bytes than `maximo`, and
// 0 means the end of the file, so callers that need an exact amount must loop.
size_t leer(int fd, char* destino, size_t maximo) {
    for (;;) {
        const ssize_t n = ::read(fd, destino, maximo);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "read");
    }
}

// One write may take only part of the data: of 100 bytes with 60 accepted, the view shrinks to the
// last 40 and the loop goes on. A result of 0 sets no errno, so it is reported as ENOSPC instead
// of being retried forever.
void escribir_todo(int fd, std::string_view datos) {
    while (!datos.empty()) {
        const ssize_t n = ::write(fd, datos.data(), datos.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::system_error(n < 0 ? errno : ENOSPC, std::generic_category(), "write");
        datos.remove_prefix(static_cast<size_t>(n));
    }
}

// A bare file name has an empty parent path, which cannot be opened or listed; "." stands for the
// same folder.
fs::path carpeta_de(const fs::path& archivo) {
    return archivo.parent_path().empty() ? fs::path(".") : archivo.parent_path();
}

// Makes a new or renamed entry of the folder durable, which syncing the file alone does not
// promise. It is the last durability step and its failure is ignored, as the file's own contents
// were synced before.
void sincronizar_carpeta(const fs::path& carpeta) noexcept {
    const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

fs::path con_sufijo(const fs::path& ruta, std::string_view sufijo) { return fs::path(ruta.native() + std::string(sufijo)); }

// A new file beside `archivo`, named "." + its name + "." + six random characters, mode 0600.
std::pair<fs::path, Descriptor> temporal_junto_a(const fs::path& archivo) {
    // The temporary file shares the folder of `archivo` because link() works only within one file
    // system. mkostemp writes the chosen characters over the X's, so the string must be modifiable
    // and holds the real name afterwards.
    std::string plantilla = (carpeta_de(archivo) / ("." + archivo.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
    if (fd < 0) {
        throw DomainError("No se pudo escribir en la carpeta '" + carpeta_de(archivo).string() +
                          "': " + error_del_sistema(errno));
    }
    return {fs::path(plantilla), Descriptor(fd)};
}

// Used for clean-up, often while another error is being handled, so a failed removal must not
// throw and hide that error.
void borrar_en_silencio(const fs::path& ruta) noexcept {
    std::error_code error;
    fs::remove(ruta, error);
}

// Blank text gives an empty string. For " ab\n" the first kept position is 1 and the last is 2, so
// the length is 2 - 1 + 1 = 2.
std::string recortar(std::string texto) {
    const auto ini = texto.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) return {};
    return texto.substr(ini, texto.find_last_not_of(" \t\r\n") - ini + 1);
}

// The switch has no default, which lets a compiler warn about a new FalloFernet value; until it
// gets a case, it shares the message of FORMATO.
const char* mensaje_de(FalloFernet fallo) {
    switch (fallo) {
        case FalloFernet::FIRMA: return MENSAJE_NO_ABRE;
        case FalloFernet::INCOMPLETO: return MENSAJE_INCOMPLETO;
        case FalloFernet::FORMATO: break;
    }
    return MENSAJE_NO_ES_BACKUP;
}

// Decrypts the token in the file `archivo`, handing its plain data to `escribir`; the data is
// the backup's only when this returns.
void descifrar_archivo(const fs::path& archivo, const std::string& clave, const EscritorFlujo& escribir) {
    Descriptor entrada(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC));
    if (!entrada.valido())
        throw DomainError("No se pudo leer el backup '" + archivo.string() + "': " + error_del_sistema(errno));
    try {
        // The std::system_error handler below serves both ends of the stream: `leer` on the backup
        // and whatever `escribir` does with the plain data.
        Fernet(clave).descifrar_flujo([&](char* destino, size_t maximo) { return leer(entrada.fd(), destino, maximo); },
                                      escribir);
    } catch (const TokenFernetInvalido& e) {
        throw DomainError(mensaje_de(e.fallo()), std::current_exception());
    } catch (const std::system_error& e) {
        throw DomainError("No se pudo descifrar el backup '" + archivo.string() + "': " + e.code().message(),
                          std::current_exception());
    }
}

// Keeps the first 16 bytes written, to check the SQLite header once the token verified.
class Encabezado {
public:
    // Pieces may have any length: with 10 bytes held, a piece of 20 adds its first 6 and later
    // ones add nothing.
    void ver(std::string_view datos) {
        if (bytes_.size() < ENCABEZADO_SQLITE.size())
            bytes_.append(datos.substr(0, std::min(ENCABEZADO_SQLITE.size() - bytes_.size(), datos.size())));
    }
    // Call it only after descifrar_archivo has returned. Data shorter than 16 bytes fails too,
    // since the comparison includes the length.
    void exigir_sqlite() const {
        if (bytes_ != ENCABEZADO_SQLITE) throw DomainError(MENSAJE_NO_ES_SQLITE);
    }

private:
    std::string bytes_;
};

}  // namespace

// The size limit is applied before reading, so a large file picked by mistake is refused without
// being loaded. The text is then trimmed, unprotected if it is marked as protected, and tried as a
// Fernet key.
std::string leer_clave_backup(const fs::path& archivo, const ProteccionDatos* proteccion) {
    std::error_code error;
    const auto tamano = fs::file_size(archivo, error);
    if (error)
        throw DomainError("No se pudo leer la clave de recuperación '" + archivo.string() + "': " + error.message());
    if (tamano > MAX_BYTES_CLAVE) throw DomainError(MENSAJE_CLAVE_INVALIDA);
    std::string contenido(static_cast<size_t>(tamano), '\0');
    {
        Descriptor entrada(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC));
        size_t leidos = 0;
        try {
            if (!entrada.valido()) throw std::system_error(errno, std::generic_category());
            // Reads up to the size seen before or to the end of the file, whichever comes first; a
            // file that shrank in between gives a shorter text, cut to length by the resize.
            for (size_t n; leidos < contenido.size() &&
                           (n = leer(entrada.fd(), contenido.data() + leidos, contenido.size() - leidos)) > 0;)
                leidos += n;
        } catch (const std::system_error& e) {
            throw DomainError("No se pudo leer la clave de recuperación '" + archivo.string() + "': " +
                              e.code().message());
        }
        contenido.resize(leidos);
    }
    std::string clave = recortar(std::move(contenido));
    if (ProteccionDatos::es_protegido(clave)) {
        // A protected key without a `proteccion` to open it ends like one that does not open here:
        // both are reported as belonging to another computer.
        std::optional<std::string> clara = proteccion ? proteccion->desproteger(clave) : std::nullopt;
        if (!clara) throw DomainError(MENSAJE_CLAVE_AJENA);
        clave = recortar(std::move(*clara));
    }
    try {
        // Built only so that the constructor checks the key, then dropped. The braces matter: with
        // parentheses this would declare a new variable named clave.
        Fernet{clave};
    } catch (const std::invalid_argument&) {
        throw DomainError(MENSAJE_CLAVE_INVALIDA);
    }
    return clave;
}

// The key is generated and protected before the temporary file exists, so a failure there leaves
// nothing to remove. The caller has to read the key back from the file, since the one kept may be
// another writer's.
void crear_clave_backup(const fs::path& archivo, const ProteccionDatos& proteccion) {
    std::error_code error;
    crear_carpeta_privada(carpeta_de(archivo), error);
    if (error)
        throw DomainError("No se pudo crear la carpeta de la clave de los backups '" + carpeta_de(archivo).string() +
                          "': " + error.message());
    std::string protegida;
    try {
        // The newline makes the file a line of text; leer_clave_backup trims it off.
        protegida = proteccion.proteger(Fernet::generar_clave()) + "\n";
    } catch (const std::exception& e) {
        throw DomainError(std::string("No se pudo proteger la clave de los backups en la nube: ") + e.what(),
                          std::current_exception());
    }
    auto [temporal, salida] = temporal_junto_a(archivo);
    try {
        escribir_todo(salida.fd(), protegida);
        // Synced before the link, so that `archivo` never names a key whose bytes are not yet on
        // disk.
        if (const int e = salida.sincronizar_y_cerrar(); e != 0) throw std::system_error(e, std::generic_category());
        // Linking never replaces a file: a key written meanwhile by another is the one kept.
        if (::link(temporal.c_str(), archivo.c_str()) != 0 && errno != EEXIST)
            throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error& e) {
        borrar_en_silencio(temporal);
        throw DomainError("No se pudo guardar la clave de los backups '" + archivo.string() + "': " +
                              e.code().message(),
                          std::current_exception());
    }
    // After the link both names lead to the same file, and removing this one leaves `archivo`. If
    // another key was there first, this discards the unused one.
    borrar_en_silencio(temporal);
    sincronizar_carpeta(carpeta_de(archivo));
}

// Needs an existing folder and one run at a time in it, since the sweep below cannot tell a
// leftover from a partial file still being written.
std::string cifrar_backup(const fs::path& origen, const fs::path& destino, const std::string& clave) {
    const fs::path carpeta = carpeta_de(destino);
    {
        // What a run killed while encrypting left behind.
        std::error_code error;
        // Paths are gathered first and removed afterwards, so the folder does not change while it
        // is being iterated. If it cannot be listed, the loop has no entries and the error is
        // passed over.
        std::vector<fs::path> parciales;
        for (const auto& entrada : fs::directory_iterator(carpeta, error)) {
            const std::string nombre = entrada.path().filename().string();
            // Matches names such as "a.db.enc.parcial", so it finds leftovers of destinations that
            // end in ".enc", as those of CloudBackup::encolar do.
            if (nombre.ends_with(".enc" + std::string(SUFIJO_PARCIAL))) parciales.push_back(entrada.path());
        }
        for (const auto& parcial : parciales) {
            log_warning("Se borra un backup cifrado incompleto: {}", parcial.string());
            borrar_en_silencio(parcial);
        }
    }
    Descriptor entrada(::open(origen.c_str(), O_RDONLY | O_CLOEXEC));
    if (!entrada.valido())
        throw DomainError("No se pudo leer la copia '" + origen.string() + "': " + error_del_sistema(errno));
    const fs::path parcial = con_sufijo(destino, SUFIJO_PARCIAL);
    Descriptor salida(::open(parcial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!salida.valido())
        throw DomainError("No se pudo escribir el backup cifrado '" + parcial.string() + "': " + error_del_sistema(errno));
    Sha256Incremental suma;
    try {
        Fernet(clave).cifrar_flujo([&](char* d, size_t n) { return leer(entrada.fd(), d, n); },
                                   [&](std::string_view texto) {
                                       // The sum covers the encrypted text exactly as written, not
                                       // the plain data, so it can be compared with the checksum
                                       // the server confirms for the uploaded file.
                                       suma.actualizar(texto);
                                       escribir_todo(salida.fd(), texto);
                                   });
        // Sync comes before rename: the other way round, a power cut could leave `destino` naming
        // a file with missing contents.
        if (const int e = salida.sincronizar_y_cerrar(); e != 0) throw std::system_error(e, std::generic_category());
        std::error_code error;
        fs::rename(parcial, destino, error);
        if (error) throw std::system_error(error);
    } catch (const std::system_error& e) {
        borrar_en_silencio(parcial);
        throw DomainError("No se pudo cifrar el backup para la nube: " + e.code().message(), std::current_exception());
    } catch (...) {
        // Exceptions of other types keep their type and message; only the partial file is removed
        // on the way out.
        borrar_en_silencio(parcial);
        throw;
    }
    sincronizar_carpeta(carpeta);
    return suma.hex();
}

std::vector<unsigned char> descifrar_y_verificar(const fs::path& archivo, const fs::path& clave,
                                                 const ProteccionDatos* proteccion) {
    const std::string texto_clave = leer_clave_backup(clave, proteccion);
    std::vector<unsigned char> datos;
    Encabezado encabezado;
    // `datos` fills up before the token is verified. If decryption throws, the vector is destroyed
    // with this call, so the caller never receives unverified bytes.
    descifrar_archivo(archivo, texto_clave, [&](std::string_view trozo) {
        encabezado.ver(trozo);
        datos.insert(datos.end(), trozo.begin(), trozo.end());
    });
    encabezado.exigir_sqlite();
    return datos;
}

// The key and the destination are checked before the temporary file is made, so a bad key file or
// a taken name fails without writing anything.
void recuperar_backup(const fs::path& archivo, const fs::path& clave, const fs::path& destino,
                      const ProteccionDatos* proteccion, bool comprobar_integridad) {
    const std::string texto_clave = leer_clave_backup(clave, proteccion);
    // symlink_status does not follow links, so a dangling link counts as existing, just as link()
    // will see it. A path that cannot be examined also counts as existing.
    const auto existe = [&] {
        std::error_code error;
        return fs::symlink_status(destino, error).type() != fs::file_type::not_found;
    };
    const std::string mensaje_existe = "El archivo de destino ya existe: " + destino.string();
    // Gives an early answer before the long decryption; the link at the end is what actually
    // decides.
    if (existe()) throw DomainError(mensaje_existe);
    auto [temporal, salida] = temporal_junto_a(destino);
    const auto borrar_temporal = [&temporal] {
        // The empty suffix is the temporary file itself; the others are side files SQLite may
        // create beside it during the check.
        for (const char* sufijo : {"", "-wal", "-shm", "-journal"}) borrar_en_silencio(con_sufijo(temporal, sufijo));
    };
    try {
        Encabezado encabezado;
        descifrar_archivo(archivo, texto_clave, [&](std::string_view trozo) {
            encabezado.ver(trozo);
            escribir_todo(salida.fd(), trozo);
        });
        encabezado.exigir_sqlite();
        // Closed before SQLite opens the file: under POSIX, closing any descriptor of a file drops
        // all the locks this process holds on it, SQLite's included.
        if (const int e = salida.sincronizar_y_cerrar(); e != 0)
            throw DomainError("No se pudo escribir la copia recuperada: " + error_del_sistema(e));
        if (comprobar_integridad) {
            bool sana = false;
            try {
                // A data base in WAL mode may need its side files even to be read, and read-write
                // access lets SQLite create them. The connection closes at the end of this block,
                // before the file gets its final name.
                SQLite::Database db(temporal, SQLite::OPEN_READWRITE);
                SQLite::Statement control(db, "PRAGMA integrity_check");
                // A sound data base answers with the single row "ok"; otherwise the rows describe
                // problems, so the first row is enough.
                sana = control.executeStep() && control.getColumn(0).getString() == "ok";
            } catch (const SQLite::Exception& e) {
                log_warning("La copia recuperada no es una base usable: {}", e.what());
            }
            if (!sana) throw DomainError(MENSAJE_INTEGRIDAD_FALLIDA);
        }
        // Linking never replaces a file: one created meanwhile under that name is kept.
        if (::link(temporal.c_str(), destino.c_str()) != 0) {
            // Copied at once, because building the messages could change errno.
            const int codigo = errno;
            if (codigo == EEXIST) throw DomainError(mensaje_existe);
            throw DomainError("No se pudo guardar la copia recuperada '" + destino.string() +
                              "': " + error_del_sistema(codigo));
        }
    } catch (const std::system_error& e) {
        borrar_temporal();
        throw DomainError("No se pudo escribir la copia recuperada: " + e.code().message(), std::current_exception());
    } catch (...) {
        // Errors of decryption, header or integrity arrive here and go on with their own message.
        borrar_temporal();
        throw;
    }
    // Needed on success too: `destino` is a second name for the same file, so the data stays.
    borrar_temporal();
    sincronizar_carpeta(carpeta_de(destino));
    log_info("Backup descifrado y verificado en {}", destino.string());
}

}  // namespace varnel
