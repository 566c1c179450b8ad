/*
 * Connects the backups part of the settings page with BackupService and with the operations
 * supplied in d_.operaciones, some of which may be absent. The history is loaded at construction,
 * then refreshed by a timer and after a backup attempt. Recovering writes a decrypted copy to
 * another file, while restoring replaces the data base in use and ends by relaunching the program.
 * Both of these, and the key export, check the permission before opening a file dialog.
 */
#include "ui/controllers/configuracion/backup_controller.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <spdlog/spdlog.h>

#include "domain/config/app_config.h"
#include "domain/exceptions/errores.h"
#include "services/autorizacion.h"
#include "services/backup_service.h"
#include "ui/backup_scheduler.h"
#include "ui/mensajes.h"
#include "ui/textos_fecha.h"
#include "ui/views/configuracion/configuracion_view.h"

namespace varnel {

namespace {

QString q(const std::string& texto) { return QString::fromStdString(texto); }
// Reads what() as UTF-8, so accented messages appear correctly only if they were written in that
// encoding.
QString q(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Uses Qt's encoding for file names because std::filesystem::path reads a narrow string in the
// system's native encoding, which on Windows may not be UTF-8.
std::filesystem::path ruta_de(const QString& archivo) {
    return std::filesystem::path(QFile::encodeName(archivo).toStdString());
}

const QString SIN_PERMISO = QStringLiteral("Sin permiso");
const QString FILTRO_BACKUP = QStringLiteral("Backup cifrado (*.enc);;Todos (*)");
const QString FILTRO_CLAVE = QStringLiteral("Clave (*.key)");

// "12.5 KB": the size in KiB with one decimal, rounded half up; "—" for an empty size.
QString texto_tamano(int64_t bytes) {
    if (bytes <= 0) return QStringLiteral("—");
    // Works in tenths of a KiB; adding 512, half the divisor, does the rounding. 12800 bytes give
    // (128000 + 512) / 1024 = 125, shown as "12.5 KB"; 1588 bytes give 16392 / 1024 = 16, shown as
    // "1.6 KB".
    const int64_t decimos = (bytes * 10 + 512) / 1024;
    return QString::number(decimos / 10) + QLatin1Char('.') + QString::number(decimos % 10) + QStringLiteral(" KB");
}

}  // namespace

BackupController::BackupController(DependenciasBackupController deps, QObject* parent)
    : QObject(parent), d_(std::move(deps)) {
    // deps has been moved from by now, so the view is reached through d_.
    ConfiguracionView* v = &d_.view;
    connect(v, &ConfiguracionView::respaldar_ahora, this, &BackupController::on_respaldar_ahora);
    connect(v, &ConfiguracionView::guardar_backups, this, &BackupController::on_guardar);
    connect(v, &ConfiguracionView::exportar_clave_backup, this, &BackupController::on_exportar_clave);
    connect(v, &ConfiguracionView::recuperar_backup_nube, this, &BackupController::on_recuperar_backup);
    connect(v, &ConfiguracionView::restaurar_backup_solicitado, this, &BackupController::on_restaurar_backup);
    cargar_configuracion();
    // Built at login: no supervisor code is asked for the first rows either.
    refrescar_historial(false);
    refresco_.setInterval(INTERVALO_REFRESCO_MS);
    // The timer refreshes with elevation suspended, so a supervisor code is not requested while
    // nobody has asked for anything.
    connect(&refresco_, &QTimer::timeout, this, [this] { refrescar_historial(false); });
    refresco_.start();
}

// An explicit reload, unlike the timer, leaves elevation available.
void BackupController::recargar() { refrescar_historial(true); }

// Gives the cells in the order date, path, size and state. The cloud state is looked up by path
// and only for successful entries; without a lookup function they read "Solo local". Other entries
// show their error detail, or just the prefix if there is none.
QStringList BackupController::fila_historial(const BackupLogEntry& entrada, const IZonaHoraria& zona,
                                             const std::function<std::string(const std::string&)>& estado_nube) {
    QString estado;
    if (entrada.estado == BackupService::ESTADO_OK) {
        estado = estado_nube ? q(estado_nube(entrada.ruta)) : QStringLiteral("Solo local");
    } else {
        estado = QStringLiteral("Error: ") + q(entrada.detalle_error.value_or(""));
    }
    return {fecha_hora_texto(zona.a_local(entrada.fecha)), q(entrada.ruta), texto_tamano(entrada.tamano_bytes),
            estado};
}

void BackupController::cargar_configuracion() {
    // Works on a copy of the backups section, so the four values shown come from the same reading.
    const BackupsConfig backups = d_.backup_service.config().copia(&AppConfig::backups);
    d_.view.cargar_info_backups(q(backups.frecuencia), q(backups.hora), q(backups.destino_local),
                                backups.destino_externo == "nube");
}

void BackupController::refrescar_historial(bool con_elevacion) {
    QList<QStringList> filas;
    try {
        // Elevation stays suspended while this object lives, that is, until the try block ends,
        // also when it ends by an exception. It must therefore be declared outside the if, whose
        // scope would end before the history is read.
        std::optional<Autorizador::SinElevacion> suspension;
        if (!con_elevacion) suspension.emplace(d_.autorizador);
        for (const BackupLogEntry& e : d_.backup_service.listar_historial(d_.usuario))
            filas.append(fila_historial(e, d_.zona_horaria, d_.operaciones.estado_nube));
    } catch (const PermisoDenegadoError&) {
        // A denial is silent and keeps the rows on screen, since the timer also comes through
        // here.
        return;
    } catch (const std::exception& e) {
        // Only logged: a dialog would come back on each timer tick for as long as the failure
        // lasted.
        spdlog::warn("No se pudo leer el historial de backups: {}", e.what());
        return;
    }
    d_.view.refrescar_historial_backups(filas);
}

// Tests the permission by reading a single history entry and discarding it, so the answer follows
// the service's own check. Only a denial gives false; another exception reaches the caller.
bool BackupController::tiene_permiso(bool avisar) {
    try {
        d_.backup_service.listar_historial(d_.usuario, 1);
        return true;
    } catch (const PermisoDenegadoError& e) {
        if (avisar) mensajes().advertencia(&d_.view, SIN_PERMISO, q(e));
    }
    return false;
}

// Returns both paths or none: cancelling either dialog abandons the whole choice, so callers need
// no check for a half-made one.
std::optional<std::pair<QString, QString>> BackupController::elegir_backup_y_clave() {
    const auto archivo = mensajes().elegir_archivo_abrir(&d_.view, QStringLiteral("Backup descargado del portal"),
                                                         FILTRO_BACKUP);
    if (!archivo || archivo->isEmpty()) return std::nullopt;
    const auto clave = mensajes().elegir_archivo_abrir(&d_.view, QStringLiteral("Clave de recuperación"), FILTRO_CLAVE);
    if (!clave || clave->isEmpty()) return std::nullopt;
    return std::pair{*archivo, *clave};
}

void BackupController::on_respaldar_ahora() {
    try {
        d_.backup_service.respaldar_ahora(d_.usuario);
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&d_.view, SIN_PERMISO, q(e));
        return;
    } catch (const std::exception& e) {
        mensajes().advertencia(&d_.view, QStringLiteral("No se pudo respaldar"), q(e));
        // The history can hold failed entries, so it is read again after a failure too.
        refrescar_historial(true);
        return;
    }
    // The scheduler is optional. Pending uploads are requested before the cloud state is read for
    // the message below.
    if (d_.backup_scheduler) d_.backup_scheduler->subir_pendientes();
    mensajes().informacion(&d_.view, QStringLiteral("Backup completado"), q(d_.backup_service.ultimo_estado_nube()));
    refrescar_historial(true);
}

void BackupController::on_guardar(const BackupsConfig& datos) {
    try {
        d_.backup_service.guardar_config(d_.usuario, datos);
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&d_.view, SIN_PERMISO, q(e));
        return;
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo guardar la configuración de backups: {}", e.what());
        mensajes().advertencia(&d_.view, QStringLiteral("No se pudo guardar"), q(e));
        return;
    }
    // Runs only after the save succeeded, so the scheduler is not reprogrammed for a refused
    // configuration.
    if (d_.backup_scheduler) d_.backup_scheduler->reprogramar();
    // Fills the page from the service's configuration rather than from datos, so it shows what is
    // actually in force.
    cargar_configuracion();
    mensajes().informacion(&d_.view, QStringLiteral("Guardado"), QStringLiteral("La configuración de backups se actualizó."));
}

