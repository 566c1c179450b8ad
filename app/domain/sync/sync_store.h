#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/config/secciones.h"
#include "domain/sync/sync_client.h"
#include "domain/tiempo/tiempo.h"

namespace varnel {

class ISyncClient;

// One entry of the re-sync outbox as it was read.
struct MarcaPendiente {
    int64_t id_local = 0;
    InstanteUtc marcado_en;
    bool operator==(const MarcaPendiente&) const = default;
};

// What a sync cycle reads and writes in the local data base, on the cycle's own context: the
// checkpoints, the re-sync outbox of sales and purchases, the bodies it pushes and the company
// fields' fingerprints. Nothing here commits except `sincronizar_empresa`; the cycle's unit of work
// does.
class ISyncStore {
public:
    using Json = ISyncClient::Json;

    virtual ~ISyncStore() = default;

    // Checkpoints: 0 for a key never written.
    virtual int64_t leer_checkpoint(std::string_view clave) = 0;
    virtual void avanzar_checkpoint(std::string_view clave, int64_t valor) = 0;

    // The outbox ("ventas", "compras"): marking an entry again refreshes its moment.
    virtual void marcar_pendiente(std::string_view entidad, int64_t id_local) = 0;
    // Every mark of a kind, ascending by id.
    virtual std::vector<MarcaPendiente> marcas_pendientes(std::string_view entidad) = 0;
    // Removes the marks still as they were read; one marked again since stays.
    virtual void limpiar_enviadas(std::string_view entidad, const std::vector<MarcaPendiente>& leidas) = 0;

    // The rows above a cursor, ascending, at most `limite`; and rows by id (missing ones left out).
    virtual std::vector<Json> ventas_pendientes(int64_t desde_id, int64_t limite) = 0;
    virtual std::vector<Json> ventas_por_id_local(const std::vector<int64_t>& ids) = 0;
    // Ids up to `hasta_id` of the sales of the last `dias` days.
    virtual std::vector<int64_t> ids_ventas_recientes(int64_t hasta_id, int dias) = 0;
    virtual std::vector<Json> compras_pendientes(int64_t desde_id, int64_t limite) = 0;
    virtual std::vector<Json> compras_por_id_local(const std::vector<int64_t>& ids) = 0;
    virtual std::vector<Json> movimientos_caja_pendientes(int64_t desde_id, int64_t limite) = 0;

    // The whole-body pushes, with the terminal's identity taken from its depot and the business's
    // default point of sale. `firma_catalogo` is the signature of the catalogue body without
    // building it; `firma` signs any body.
    virtual int64_t firma_catalogo(const TerminalConfig& terminal, const EmpresaConfig& empresa) = 0;
    virtual Json cuerpo_catalogo(const TerminalConfig& terminal, const EmpresaConfig& empresa) = 0;
    virtual Json cuerpo_cajas(const TerminalConfig& terminal, const EmpresaConfig& empresa) = 0;
    virtual int64_t firma(const Json& cuerpo) = 0;

    // Pushes the company fields that changed since they were last sent to `destino` and commits
    // their fingerprints; lets SyncNoDisponibleError through with nothing stored.
    virtual void sincronizar_empresa(ISyncClient& cliente, const std::string& token, const EmpresaConfig& empresa,
                                     const std::string& destino) = 0;
};

}  // namespace varnel
