#pragma once

#include <filesystem>
#include <string>

#include "domain/config/app_config.h"
#include "domain/ports/cola_backup_nube.h"
#include "domain/portal/cuenta_portal.h"
#include "infrastructure/security/proteccion_datos.h"

namespace varnel {

// The queue of encrypted backups for the business's cloud service, kept as files beside the
// local copies: for a copy named N, "N.enc" (the copy as one Fernet token, the key never leaving
// this machine) and "N.json" (the job: file, origin, server, terminal, checksum, state, message).
// A job file is always replaced whole; "N.enc" is written beside and renamed, so no file under a
// final name is ever partial. Uploads go only over HTTPS, one job at a time in name order, and a
// job is done only once the service confirmed the checksum of what it received.
//
// Places come from `config` at each call: the queue folder is the absolute `backups.destino_local`
// followed by ".nube"; the key file is "certs/backup_nube.key" beside the absolute
// `database.ruta`, protected by `proteccion` (a plain key file, such as an exported one, is read
// as it is). Never logs the key or the token.
class CloudBackup : public IColaBackupNube {
public:
    static constexpr const char* ARCHIVO_CLAVE = "backup_nube.key";
    static constexpr const char* MENSAJE_SIN_SESION =
        "Esta PC no inició sesión en la cuenta del negocio en la nube: no se puede preparar el backup.";
    static constexpr const char* MENSAJE_SOLO_HTTPS = "El backup en la nube requiere una conexión HTTPS.";
    static constexpr const char* MENSAJE_PENDIENTE = "Pendiente de subir";
    static constexpr const char* MENSAJE_SUBIDO = "Local + nube";
    static constexpr const char* MENSAJE_SIN_CONFIRMAR = "El servidor no confirmó la integridad del backup.";
    static constexpr const char* MENSAJE_REINTENTO = "No se pudo subir; se reintentará automáticamente.";
    static constexpr const char* ESTADO_SOLO_LOCAL = "Solo local";
    static constexpr const char* ESTADO_ILEGIBLE = "No se pudo leer el estado de la nube";

    // `config` and `cuenta` must outlive the object; `config` may be the live one or a copy.
    CloudBackup(const AppConfig& config, const ICuentaPortal& cuenta, ProteccionDatos proteccion);

    std::filesystem::path carpeta_cola() const;
    std::filesystem::path archivo_clave() const;

    // The key (44 characters): created first, protected, when the terminal has none. DomainError
    // when it cannot be created or read back as a key of the format.
    std::string clave() const;

    // Encrypts the local copy at `ruta` into the queue and writes its job. Nothing when the copy
    // is queued already. DomainError when the terminal is not signed in, the service's address is
    // not HTTPS, or the key, the encryption or the job cannot be written.
    void encolar(const std::string& ruta) override;

    // The cloud state of a local copy, from its file name only: "Solo local" (no job), "Local +
    // nube" (uploaded), else the job's message; ESTADO_ILEGIBLE for a job that cannot be read.
    std::string estado(const std::string& ruta) const;

    // One upload pass: nothing without the cloud option or a token; then each pending job of this
    // server and terminal in name order, ending at the first failure (its job keeps the failure's
    // message). DomainError when a job cannot be read (the later ones wait for the next pass).
    void enviar_pendientes();

private:
    const AppConfig& config_;
    const ICuentaPortal& cuenta_;
    ProteccionDatos proteccion_;
};

}  // namespace varnel
