/*
 * Checks typed text as digits, decimal amounts or percentages for input fields. Amounts have two
 * routes: Qt's floating-point validator fixed to the "C" locale, and an exact one that tests the
 * shape of the text first and then compares its value as a Decimal obtained through `leer`.
 * Percentages are parsed separately, from complete text, with no intermediate state.
 */
#include "ui/resources/validadores.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>

namespace varnel {

namespace {

// The toolkit's validator works on binary floating point; the bound only crosses here.
double limite(const Decimal& d) { return QString::fromStdString(d.to_string()).toDouble(); }

}  // namespace

QRegularExpressionValidator* validador_solo_digitos(QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

QDoubleValidator* validador_decimal(const Decimal& minimo, const Decimal& maximo, int decimales,
                                    QObject* parent) {
    auto* v = new QDoubleValidator(limite(minimo), limite(maximo), decimales, parent);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    v->setLocale(c);
    v->setNotation(QDoubleValidator::ScientificNotation);
    return v;
}

ValidadorDecimalExacto::ValidadorDecimalExacto(const Decimal& minimo, const Decimal& maximo, int decimales,
                                               QObject* parent)
    : QValidator(parent), minimo_(minimo), maximo_(maximo), decimales_(decimales) {}

QValidator::State ValidadorDecimalExacto::validate(QString& texto, int&) const {
    static const QRegularExpression forma(QStringLiteral("^[0-9]*([.,][0-9]*)?$"));
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty()) return Intermediate;
    // Signs, spaces inside the text and a second separator end here, so "1.234,5" is refused
    // before any parsing.
    if (!forma.match(limpio).hasMatch()) return Invalid;
    const qsizetype punto = limpio.indexOf(QRegularExpression(QStringLiteral("[.,]")));
    // With `decimales` 2, "1,234" has its separator at 1 and 5 - 1 - 1 = 3 decimals, so it is
    // refused; "12." counts 0 and goes on.
    if (punto >= 0 && limpio.size() - punto - 1 > decimales_) return Invalid;
    const std::optional<Decimal> valor = leer(limpio);
    if (!valor) return Intermediate;  // "." alone, or a trailing point
    // More digits cannot bring a value back under the maximum, but they can lift it to the
    // minimum: with a minimum of 10, "1" may still become "15".
    if (*valor > maximo_) return Invalid;
    return *valor < minimo_ ? Intermediate : Acceptable;
}

std::optional<Decimal> ValidadorDecimalExacto::leer(const QString& texto) {
    QString limpio = texto.trimmed();
    limpio.replace(QLatin1Char(','), QLatin1Char('.'));
    if (limpio.isEmpty() || limpio.endsWith(QLatin1Char('.'))) return std::nullopt;
    return Decimal::try_parse(limpio.toStdString());
}

std::optional<Decimal> porcentaje_escrito(const QString& texto) {
    const QString limpio = texto.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (limpio.isEmpty()) return Decimal(0);
    auto valor = Decimal::try_parse(limpio.toStdString());
    if (!valor || *valor < Decimal(0) || *valor > Decimal(100)) return std::nullopt;
    return valor;
}

}  // namespace varnel
