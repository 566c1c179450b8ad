/*
 * Reads a quantity prefix from search text and formats the discount suffix of a cart line.
 */
#include "ui/cantidad_busqueda.h"

#include <optional>

namespace varnel {

std::pair<Decimal, QString> extraer_cantidad(const QString& texto, bool requerir_resto) {
    // Shared fallback for each entry that cannot be split.
    const std::pair<Decimal, QString> entero{Decimal(1), texto.trimmed()};
    const qsizetype asterisco = texto.indexOf(QLatin1Char('*'));
    if (asterisco < 0) return entero;
    const QString resto = texto.mid(asterisco + 1).trimmed();
    if (requerir_resto && resto.isEmpty()) return entero;
    QString prefijo = texto.left(asterisco).trimmed();
    // Accepts a decimal comma: "1,5*queso" gives 1.5 and "queso".
    prefijo.replace(QLatin1Char(','), QLatin1Char('.'));
    // Decimal refuses what does not fit (nothing infinite gets through).
    const std::optional<Decimal> cantidad = Decimal::try_parse(prefijo.toStdString());
    // Zero and negative quantities fall back too, so "0*pan" is searched as typed, with quantity
    // 1.
    if (!cantidad || cantidad->signo() <= 0 || prefijo.isEmpty()) return entero;
    return {*cantidad, resto};
}

QString nombre_con_descuento(const QString& nombre, const Decimal& descuento_pct) {
    if (descuento_pct.signo() <= 0) return nombre;
    // Normalised so that trailing zeros are not shown.
    return nombre + QStringLiteral("  (-") + QString::fromStdString(descuento_pct.normalizado().to_string()) +
           QStringLiteral("%)");
}

}  // namespace varnel
