/*
 * Encrypts and decrypts short texts with AES-256-GCM under a key that is loaded from its file on
 * first need and then kept in memory. Both directions get the key from Estado::obtener, but only
 * encryption and the availability check may create the file. Copies of the object share one
 * Estado, whose mutex guards the loading and whose destructor wipes the key. Encryption reports
 * failure by throwing; decryption logs the reason and returns nothing, so a caller sees a damaged
 * value as an absent one.
 */
#include "infrastructure/security/proteccion_datos.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "infrastructure/security/api_openssl.h"
#include "infrastructure/security/base64.h"
#include "log/log.h"

namespace varnel {

namespace {

constexpr size_t LARGO_CLAVE = 32;
// GCM takes a 12-byte nonce by default, so the cipher needs no call to set its length. Stored
// values depend on these sizes: changing one makes them unreadable.
constexpr size_t LARGO_NONCE = 12;
constexpr size_t LARGO_TAG = 16;

using Clave = std::array<unsigned char, LARGO_CLAVE>;

// These names also enter the authenticated data, so renaming one would stop the values already
// stored under that scope from decrypting.
std::string nombre_alcance(AlcanceProteccion alcance) {
    return alcance == AlcanceProteccion::USUARIO ? "usuario" : "maquina";
}

// Additional authenticated data: a value of one scope never decrypts under the other.
std::string aad(AlcanceProteccion alcance) { return "varnel:" + nombre_alcance(alcance); }

// Frees the cipher context on every way out, exceptions included. The context can be null when
// allocation fails, so users test it first; api is declared before ctx because ctx is initialised
// through it.
struct Cifrador {
    const ApiOpenssl& api = openssl_api();
    EVP_CIPHER_CTX* ctx = api.evp_cipher_ctx_new();
    ~Cifrador() { api.evp_cipher_ctx_free(ctx); }
};

// Zeroes key bytes through a volatile pointer, so the stores are not dropped. Reading the key,
// which the log-in does on every start, needs nothing of the crypto library.
void borrar(void* datos, size_t largo) {
    auto* p = static_cast<volatile unsigned char*>(datos);
    while (largo-- > 0) *p++ = 0;
}

std::optional<Clave> leer_clave(const std::filesystem::path& archivo, bool avisar_si_falta) {
    const int fd = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT || avisar_si_falta) {
            log_warning("No se pudo leer la clave de protección {}: {}", archivo.string(),
                        std::strerror(errno));
        }
        return std::nullopt;
    }
    Clave clave{};
    // One byte more than a key, so that an overlong file is noticed: 32 bytes are accepted, while
    // a longer file fills all 33 and is rejected, as is a shorter one.
    std::array<unsigned char, LARGO_CLAVE + 1> buffer{};
    size_t leidos = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + leidos, buffer.size() - leidos);
        // A signal may interrupt the read before any byte arrives; the same read is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        leidos += static_cast<size_t>(n);
        if (leidos == buffer.size()) {
            break;
        }
    }
    ::close(fd);
    if (leidos != LARGO_CLAVE) {
        borrar(buffer.data(), buffer.size());
        log_warning("La clave de protección {} está dañada; no se usa.", archivo.string());
        return std::nullopt;
    }
    std::memcpy(clave.data(), buffer.data(), LARGO_CLAVE);
    borrar(buffer.data(), buffer.size());
    return clave;
}