void BackupController::on_exportar_clave() {
    // Without permission this ends with no dialog and no message, as in on_recuperar_backup.
    if (!tiene_permiso(false)) return;
    const auto destino =
        mensajes().elegir_archivo_guardar(&d_.view, QStringLiteral("Guardar clave fuera de esta computadora"),
                                          QStringLiteral("varnel_recuperacion.key"), FILTRO_CLAVE);
    if (!destino || destino->isEmpty()) return;
    try {
        // Calling an empty std::function would throw std::bad_function_call; this check puts a
        // readable reason in the log instead. The user sees the fixed text of the handler in
        // either case.
        if (!d_.operaciones.exportar_clave) throw DomainError("La exportación de la clave no está disponible.");
        d_.operaciones.exportar_clave(ruta_de(*destino));
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo exportar la clave de recuperación: {}", e.what());
        mensajes().advertencia(&d_.view, QStringLiteral("No se pudo exportar"),
                               QStringLiteral("Elegí un archivo nuevo en una ubicación donde puedas guardar."));
        return;
    }
    mensajes().informacion(&d_.view, QStringLiteral("Clave exportada"),
                           QStringLiteral("Conservá esta clave en un lugar seguro, fuera de esta computadora. No la "
                                          "compartas: permite abrir tus backups."));
}

