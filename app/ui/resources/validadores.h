#pragma once

#include <QDoubleValidator>
#include <QObject>
#include <QRegularExpressionValidator>
#include <QString>
#include <QValidator>

#include <optional>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Any number of the digits 0 to 9 and nothing else; the empty text is acceptable.
QRegularExpressionValidator* validador_solo_digitos(QObject* parent = nullptr);

// Decimal amounts in [minimo, maximo] with at most `decimales` decimals, always in the "C"
// locale: "." is the decimal point and no thousands separator is accepted.
QDoubleValidator* validador_decimal(const Decimal& minimo, const Decimal& maximo, int decimales,
                                    QObject* parent = nullptr);

// Plain decimal text ("." or "," as the decimal point, no sign, no thousands separator) with at
// most `decimales` decimals and a value within [minimo, maximo], compared exactly. The empty
// text and a value below `minimo` are intermediate.
class ValidadorDecimalExacto : public QValidator {
public:
    ValidadorDecimalExacto(const Decimal& minimo, const Decimal& maximo, int decimales, QObject* parent = nullptr);
    State validate(QString& texto, int& posicion) const override;

    // The text as a decimal ("," read as "."); none when it is empty or not a number.
    static std::optional<Decimal> leer(const QString& texto);

private:
    Decimal minimo_;
    Decimal maximo_;
    int decimales_;
};

// A percentage as typed: trimmed, "," read as "."; empty is 0; none when it is no number from 0
// to 100.
std::optional<Decimal> porcentaje_escrito(const QString& texto);

}  // namespace varnel
