/*
 * Runs the daily backup and the cloud uploads from two timers. The daily timer is armed for one
 * firing at a time, and al_vencer makes the copy, starts an upload pass and arms the next day. The
 * queue timer repeats by itself. Upload passes run on another thread and share one atomic flag
 * with this object, which keeps them from overlapping.
 */
#include "ui/backup_scheduler.h"

#include <cstdio>
#include <exception>

#include "log/log.h"
#include "services/backup_service.h"

namespace varnel {

namespace {

// A whole number written with ASCII digits only.
std::optional<int> numero(std::string_view texto) {
    // Four digits at most keep the sum far from int overflow; the callers check the real range.
    if (texto.empty() || texto.size() > 4) return std::nullopt;
    int valor = 0;
    for (const char c : texto) {
        if (c < '0' || c > '9') return std::nullopt;
        valor = valor * 10 + (c - '0');
    }
    return valor;
}

std::string texto_momento(FechaHoraLocal momento) {
    using namespace std::chrono;
    const auto dia = floor<days>(momento);
    const year_month_day fecha{dia};
    const hh_mm_ss hora{floor<minutes>(momento - dia)};
    char texto[32];
    std::snprintf(texto, sizeof texto, "%04d-%02u-%02u %02d:%02d", int(fecha.year()), unsigned(fecha.month()),
                  unsigned(fecha.day()), int(hora.hours().count()), int(hora.minutes().count()));
    return texto;
}

}  // namespace

BackupScheduler::BackupScheduler(DependenciasBackupScheduler deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.lanzar) deps_.lanzar = lanzar_hilo_desprendido;
    diario_.setSingleShot(true);
    diario_.setTimerType(Qt::VeryCoarseTimer);
    connect(&diario_, &QTimer::timeout, this, &BackupScheduler::al_vencer);
    connect(&cola_, &QTimer::timeout, this, [this] {
        // The timer starts with the short first delay and changes to the regular interval when it
        // first fires.
        cola_.setInterval(static_cast<int>(INTERVALO_SUBIDA.count()));
        subir_pendientes();
    });
    cola_.start(static_cast<int>(PRIMERA_SUBIDA.count()));
    reprogramar();
}

BackupScheduler::~BackupScheduler() = default;

InstanteUtc BackupScheduler::ahora() const { return (deps_.reloj ? *deps_.reloj : reloj_sistema_).ahora_utc(); }

std::optional<std::pair<int, int>> BackupScheduler::leer_hora(const std::string& hora) {
    const auto dos_puntos = hora.find(':');
    if (dos_puntos == std::string::npos) return std::nullopt;
    const auto h = numero(std::string_view(hora).substr(0, dos_puntos));
    // A second ":" falls into the minutes part and fails there as a non-digit, so "7:05:00" is
    // refused.
    const auto m = numero(std::string_view(hora).substr(dos_puntos + 1));
    if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
    return std::pair{*h, *m};
}

void BackupScheduler::reprogramar() {
    using namespace std::chrono;
    // Disarmed before the settings are read, so the early returns below leave nothing scheduled.
    diario_.stop();
    proximo_.reset();
    const BackupsConfig backups = deps_.backup_service.config().copia(&AppConfig::backups);
    if (backups.frecuencia != "diaria") {
        log_info("Backup automático deshabilitado (frecuencia={})", backups.frecuencia);
        return;
    }
    const auto hora = leer_hora(backups.hora);
    if (!hora) {
        log_warning("Hora de backup inválida en config: '{}' — no se programa nada", backups.hora);
        return;
    }
    const InstanteUtc ahora_utc = ahora();
    const FechaHoraLocal ahora_local = deps_.zona_horaria.a_local(ahora_utc);
    FechaHoraLocal objetivo = floor<days>(ahora_local) + hours(hora->first) + minutes(hora->second);
    // At 10:00 with "09:30" configured, the target becomes 09:30 tomorrow. An exact match also
    // moves to tomorrow, which avoids arming again for the minute that has just fired.
    if (objetivo <= ahora_local) objetivo += days(1);
    // The wait is measured in UTC, so a day with a clock change gives 23 or 25 hours and still
    // ends at the configured local time. Rounding up avoids a wait shorter than the gap.
    espera_ = std::max(ESPERA_MINIMA, ceil<milliseconds>(deps_.zona_horaria.a_utc(objetivo) - ahora_utc));
    proximo_ = objetivo;
    diario_.start(static_cast<int>(espera_.count()));
    log_info("Próximo backup automático: {}", texto_momento(objetivo));
}

void BackupScheduler::al_vencer() {
    try {
        deps_.backup_service.respaldar_automatico();
        subir_pendientes();
    } catch (const std::exception& e) {
        log_excepcion(e, "Backup automático falló");
    } catch (...) {
        log_error("Backup automático falló: error desconocido");
    }
    // Outside the try, so a failed copy does not end the daily schedule.
    reprogramar();
}

void BackupScheduler::subir_pendientes() {
    if (subiendo_->load() || !deps_.pasada_subida) return;
    const AppConfig& config = deps_.backup_service.config();
    if (config.copia(&AppConfig::backups).destino_externo != "nube") return;
    // The worker gets its own snapshot, so settings edited during the pass do not reach it.
    auto copia = std::make_shared<AppConfig>(config.instantanea());
    // Raised before launching, so that another call cannot start a second pass while the thread is
    // starting.
    subiendo_->store(true);
    try {
        // Everything is captured by value and `this` is left out, because the pass may outlive the
        // scheduler.
        deps_.lanzar([pasada = deps_.pasada_subida, copia, subiendo = subiendo_] {
            try {
                pasada(*copia);
            } catch (const std::exception& e) {
                log_warning("No se pudo procesar la cola de backups; se reintentará. ({})", detalle_log::describir(e));
            } catch (...) {
                log_warning("No se pudo procesar la cola de backups; se reintentará.");
            }
            subiendo->store(false);
        });
    } catch (...) {
        // If launching throws, no worker will lower the flag, and leaving it raised would block
        // all later uploads.
        subiendo_->store(false);
        throw;
    }
}

std::optional<FechaHoraLocal> BackupScheduler::proximo_backup() const {
    return diario_.isActive() ? proximo_ : std::nullopt;
}

std::optional<std::chrono::milliseconds> BackupScheduler::espera_armada() const {
    return diario_.isActive() ? std::optional(espera_) : std::nullopt;
}

}  // namespace varnel
