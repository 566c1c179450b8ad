#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/config/secciones.h"
#include "domain/sync/sync_client.h"

namespace varnel {

class Contexto;

// The bodies that the sync pushes to the cloud service, read straight from the tables (no domain
// records) on the sync worker's context; they only read. Members go in a fixed order; money,
// quantities and prices are JSON numbers with the stored value; stored moments are ISO 8601 UTC
// without zone ("2024-03-15T12:00:00", ".ffffff" when the fraction is not zero); a purchase's
// date is "YYYY-MM-DD"; a missing optional value is null.
namespace sync_queries {

using Json = ISyncClient::Json;

// Sales with their lines and their payments added up per medium. A batch takes three statements
// (sales, every line, every payment), whatever its size.
std::vector<Json> ventas_pendientes(Contexto& ctx, int64_t desde_id, int64_t limite);
// Those sales in id order; ids without a row are left out. No statement for an empty list.
std::vector<Json> ventas_por_id_local(Contexto& ctx, const std::vector<int64_t>& ids);
// Ids up to `hasta_id` of the sales dated at or after now (UTC) minus `dias` days, ascending.
std::vector<int64_t> ids_ventas_recientes(Contexto& ctx, int64_t hasta_id, int dias = 90);

std::vector<Json> compras_pendientes(Contexto& ctx, int64_t desde_id, int64_t limite);
std::vector<Json> compras_por_id_local(Contexto& ctx, const std::vector<int64_t>& ids);

std::vector<Json> movimientos_caja_pendientes(Contexto& ctx, int64_t desde_id, int64_t limite);

// The cash registers opened at or after now (UTC) minus `dias` days, plus every open one, by id.
Json cajas_recientes(Contexto& ctx, int dias = 90);

// `productos` (every product, by id) and `clientes` (every customer, by id, with `saldo`).
Json catalogo_completo(Contexto& ctx);

// Which terminal a catalogue or register snapshot comes from: its depot and the business's
// default point of sale, both null without a depot (the cloud takes both or neither).
struct IdentidadTerminal {
    std::optional<int64_t> deposito_id;
    std::optional<int64_t> punto_venta;
};
IdentidadTerminal identidad_terminal(const TerminalConfig& terminal, const EmpresaConfig& empresa);

// The catalogue body: `productos`, `clientes`, `deposito_id`, `punto_venta`.
Json cuerpo_catalogo(Json catalogo, const IdentidadTerminal& identidad);
// The register snapshot body: `deposito_id`, `punto_venta`, `cajas`.
Json cuerpo_cajas(Json cajas, const IdentidadTerminal& identidad);

// The 56-bit signature of a whole body: the first 7 bytes (big-endian) of the SHA-256 of its
// JSON text with the keys of every object sorted, no blanks and non-ASCII characters as they are.
int64_t firma(const Json& cuerpo);
// That JSON text.
std::string texto_canonico(const Json& cuerpo);

// firma(cuerpo_catalogo(catalogo_completo(ctx), identidad)) and the text it signs, read in the
// same three statements but written straight from the rows, without building the body: a cycle
// builds the body only when this signature changed.
int64_t firma_catalogo(Contexto& ctx, const IdentidadTerminal& identidad);
std::string texto_canonico_catalogo(Contexto& ctx, const IdentidadTerminal& identidad);

}  // namespace sync_queries
}  // namespace varnel
