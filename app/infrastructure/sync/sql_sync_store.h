/*
 * Binds the sync cycle's store interface to a single data base context, so domain code can run
 * without knowing about SQL. Every override works on that same context, which is the object's
 * whole state. Records to send can be asked for in two ways: in batches after a given id, or by a
 * list of local ids. Pending marks are read as a list, and a list of that same type is handed back
 * to clear them.
 */
#pragma once

#include "domain/sync/sync_store.h"

namespace varnel {

class Contexto;

// The sync cycle's store on one data base context: checkpoint_store, pendientes_store,
// sync_queries and empresa_sync.
class SqlSyncStore : public ISyncStore {
public:
    explicit SqlSyncStore(Contexto& contexto) : ctx_(contexto) {}

    int64_t leer_checkpoint(std::string_view clave) override;
    void avanzar_checkpoint(std::string_view clave, int64_t valor) override;
    void marcar_pendiente(std::string_view entidad, int64_t id_local) override;
    std::vector<MarcaPendiente> marcas_pendientes(std::string_view entidad) override;
    void limpiar_enviadas(std::string_view entidad, const std::vector<MarcaPendiente>& leidas) override;
    std::vector<Json> ventas_pendientes(int64_t desde_id, int64_t limite) override;
    std::vector<Json> ventas_por_id_local(const std::vector<int64_t>& ids) override;
    std::vector<int64_t> ids_ventas_recientes(int64_t hasta_id, int dias) override;
    std::vector<Json> compras_pendientes(int64_t desde_id, int64_t limite) override;
    std::vector<Json> compras_por_id_local(const std::vector<int64_t>& ids) override;
    std::vector<Json> movimientos_caja_pendientes(int64_t desde_id, int64_t limite) override;
    int64_t firma_catalogo(const TerminalConfig& terminal, const EmpresaConfig& empresa) override;
    Json cuerpo_catalogo(const TerminalConfig& terminal, const EmpresaConfig& empresa) override;
    Json cuerpo_cajas(const TerminalConfig& terminal, const EmpresaConfig& empresa) override;
    int64_t firma(const Json& cuerpo) override;
    void sincronizar_empresa(ISyncClient& cliente, const std::string& token, const EmpresaConfig& empresa,
                             const std::string& destino) override;

private:
    // Held by reference and not owned: the caller must keep the context alive longer than this
    // object.
    Contexto& ctx_;
};

}  // namespace varnel
