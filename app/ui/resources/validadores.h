#pragma once

#include <QDoubleValidator>
#include <QObject>
#include <QRegularExpressionValidator>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Any number of the digits 0 to 9 and nothing else; the empty text is acceptable.
QRegularExpressionValidator* validador_solo_digitos(QObject* parent = nullptr);

// Decimal amounts in [minimo, maximo] with at most `decimales` decimals, always in the "C"
// locale: "." is the decimal point and no thousands separator is accepted.
QDoubleValidator* validador_decimal(const Decimal& minimo, const Decimal& maximo, int decimales,
                                    QObject* parent = nullptr);

}  // namespace varnel
