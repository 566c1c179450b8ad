#pragma once

#include <optional>
#include <string>

#include "domain/value_objects/condicion_iva.h"

namespace varnel {

// A taxpayer as the agency's registry knows it.
struct DatosPadron {
    std::string cuit{};          // as it was looked up
    std::string razon_social{};  // never empty
    std::optional<CondicionIva> condicion_iva{};
    std::optional<std::string> domicilio{};
    std::optional<std::string> localidad{};
    std::optional<std::string> provincia{};
    std::optional<std::string> codigo_postal{};

    friend bool operator==(const DatosPadron&, const DatosPadron&) = default;
};

}  // namespace varnel
