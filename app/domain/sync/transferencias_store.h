#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/sync/sync_client.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// Roles of this terminal's depot in a transfer between depots.
inline constexpr char ROL_ORIGEN[] = "origen";    // it sends: confirming takes stock out
inline constexpr char ROL_DESTINO[] = "destino";  // it receives: confirming puts stock in

// Local states of a transfer.
inline constexpr char TRANSFERENCIA_POR_ENVIAR[] = "por_enviar";
inline constexpr char TRANSFERENCIA_ENVIADA[] = "enviada";
inline constexpr char TRANSFERENCIA_POR_RECIBIR[] = "por_recibir";
inline constexpr char TRANSFERENCIA_RECIBIDA[] = "recibida";
inline constexpr char TRANSFERENCIA_CANCELADA[] = "cancelada";
// The open states, in this order; the others are final.
inline constexpr std::array<std::string_view, 2> ESTADOS_ABIERTOS{TRANSFERENCIA_POR_ENVIAR, TRANSFERENCIA_POR_RECIBIR};

// A line of a transfer as the screen sees it.
struct ItemTransferencia {
    std::string codigo_interno;
    std::string nombre;
    Decimal cantidad{0};
    std::optional<Decimal> cantidad_confirmada;  // empty until confirmed here

    bool operator==(const ItemTransferencia&) const = default;
};

// A transfer with its lines in line order, as the screen sees it.
struct TransferenciaVista {
    int64_t id = 0;
    int64_t portal_id = 0;
    std::string rol;
    std::string estado;
    std::string deposito_origen;
    std::string deposito_destino;
    std::optional<std::string> nota;
    std::vector<ItemTransferencia> items;

    bool operator==(const TransferenciaVista&) const = default;
};

// A stored transfer, without its lines.
struct Transferencia {
    int64_t id = 0;
    int64_t portal_id = 0;
    std::string rol;
    std::string estado;
    std::string deposito_origen;
    std::string deposito_destino;
    std::optional<std::string> nota;
    bool reportada = true;

    bool operator==(const Transferencia&) const = default;
};

// A stored line of a transfer.
struct LineaTransferencia {
    int64_t id = 0;
    std::string codigo_interno;
    std::optional<std::string> codigo_barras;
    std::string nombre;
    Decimal cantidad{0};
    std::optional<Decimal> cantidad_confirmada;

    bool operator==(const LineaTransferencia&) const = default;
};

// The local copy of the transfers between depots that concern this terminal's depot, on one data
// base context. Nothing commits; the caller's unit of work does.
class ITransferenciasStore {
public:
    using Json = ISyncClient::Json;

    virtual ~ITransferenciasStore() = default;

    // Registers one transfer of the cloud's listing for the depot `deposito_id`: true when a row
    // was inserted; false when its cloud id is known already (never updated from a listing) or it
    // concerns this depot in no open role. A member of the wrong kind is RespuestaSyncInvalidaError.
    virtual bool registrar_desde_portal(const Json& datos, std::optional<int64_t> deposito_id) = 0;
    // Cancels the open transfers whose cloud id is not in `ids_vigentes`; gives how many.
    virtual int64_t cancelar_ausentes(const std::set<int64_t>& ids_vigentes) = 0;
    // The transfers whose last step the cloud does not know yet, by ascending id.
    virtual std::vector<Transferencia> pendientes_de_reportar() = 0;
    // The lines of a transfer, by ascending id.
    virtual std::vector<LineaTransferencia> items_de(int64_t transferencia_id) = 0;
    // The cloud knows the transfer's last step.
    virtual void marcar_reportada(int64_t transferencia_id) = 0;

    virtual std::optional<Transferencia> obtener(int64_t transferencia_id) = 0;
    // Newest first (descending id), each with its lines; only the open ones when asked.
    virtual std::vector<TransferenciaVista> listar(bool solo_abiertas) = 0;
    // The quantity confirmed here for a line.
    virtual void confirmar_item(int64_t item_id, const Decimal& cantidad) = 0;
    // Moves an open transfer to `estado` with `reportada` and the resolution time now. False,
    // with nothing written, when the transfer is no longer in `estado_previo`.
    virtual bool resolver(int64_t transferencia_id, std::string_view estado_previo, std::string_view estado,
                          bool reportada) = 0;
};

}  // namespace varnel
