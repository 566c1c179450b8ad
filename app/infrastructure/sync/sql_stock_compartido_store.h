/*
 * Declares the shared-stock store whose methods all work on one borrowed database context, so
 * stock changes and the cursors that record them can share a transaction.
 */
#pragma once

#include "domain/sync/stock_compartido_store.h"

namespace varnel {

// A forward declaration is enough, since only a reference is held; the persistence header stays in
// the .cpp.
class Contexto;

// The shared-stock store on one data base context (stock_compartido_store and checkpoint_store).
class SqlStockCompartidoStore : public IStockCompartidoStore {
public:
    explicit SqlStockCompartidoStore(Contexto& contexto) : ctx_(contexto) {}

    int64_t ultimo_id_local() override;
    CantidadesPorCodigo stock_por_codigo() override;
    SaldoLocal saldo_local() override;
    std::vector<Json> movimientos_locales_pendientes(int64_t desde_id, int64_t limite) override;
    CantidadesPorCodigo deltas_locales_pendientes(int64_t desde_id) override;
    bool llevar_a(const std::string& codigo, const Decimal& objetivo, const std::string& motivo) override;
    bool aplicar_remoto(const Json& movimiento) override;
    int64_t contar_pendientes() override;
    int64_t aplicar_pendientes() override;
    int64_t leer_checkpoint(std::string_view clave) override;
    std::map<std::string, int64_t> leer_checkpoints(const std::vector<std::string>& claves) override;
    void avanzar_checkpoint(std::string_view clave, int64_t valor) override;
    void iniciar_escritura() override;

private:
    // Not owned: the context must outlive the store, and other code using it shares the same
    // transaction.
    Contexto& ctx_;
};

}  // namespace varnel