// Writes a fresh key to a private temporary file and links it into place, so that a reader never
// sees a half-written key and two processes creating it at once end up with the same one.
void crear_clave(const std::filesystem::path& archivo, AlcanceProteccion alcance) {
    // A bare file name has an empty parent, which stands for the working directory.
    const auto carpeta = archivo.parent_path().empty() ? std::filesystem::path(".") : archivo.parent_path();
    if (!std::filesystem::exists(carpeta)) {
        std::filesystem::create_directories(carpeta);
        // Only a folder created here is narrowed to its owner; one that already existed keeps its
        // permissions.
        if (alcance == AlcanceProteccion::USUARIO) {
            ::chmod(carpeta.c_str(), 0700);
        }
    }
    Clave clave{};
    const ApiOpenssl& api = openssl_api();
    if (api.rand_bytes(clave.data(), static_cast<int>(clave.size())) != 1) {
        throw std::runtime_error("no hay fuente de azar disponible");
    }
    // The temporary file goes in the key's own folder because a hard link cannot cross file
    // systems.
    std::string plantilla = (carpeta / ".clave-XXXXXX").string();
    const int fd = ::mkstemp(plantilla.data());  // mode 0600
    if (fd < 0) {
        api.openssl_cleanse(clave.data(), clave.size());
        throw std::runtime_error(std::strerror(errno));
    }
    // The bytes are flushed to disk before the file gets its final name; a short write counts as a
    // failure.
    const bool escrito = ::write(fd, clave.data(), clave.size()) == static_cast<ssize_t>(clave.size()) &&
                         ::fsync(fd) == 0;
    api.openssl_cleanse(clave.data(), clave.size());
    // Kept now because close and unlink may overwrite errno before the message is built.
    const int error_escritura = errno;
    ::close(fd);
    if (!escrito) {
        ::unlink(plantilla.c_str());
        throw std::runtime_error(std::strerror(error_escritura));
    }
    const int enlace = ::link(plantilla.c_str(), archivo.c_str());
    const int error_enlace = errno;
    ::unlink(plantilla.c_str());
    // EEXIST means another process linked its key first. That counts as success: this key is
    // dropped and the caller then reads the winner's file. Unlike rename, link never replaces an
    // existing key, which would orphan values protected with it.
    if (enlace != 0 && error_enlace != EEXIST) {
        throw std::runtime_error(std::strerror(error_enlace));
    }
}

}  // namespace

struct ProteccionDatos::Estado {
    AlcanceProteccion alcance;
    std::filesystem::path archivo;
    std::mutex mutex;
    std::optional<Clave> clave;

    ~Estado() {
        if (clave) {
            borrar(clave->data(), clave->size());
        }
    }

    // The key, read once; created first when `crear` and the file is missing.
    const Clave* obtener(bool crear) {
        std::lock_guard lock(mutex);
        // Once set, the key is not replaced while Estado lives, so the returned pointer stays
        // valid after the lock is released. A failure is not remembered: the next call tries the
        // file again.
        if (clave) {
            return &*clave;
        }
        if (crear && !std::filesystem::exists(archivo)) {
            try {
                crear_clave(archivo, alcance);
            } catch (const std::exception& e) {
                log_warning("No se pudo crear la clave de protección {}: {}", archivo.string(), e.what());
                return nullptr;
            }
        }
        try {
            // A missing file deserves a warning here only when creation was requested; otherwise
            // desproteger reports the absence itself.
            clave = leer_clave(archivo, crear);
        } catch (const std::exception& e) {
            log_warning("No se pudo leer la clave de protección {}: {}", archivo.string(), e.what());
            return nullptr;
        }
        return clave ? &*clave : nullptr;
    }
};

ProteccionDatos::ProteccionDatos(AlcanceProteccion alcance, std::filesystem::path archivo_clave)
    : estado_(std::make_shared<Estado>()) {
    estado_->alcance = alcance;
    estado_->archivo = std::move(archivo_clave);
}

// An empty variable counts as unset. With neither variable, the path is relative, so the key found
// depends on the directory the process runs in.
std::filesystem::path ProteccionDatos::ruta_clave_usuario() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = ".";
    }
    return base / "varnel" / ARCHIVO_CLAVE_USUARIO;
}

std::filesystem::path ProteccionDatos::ruta_clave_maquina(const std::filesystem::path& ruta_config) {
    return ruta_config.parent_path() / ARCHIVO_CLAVE_MAQUINA;
}

ProteccionDatos ProteccionDatos::usuario() {
    return ProteccionDatos(AlcanceProteccion::USUARIO, ruta_clave_usuario());
}

ProteccionDatos ProteccionDatos::maquina(const std::filesystem::path& ruta_config) {
    return ProteccionDatos(AlcanceProteccion::MAQUINA, ruta_clave_maquina(ruta_config));
}

AlcanceProteccion ProteccionDatos::alcance() const { return estado_->alcance; }

const std::filesystem::path& ProteccionDatos::archivo_clave() const { return estado_->archivo; }

// Asking has a side effect: it creates the key file when that is missing.
bool ProteccionDatos::disponible() const { return estado_->obtener(true) != nullptr; }

bool ProteccionDatos::es_protegido(std::string_view texto) { return texto.starts_with(PREFIJO); }

