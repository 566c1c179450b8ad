#pragma once

#include <QLineEdit>
#include <optional>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Money input: keeps its amount apart from its text. With the focus it shows the plain decimal
// text; without it, the formatted amount ("$ 1.234,56").
class CampoMonto : public QLineEdit {
    Q_OBJECT
public:
    explicit CampoMonto(std::optional<Decimal> inicial = std::nullopt,
                        const Decimal& minimo = Decimal(0), const Decimal& maximo = Decimal(99999999),
                        int decimales = 2, QWidget* parent = nullptr);

    // The amount, 0 when empty.
    Decimal valor() const;
    bool esta_vacio() const { return !monto_.has_value(); }
    void establecer_valor(std::optional<Decimal> monto);

    // "$ " + the amount with two decimals (ties to even), "." between thousands and "," before
    // the decimals; empty for no amount.
    static QString formatear(const std::optional<Decimal>& monto);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void al_editar(const QString& texto);

    std::optional<Decimal> monto_;
};

}  // namespace varnel
