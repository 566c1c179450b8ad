/*
 * Keeps an exact decimal beside the text of a spin box. Typing updates the value but leaves the
 * text alone, so half-typed input is not rewritten. Steps, the end of editing and outside calls go
 * through `establecer_valor`, which rewrites both.
 */
#include "ui/widgets/spin_decimal.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLineEdit>

namespace varnel {

SpinDecimal::SpinDecimal(const Decimal& minimo, const Decimal& maximo, int decimales, const Decimal& paso,
                         const Decimal& inicial, QWidget* parent)
    : QAbstractSpinBox(parent), minimo_(minimo), maximo_(maximo), decimales_(decimales), paso_(paso) {
    setMinimumWidth(fontMetrics().horizontalAdvance(QString::fromStdString(maximo.to_string())) + 48);
    // `textEdited` fires for the user's typing and not for `setText`, so the rewriting in
    // `establecer_valor` does not come back here. Text that `leer` refuses leaves the value as it
    // was.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& texto) {
        if (auto leido = leer(texto)) valor_ = ajustar(*leido);
    });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { establecer_valor(valor_); });
    establecer_valor(inicial);
}

Decimal SpinDecimal::ajustar(const Decimal& valor) const {
    // The rounding comes after the clamp, so the limits themselves must have no more than
    // `decimales_` decimals for the result to stay inside them.
    return std::clamp(valor, minimo_, maximo_).cuantizar(decimales_, Redondeo::MitadArriba);
}

void SpinDecimal::establecer_valor(const Decimal& valor) {
    valor_ = ajustar(valor);
    lineEdit()->setText(QString::fromStdString(valor_.to_string()));
}

void SpinDecimal::stepBy(int pasos) {
    // An overshoot is cut at the limit: from 9.5 with a step of 1 and a maximum of 10, the value
    // becomes 10.
    establecer_valor(valor_ + paso_ * Decimal(pasos));
    selectAll();
}

QAbstractSpinBox::StepEnabled SpinDecimal::stepEnabled() const {
    StepEnabled r = StepNone;
    if (valor_ > minimo_) r |= StepDownEnabled;
    if (valor_ < maximo_) r |= StepUpEnabled;
    return r;
}

// Digits with at most one "." or "," and at most `decimales_` decimals; none otherwise.
std::optional<Decimal> SpinDecimal::leer(const QString& texto) const {
    QString limpio = texto.trimmed();
    limpio.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype punto = limpio.indexOf(QLatin1Char('.'));
    // For "12,50" the point is at index 2 of 5 characters, which gives 5 - 2 - 1 = 2 decimals.
    const qsizetype decimales = punto < 0 ? 0 : limpio.size() - punto - 1;
    if (decimales > decimales_ || limpio.count(QLatin1Char('.')) > 1) return std::nullopt;
    for (QChar c : limpio) {
        if (!c.isDigit() && c != QLatin1Char('.')) return std::nullopt;
    }
    if (limpio.isEmpty() || limpio == QLatin1String(".")) return std::nullopt;
    return Decimal::try_parse(limpio.toStdString());
}

QValidator::State SpinDecimal::validate(QString& texto, int&) const {
    QString limpio = texto.trimmed();
    limpio.replace(QLatin1Char(','), QLatin1Char('.'));
    if (limpio.isEmpty() || limpio == QLatin1String(".")) return QValidator::Intermediate;
    const auto leido = leer(limpio);
    if (!leido || *leido > maximo_) return QValidator::Invalid;
    // A value that is too small may still grow by typing: with a range of 10 to 50, "1" can become
    // "15". One above the maximum cannot be mended by more digits, so it is refused at once.
    return *leido < minimo_ ? QValidator::Intermediate : QValidator::Acceptable;
}

void SpinDecimal::fixup(QString& texto) const { texto = QString::fromStdString(valor_.to_string()); }

}  // namespace varnel
