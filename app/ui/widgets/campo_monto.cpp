#include "ui/widgets/campo_monto.h"

#include <QFocusEvent>
#include <QTimer>
#include <utility>

#include "domain/value_objects/dinero.h"
#include "domain/value_objects/precision_numerica.h"
#include "ui/resources/validadores.h"

namespace varnel {

CampoMonto::CampoMonto(std::optional<Decimal> inicial, const Decimal& minimo,
                       const Decimal& maximo, int decimales, QWidget* parent)
    : QLineEdit(parent), monto_(std::move(inicial)) {
    setProperty("monto", true);
    setValidator(validador_decimal(minimo, maximo, decimales, this));
    connect(this, &QLineEdit::textEdited, this, &CampoMonto::al_editar);
    setText(formatear(monto_));
}

Decimal CampoMonto::valor() const { return monto_.value_or(Decimal(0)); }

void CampoMonto::establecer_valor(std::optional<Decimal> monto) {
    monto_ = std::move(monto);
    setText(formatear(monto_));
}

QString CampoMonto::formatear(const std::optional<Decimal>& monto) {
    if (!monto) return {};
    // An amount past what a money column keeps is shown as typed; the service refuses it.
    if (!PRECISION_MONTO.admite(*monto)) return QString::fromStdString(monto->to_string());
    // Already at two decimals, so the money form only adds the grouping.
    return QString::fromStdString(Dinero(monto->cuantizar(2, Redondeo::MitadPar)).to_string());
}

void CampoMonto::al_editar(const QString& texto) {
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty()) {
        monto_.reset();
        return;
    }
    if (auto leido = Decimal::try_parse(limpio.toStdString())) monto_ = *leido;
}

void CampoMonto::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    setText(monto_ ? QString::fromStdString(monto_->to_string()) : QString());
    selectAll();
    // A mouse click that gave the focus would otherwise drop the selection.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
    });
}

void CampoMonto::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    setText(formatear(monto_));
}

}  // namespace varnel
