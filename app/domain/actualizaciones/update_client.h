#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "domain/actualizaciones/manifiesto_version.h"

namespace varnel {

// What a download of an installer wrote: its size and the SHA-256 of those bytes (lower-case
// hexadecimal), worked out while they were written.
struct InstaladorDescargado {
    std::uint64_t bytes = 0;
    std::string sha256;
};

// The update server.
class IUpdateClient {
public:
    virtual ~IUpdateClient() = default;

    // The manifest published on `canal`, checked (motivo_manifiesto_invalido). Every failure is an
    // ActualizacionNoDisponibleError with its Spanish message.
    virtual ManifiestoVersion obtener_manifiesto(const std::string& canal) = 0;

    // (bytes written so far, the announced size or 0 when unknown), after each block written.
    using ProgresoDescarga = std::function<void(std::uint64_t bytes, std::uint64_t total)>;

    // Streams the installer at `url` (HTTPS only) into `destino`, replacing a file of that name,
    // in blocks of 65536 bytes, hashing each block as it is written; never held whole in memory.
    // Any failure (no connection, time-out, error status, cut transfer, unwritable file) removes
    // `destino` and is an ActualizacionNoDisponibleError whose message is the underlying reason.
    virtual InstaladorDescargado descargar_instalador(const std::string& url, const std::filesystem::path& destino,
                                                      const ProgresoDescarga& progreso) = 0;
};

}  // namespace varnel
