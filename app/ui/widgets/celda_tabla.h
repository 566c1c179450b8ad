#pragma once

#include <QString>
#include <QTableWidgetItem>
#include <optional>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Table cell that sorts numerically by the first number in its text ("$ 9.500,00" before
// "$ 12.000,00") and otherwise by case-folded text.
class CeldaTabla : public QTableWidgetItem {
public:
    explicit CeldaTabla(const QString& texto, bool forzar_texto = false);
    // A cell with its own sort key (none sorts by text).
    CeldaTabla(const QString& texto, std::optional<Decimal> clave);

    // Key read once at creation; none for text columns or texts without a number.
    const std::optional<Decimal>& clave() const { return clave_; }
    static std::optional<Decimal> clave_numerica(const QString& texto);

    bool operator<(const QTableWidgetItem& otra) const override;

private:
    std::optional<Decimal> clave_;
};

}  // namespace varnel
