/*
 * Appends audit entries and lists them by action and time range. registrar writes one row and
 * builds its result from the values it bound, while listar_por_accion reads rows through
 * leer_registro, which depends on the column order of COLUMNAS.
 */
#include "infrastructure/repositories/sql_auditoria_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {
constexpr const char* COLUMNAS =
    "SELECT id, usuario_id, accion, entidad, entidad_id, fecha, detalle_json FROM auditoria ";

RegistroAuditoria leer_registro(const Sentencia& s) {
    return RegistroAuditoria{s.entero(0),   s.entero(1),   s.texto(2),         s.texto(3),
                             s.entero(4),   s.instante(5), s.texto_opcional(6)};
}
}  // namespace

RegistroAuditoria SqlAuditoriaRepository::registrar(int64_t usuario_id, const std::string& accion,
                                                    const std::string& entidad, int64_t entidad_id,
                                                    const std::optional<DetalleAuditoria>& detalle) {
    // Read once, so that the returned entry carries the same instant that is bound to the row.
    const InstanteUtc ahora = ctx_.ahora_utc();
    const std::optional<std::string> json = detalle_json(detalle);
    // Here detalle_json comes before fecha, the reverse of COLUMNAS; the bound values follow this
    // list.
    ctx_.preparar("INSERT INTO auditoria (usuario_id, accion, entidad, entidad_id, detalle_json, fecha) "
                  "VALUES (?, ?, ?, ?, ?, ?)")
        .vincular_todos(usuario_id, accion, entidad, entidad_id, json, ahora)
        .ejecutar();
    return RegistroAuditoria{ctx_.ultimo_id(), usuario_id, accion, entidad, entidad_id, ahora,
                             almacenado::texto(json)};
}

std::vector<RegistroAuditoria> SqlAuditoriaRepository::listar_por_accion(const std::string& accion,
                                                                         InstanteUtc desde,
                                                                         InstanteUtc hasta) {
    // BETWEEN includes both ends, so an entry exactly at desde or hasta is listed. Entries with
    // the same instant are ordered by id.
    auto s = ctx_.preparar(std::string(COLUMNAS) + "WHERE accion = ? AND fecha BETWEEN ? AND ? ORDER BY fecha, id");
    s.vincular_todos(accion, desde, hasta);
    return leer_filas(s, leer_registro);
}

}  // namespace varnel
