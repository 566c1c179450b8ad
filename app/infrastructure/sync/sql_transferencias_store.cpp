/*
 * Forwards each call on the transfers interface to the free function of the same name in
 * `transferencias_store`, adding the context as first argument. There is no logic or state of its
 * own here, so results and exceptions pass through unchanged.
 */
#include "infrastructure/sync/sql_transferencias_store.h"

#include "infrastructure/sync/transferencias_store.h"

namespace varnel {

namespace store = transferencias_store;

// The `store::` prefix is needed: inside the member the bare name would find the member itself and
// hide the free function.
bool SqlTransferenciasStore::registrar_desde_portal(const Json& datos, std::optional<int64_t> deposito_id) {
    return store::registrar_desde_portal(ctx_, datos, deposito_id);
}

int64_t SqlTransferenciasStore::cancelar_ausentes(const std::set<int64_t>& ids_vigentes) {
    return store::cancelar_ausentes(ctx_, ids_vigentes);
}

std::vector<Transferencia> SqlTransferenciasStore::pendientes_de_reportar() {
    return store::pendientes_de_reportar(ctx_);
}

std::vector<LineaTransferencia> SqlTransferenciasStore::items_de(int64_t transferencia_id) {
    return store::items_de(ctx_, transferencia_id);
}

void SqlTransferenciasStore::marcar_reportada(int64_t transferencia_id) {
    store::marcar_reportada(ctx_, transferencia_id);
}

std::optional<Transferencia> SqlTransferenciasStore::obtener(int64_t transferencia_id) {
    return store::obtener(ctx_, transferencia_id);
}

std::vector<TransferenciaVista> SqlTransferenciasStore::listar(bool solo_abiertas) {
    return store::listar(ctx_, solo_abiertas);
}

void SqlTransferenciasStore::confirmar_item(int64_t item_id, const Decimal& cantidad) {
    store::confirmar_item(ctx_, item_id, cantidad);
}

// Both states are string views, so swapping them would still compile: the previous state goes
// first, then the new one.
bool SqlTransferenciasStore::resolver(int64_t transferencia_id, std::string_view estado_previo,
                                      std::string_view estado, bool reportada) {
    return store::resolver(ctx_, transferencia_id, estado_previo, estado, reportada);
}

}  // namespace varnel
