#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/config/archivos_configuracion_local.h"
#include "infrastructure/persistence/copia_base_sqlite.h"
#include "infrastructure/repositories/sql_backup_repository.h"
#include "services/autorizacion.h"
#include "services/backup_service.h"
#include "support/base_usuarios.h"
#include "support/carpeta_temporal.h"
#include "support/zona_fija.h"

namespace varnel::pruebas {

// The cloud queue as the copy sees it: records what it is handed, or refuses with `rechazo`.
class ColaGrabadora : public IColaBackupNube {
public:
    void encolar(const std::string& ruta) override {
        encoladas.push_back(ruta);
        if (!rechazo.empty()) throw DomainError(rechazo);
    }
    std::vector<std::string> encoladas;
    std::string rechazo;
};

// A BackupService on a migrated temporary data base with its real copy, log and configuration
// file, the cloud queue recorded, a clock at 2024-03-15 09:00:00.000250 local time (-03:00), and
// two users: `admin` may make backups, `cajero` may not.
struct PilaBackup : BaseUsuarios {
    PilaBackup() {
        using namespace std::chrono;
        admin = agregar_usuario("admin", agregar_rol("Encargado", {permisos::CONFIGURACION_BACKUPS}).id);
        cajero = agregar_usuario("caja", agregar_rol("Cajero").id);
        config.database->ruta = base.ruta();
        config.backups->destino_local = (carpeta / "copias").string();
        base.reloj().fijar(InstanteUtc(sys_days{year{2024} / March / 15} + hours(12) + microseconds(250)));
    }

    // The backup log as committed: "ruta|tamano_bytes|tipo|estado|detalle_error".
    std::vector<std::string> filas_log() const {
        auto otro = base.contexto();
        auto s = otro->preparar("SELECT ruta || '|' || tamano_bytes || '|' || tipo || '|' || estado || '|' ||"
                                " coalesce(detalle_error, '') FROM backups_log ORDER BY id");
        std::vector<std::string> r;
        while (s.siguiente()) r.push_back(s.texto(0));
        return r;
    }

    CarpetaTemporal carpeta;
    AppConfig config;
    SqlBackupRepository repo{*ctx};
    Autorizador autorizador{autorizacion};
    CopiaBaseSqlite copia;
    ColaGrabadora cola;
    ArchivosConfiguracionLocal archivos;
    ZonaFija zona;
    BackupService servicio{DependenciasBackupService{
        .config = config,
        .config_path = carpeta / "config.yaml",
        .backup_repo = repo,
        .autorizador = autorizador,
        .unit_of_work = uow,
        .copia_base = copia,
        .cola_nube = cola,
        .archivos = archivos,
        .zona_horaria = zona,
        .reloj = &base.reloj(),
    }};
    Usuario admin;
    Usuario cajero;
};

}  // namespace varnel::pruebas
