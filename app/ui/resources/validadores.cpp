#include "ui/resources/validadores.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>

namespace varnel {

namespace {

// The toolkit's validator works on binary floating point; the bound only crosses here.
double limite(const Decimal& d) { return QString::fromStdString(d.to_string()).toDouble(); }

class ValidadorDecimalConComa final : public QDoubleValidator {
public:
    using QDoubleValidator::QDoubleValidator;
    State validate(QString& texto, int& posicion) const override {
        texto.replace(QLatin1Char(','), QLatin1Char('.'));
        return QDoubleValidator::validate(texto, posicion);
    }
};

void preparar(QDoubleValidator* v) {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    v->setLocale(c);
    v->setNotation(QDoubleValidator::ScientificNotation);
}

}  // namespace

QRegularExpressionValidator* validador_solo_digitos(QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

QDoubleValidator* validador_decimal(const Decimal& minimo, const Decimal& maximo, int decimales,
                                    QObject* parent) {
    auto* v = new QDoubleValidator(limite(minimo), limite(maximo), decimales, parent);
    preparar(v);
    return v;
}

QDoubleValidator* validador_decimal_con_coma(const Decimal& minimo, const Decimal& maximo, int decimales,
                                             QObject* parent) {
    auto* v = new ValidadorDecimalConComa(limite(minimo), limite(maximo), decimales, parent);
    preparar(v);
    return v;
}

std::optional<Decimal> porcentaje_escrito(const QString& texto) {
    const QString limpio = texto.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (limpio.isEmpty()) return Decimal(0);
    auto valor = Decimal::try_parse(limpio.toStdString());
    if (!valor || *valor < Decimal(0) || *valor > Decimal(100)) return std::nullopt;
    return valor;
}

}  // namespace varnel
