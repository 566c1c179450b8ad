#pragma once

#include <string>
#include <vector>

#include "domain/arca/documento_fiscal.h"

namespace varnel {

// The agency's QR verification address; the voucher's data goes in its query key "p".
inline constexpr const char* DIRECCION_QR_ARCA = "https://www.arca.gob.ar/fe/qr/";

// What every representation of a voucher shares.
struct DatosRepresentacion {
    std::vector<std::string> lineas{};
    std::string qr{};
    std::string titulo{};
};

// Validates `documento` and builds its lines, QR address and title. A missing or inconsistent
// field is ComprobanteInvalidoError "La instantánea fiscal está incompleta o es inconsistente";
// nothing partial is returned.
DatosRepresentacion datos_representacion(const DocumentoFiscal& documento);

// The QR payload: compact JSON in the agency's key order, decimals with their own digits.
// Raises as datos_representacion.
std::string payload_qr(const DocumentoFiscal& documento);

// Rich text of the document: Arial 10 pt, one paragraph per line, then the image resource
// "fiscal:qr" at 150 x 150 (the caller registers it). Raises as datos_representacion.
std::string html_documento(const DocumentoFiscal& documento);

}  // namespace varnel
