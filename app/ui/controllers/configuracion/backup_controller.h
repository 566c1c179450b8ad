#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "domain/config/secciones.h"
#include "domain/entities/backup_log.h"
#include "domain/entities/usuario.h"
#include "domain/tiempo/zona_horaria.h"

namespace varnel {

class Autorizador;
class BackupScheduler;
class BackupService;
class ConfiguracionView;

// What the Backups tab does beyond the backup service, filled by the composition root.
struct OperacionesBackup {
    // The cloud state of a local copy ("Solo local", "Local + nube", the job's message). Empty:
    // every copy is "Solo local".
    std::function<std::string(const std::string& ruta)> estado_nube;
    // Writes the recovery key, in plain form, into the new file `destino` (created first when
    // the terminal has none); never overwrites a file.
    std::function<void(const std::filesystem::path& destino)> exportar_clave;
    // Decrypts and checks a downloaded backup into the new file `destino`; the data base in use
    // is never touched.
    std::function<void(const std::filesystem::path& archivo, const std::filesystem::path& clave,
                       const std::filesystem::path& destino)>
        recuperar_backup;
    // Replaces the data base in use by the backup (safety copy first; the composition root is
    // closed). A failure before the replace leaves the data base as it was.
    std::function<void(const std::filesystem::path& archivo, const std::filesystem::path& clave)> restaurar;
    // Whether the composition root has been closed (then this process cannot go on).
    std::function<bool()> container_cerrado;
    // Starts a new process of the program.
    std::function<void()> relanzar;
    // Ends the desktop application. Empty: QCoreApplication::quit.
    std::function<void()> salir;
};

struct DependenciasBackupController {
    ConfiguracionView& view;
    BackupService& backup_service;
    BackupScheduler* backup_scheduler;  // the process's; may be null (nothing to re-arm or upload)
    Usuario usuario;
    Autorizador& autorizador;
    const IZonaHoraria& zona_horaria;
    OperacionesBackup operaciones;
};

// Joins the settings tab "Backups" to the backup service: loads the settings, saves them, makes
// a copy at once, exports the recovery key, decrypts a downloaded backup into a new file,
// restores one over the data base in use and starts the program again, and refreshes the
// history every 5 s without ever asking for a supervisor code.
class BackupController : public QObject {
    Q_OBJECT
public:
    static constexpr int INTERVALO_REFRESCO_MS = 5000;

    explicit BackupController(DependenciasBackupController deps, QObject* parent = nullptr);

    // Refreshes the history; a supervisor code may be asked (the tab opened by a user who holds
    // the permission only through one).
    void recargar();

    // The four texts of a history row.
    static QStringList fila_historial(const BackupLogEntry& entrada, const IZonaHoraria& zona,
                                      const std::function<std::string(const std::string&)>& estado_nube);

    QTimer& temporizador() { return refresco_; }

private:
    void cargar_configuracion();
    void refrescar_historial(bool con_elevacion);
    // The permission test of the export, the decryption and the restore; true when it passed.
    bool tiene_permiso(bool avisar);
    // The open-file dialogs of a downloaded backup and then of its key; none when either is
    // cancelled.
    std::optional<std::pair<QString, QString>> elegir_backup_y_clave();

    void on_respaldar_ahora();
    void on_guardar(const BackupsConfig& datos);
    void on_exportar_clave();
    void on_recuperar_backup();
    void on_restaurar_backup();
    void relanzar_y_salir();

    DependenciasBackupController d_;
    QTimer refresco_;
};

}  // namespace varnel
