#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/entities/backup_log.h"
#include "domain/entities/usuario.h"
#include "domain/ports/archivos_configuracion.h"
#include "domain/ports/cola_backup_nube.h"
#include "domain/ports/copia_base_datos.h"
#include "domain/repositories/backup_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "services/autorizacion.h"

namespace varnel {

struct DependenciasBackupService {
    AppConfig& config;  // the live configuration: `backups` and `database` read at every copy
    std::filesystem::path config_path;
    IBackupRepository& backup_repo;
    Autorizador& autorizador;
    IUnitOfWork& unit_of_work;  // of the user-interface context, which the backup log joins
    ICopiaBaseDatos& copia_base;
    IColaBackupNube& cola_nube;
    IArchivosConfiguracion& archivos;
    const IZonaHoraria& zona_horaria;
    const IReloj* reloj = nullptr;  // null: the system clock
};

// The local copies of the data base: one copy per call, each attempt logged in the backup log
// (committed on the user-interface context), each new copy handed to the cloud queue when
// `backups.destino_externo` is "nube"; and the saving of the `backups` section.
class BackupService {
public:
    static constexpr const char* TIPO_MANUAL = "manual";
    static constexpr const char* TIPO_AUTOMATICO = "automatico";
    static constexpr const char* ESTADO_OK = "ok";
    static constexpr const char* ESTADO_ERROR = "error";
    static constexpr const char* NUBE_SOLO_LOCAL = "Copia guardada localmente.";
    static constexpr const char* NUBE_PENDIENTE = "Copia local creada. Subida a la nube pendiente.";

    explicit BackupService(DependenciasBackupService deps);

    // The live configuration, for the scheduler and the Backups tab.
    const AppConfig& config() const { return deps_.config; }

    // "configuracion.backups", then a copy of type "manual".
    BackupLogEntry respaldar_ahora(const Usuario& usuario);
    // A copy of type "automatico", with no user and no permission check (the scheduler's).
    BackupLogEntry respaldar_automatico();
    // "configuracion.backups"; the newest rows first, at most `limite`.
    std::vector<BackupLogEntry> listar_historial(const Usuario& usuario, int limite = 50);
    // "configuracion.backups"; replaces the `backups` section with `datos` and rewrites the
    // configuration file, under the configuration lock (a failed write keeps the old section).
    void guardar_config(const Usuario& usuario, const BackupsConfig& datos);

    // The cloud side of the last copy of this process; empty before the first.
    const std::string& ultimo_estado_nube() const { return ultimo_estado_nube_; }

    // The file name of a copy started at `inicio`: "tolvek_" + "%Y%m%d_%H%M%S_%f" + ".db".
    static std::string nombre_copia(FechaHoraLocal inicio);

private:
    BackupLogEntry respaldar(const char* tipo);
    void encolar_en_la_nube(const BackupsConfig& backups, const std::string& ruta);

    DependenciasBackupService deps_;
    RelojSistema reloj_sistema_;
    std::string ultimo_estado_nube_;
};

}  // namespace varnel
