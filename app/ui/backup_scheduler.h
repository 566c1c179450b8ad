#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "domain/config/app_config.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "ui/relevo_hilo.h"

namespace varnel {

class BackupService;

struct DependenciasBackupScheduler {
    BackupService& backup_service;
    const IZonaHoraria& zona_horaria;
    // One pass of the cloud upload queue over a private copy of the configuration; runs on a
    // worker thread. Empty: nothing is ever uploaded.
    std::function<void(const AppConfig& copia)> pasada_subida;
    const IReloj* reloj = nullptr;  // null: the system clock
    LanzarEnHilo lanzar;            // empty: a detached thread
};

// The daily automatic backup and the cloud upload passes. Created once per process before the
// login screen; lives until the process ends. The daily copy runs on this object's thread from a
// single-shot timer, re-armed from the live `backups` settings after every firing and every
// save; the upload passes run one at a time on worker threads, 5 s after creation, then every
// 300 s, and after each copy.
class BackupScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds PRIMERA_SUBIDA{5000};
    static constexpr std::chrono::milliseconds INTERVALO_SUBIDA{300000};
    static constexpr std::chrono::milliseconds ESPERA_MINIMA{1000};

    explicit BackupScheduler(DependenciasBackupScheduler deps, QObject* parent = nullptr);
    ~BackupScheduler() override;

    // Re-arms the daily timer from the current `backups` settings: nothing armed when
    // `frecuencia` is not "diaria" or `hora` is not a valid "HH:MM".
    void reprogramar();
    // Starts one upload pass on a worker thread, unless one is still running or the cloud option
    // is off.
    void subir_pendientes();

    // The local moment the daily copy is armed for; none when the timer is not armed.
    std::optional<FechaHoraLocal> proximo_backup() const;
    // The milliseconds the daily timer was armed with; none when it is not armed.
    std::optional<std::chrono::milliseconds> espera_armada() const;
    bool subida_en_curso() const { return subiendo_->load(); }

    // Hour and minute of a `hora` setting: split at the first ":" into exactly two whole numbers,
    // hour 0 to 23 and minute 0 to 59; none otherwise ("7:5" is 07:05).
    static std::optional<std::pair<int, int>> leer_hora(const std::string& hora);

    // Runs what the daily timer runs (tests).
    void vencer_para_prueba() { al_vencer(); }

private:
    void al_vencer();
    InstanteUtc ahora() const;

    DependenciasBackupScheduler deps_;
    RelojSistema reloj_sistema_;
    QTimer diario_;
    QTimer cola_;
    std::optional<FechaHoraLocal> proximo_;
    std::chrono::milliseconds espera_{0};
    // Shared with the running pass, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> subiendo_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace varnel
