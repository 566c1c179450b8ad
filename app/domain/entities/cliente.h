#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/entities/enums.h"
#include "domain/value_objects/condicion_iva.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// Code that marked the system's final consumer before the flag existed.
inline constexpr const char* CODIGO_CONSUMIDOR_FINAL_LEGADO = "__CONSUMIDOR_FINAL__";

struct Cliente {
    std::optional<int64_t> id{};
    std::string razon_social{};
    CondicionIva condicion_iva = CondicionIva::CONSUMIDOR_FINAL;
    std::string tipo_doc = "DNI";
    std::optional<std::string> nro_doc{};
    std::optional<std::string> email{};
    std::optional<std::string> telefono{};
    std::optional<std::string> direccion{};
    bool activo = true;
    // Empty: no credit limit.
    std::optional<Decimal> limite_credito{};
    bool es_predeterminado = false;
    bool vende_a_cuenta_corriente = false;
    std::optional<std::string> codigo{};
    std::optional<std::string> nombre_fantasia{};
    std::optional<std::string> localidad{};
    std::optional<std::string> provincia{};
    std::optional<std::string> codigo_postal{};
    // Largest manual discount in percent (0 to 100).
    Decimal tope_descuento = Decimal(0);
    bool consumidor_final_sistema = false;

    // The flag, or the legacy code of older files.
    bool es_consumidor_final_sistema() const;
    // Whether a voucher of this kind may be issued to the customer.
    bool puede_recibir(TipoComprobante tipo_comprobante) const;
};

}  // namespace varnel
