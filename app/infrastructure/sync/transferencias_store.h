#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "domain/sync/transferencias_store.h"

namespace varnel {

class Contexto;

// The local copy of the transfers between depots (`transferencias_stock` and its lines), as
// functions over a data base context given by the caller. Each stages its writes and never
// commits; times come from the context's clock.
namespace transferencias_store {

using Json = ISyncClient::Json;

// One transfer of the cloud's listing: inserted with its lines when its cloud id is new and this
// depot is its origin in "pendiente_envio" ("origen", "por_enviar") or its destination in
// "en_transito" ("destino", "por_recibir"); otherwise nothing is written and the answer is false.
bool registrar_desde_portal(Contexto& ctx, const Json& datos, std::optional<int64_t> deposito_id);
// Every open transfer whose cloud id is not listed becomes "cancelada"; `reportada` stays.
int64_t cancelar_ausentes(Contexto& ctx, const std::set<int64_t>& ids_vigentes);
std::vector<Transferencia> pendientes_de_reportar(Contexto& ctx);
std::vector<LineaTransferencia> items_de(Contexto& ctx, int64_t transferencia_id);
void marcar_reportada(Contexto& ctx, int64_t transferencia_id);

std::optional<Transferencia> obtener(Contexto& ctx, int64_t transferencia_id);
std::vector<TransferenciaVista> listar(Contexto& ctx, bool solo_abiertas);
void confirmar_item(Contexto& ctx, int64_t item_id, const Decimal& cantidad);
bool resolver(Contexto& ctx, int64_t transferencia_id, std::string_view estado_previo, std::string_view estado,
              bool reportada);

}  // namespace transferencias_store
}  // namespace varnel