std::string ProteccionDatos::proteger(std::string_view claro) const {
    const Clave* clave = estado_->obtener(true);
    if (!clave) {
        throw std::runtime_error("La protección de datos no está disponible (" +
                                 estado_->archivo.string() + ").");
    }
    // Holds nonce, cipher text and tag in one block. For 5 bytes of text it takes 33: nonce at 0
    // to 11, cipher text at 12 to 16, tag at 17 to 32. GCM does not pad, so the cipher text is as
    // long as the input.
    std::vector<unsigned char> salida(LARGO_NONCE + claro.size() + LARGO_TAG);
    // A new nonce for each value: repeating one under the same key would break GCM's secrecy and
    // authentication. It also makes equal texts give different results.
    if (openssl_api().rand_bytes(salida.data(), static_cast<int>(LARGO_NONCE)) != 1) {
        throw std::runtime_error("La protección de datos no está disponible: no hay fuente de azar.");
    }
    const std::string datos_extra = aad(estado_->alcance);
    Cifrador c;
    int n = 0;
    unsigned char* cifrado = salida.data() + LARGO_NONCE;
    // The order matters: key and nonce, then the additional data (an update with null output),
    // then the text. The tag exists only after the final step, so it is fetched last.
    const bool ok =
        c.ctx &&
        c.api.evp_encrypt_init_ex(c.ctx, c.api.evp_aes_256_gcm(), nullptr, clave->data(), salida.data()) == 1 &&
        c.api.evp_encrypt_update(c.ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(datos_extra.data()),
                                 static_cast<int>(datos_extra.size())) == 1 &&
        c.api.evp_encrypt_update(c.ctx, cifrado, &n, reinterpret_cast<const unsigned char*>(claro.data()),
                                 static_cast<int>(claro.size())) == 1 &&
        c.api.evp_encrypt_final_ex(c.ctx, cifrado + n, &n) == 1 &&
        c.api.evp_cipher_ctx_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(LARGO_TAG), cifrado + claro.size()) ==
            1;
    if (!ok) {
        throw std::runtime_error("No se pudo proteger el dato.");
    }
    return std::string(PREFIJO) +
           base64(std::string_view(reinterpret_cast<const char*>(salida.data()), salida.size()));
}

std::optional<std::string> ProteccionDatos::desproteger(std::string_view protegido) const {
    const auto fallar = [&](const char* motivo) -> std::optional<std::string> {
        log_warning("Un dato protegido ({}) no se pudo recuperar: {}; se toma como ausente.",
                    nombre_alcance(estado_->alcance), motivo);
        return std::nullopt;
    };
    if (!es_protegido(protegido)) {
        return fallar("no tiene el formato de un dato protegido");
    }
    // Loading the library can throw; doing it here turns that into an absent value.
    try {
        openssl_api();
    } catch (const std::exception& e) {
        return fallar(e.what());
    }
    const auto datos = de_base64(protegido.substr(PREFIJO.size()));
    // An empty text still takes 28 bytes, 12 of nonce and 16 of tag. Anything shorter is rejected,
    // which also keeps the subtraction for the length below from wrapping around.
    if (!datos || datos->size() < LARGO_NONCE + LARGO_TAG) {
        return fallar("el texto está dañado");
    }
    const Clave* clave = estado_->obtener(false);
    if (!clave) {
        return fallar("no hay clave de protección en este equipo");
    }
    const size_t largo = datos->size() - LARGO_NONCE - LARGO_TAG;
    const auto* bytes = reinterpret_cast<const unsigned char*>(datos->data());
    std::string claro(largo, '\0');
    std::vector<unsigned char> tag(bytes + datos->size() - LARGO_TAG, bytes + datos->size());
    const std::string datos_extra = aad(estado_->alcance);
    Cifrador c;
    int n = 0;
    auto* destino = reinterpret_cast<unsigned char*>(claro.data());
    // The expected tag must be set before the final step, which compares it. Until that succeeds
    // the decrypted bytes are unverified, so on failure they are wiped instead of returned.
    const bool ok =
        c.ctx && c.api.evp_decrypt_init_ex(c.ctx, c.api.evp_aes_256_gcm(), nullptr, clave->data(), bytes) == 1 &&
        c.api.evp_decrypt_update(c.ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(datos_extra.data()),
                                 static_cast<int>(datos_extra.size())) == 1 &&
        c.api.evp_decrypt_update(c.ctx, destino, &n, bytes + LARGO_NONCE, static_cast<int>(largo)) == 1 &&
        c.api.evp_cipher_ctx_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(LARGO_TAG), tag.data()) == 1 &&
        c.api.evp_decrypt_final_ex(c.ctx, destino + n, &n) == 1;
    if (!ok) {
        c.api.openssl_cleanse(claro.data(), claro.size());
        return fallar("no se descifra con la clave de este equipo");
    }
    return claro;
}

}  // namespace varnel
