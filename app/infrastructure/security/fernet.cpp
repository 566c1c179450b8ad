/*
 * Encrypts and decrypts Fernet tokens: a header with version, time and IV, AES-128-CBC data and an
 * HMAC-SHA256 over both, all in URL-safe Base64. cifrar and descifrar hold the whole token in
 * memory, while the flujo forms send pieces through tuberia, a chain of threads joined by bounded
 * queues. Streaming encryption encrypts, signs, encodes and writes; decryption decodes, checks,
 * decrypts and writes. The signature sits at the token's end, so streaming decryption writes text
 * before it can be checked: the output counts only once the call returns normally.
 */
#include "infrastructure/security/fernet.h"

#include <openssl/core_names.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "infrastructure/security/api_openssl.h"
#include "infrastructure/security/base64.h"

namespace varnel {

namespace {

constexpr unsigned char VERSION = 0x80;
constexpr size_t LARGO_IV = 16;
constexpr size_t LARGO_HMAC = 32;
// 25 bytes: version at 0, time at 1 to 8, IV at 9 to 24, then the encrypted data. With one cipher
// block and the signature, the shortest token is 25 + 16 + 32 = 73 bytes.
constexpr size_t CABECERA = 1 + 8 + LARGO_IV;

// Overwrites the bytes but keeps the length. OPENSSL_cleanse is used because a compiler may drop
// an ordinary fill of memory that is about to be freed.
void borrar(std::string& s) {
    if (!s.empty()) openssl_api().openssl_cleanse(s.data(), s.size());
}

std::string hmac_sha256(std::string_view clave, std::string_view datos) {
    unsigned char salida[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    const ApiOpenssl& api = openssl_api();
    if (!api.hmac(api.evp_sha256(), clave.data(), static_cast<int>(clave.size()),
                  reinterpret_cast<const unsigned char*>(datos.data()), datos.size(), salida, &largo)) {
        throw std::runtime_error("No se pudo calcular el HMAC");
    }
    return std::string(reinterpret_cast<const char*>(salida), largo);
}

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(ApiOpenssl::evp_cipher_ctx_free)>;

// Handles both directions in one pass; the exception type tells them apart, since a failed
// decryption is reported as a bad token.
std::string aes_cbc(bool cifrar, std::string_view clave, std::string_view iv, std::string_view datos) {
    const ApiOpenssl& api = openssl_api();
    Contexto ctx(api.evp_cipher_ctx_new(), api.evp_cipher_ctx_free);
    // Leaves room for padding, which adds 1 to 16 bytes when encrypting: 5 bytes become 16, and 16
    // become 32.
    std::string salida(datos.size() + 16, '\0');
    int n = 0;
    int fin = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(clave.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    auto* destino = reinterpret_cast<unsigned char*>(salida.data());
    // The steps depend on each other and stop at the first failure. Update reports n bytes written
    // and the final step continues right after them: encrypting 20 bytes gives 16, then another
    // 16.
    const bool ok = ctx &&
                    api.evp_cipher_init_ex(ctx.get(), api.evp_aes_128_cbc(), nullptr, k, v, cifrar ? 1 : 0) == 1 &&
                    api.evp_cipher_update(ctx.get(), destino, &n, reinterpret_cast<const unsigned char*>(datos.data()),
                                          static_cast<int>(datos.size())) == 1 &&
                    api.evp_cipher_final_ex(ctx.get(), destino + n, &fin) == 1;
    if (!ok) {
        // A failed decryption may already have put plain text in the buffer, so it is wiped before
        // the throw.
        borrar(salida);
        if (cifrar) throw std::runtime_error("No se pudo cifrar");
        throw TokenFernetInvalido("El token no se pudo descifrar");
    }
    salida.resize(static_cast<size_t>(n + fin));
    return salida;
}

// --- Streaming ---

// Bytes read per step of the streaming forms.
constexpr size_t TROZO = size_t{1} << 20;
// Chunks waiting between two stages.
constexpr size_t EN_ESPERA = 2;

// A bounded queue of chunks between two stages of a pipeline.
class Cola {
public:
    // False once cancelled.
    bool poner(std::string trozo) {
        std::unique_lock lock(mutex_);
        // Waiting while the queue is full is what bounds memory: a fast stage is held to the pace
        // of a slow one. Cancelling also ends the wait, or the stage could never be joined.
        hay_lugar_.wait(lock, [&] { return cancelada_ || trozos_.size() < EN_ESPERA; });
        if (cancelada_) return false;
        trozos_.push_back(std::move(trozo));
        hay_trozo_.notify_one();
        return true;
    }
    // None at the end (closed and empty) and once cancelled.
    std::optional<std::string> sacar() {
        std::unique_lock lock(mutex_);
        hay_trozo_.wait(lock, [&] { return cancelada_ || cerrada_ || !trozos_.empty(); });
        // Closing loses nothing, since chunks already queued are still handed out before the end
        // is reported. Cancelling drops them.
        if (cancelada_ || trozos_.empty()) return std::nullopt;
        std::string trozo = std::move(trozos_.front());
        trozos_.pop_front();
        // Waking one thread is enough, because tuberia gives each queue one producer and one
        // consumer.
        hay_lugar_.notify_one();
        return trozo;
    }
    void cerrar() {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a consumer between its check and its sleep cannot miss the
        // wake-up.
        cerrada_ = true;
        hay_trozo_.notify_all();
    }
    void cancelar() {
        std::lock_guard lock(mutex_);
        cancelada_ = true;
        // Both sides are woken, since the producer may be waiting for room or the consumer for a
        // chunk.
        hay_trozo_.notify_all();
        hay_lugar_.notify_all();
    }
    // Tells a cancelled queue from a finished one, for which sacar() gives the same empty answer.
    bool cancelada() const {
        std::lock_guard lock(mutex_);
        return cancelada_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable hay_lugar_;
    std::condition_variable hay_trozo_;
    std::deque<std::string> trozos_;
    bool cerrada_ = false;
    bool cancelada_ = false;
};

// Unwinds a stage whose pipeline was stopped by a failure elsewhere.
struct Cancelado {};

using Emitir = std::function<void(std::string&&)>;

// One stage: takes each chunk in order and hands on any number of chunks; `terminar`, when
// given, runs after the last chunk and may hand on more.
struct Etapa {
    // The chunk comes by mutable reference, so a stage can move it on instead of copying it.
    std::function<void(std::string&, const Emitir&)> procesar;
    std::function<void(const Emitir&)> terminar;
};

// Runs `fuente` on the calling thread and each stage on a thread of its own, chained by bounded
// queues. The first failure while processing stops every stage and is raised again once all have
// ended. A failure at a stage's end (a cut-short stream) lets the later stages finish the pieces
// already handed to them, without their own ends, so a fault in earlier data is the one reported
// whatever the threads' timing.
void tuberia(const std::function<void(const Emitir&)>& fuente, std::vector<Etapa>& etapas) {
    // At least one stage is required, because the source feeds colas[0] without checking. The
    // queues are all created before any thread starts and the vector does not change afterwards,
    // so threads can use it without a lock.
    const size_t n = etapas.size();
    std::vector<std::unique_ptr<Cola>> colas;
    for (size_t i = 0; i < n; ++i) colas.push_back(std::make_unique<Cola>());
    std::mutex mutex_error;
    std::exception_ptr error;
    std::exception_ptr error_al_terminar;
    std::atomic<bool> fin_fallido{false};
    // Stores the error before cancelling, so a stage that unwinds with Cancelado has its cause
    // already recorded. Later failures do not replace the first one.
    const auto fallar = [&](std::exception_ptr e) {
        {
            std::lock_guard lock(mutex_error);
            if (!error) error = std::move(e);
        }
        for (auto& cola : colas) cola->cancelar();
    };
    // Turns a refused chunk into an exception, which gets a stage out of the middle of its work
    // without each stage having to test a result.
    const auto emitir_a = [](Cola& cola) {
        return Emitir([&cola](std::string&& trozo) {
            if (!cola.poner(std::move(trozo))) throw Cancelado{};
        });
    };
    const auto etapa = [&](size_t i) {
        Cola& entrada = *colas[i];
        Cola* salida = i + 1 < n ? colas[i + 1].get() : nullptr;
        const Emitir emitir = salida ? emitir_a(*salida) : Emitir([](std::string&&) {});
        try {
            while (auto trozo = entrada.sacar()) etapas[i].procesar(*trozo, emitir);
            // The loop also ends on cancellation, and then the stage's end must not run: it would
            // treat a stopped stream as a complete one.
            if (entrada.cancelada()) return;
            // Once an earlier stage's end has failed, the data is known to be incomplete and this
            // stage's own end would only report a consequence of that.
            if (etapas[i].terminar && !fin_fallido) {
                try {
                    etapas[i].terminar(emitir);
                } catch (const Cancelado&) {
                    // Cancellation during the end step is not this stage's own failure, so it goes
                    // to the outer handler and is not stored.
                    throw;
                } catch (...) {
                    {
                        std::lock_guard lock(mutex_error);
                        if (!error_al_terminar) error_al_terminar = std::current_exception();
                    }
                    fin_fallido = true;  // seen by the next stage once its queue is closed
                }
            }
            // Runs after a failed end too. Without it the next stage would wait forever for a
            // chunk or a close.
            if (salida) salida->cerrar();
        } catch (const Cancelado&) {
        } catch (...) {
            fallar(std::current_exception());
        }
    };
    std::vector<std::thread> hilos;
    try {
        // Starting threads inside the try matters: if one cannot be created, fallar cancels the
        // queues, the threads already running finish, and the join below still takes place.
        // Destroying an unjoined thread would end the program.
        for (size_t i = 0; i < n; ++i) hilos.emplace_back(etapa, i);
        fuente(emitir_a(*colas[0]));
        colas[0]->cerrar();
    } catch (const Cancelado&) {
    } catch (...) {
        fallar(std::current_exception());
    }
    // The threads use this function's locals by reference, so none may outlive it. After the joins
    // the errors can be read without the mutex.
    for (auto& hilo : hilos) hilo.join();
    // A processing error comes first, because it concerns earlier data than a failure at a
    // stream's end.
    if (error) std::rethrow_exception(error);
    if (error_al_terminar) std::rethrow_exception(error_al_terminar);
}

// HMAC-SHA256 fed in pieces.
class HmacIncremental {
public:
    explicit HmacIncremental(std::string_view clave)
        : mac_(openssl_api().evp_mac_fetch(nullptr, "HMAC", nullptr), openssl_api().evp_mac_free),
          ctx_(nullptr, openssl_api().evp_mac_ctx_free) {
        const ApiOpenssl& api = openssl_api();
        // If the fetch failed, ctx_ stays null and the check below reports it.
        if (mac_) ctx_.reset(api.evp_mac_ctx_new(mac_.get()));
        // A writable array, since the parameter constructor takes a non-const pointer; length 0
        // makes it measure the text itself. The array has to live until the init call has read it.
        char digesto[] = "SHA256";
        const OSSL_PARAM parametros[] = {api.ossl_param_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digesto, 0),
                                         api.ossl_param_construct_end()};
        if (!ctx_ || api.evp_mac_init(ctx_.get(), reinterpret_cast<const unsigned char*>(clave.data()), clave.size(),
                                      parametros) != 1)
            throw std::runtime_error("No se pudo calcular el HMAC");
    }
    void actualizar(std::string_view datos) {
        if (openssl_api().evp_mac_update(ctx_.get(), reinterpret_cast<const unsigned char*>(datos.data()),
                                         datos.size()) != 1)
            throw std::runtime_error("No se pudo calcular el HMAC");
    }
    // Closes the computation, so it is called once, after the last piece. Any length other than 32
    // counts as a failure.
    std::string terminar() {
        std::string salida(LARGO_HMAC, '\0');
        size_t largo = 0;
        if (openssl_api().evp_mac_final(ctx_.get(), reinterpret_cast<unsigned char*>(salida.data()), &largo,
                                        salida.size()) != 1 ||
            largo != LARGO_HMAC)
            throw std::runtime_error("No se pudo calcular el HMAC");
        return salida;
    }

private:
    // Declared before ctx_, so the context made from it is destroyed first.
    std::unique_ptr<EVP_MAC, decltype(ApiOpenssl::evp_mac_free)> mac_;
    std::unique_ptr<EVP_MAC_CTX, decltype(ApiOpenssl::evp_mac_ctx_free)> ctx_;
};

// URL-safe Base64 with padding, fed in pieces of any size.
class CodificadorBase64Url {
public:
    // The text of every whole group of 3 bytes seen so far and not yet written.
    std::string agregar(std::string_view datos) {
        std::string texto;
        // Completes the group left over from the previous call first, since encoding it alone
        // would put padding in the middle of the text. With pieces of 4 and 5 bytes, the first
        // call writes 4 characters and keeps 1 byte; the second adds 2 bytes to it, then encodes
        // the other 3, giving 8 characters.
        if (!resto_.empty()) {
            const size_t faltan = std::min(3 - resto_.size(), datos.size());
            resto_.append(datos.substr(0, faltan));
            datos.remove_prefix(faltan);
            if (resto_.size() < 3) return texto;
            texto = codificar(resto_);
            resto_.clear();
        }
        const size_t enteros = datos.size() / 3 * 3;
        texto += codificar(datos.substr(0, enteros));
        resto_.assign(datos.substr(enteros));
        return texto;
    }
    // The last bytes, padded.
    std::string terminar() {
        std::string texto = codificar(resto_);
        resto_.clear();
        return texto;
    }

private:
    static std::string codificar(std::string_view datos) {
        if (datos.empty()) return {};
        // The extra byte is for the NUL that EVP_EncodeBlock writes after the text; the resize
        // removes it.
        std::string texto(4 * ((datos.size() + 2) / 3) + 1, '\0');
        const int n = openssl_api().evp_encode_block(reinterpret_cast<unsigned char*>(texto.data()),
                                                     reinterpret_cast<const unsigned char*>(datos.data()),
                                                     static_cast<int>(datos.size()));
        texto.resize(static_cast<size_t>(n));
        for (char& c : texto) {
            if (c == '+') c = '-';
            else if (c == '/') c = '_';
        }
        return texto;
    }

    // Holds 0 to 2 bytes between calls.
    std::string resto_;
};

// URL-safe Base64 with padding, read in pieces of any size; white space is skipped.
class DecodificadorBase64Url {
public:
    DecodificadorBase64Url() {
        // Starts with everything invalid, then gives the 64 symbols their values 0 to 63 and marks
        // padding and white space. One lookup per character then both classifies and decodes it.
        valores_.fill(INVALIDO);
        const std::string_view alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        for (size_t i = 0; i < alfabeto.size(); ++i) valores_[static_cast<unsigned char>(alfabeto[i])] = static_cast<uint8_t>(i);
        valores_['='] = RELLENO;
        for (const char c : {' ', '\t', '\r', '\n'}) valores_[static_cast<unsigned char>(c)] = ESPACIO;
    }

    std::string agregar(std::string_view texto) {
        // The extra 3 bytes cover a group begun in an earlier call. With 3 symbols pending and 10
        // new ones there are 3 whole groups, 9 bytes, and 10 / 4 * 3 + 3 is 9.
        std::string salida(texto.size() / 4 * 3 + 3, '\0');
        size_t o = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
        const size_t n = texto.size();
        size_t i = 0;
        while (i < n) {
            // The fast path needs a group boundary; with symbols pending, the four characters at
            // hand would belong to two different groups.
            if (llenos_ == 0 && !terminado_) {
                // Whole groups of four symbols, the bulk of any token.
                while (i + 4 <= n) {
                    const uint8_t a = valores_[p[i]], b = valores_[p[i + 1]], c = valores_[p[i + 2]],
                                  d = valores_[p[i + 3]];
                    // Symbol values fit in six bits, while each mark has bit 6 or 7 set, so one
                    // test covers four characters. On a mark, i stays at the group's start and the
                    // loop below takes it one character at a time.
                    if ((a | b | c | d) & 0xc0) break;
                    const uint32_t v = uint32_t{a} << 18 | uint32_t{b} << 12 | uint32_t{c} << 6 | d;
                    salida[o] = static_cast<char>(v >> 16);
                    salida[o + 1] = static_cast<char>(v >> 8);
                    salida[o + 2] = static_cast<char>(v);
                    o += 3;
                    i += 4;
                }
                if (i >= n) break;
            }
            const uint8_t s = valores_[p[i++]];
            // Tested before the end-of-text check, so a final line feed after the padding is
            // accepted.
            if (s == ESPACIO) continue;
            if (s == INVALIDO || terminado_) throw TokenFernetInvalido("El token no tiene el formato Fernet");
            if (s == RELLENO) {
                // Padding can only be the third or fourth character of a group, as one symbol
                // alone does not make up a byte.
                if (llenos_ < 2) throw TokenFernetInvalido("El token no tiene el formato Fernet");
                ++rellenos_;
                grupo_[llenos_++] = 0;
            } else {
                if (rellenos_ > 0) throw TokenFernetInvalido("El token no tiene el formato Fernet");
                grupo_[llenos_++] = s;
            }
            if (llenos_ == 4) {
                const uint32_t v = uint32_t{grupo_[0]} << 18 | uint32_t{grupo_[1]} << 12 |
                                   uint32_t{grupo_[2]} << 6 | grupo_[3];
                const char bytes[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
                // Each padding character removes one byte. "QQ==" holds the values 16, 16, 0, 0,
                // which join into 0x410000, and only the first byte, "A", is written.
                for (size_t k = 0; k < 3 - rellenos_; ++k) salida[o++] = bytes[k];
                llenos_ = 0;
                // A padded group closes the text: from here on anything but white space is
                // refused.
                terminado_ = rellenos_ > 0;
            }
        }
        salida.resize(o);
        return salida;
    }

    // A group left open: the text was cut short.
    void terminar() const {
        if (llenos_ != 0) throw TokenFernetInvalido("El token está incompleto", FalloFernet::INCOMPLETO);
    }

private:
    static constexpr uint8_t RELLENO = 0x40;
    static constexpr uint8_t ESPACIO = 0x80;
    static constexpr uint8_t INVALIDO = 0xff;

    std::array<uint8_t, 256> valores_{};
    std::array<uint8_t, 4> grupo_{};
    // Symbols waiting in grupo_, 0 to 3 between calls; they carry a group across two pieces.
    size_t llenos_ = 0;
    size_t rellenos_ = 0;
    bool terminado_ = false;
};

std::string iv_al_azar() {
    std::string iv(LARGO_IV, '\0');
    if (openssl_api().rand_bytes(reinterpret_cast<unsigned char*>(iv.data()), static_cast<int>(LARGO_IV)) != 1) {
        throw std::runtime_error("No hay fuente de azar disponible");
    }
    return iv;
}

std::chrono::sys_seconds ahora() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// Version, time and IV: the first bytes of every token.
std::string cabecera(std::chrono::sys_seconds momento, std::string_view iv) {
    std::string bytes;
    bytes.push_back(static_cast<char>(VERSION));
    const auto segundos = static_cast<uint64_t>(momento.time_since_epoch().count());
    // Writes the seconds as 8 bytes, highest first: 258 ends in 0x01 0x02.
    for (int i = 7; i >= 0; --i) bytes.push_back(static_cast<char>((segundos >> (8 * i)) & 0xff));
    bytes.append(iv);
    return bytes;
}

}  // namespace

Fernet::Fernet(std::string_view clave) {
    // The first 16 of the 32 bytes sign and the last 16 encrypt. The joined copy is wiped on
    // success and on a wrong length, so the key stays only in the two members, which the
    // destructor wipes.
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

// A copy gets key strings of its own, which its own destructor wipes.
Fernet::Fernet(const Fernet&) = default;
Fernet& Fernet::operator=(const Fernet&) = default;

std::string Fernet::generar_clave() {
    std::string bytes(32, '\0');
    if (openssl_api().rand_bytes(reinterpret_cast<unsigned char*>(bytes.data()), 32) != 1) {
        throw std::runtime_error("No hay fuente de azar disponible");
    }
    // 32 bytes give 44 characters, a text the constructor accepts. The raw bytes are wiped; the
    // returned text is the caller's to protect.
    std::string clave = base64_url(bytes);
    borrar(bytes);
    return clave;
}

std::string Fernet::clave_de_bytes(std::string_view bytes) {
    if (bytes.size() != 32) throw std::invalid_argument("La clave Fernet debe ser de 32 bytes");
    return base64_url(bytes);
}

std::string Fernet::cifrar(std::string_view datos) const { return cifrar(datos, ahora(), iv_al_azar()); }

// With time and IV given, equal input produces an equal token. An IV should not be used twice with
// the same key, which is why the shorter form draws a random one.
std::string Fernet::cifrar(std::string_view datos, std::chrono::sys_seconds momento,
                           std::string_view iv) const {
    if (iv.size() != LARGO_IV) throw std::invalid_argument("El IV de Fernet debe ser de 16 bytes");
    std::string token = cabecera(momento, iv);
    token += aes_cbc(true, cifrado_, iv, datos);
    // The signature is computed before it is appended, so it covers the header and the encrypted
    // data. For 5 bytes of data the token has 25 + 16 + 32 = 73 bytes, or 100 characters.
    token += hmac_sha256(firma_, token);
    return base64_url(token);
}

std::string Fernet::descifrar(std::string_view token) const {
    // Tolerate surrounding white space (a file saved with a final line feed).
    const auto ini = token.find_first_not_of(" \t\r\n");
    const auto fin = token.find_last_not_of(" \t\r\n");
    token = ini == std::string_view::npos ? std::string_view{} : token.substr(ini, fin - ini + 1);
    const auto bytes = de_base64_url(token);
    // The order counts: the size test comes before the first byte is read and keeps the
    // subtraction below from wrapping round. The encrypted part must be whole 16-byte blocks.
    if (!bytes || bytes->size() < CABECERA + 16 + LARGO_HMAC ||
        static_cast<unsigned char>((*bytes)[0]) != VERSION ||
        (bytes->size() - CABECERA - LARGO_HMAC) % 16 != 0) {
        throw TokenFernetInvalido("El token no tiene el formato Fernet");
    }
    const std::string_view todo(*bytes);
    const auto firmado = todo.substr(0, todo.size() - LARGO_HMAC);
    const std::string esperado = hmac_sha256(firma_, firmado);
    // The comparison takes the same time wherever the bytes differ. It comes before decryption, so
    // padding is never examined in a token that does not verify.
    if (openssl_api().crypto_memcmp(esperado.data(), todo.data() + firmado.size(), LARGO_HMAC) != 0) {
        throw TokenFernetInvalido("El token no verifica con esta clave");
    }
    return aes_cbc(false, cifrado_, todo.substr(9, LARGO_IV), firmado.substr(CABECERA));
}

void Fernet::cifrar_flujo(const LectorFlujo& leer, const EscritorFlujo& escribir) const {
    cifrar_flujo(leer, escribir, ahora(), iv_al_azar());
}

// leer runs on the calling thread and escribir on the last stage's thread, at the same time, so
// state they share needs its own protection.
void Fernet::cifrar_flujo(const LectorFlujo& leer, const EscritorFlujo& escribir, std::chrono::sys_seconds momento,
                          std::string_view iv) const {
    if (iv.size() != LARGO_IV) throw std::invalid_argument("El IV de Fernet debe ser de 16 bytes");
    // The signer and the encoder are each used by a single stage, so they need no lock, and
    // tuberia joins its threads before they are destroyed.
    HmacIncremental firma(firma_);
    CodificadorBase64Url base64;
    std::vector<Etapa> etapas{
        {[&](std::string& trozo, const Emitir& emitir) {
             // Signed before being moved on, because the chunk is empty afterwards. The header
             // passes through here like the encrypted data, so the signature covers both.
             firma.actualizar(trozo);
             emitir(std::move(trozo));
         },
         [&](const Emitir& emitir) { emitir(firma.terminar()); }},
        {[&](std::string& trozo, const Emitir& emitir) {
             std::string texto = base64.agregar(trozo);
             if (!texto.empty()) emitir(std::move(texto));
         },
         [&](const Emitir& emitir) { emitir(base64.terminar()); }},
        {[&](std::string& texto, const Emitir&) { escribir(texto); }, {}},
    };
    tuberia(
        [&](const Emitir& emitir) {
            // Goes first through the same queue, which puts it at the front of both the signed
            // bytes and the token.
            emitir(cabecera(momento, iv));
            const ApiOpenssl& api = openssl_api();
            Contexto ctx(api.evp_cipher_ctx_new(), api.evp_cipher_ctx_free);
            if (!ctx || api.evp_encrypt_init_ex(ctx.get(), api.evp_aes_128_cbc(), nullptr,
                                                reinterpret_cast<const unsigned char*>(cifrado_.data()),
                                                reinterpret_cast<const unsigned char*>(iv.data())) != 1)
                throw std::runtime_error("No se pudo cifrar");
            std::string entrada(TROZO, '\0');
            for (;;) {
                const size_t n = leer(entrada.data(), entrada.size());
                if (n == 0) break;
                if (n > entrada.size()) throw std::logic_error("El lector devolvió más bytes que los pedidos");
                // Up to 15 bytes held from the previous piece can come out with this one, so the
                // output may be longer than the input.
                std::string salida(n + 16, '\0');
                int largo = 0;
                if (api.evp_encrypt_update(ctx.get(), reinterpret_cast<unsigned char*>(salida.data()), &largo,
                                           reinterpret_cast<const unsigned char*>(entrada.data()),
                                           static_cast<int>(n)) != 1)
                    throw std::runtime_error("No se pudo cifrar");
                salida.resize(static_cast<size_t>(largo));
                // A piece too short to complete a block produces nothing yet.
                if (!salida.empty()) emitir(std::move(salida));
            }
            std::string ultimo(16, '\0');
            int largo = 0;
            // Writes the padded last block, a full 16 bytes even when the data was empty or
            // already a multiple of 16.
            if (api.evp_encrypt_final_ex(ctx.get(), reinterpret_cast<unsigned char*>(ultimo.data()), &largo) != 1)
                throw std::runtime_error("No se pudo cifrar");
            ultimo.resize(static_cast<size_t>(largo));
            emitir(std::move(ultimo));
        },
        etapas);
}

void Fernet::descifrar_flujo(const LectorFlujo& leer, const EscritorFlujo& escribir) const {
    DecodificadorBase64Url base64;
    HmacIncremental firma(firma_);
    uint64_t total = 0;     // bytes of the token seen by the signature stage
    std::string etiqueta;   // the last LARGO_HMAC bytes seen: the signature, at the end
    std::string cabecera_leida;
    const ApiOpenssl& api = openssl_api();
    Contexto ctx(api.evp_cipher_ctx_new(), api.evp_cipher_ctx_free);
    if (!ctx) throw std::runtime_error("No se pudo descifrar");
    std::vector<Etapa> etapas{
        {[&](std::string& texto, const Emitir& emitir) {
             std::string bytes = base64.agregar(texto);
             if (!bytes.empty()) emitir(std::move(bytes));
         },
         [&](const Emitir&) { base64.terminar(); }},
        // Signs everything but the last LARGO_HMAC bytes, which it keeps back.
        {[&](std::string& bytes, const Emitir& emitir) {
             // Empty chunks are not passed on by the decoder, so there is a first byte to read.
             // Checking it here refuses other kinds of input at once, without waiting for the
             // signature.
             if (total == 0 && static_cast<unsigned char>(bytes[0]) != VERSION)
                 throw TokenFernetInvalido("El token no tiene el formato Fernet");
             total += bytes.size();
             // All the bytes so far might be the signature, so nothing can be released yet.
             if (etiqueta.size() + bytes.size() <= LARGO_HMAC) {
                 etiqueta += bytes;
                 return;
             }
             std::string firmado;
             if (bytes.size() >= LARGO_HMAC) {
                 // The new piece has a whole candidate signature, so the one held turns out to be
                 // data. With 32 bytes held and 100 arriving, the 32 are signed and sent on, then
                 // the first 68, and the last 32 are held.
                 std::string nueva(bytes, bytes.size() - LARGO_HMAC);
                 bytes.resize(bytes.size() - LARGO_HMAC);
                 if (!etiqueta.empty()) {
                     firma.actualizar(etiqueta);
                     emitir(std::move(etiqueta));
                 }
                 firmado = std::move(bytes);
                 etiqueta = std::move(nueva);
             } else {
                 // The piece is shorter than a signature, so the split falls inside the bytes
                 // held: 30 held and 10 new make 40, of which 8 are released and 32 kept.
                 std::string junto = etiqueta + bytes;
                 firmado = junto.substr(0, junto.size() - LARGO_HMAC);
                 etiqueta = junto.substr(junto.size() - LARGO_HMAC);
             }
             firma.actualizar(firmado);
             emitir(std::move(firmado));
         },
         [&](const Emitir&) {
             // The minimum also ensures that etiqueta holds its full 32 bytes for the comparison
             // and that the subtraction does not wrap round.
             if (total < CABECERA + 16 + LARGO_HMAC || (total - CABECERA - LARGO_HMAC) % 16 != 0)
                 throw TokenFernetInvalido("El token está incompleto", FalloFernet::INCOMPLETO);
             const std::string esperada = firma.terminar();
             // When this fails, the decrypting stage skips its own end. A wrong key is thus
             // reported as a signature failure and not as bad padding, and the last block, which
             // the cipher holds back, is not written.
             if (api.crypto_memcmp(esperada.data(), etiqueta.data(), LARGO_HMAC) != 0)
                 throw TokenFernetInvalido("El token no verifica con esta clave", FalloFernet::FIRMA);
         }},
        {[&](std::string& bytes, const Emitir& emitir) {
             std::string_view datos(bytes);
             // The header may arrive split over several chunks. Decryption can start once all 25
             // bytes are here, as the IV fills the last 16; what remains of the chunk is already
             // encrypted data.
             if (cabecera_leida.size() < CABECERA) {
                 const size_t faltan = std::min(CABECERA - cabecera_leida.size(), datos.size());
                 cabecera_leida.append(datos.substr(0, faltan));
                 datos.remove_prefix(faltan);
                 if (cabecera_leida.size() < CABECERA) return;
                 if (api.evp_decrypt_init_ex(ctx.get(), api.evp_aes_128_cbc(), nullptr,
                                             reinterpret_cast<const unsigned char*>(cifrado_.data()),
                                             reinterpret_cast<const unsigned char*>(cabecera_leida.data() + 9)) != 1)
                     throw std::runtime_error("No se pudo descifrar");
             }
             if (datos.empty()) return;
             std::string claro(datos.size() + 16, '\0');
             int largo = 0;
             if (api.evp_decrypt_update(ctx.get(), reinterpret_cast<unsigned char*>(claro.data()), &largo,
                                        reinterpret_cast<const unsigned char*>(datos.data()),
                                        static_cast<int>(datos.size())) != 1)
                 throw TokenFernetInvalido("El token no se pudo descifrar");
             claro.resize(static_cast<size_t>(largo));
             if (!claro.empty()) emitir(std::move(claro));
         },
         [&](const Emitir& emitir) {
             std::string ultimo(16, '\0');
             int largo = 0;
             // Removes the padding and yields 0 to 15 bytes; there are none when the original
             // length was a multiple of 16.
             if (api.evp_decrypt_final_ex(ctx.get(), reinterpret_cast<unsigned char*>(ultimo.data()), &largo) != 1)
                 throw TokenFernetInvalido("El token no se pudo descifrar");
             ultimo.resize(static_cast<size_t>(largo));
             if (!ultimo.empty()) emitir(std::move(ultimo));
         }},
        {[&](std::string& claro, const Emitir&) { escribir(claro); }, {}},
    };
    tuberia(
        [&](const Emitir& emitir) {
            for (;;) {
                // A new buffer each time, since the previous one was moved into the queue.
                std::string texto(TROZO, '\0');
                const size_t n = leer(texto.data(), texto.size());
                if (n == 0) break;
                if (n > texto.size()) throw std::logic_error("El lector devolvió más bytes que los pedidos");
                texto.resize(n);
                emitir(std::move(texto));
            }
        },
        etapas);
}

}  // namespace varnel
