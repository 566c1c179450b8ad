/*
 * Orders table cells by number when both have a key and by text otherwise. The key is fixed at
 * construction, so a later change of text leaves it as it was.
 */
#include "ui/widgets/celda_tabla.h"

#include <QRegularExpression>
#include <exception>
#include <utility>

namespace varnel {

CeldaTabla::CeldaTabla(const QString& texto, bool forzar_texto)
    : QTableWidgetItem(texto), clave_(forzar_texto ? std::nullopt : clave_numerica(texto)) {}

CeldaTabla::CeldaTabla(const QString& texto, std::optional<Decimal> clave)
    : QTableWidgetItem(texto), clave_(std::move(clave)) {}

// Dots count as grouping and the comma as the decimal mark: "$ 1.234,50" gives 1234.50. A date
// such as "05/03/2024" would give 5, which forzar_texto avoids.
std::optional<Decimal> CeldaTabla::clave_numerica(const QString& texto) {
    static const QRegularExpression numero(QStringLiteral("-?[0-9][0-9.]*(?:,[0-9]+)?"));
    const auto m = numero.match(texto.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    QString run = m.captured();
    run.remove(QLatin1Char('.'));
    run.replace(QLatin1Char(','), QLatin1Char('.'));
    try {
        return Decimal::try_parse(run.toStdString());
    } catch (const std::exception&) {  // a run too long for a decimal
        return std::nullopt;
    }
}

bool CeldaTabla::operator<(const QTableWidgetItem& otra) const {
    const auto* celda = dynamic_cast<const CeldaTabla*>(&otra);
    if (celda != nullptr && clave_ && celda->clave_) return *clave_ < *celda->clave_;
    return text().compare(otra.text(), Qt::CaseInsensitive) < 0;
}

}  // namespace varnel
