/*
 * Gives domain code access to transfers and their lines through an interface, tied to one data
 * base context chosen at construction. Every member acts on that context, so calls on one object
 * share whatever it holds.
 */
#pragma once

#include "domain/sync/transferencias_store.h"

namespace varnel {

class Contexto;

// The transfers between depots on one data base context (transferencias_store).
class SqlTransferenciasStore : public ITransferenciasStore {
public:
    explicit SqlTransferenciasStore(Contexto& contexto) : ctx_(contexto) {}

    bool registrar_desde_portal(const Json& datos, std::optional<int64_t> deposito_id) override;
    int64_t cancelar_ausentes(const std::set<int64_t>& ids_vigentes) override;
    std::vector<Transferencia> pendientes_de_reportar() override;
    std::vector<LineaTransferencia> items_de(int64_t transferencia_id) override;
    void marcar_reportada(int64_t transferencia_id) override;
    std::optional<Transferencia> obtener(int64_t transferencia_id) override;
    std::vector<TransferenciaVista> listar(bool solo_abiertas) override;
    void confirmar_item(int64_t item_id, const Decimal& cantidad) override;
    bool resolver(int64_t transferencia_id, std::string_view estado_previo, std::string_view estado,
                  bool reportada) override;

private:
    // A borrowed reference: it cannot be rebound, and the context must outlive this object.
    Contexto& ctx_;
};

}  // namespace varnel
