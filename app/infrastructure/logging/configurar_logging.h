#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include <spdlog/common.h>

#include "domain/config/secciones.h"

namespace varnel {

// The `logging` section read into values the log can use.
struct AjustesLogging {
    spdlog::level::level_enum nivel;
    uintmax_t rotacion_bytes;
    std::chrono::seconds retencion;
};

// Level names DEBUG, INFO, WARNING, ERROR (also TRACE, WARN, CRITICAL; any case); sizes as a
// number and B, KB, MB, GB (powers of 1000) or KiB, MiB, GiB; ages as a whole number and
// seconds, minutes, hours, days, weeks, months (30 days) or years (365 days), in English or
// Spanish. Throws DatosInvalidosError naming the key.
AjustesLogging interpretar_logging(const LoggingConfig& config);

// Whether the process has a standard error stream to write to.
bool hay_consola();

// Sets up the process's one log as spdlog's default logger: every earlier sink removed, a
// console sink when there is a console, and "tolvek.log" in `directorio_logs` (created with its
// parents) rotated and purged as the section says; both at the section's level. Throws
// DatosInvalidosError naming the key when the section cannot be used (nothing is changed then).
void configurar_logging(const LoggingConfig& config, const std::filesystem::path& directorio_logs = "logs");
void configurar_logging(const LoggingConfig& config, const std::filesystem::path& directorio_logs,
                        bool con_consola);

}  // namespace varnel
