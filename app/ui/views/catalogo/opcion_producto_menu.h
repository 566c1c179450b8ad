#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Family text of a product that has none.
inline const QString SIN_FAMILIA = QStringLiteral("Sin familia");

// One product that a per-person menu may include.
struct OpcionProductoMenu {
    int64_t id = 0;
    QString nombre;
    QString codigo;
    QString familia = SIN_FAMILIA;  // for filtering and grouping
    Decimal precio{0};
};

// The product form's one-line summary of the marked ids: "Sin productos marcados: ..." for an
// empty list, else "n productos incluidos · f familias" over the options whose id is listed.
QString resumen_corto(const std::vector<OpcionProductoMenu>& opciones, const std::vector<int64_t>& ids);

}  // namespace varnel
