#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "domain/entities/producto.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/sync/confirmacion_en_portal.h"
#include "domain/sync/transferencias_store.h"
#include "domain/value_objects/decimal.h"
#include "services/autorizacion.h"
#include "services/stock_service.h"

namespace varnel {

// Quantity received of each line, by internal code.
using CantidadesRecibidas = std::map<std::string, Decimal>;

// Lists the transfers between depots known to this terminal and confirms their dispatch (stock
// out) or receipt (stock in). Every check runs before anything is written; in a depot that shares
// its stock the cloud service hears of the confirmation before any stock moves. Each operation
// reads the transfer fresh, since the sync cycle writes the same tables from its own context.
class TransferenciaStockService {
public:
    // `store` and `unit_of_work` share one data base context; `portal` may be null (no immediate
    // confirmation: the sync cycle reports every confirmation later).
    TransferenciaStockService(ITransferenciasStore& store, IProductoRepository& producto_repo,
                              StockService& stock_service, Autorizador& autorizador, IUnitOfWork& unit_of_work,
                              ConfirmacionEnPortal* portal);

    // All need "stock.ajustar"; the listing never asks for a supervisor code.
    std::vector<TransferenciaVista> listar(const Usuario& usuario, bool solo_abiertas = false);
    void confirmar_envio(const Usuario& usuario, int64_t transferencia_id);
    // A code missing from `recibido` is received whole.
    void confirmar_recepcion(const Usuario& usuario, int64_t transferencia_id, const CantidadesRecibidas& recibido);

private:
    // The open transfer of that role and state, else DatosInvalidosError.
    Transferencia pendiente(int64_t transferencia_id, const char* rol, const char* estado);
    // The product of each line, in line order; DatosInvalidosError naming every missing one.
    std::vector<Producto> resolver_productos(const std::vector<LineaTransferencia>& lineas);
    // Tells the cloud service when it must hear first; the new value of `reportada`.
    bool confirmar_en_portal(const Transferencia& transferencia, const std::vector<ConfirmacionEnPortal::Json>& items);
    // Moves the transfer out of its open state; a transfer that left it meanwhile is refused.
    void resolver(const Transferencia& transferencia, const char* estado, bool reportada);

    ITransferenciasStore& store_;
    IProductoRepository& productos_;
    StockService& stock_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    ConfirmacionEnPortal* portal_;
};

}  // namespace varnel
