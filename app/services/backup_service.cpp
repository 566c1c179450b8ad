/*
 * Makes a local copy of the database, logs the attempt and then offers the file to the cloud
 * queue. Manual and automatic copies share one path and differ in the permission check and the
 * recorded type. The result of the local copy is settled and committed before the cloud is
 * considered, so a queue failure changes only the cloud status text.
 */
#include "services/backup_service.h"

#include <cstdio>
#include <exception>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "log/log.h"
#include "services/guardado_config.h"

namespace varnel {

namespace {

// The failure as the user reads it: its own text when it is a domain error.
DomainError como_error_de_dominio(const std::exception& e) {
    if (const auto* de = dynamic_cast<const DomainError*>(&e)) return *de;
    // Keeps the original exception as the cause, which requires calling this from inside a catch
    // block.
    return DomainError(std::string("No se pudo respaldar la base de datos: ") + e.what(), std::current_exception());
}

}  // namespace

BackupService::BackupService(DependenciasBackupService deps) : deps_(std::move(deps)) {}

std::string BackupService::nombre_copia(FechaHoraLocal inicio) {
    using namespace std::chrono;
    const auto dia = floor<days>(inicio);
    const year_month_day fecha{dia};
    const hh_mm_ss hora{inicio - dia};
    char texto[48];
    // Zero-padded fields from year down to fraction make the names sort as text by local start
    // time; 14:07:09 becomes "140709".
    std::snprintf(texto, sizeof texto, "tolvek_%04d%02u%02u_%02d%02d%02d_%06d.db", int(fecha.year()),
                  unsigned(fecha.month()), unsigned(fecha.day()), int(hora.hours().count()),
                  int(hora.minutes().count()), int(hora.seconds().count()), int(hora.subseconds().count()));
    return texto;
}

BackupLogEntry BackupService::respaldar_ahora(const Usuario& usuario) {
    deps_.autorizador.requiere(usuario, permisos::CONFIGURACION_BACKUPS);
    return respaldar(TIPO_MANUAL);
}

BackupLogEntry BackupService::respaldar_automatico() { return respaldar(TIPO_AUTOMATICO); }

BackupLogEntry BackupService::respaldar(const char* tipo) {
    const IReloj& reloj = deps_.reloj ? *deps_.reloj : reloj_sistema_;
    const FechaHoraLocal inicio = deps_.zona_horaria.a_local(reloj.ahora_utc());
    // One snapshot serves both the destination folder and the later cloud decision, even if the
    // settings change during the copy.
    const BackupsConfig backups = deps_.config.copia(&AppConfig::backups);
    const std::string origen = deps_.config.copia(&AppConfig::database).ruta;
    const std::string ruta = (std::filesystem::path(backups.destino_local) / nombre_copia(inicio)).string();

    BackupLogEntry entrada;
    try {
        const int64_t tamano = deps_.copia_base.copiar(origen, ruta);
        // Recorded only once the copy has returned its size; a failure here or in the commit is
        // handled like a failed copy.
        entrada = deps_.backup_repo.registrar(ruta, tamano, tipo, ESTADO_OK);
        deps_.unit_of_work.commit();
    } catch (const std::exception& e) {
        const DomainError fallo = como_error_de_dominio(e);
        log_excepcion(e, "Falló el backup {} en {}", tipo, ruta);
        try {
            // Discards what the failed attempt staged, so that the commit below does not carry it
            // along with the error row.
            deps_.unit_of_work.rollback();
            deps_.backup_repo.registrar(ruta, 0, tipo, ESTADO_ERROR, fallo.mensaje());
            deps_.unit_of_work.commit();
        } catch (const std::exception& registro) {
            // Failing to record the error is only logged, so the caller still receives the
            // original failure.
            log_excepcion(registro, "No se pudo registrar el backup fallido");
            try {
                deps_.unit_of_work.rollback();
            } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): already logged
            }
        }
        // Rethrows the same object to keep its concrete type, which throwing the converted copy
        // would lose.
        if (dynamic_cast<const DomainError*>(&e)) throw;
        throw fallo;
    }
    log_info("Backup {} creado: {} ({} bytes)", tipo, ruta, entrada.tamano_bytes);
    encolar_en_la_nube(backups, ruta);
    return entrada;
}

void BackupService::encolar_en_la_nube(const BackupsConfig& backups, const std::string& ruta) {
    // Any value other than "nube" means local only.
    if (backups.destino_externo != "nube") {
        ultimo_estado_nube_ = NUBE_SOLO_LOCAL;
        return;
    }
    try {
        deps_.cola_nube.encolar(ruta);
        ultimo_estado_nube_ = NUBE_PENDIENTE;
    } catch (const std::exception& e) {
        log_warning("Backup local conservado; no se pudo preparar la subida: {}", detalle_log::describir(e));
        // Domain errors carry text meant for the user; others get a general sentence, with the
        // detail left in the log.
        ultimo_estado_nube_ = dynamic_cast<const DomainError*>(&e)
                                  ? std::string(e.what())
                                  : std::string("No se pudo preparar la subida del backup a la nube.");
    }
}

std::vector<BackupLogEntry> BackupService::listar_historial(const Usuario& usuario, int limite) {
    deps_.autorizador.requiere(usuario, permisos::CONFIGURACION_BACKUPS);
    return deps_.backup_repo.listar_recientes(limite);
}

void BackupService::guardar_config(const Usuario& usuario, const BackupsConfig& datos) {
    deps_.autorizador.requiere(usuario, permisos::CONFIGURACION_BACKUPS);
    reemplazar_seccion_y_guardar(deps_.archivos, deps_.config, deps_.config_path, &AppConfig::backups, datos);
}

}  // namespace varnel
