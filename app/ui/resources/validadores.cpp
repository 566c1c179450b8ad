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

}  // namespace varnel
