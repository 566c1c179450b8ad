#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "domain/arca/item_instantanea_fiscal.h"
#include "domain/config/secciones.h"
#include "domain/entities/cliente.h"
#include "domain/entities/venta.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// The issuer as copied into a snapshot: the keys of the `empresa` section with their values.
using ValorEmisor = std::variant<std::string, int64_t, bool>;
using DatosEmisor = std::map<std::string, ValorEmisor>;

// Every key of the section.
DatosEmisor datos_emisor(const EmpresaConfig& empresa);
// The section the snapshot's issuer describes; a key it lacks (or holds with another type)
// keeps the section's default.
EmpresaConfig empresa_de_emisor(const DatosEmisor& emisor);
// The text of a key; "" when absent, an integer as its digits, a flag as "true"/"false".
std::string texto_emisor(const DatosEmisor& emisor, const std::string& clave);

struct ReceptorInstantanea {
    std::string razon_social{};
    std::optional<std::string> direccion{};
    std::string condicion_iva{};
    std::string tipo_doc{};
    std::optional<std::string> nro_doc{};

    friend bool operator==(const ReceptorInstantanea&, const ReceptorInstantanea&) = default;
};

struct PagoInstantanea {
    std::string nombre{};
    std::string monto{};  // decimal text

    friend bool operator==(const PagoInstantanea&, const PagoInstantanea&) = default;
};

// The historical snapshot of a voucher, version 1: what it shows, printed or saved, whatever
// changes later. Amounts are decimal texts.
struct InstantaneaFiscal {
    int version = 1;
    DatosEmisor emisor{};
    ReceptorInstantanea receptor{};
    std::optional<int64_t> venta_id{};
    int64_t usuario_id = 0;
    std::optional<std::string> fecha_venta{};  // ISO 8601 of the stored UTC time, no zone
    std::string cajero_nombre{};
    std::vector<PagoInstantanea> pagos{};
    std::string condicion_venta{};
    std::string descuento = "0.00";
    std::vector<ItemInstantaneaFiscal> items{};
    // Notes only.
    std::optional<std::string> motivo{};
    std::optional<std::string> original_clave{};

    friend bool operator==(const InstantaneaFiscal&, const InstantaneaFiscal&) = default;
};

// What the issue knows beyond the sale.
struct ContextoInstantanea {
    std::string cajero_nombre{};
    std::map<int64_t, std::string> nombres_formas_pago{};
};

// The snapshot of `venta` for `cliente`. Fails only as the sale's tax breakdown does
// (DatosInvalidosError).
InstantaneaFiscal capturar_instantanea(const Venta& venta, const Cliente& cliente,
                                       DatosEmisor emisor,
                                       const std::optional<ContextoInstantanea>& contexto =
                                           std::nullopt);

// The snapshot of a note: the invoice's with one item for the reason and the amount.
InstantaneaFiscal instantanea_de_nota(const InstantaneaFiscal& factura, const std::string& motivo,
                                      const Decimal& importe, int64_t usuario_id,
                                      const std::string& original_clave);

// ISO 8601 of a UTC moment without zone: "2026-03-05T17:07:09", with ".ffffff" when it has a
// fraction.
std::string iso_sin_zona(InstanteUtc momento);
// That text read back as a UTC moment (up to six fraction digits); none for anything else.
std::optional<InstanteUtc> instante_de_iso(std::string_view texto);

}  // namespace varnel
