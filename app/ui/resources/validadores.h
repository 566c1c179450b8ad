#pragma once

#include <QDoubleValidator>
#include <QObject>
#include <QRegularExpressionValidator>

#include <optional>

#include <QString>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Any number of the digits 0 to 9 and nothing else; the empty text is acceptable.
QRegularExpressionValidator* validador_solo_digitos(QObject* parent = nullptr);

// Decimal amounts in [minimo, maximo] with at most `decimales` decimals, always in the "C"
// locale: "." is the decimal point and no thousands separator is accepted.
QDoubleValidator* validador_decimal(const Decimal& minimo, const Decimal& maximo, int decimales,
                                    QObject* parent = nullptr);

// As validador_decimal, but a typed "," becomes "." as it is typed.
QDoubleValidator* validador_decimal_con_coma(const Decimal& minimo, const Decimal& maximo, int decimales,
                                             QObject* parent = nullptr);

// A percentage as typed: trimmed, "," read as "."; empty is 0; none when it is no number from 0
// to 100.
std::optional<Decimal> porcentaje_escrito(const QString& texto);

}  // namespace varnel
