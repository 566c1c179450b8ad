#include "infrastructure/security/fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

#include "infrastructure/security/base64.h"

namespace varnel {

namespace {

constexpr unsigned char VERSION = 0x80;
constexpr size_t LARGO_IV = 16;
constexpr size_t LARGO_HMAC = 32;
constexpr size_t CABECERA = 1 + 8 + LARGO_IV;

void borrar(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
}

std::string hmac_sha256(std::string_view clave, std::string_view datos) {
    unsigned char salida[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (!HMAC(EVP_sha256(), clave.data(), static_cast<int>(clave.size()),
              reinterpret_cast<const unsigned char*>(datos.data()), datos.size(), salida, &largo)) {
        throw std::runtime_error("No se pudo calcular el HMAC");
    }
    return std::string(reinterpret_cast<const char*>(salida), largo);
}

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string aes_cbc(bool cifrar, std::string_view clave, std::string_view iv, std::string_view datos) {
    Contexto ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string salida(datos.size() + 16, '\0');
    int n = 0;
    int fin = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(clave.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    auto* destino = reinterpret_cast<unsigned char*>(salida.data());
    const bool ok =
        ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v, cifrar ? 1 : 0) == 1 &&
        EVP_CipherUpdate(ctx.get(), destino, &n, reinterpret_cast<const unsigned char*>(datos.data()),
                         static_cast<int>(datos.size())) == 1 &&
        EVP_CipherFinal_ex(ctx.get(), destino + n, &fin) == 1;
    if (!ok) {
        borrar(salida);
        if (cifrar) throw std::runtime_error("No se pudo cifrar");
        throw TokenFernetInvalido("El token no se pudo descifrar");
    }
    salida.resize(static_cast<size_t>(n + fin));
    return salida;
}

}  // namespace

Fernet::Fernet(std::string_view clave) {
    auto bytes = de_base64_url(clave);
    if (!bytes || bytes->size() != 32) {
        if (bytes) borrar(*bytes);
        throw std::invalid_argument("La clave Fernet debe ser de 32 bytes en Base64 URL");
    }
    firma_ = bytes->substr(0, 16);
    cifrado_ = bytes->substr(16);
    borrar(*bytes);
}

Fernet::~Fernet() {
    borrar(firma_);
    borrar(cifrado_);
}

Fernet::Fernet(const Fernet&) = default;
Fernet& Fernet::operator=(const Fernet&) = default;

std::string Fernet::generar_clave() {
    std::string bytes(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), 32) != 1) {
        throw std::runtime_error("No hay fuente de azar disponible");
    }
    std::string clave = base64_url(bytes);
    borrar(bytes);
    return clave;
}

std::string Fernet::clave_de_bytes(std::string_view bytes) {
    if (bytes.size() != 32) throw std::invalid_argument("La clave Fernet debe ser de 32 bytes");
    return base64_url(bytes);
}

std::string Fernet::cifrar(std::string_view datos) const {
    std::string iv(LARGO_IV, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), static_cast<int>(LARGO_IV)) != 1) {
        throw std::runtime_error("No hay fuente de azar disponible");
    }
    const auto ahora = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    return cifrar(datos, ahora, iv);
}

std::string Fernet::cifrar(std::string_view datos, std::chrono::sys_seconds momento,
                           std::string_view iv) const {
    if (iv.size() != LARGO_IV) throw std::invalid_argument("El IV de Fernet debe ser de 16 bytes");
    std::string token;
    token.push_back(static_cast<char>(VERSION));
    const auto segundos = static_cast<uint64_t>(momento.time_since_epoch().count());
    for (int i = 7; i >= 0; --i) token.push_back(static_cast<char>((segundos >> (8 * i)) & 0xff));
    token.append(iv);
    token += aes_cbc(true, cifrado_, iv, datos);
    token += hmac_sha256(firma_, token);
    return base64_url(token);
}

std::string Fernet::descifrar(std::string_view token) const {
    // Tolerate surrounding white space (a file saved with a final line feed).
    const auto ini = token.find_first_not_of(" \t\r\n");
    const auto fin = token.find_last_not_of(" \t\r\n");
    token = ini == std::string_view::npos ? std::string_view{} : token.substr(ini, fin - ini + 1);
    const auto bytes = de_base64_url(token);
    if (!bytes || bytes->size() < CABECERA + 16 + LARGO_HMAC ||
        static_cast<unsigned char>((*bytes)[0]) != VERSION ||
        (bytes->size() - CABECERA - LARGO_HMAC) % 16 != 0) {
        throw TokenFernetInvalido("El token no tiene el formato Fernet");
    }
    const std::string_view todo(*bytes);
    const auto firmado = todo.substr(0, todo.size() - LARGO_HMAC);
    const std::string esperado = hmac_sha256(firma_, firmado);
    if (CRYPTO_memcmp(esperado.data(), todo.data() + firmado.size(), LARGO_HMAC) != 0) {
        throw TokenFernetInvalido("El token no verifica con esta clave");
    }
    return aes_cbc(false, cifrado_, todo.substr(9, LARGO_IV), firmado.substr(CABECERA));
}

}  // namespace varnel
