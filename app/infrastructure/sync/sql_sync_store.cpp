/*
 * Gives the sync one object through which to reach its database work. Cursors go to
 * checkpoint_store, re-sync marks to pendientes_store, the rows and bodies to send to
 * sync_queries, and the company push to empresa_sync. All but firma use the same ctx_, so a cursor
 * or a cleared mark can be saved together with the work it records. Cursor and mark changes wait
 * for the caller's commit, whereas sincronizar_empresa commits by itself.
 */
#include "infrastructure/sync/sql_sync_store.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/sync/checkpoint_store.h"
#include "infrastructure/sync/empresa_sync.h"
#include "infrastructure/sync/pendientes_store.h"
#include "infrastructure/sync/sync_queries.h"

namespace varnel {

namespace q = sync_queries;
using Json = SqlSyncStore::Json;

int64_t SqlSyncStore::leer_checkpoint(std::string_view clave) { return checkpoint_store::leer(ctx_, clave); }

void SqlSyncStore::avanzar_checkpoint(std::string_view clave, int64_t valor) {
    checkpoint_store::avanzar(ctx_, clave, valor);
}

// Opens the write transaction if needed through marcar, so the caller has to commit afterwards for
// the mark to last.
void SqlSyncStore::marcar_pendiente(std::string_view entidad, int64_t id_local) {
    pendientes_store::marcar(ctx_, entidad, id_local);
}

std::vector<MarcaPendiente> SqlSyncStore::marcas_pendientes(std::string_view entidad) {
    return pendientes_store::listar_marcas(ctx_, entidad);
}

// leidas must be the marks that marcas_pendientes gave before the push; marks read again
// afterwards would also clear changes that were not sent.
void SqlSyncStore::limpiar_enviadas(std::string_view entidad, const std::vector<MarcaPendiente>& leidas) {
    pendientes_store::limpiar_enviadas(ctx_, entidad, leidas);
}

std::vector<Json> SqlSyncStore::ventas_pendientes(int64_t desde_id, int64_t limite) {
    return q::ventas_pendientes(ctx_, desde_id, limite);
}

std::vector<Json> SqlSyncStore::ventas_por_id_local(const std::vector<int64_t>& ids) {
    return q::ventas_por_id_local(ctx_, ids);
}

std::vector<int64_t> SqlSyncStore::ids_ventas_recientes(int64_t hasta_id, int dias) {
    return q::ids_ventas_recientes(ctx_, hasta_id, dias);
}

std::vector<Json> SqlSyncStore::compras_pendientes(int64_t desde_id, int64_t limite) {
    return q::compras_pendientes(ctx_, desde_id, limite);
}

std::vector<Json> SqlSyncStore::compras_por_id_local(const std::vector<int64_t>& ids) {
    return q::compras_por_id_local(ctx_, ids);
}

std::vector<Json> SqlSyncStore::movimientos_caja_pendientes(int64_t desde_id, int64_t limite) {
    return q::movimientos_caja_pendientes(ctx_, desde_id, limite);
}

// Takes the same terminal identity as cuerpo_catalogo, so both calls need the same terminal and
// company settings for the signature to belong to that body.
int64_t SqlSyncStore::firma_catalogo(const TerminalConfig& terminal, const EmpresaConfig& empresa) {
    return q::firma_catalogo(ctx_, q::identidad_terminal(terminal, empresa));
}

Json SqlSyncStore::cuerpo_catalogo(const TerminalConfig& terminal, const EmpresaConfig& empresa) {
    // Reads the catalogue from the database first and then builds the body from it and the
    // terminal's identity; cuerpo_cajas follows the same two steps.
    return q::cuerpo_catalogo(q::catalogo_completo(ctx_), q::identidad_terminal(terminal, empresa));
}

Json SqlSyncStore::cuerpo_cajas(const TerminalConfig& terminal, const EmpresaConfig& empresa) {
    return q::cuerpo_cajas(q::cajas_recientes(ctx_), q::identidad_terminal(terminal, empresa));
}

// Works on the given body alone and does not touch the database.
int64_t SqlSyncStore::firma(const Json& cuerpo) { return q::firma(cuerpo); }

void SqlSyncStore::sincronizar_empresa(ISyncClient& cliente, const std::string& token, const EmpresaConfig& empresa,
                                       const std::string& destino) {
    // Calls the cloud client and then commits ctx_, so other changes pending on the context are
    // committed too; call it when those are complete.
    empresa_sync::sincronizar_empresa(ctx_, cliente, token, empresa, destino);
}

}  // namespace varnel
