#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "domain/sync/sync_client.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// Quantities by product internal code (the key that matches products across terminals).
using CantidadesPorCodigo = std::map<std::string, Decimal>;

// This terminal's stock as one read saw it: the highest stock-movement id and every product's
// stock, so that no movement is both inside the stock and above the id.
struct SaldoLocal {
    int64_t ultimo_id = 0;
    CantidadesPorCodigo stock;
};

// What the shared stock of a depot reads and writes in the local data base, on one context: the
// stock and its movement log, the parked movements of products missing here and the sync
// checkpoints. Nothing commits; the caller's unit of work does.
class IStockCompartidoStore {
public:
    using Json = ISyncClient::Json;

    virtual ~IStockCompartidoStore() = default;

    // The highest stock-movement id, 0 when there is none.
    virtual int64_t ultimo_id_local() = 0;
    // Every product's stock by its internal code.
    virtual CantidadesPorCodigo stock_por_codigo() = 0;
    // Both of the above in one read snapshot.
    virtual SaldoLocal saldo_local() = 0;
    // The movements of origin "local" above `desde_id`, ascending, at most `limite`, as upload
    // objects (`id_local`, `uuid`, `codigo_interno`, `delta`, `tipo`, `motivo`, `fecha`); one
    // without uuid is given a new random one first.
    virtual std::vector<Json> movimientos_locales_pendientes(int64_t desde_id, int64_t limite) = 0;
    // Per product code, the sum of the signed changes of the local movements above `desde_id`.
    virtual CantidadesPorCodigo deltas_locales_pendientes(int64_t desde_id) = 0;
    // False when no product has the code; else moves its stock to `objetivo` with a correction
    // movement ("conciliacion", "ajuste_positivo" or "ajuste_negativo") when it differs; true.
    virtual bool llevar_a(const std::string& codigo, const Decimal& objetivo, const std::string& motivo) = 0;
    // Applies a movement of another terminal of the depot once, or parks it when its product is
    // missing here. True when applied (now or before), false when parked. A member missing or a
    // date that cannot be read is RespuestaSyncInvalidaError.
    virtual bool aplicar_remoto(const Json& movimiento) = 0;
    // Parked movements.
    virtual int64_t contar_pendientes() = 0;
    // Applies the parked movements whose product now exists, by sequence; gives how many.
    virtual int64_t aplicar_pendientes() = 0;

    // Sync checkpoints: 0 for a key never written.
    virtual int64_t leer_checkpoint(std::string_view clave) = 0;
    // The given keys in one read; a key never written maps to 0.
    virtual std::map<std::string, int64_t> leer_checkpoints(const std::vector<std::string>& claves) = 0;
    virtual void avanzar_checkpoint(std::string_view clave, int64_t valor) = 0;

    // Starts the write transaction now (the writes of other connections wait until the caller
    // commits or rolls back), so that what is read next is what the coming writes change.
    virtual void iniciar_escritura() = 0;
};

}  // namespace varnel
