#pragma once

#include <optional>

#include <QAbstractSpinBox>
#include <QString>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Spin box of an exact decimal in [minimo, maximo] with a fixed number of decimals. Shows the
// value with "." and reads a typed "," as the decimal point; arrows and keys step by `paso`.
class SpinDecimal : public QAbstractSpinBox {
    Q_OBJECT
public:
    SpinDecimal(const Decimal& minimo, const Decimal& maximo, int decimales, const Decimal& paso,
                const Decimal& inicial, QWidget* parent = nullptr);

    // The last acceptable value typed or set, with exactly `decimales` decimals.
    Decimal valor() const { return valor_; }
    // Clamped to the range and rounded half up to `decimales`.
    void establecer_valor(const Decimal& valor);

    void stepBy(int pasos) override;
    QValidator::State validate(QString& texto, int& posicion) const override;
    void fixup(QString& texto) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    std::optional<Decimal> leer(const QString& texto) const;
    Decimal ajustar(const Decimal& valor) const;

    Decimal minimo_;
    Decimal maximo_;
    int decimales_;
    Decimal paso_;
    Decimal valor_;
};

}  // namespace varnel
