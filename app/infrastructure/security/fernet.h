#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel {

// Why a token did not open.
enum class FalloFernet {
    FORMATO,     // not a token of the format (stray characters, another version, bad padding)
    INCOMPLETO,  // cut short: fewer bytes than a whole token
    FIRMA,       // whole, but its signature does not verify under this key (foreign key, altered)
};

// A token that does not open under the key: damaged, forged, foreign or not a token at all.
class TokenFernetInvalido : public std::runtime_error {
public:
    explicit TokenFernetInvalido(const std::string& mensaje, FalloFernet fallo = FalloFernet::FORMATO)
        : std::runtime_error(mensaje), fallo_(fallo) {}
    FalloFernet fallo() const { return fallo_; }

private:
    FalloFernet fallo_;
};

// The two ends of the streaming forms. A reader fills up to `maximo` bytes at `destino` and
// answers how many it wrote, 0 at the end; a writer takes the next bytes. Either may throw: the
// work stops and the exception is raised again to the caller.
using LectorFlujo = std::function<std::size_t(char* destino, std::size_t maximo)>;
using EscritorFlujo = std::function<void(std::string_view bytes)>;

// The Fernet token format on OpenSSL: version 0x80, the creation time, a random IV, the
// AES-128-CBC cipher text (PKCS#7 padding) and an HMAC-SHA256 over all of it, written as
// URL-safe Base64. The key is 32 bytes written as 44 characters of URL-safe Base64: the first
// half signs, the second half encrypts. Copies share nothing mutable; safe from several threads.
class Fernet {
public:
    // std::invalid_argument when `clave` is not 32 bytes of URL-safe Base64.
    explicit Fernet(std::string_view clave);
    ~Fernet();
    Fernet(const Fernet&);
    Fernet& operator=(const Fernet&);

    // A fresh random key (44 characters).
    static std::string generar_clave();
    // The key form of 32 raw bytes (for keys derived elsewhere, such as a digest).
    static std::string clave_de_bytes(std::string_view bytes);

    std::string cifrar(std::string_view datos) const;
    // With a given time and IV (16 bytes): reproducible tokens.
    std::string cifrar(std::string_view datos, std::chrono::sys_seconds momento, std::string_view iv) const;

    // The plain data; TokenFernetInvalido when the token does not verify under this key.
    std::string descifrar(std::string_view token) const;

    // Streaming forms, for data of any size in a few MiB of memory: the work runs as a pipeline
    // of threads (cipher, signature, Base64, writing) over chunks of about 1 MiB. `escribir` is
    // called from one of those threads, one call at a time, in order.
    //
    // One token of everything `leer` gives, the same bytes that `cifrar` makes of the whole.
    void cifrar_flujo(const LectorFlujo& leer, const EscritorFlujo& escribir) const;
    void cifrar_flujo(const LectorFlujo& leer, const EscritorFlujo& escribir, std::chrono::sys_seconds momento,
                      std::string_view iv) const;
    // The plain data of the token that `leer` gives, handed to `escribir` as it is decrypted.
    // The signature covers the whole token, so it is checked at the end: what `escribir`
    // received is the token's data only when this returns; on TokenFernetInvalido the caller
    // discards it. White space in the token is skipped. A stray character, another version or
    // an incomplete token stops the work as soon as it is read.
    void descifrar_flujo(const LectorFlujo& leer, const EscritorFlujo& escribir) const;

private:
    std::string firma_;    // 16 bytes
    std::string cifrado_;  // 16 bytes
};

}  // namespace varnel
