/*
 * Adapts the shared-stock interface to free functions that work on a database context. Stock calls
 * go to stock_compartido_store and named cursors to checkpoint_store, all with the same ctx_, so
 * they see each other's uncommitted writes and can belong to one transaction. The class keeps no
 * other state and offers no commit, so whoever owns the context decides when the work is made
 * permanent.
 */
#include "infrastructure/sync/sql_stock_compartido_store.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/sync/checkpoint_store.h"
#include "infrastructure/sync/stock_compartido_store.h"

namespace varnel {

namespace store = stock_compartido_store;

int64_t SqlStockCompartidoStore::ultimo_id_local() { return store::ultimo_id_local(ctx_); }
CantidadesPorCodigo SqlStockCompartidoStore::stock_por_codigo() { return store::stock_por_codigo(ctx_); }
SaldoLocal SqlStockCompartidoStore::saldo_local() { return store::saldo_local(ctx_); }

std::vector<SqlStockCompartidoStore::Json> SqlStockCompartidoStore::movimientos_locales_pendientes(int64_t desde_id,
                                                                                                 int64_t limite) {
    return store::movimientos_locales_pendientes(ctx_, desde_id, limite);
}

CantidadesPorCodigo SqlStockCompartidoStore::deltas_locales_pendientes(int64_t desde_id) {
    return store::deltas_locales_pendientes(ctx_, desde_id);
}

bool SqlStockCompartidoStore::llevar_a(const std::string& codigo, const Decimal& objetivo, const std::string& motivo) {
    return store::llevar_a(ctx_, codigo, objetivo, motivo);
}

bool SqlStockCompartidoStore::aplicar_remoto(const Json& movimiento) { return store::aplicar_remoto(ctx_, movimiento); }
int64_t SqlStockCompartidoStore::contar_pendientes() { return store::contar_pendientes(ctx_); }
int64_t SqlStockCompartidoStore::aplicar_pendientes() { return store::aplicar_pendientes(ctx_); }

// A result of 0 can mean a stored 0 or a name never written; the two cannot be told apart here.
int64_t SqlStockCompartidoStore::leer_checkpoint(std::string_view clave) { return checkpoint_store::leer(ctx_, clave); }

std::map<std::string, int64_t> SqlStockCompartidoStore::leer_checkpoints(const std::vector<std::string>& claves) {
    return checkpoint_store::leer_varios(ctx_, claves);
}

// Does not check that valor is higher than the stored one, so keeping a cursor from going back is
// up to the caller.
void SqlStockCompartidoStore::avanzar_checkpoint(std::string_view clave, int64_t valor) {
    checkpoint_store::avanzar(ctx_, clave, valor);
}

// Lets the caller open the write transaction before reading values it is about to replace, so that
// no other writer changes them in between.
void SqlStockCompartidoStore::iniciar_escritura() { ctx_.iniciar_escritura(); }

}  // namespace varnel
