#pragma once

#include <QString>
#include <utility>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Splits "2*pan lactal" into the quantity typed before the first "*" and the text after it.
// Without a readable positive quantity (or, with `requerir_resto`, without text after the "*"),
// quantity 1 and the whole entry trimmed. The quantity is not rounded.
std::pair<Decimal, QString> extraer_cantidad(const QString& texto, bool requerir_resto = true);

// A cart line's name with its manual discount: "Empanada  (-12.5%)"; unchanged for 0 or less.
QString nombre_con_descuento(const QString& nombre, const Decimal& descuento_pct);

}  // namespace varnel
