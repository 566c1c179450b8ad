/*
 * Logs backup runs and lists the latest ones. registrar takes the time from the context and
 * returns the entry built from what it bound, without a second query; listar_recientes maps rows
 * by their position in COLUMNAS.
 */
#include "infrastructure/repositories/sql_backup_repository.h"

#include <algorithm>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {
constexpr const char* COLUMNAS =
    "SELECT id, fecha, ruta, tamano_bytes, tipo, estado, detalle_error FROM backups_log ";

BackupLogEntry leer_entrada(const Sentencia& s) {
    return BackupLogEntry{s.entero(0), s.instante(1), s.texto(2),         s.entero(3),
                          s.texto(4),  s.texto(5),    s.texto_opcional(6)};
}
}  // namespace

BackupLogEntry SqlBackupRepository::registrar(const std::string& ruta, int64_t tamano_bytes,
                                              const std::string& tipo, const std::string& estado,
                                              const std::optional<std::string>& detalle_error) {
    // Kept in a local so that the row and the returned entry share one instant.
    const InstanteUtc ahora = ctx_.ahora_utc();
    ctx_.preparar("INSERT INTO backups_log (fecha, ruta, tamano_bytes, tipo, estado, detalle_error) "
                  "VALUES (?, ?, ?, ?, ?, ?)")
        .vincular_todos(ahora, ruta, tamano_bytes, tipo, estado, detalle_error)
        .ejecutar();
    return BackupLogEntry{ctx_.ultimo_id(), ahora, ruta, tamano_bytes, tipo, estado,
                          almacenado::texto(detalle_error)};
}

std::vector<BackupLogEntry> SqlBackupRepository::listar_recientes(int limite) {
    auto s = ctx_.preparar(std::string(COLUMNAS) + "ORDER BY fecha DESC, id DESC LIMIT ?");
    // A negative limit becomes 0, so listar_recientes(-1) gives an empty list. SQLite, for one,
    // takes a negative LIMIT as no limit at all.
    s.vincular(1, std::max(limite, 0));
    return leer_filas(s, leer_entrada);
}

}  // namespace varnel