void BackupController::on_recuperar_backup() {
    if (!tiene_permiso(false)) return;
    const auto elegidos = elegir_backup_y_clave();
    if (!elegidos) return;
    // These names refer to the pair inside elegidos, which has to stay alive until the operation
    // has used them.
    const auto& [archivo, clave] = *elegidos;
    const auto destino =
        mensajes().elegir_archivo_guardar(&d_.view, QStringLiteral("Guardar copia recuperada (archivo nuevo)"),
                                          QStringLiteral("recuperado.db"), QStringLiteral("Base de datos (*.db)"));
    if (!destino || destino->isEmpty()) return;
    try {
        if (!d_.operaciones.recuperar_backup) throw DomainError("El descifrado de backups no está disponible.");
        // The result goes to the chosen destination and the data base in use is not replaced, so
        // the refresh timer keeps running, unlike in a restore.
        d_.operaciones.recuperar_backup(ruta_de(archivo), ruta_de(clave), ruta_de(*destino));
    } catch (const std::exception& e) {
        spdlog::warn("No se pudo recuperar el backup descargado: {}", e.what());
        mensajes().advertencia(&d_.view, QStringLiteral("No se pudo recuperar"),
                               QStringLiteral("Revisá que la clave corresponda al backup y que el archivo de destino "
                                              "no exista. La base en uso no se modificó."));
        return;
    }
    mensajes().informacion(&d_.view, QStringLiteral("Copia recuperada"),
                           QStringLiteral("Se descifró y verificó la copia. La base en uso no se reemplazó."));
}

// Asks for permission, the two files and a confirmation, in that order, and changes nothing until
// all are given. From then on there are two ways out: the program is relaunched, or the restore
// failed with the container still open and the page goes on working.
void BackupController::on_restaurar_backup() {
    if (!tiene_permiso(true)) return;
    const auto elegidos = elegir_backup_y_clave();
    if (!elegidos) return;
    const auto& [archivo, clave] = *elegidos;
    const QString pregunta = QStringLiteral(
        "Esto reemplaza la base de datos de esta PC por la del backup elegido — ventas, productos, clientes y usuarios "
        "quedan como estaban en ese backup, y Varnel se va a cerrar y volver a abrir. La configuración de esta PC "
        "(impresora, ARCA, Mercado Pago) no se toca.\n\n"
        "Se guarda automáticamente un respaldo de seguridad de la base actual antes de reemplazarla, por si fue un "
        "error.\n\n"
        "¿Continuar?");
    if (!mensajes().pregunta(&d_.view, QStringLiteral("Restaurar backup"), pregunta, false)) return;

    // Nothing may read the data base while it is replaced.
    refresco_.stop();
    try {
        // The check is inside the try so that an absent operation takes the same path as a failed
        // one, including the restart of the timer.
        if (!d_.operaciones.restaurar) throw DomainError("La restauración de backups no está disponible.");
        d_.operaciones.restaurar(ruta_de(archivo), ruta_de(clave));
    } catch (const std::exception& e) {
        spdlog::error("Falló la restauración del backup: {}", e.what());
        mensajes().advertencia(&d_.view, QStringLiteral("No se pudo restaurar"),
                               QStringLiteral("Revisá que la clave corresponda al backup elegido. La base en uso no se "
                                              "modificó.\n\nDetalle técnico: ") +
                                   q(e));
        // A closed composition root cannot serve this process any longer: a new one takes over.
        if (d_.operaciones.container_cerrado && d_.operaciones.container_cerrado()) {
            relanzar_y_salir();
            return;
        }
        // The container is still open here, so the periodic refresh stopped before the attempt can
        // resume.
        refresco_.start();
        return;
    }
    spdlog::warn("Restauración de backup solicitada desde la pestaña Backups");
    // The timer stays stopped on purpose: quitting only asks the event loop to end, and a tick
    // could otherwise still read the history.
    relanzar_y_salir();
}

// Starts the new instance first and then leaves this one. A failed relaunch is logged and
// explained but does not prevent the exit, because the callers come here when this process should
// not continue.
void BackupController::relanzar_y_salir() {
    try {
        if (d_.operaciones.relanzar) d_.operaciones.relanzar();
    } catch (const std::exception& e) {
        spdlog::error("No se pudo volver a abrir Varnel: {}", e.what());
        mensajes().advertencia(&d_.view, QStringLiteral("Restaurar backup"),
                               QStringLiteral("Varnel se va a cerrar y no pudo volver a abrirse solo. Abrilo de "
                                              "nuevo.\n\nDetalle técnico: ") +
                                   q(e));
    }
    // The supplied exit function takes precedence; without one, the Qt application is asked to
    // quit.
    if (d_.operaciones.salir) {
        d_.operaciones.salir();
    } else {
        QCoreApplication::quit();
    }
}

}  // namespace varnel
