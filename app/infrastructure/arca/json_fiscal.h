#pragma once

#include <nlohmann/json.hpp>

#include "domain/arca/instantanea_fiscal.h"
#include "domain/arca/solicitud_cae.h"

namespace varnel {

// The stored JSON forms of the fiscal records. Amounts are written as decimal texts with their
// own digits ("1210.00", "0.00"), never as JSON numbers; a whole `MonCotiz` is the integer 1.
// Readers take amounts as texts or numbers (a JSON number with a fraction is read from its
// shortest text) and refuse a missing key or a wrong type with ComprobanteInvalidoError
// "La instantánea fiscal está incompleta o es inconsistente".

// {"FeCabReq": {...}, "FeDetReq": {"FECAEDetRequest": [{...}]}}, optional lists omitted when
// empty (`Iva.AlicIva`, `CbtesAsoc.CbteAsoc`, `Tributos.Tributo`, `Opcionales.Opcional`,
// `Compradores.Comprador`).
nlohmann::json solicitud_a_json(const SolicitudCae& solicitud);
SolicitudCae solicitud_de_json(const nlohmann::json& json);
nlohmann::json detalle_a_json(const FECAEDetRequest& detalle);
FECAEDetRequest detalle_de_json(const nlohmann::json& json);

// The version-1 snapshot object.
nlohmann::json instantanea_a_json(const InstantaneaFiscal& instantanea);
InstantaneaFiscal instantanea_de_json(const nlohmann::json& json);

}  // namespace varnel
