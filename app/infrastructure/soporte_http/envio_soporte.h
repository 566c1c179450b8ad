#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "domain/portal/cuenta_portal.h"
#include "infrastructure/http/cliente_http.h"

namespace varnel {

inline constexpr std::uintmax_t MAX_BYTES_LOG_SOPORTE = 8388608;  // 8 MiB

// The last `max_bytes` of this PC's log as a whole: the files "tolvek*.log" of `directorio`
// (the current log and the rotated ones) taken newest first, each for what is still missing,
// and joined oldest first. EnvioSoporteError "No se encontró el archivo de log de esta PC." when
// there is none; a file that cannot be read raises the file system's error.
std::string leer_cola_del_log(const std::filesystem::path& directorio, std::uintmax_t max_bytes = MAX_BYTES_LOG_SOPORTE);

// What an upload to support carries besides the log.
struct EnvioSoporte {
    std::string servidor_url;  // portal.servidor_url
    std::string usuario;       // full name, a blank and the user name in parentheses
    std::string version;       // installed version
    std::string comentario;    // trimmed here
    std::filesystem::path directorio_logs = "logs";
    OpcionesTls tls;           // tls_nube
};

// Uploads the gzip-compressed log tail to the cloud service's support route (multipart, bearer
// token of `cuenta`, 90 seconds) and gives the ticket number it opened, or none. Its failures are
// EnvioSoporteError; a log that cannot be read raises the file system's error.
std::optional<int64_t> enviar_log_a_soporte(const ICuentaPortal& cuenta, const EnvioSoporte& envio);

}  // namespace varnel
