#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/sync/stock_compartido_store.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

class Contexto;

// The local side of a depot's shared stock, as functions over a data base context given by the
// caller. Each stages its writes and never commits. Products match across terminals by
// `codigo_interno`; every stock change is one statement against the stored value (negative stock
// allowed) plus one movement in the log.
namespace stock_compartido_store {

using Json = ISyncClient::Json;

int64_t ultimo_id_local(Contexto& ctx);
CantidadesPorCodigo stock_por_codigo(Contexto& ctx);
// The highest movement id and the stock of every product, read by one statement (one snapshot).
SaldoLocal saldo_local(Contexto& ctx);
std::vector<Json> movimientos_locales_pendientes(Contexto& ctx, int64_t desde_id, int64_t limite);
CantidadesPorCodigo deltas_locales_pendientes(Contexto& ctx, int64_t desde_id);
bool llevar_a(Contexto& ctx, const std::string& codigo, const Decimal& objetivo, const std::string& motivo);
bool aplicar_remoto(Contexto& ctx, const Json& movimiento);
int64_t contar_pendientes(Contexto& ctx);
int64_t aplicar_pendientes(Contexto& ctx);

// The moment of a remote movement's ISO 8601 `fecha`: with a zone ("Z" or an offset) converted to
// UTC, without one taken as UTC. RespuestaSyncInvalidaError when it cannot be read.
InstanteUtc fecha_remota(const std::string& texto);

}  // namespace stock_compartido_store
}  // namespace varnel
