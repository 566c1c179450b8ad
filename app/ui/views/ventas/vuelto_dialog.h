#pragma once

#include <optional>

#include <QDialog>
#include <QString>

#include "domain/value_objects/dinero.h"

class QLabel;
class QPropertyAnimation;
class QPushButton;
class QVariantAnimation;

namespace varnel {

// The large change display after a charge: fades in and counts the change up from zero.
class VueltoDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int DURACION_APARICION_MS = 180;
    static constexpr int DURACION_CONTEO_MS = 900;

    VueltoDialog(const Dinero& vuelto, const QString& titulo = QStringLiteral("Venta confirmada"),
                 const std::optional<Dinero>& total = std::nullopt, QWidget* parent = nullptr);

    QLabel* etiqueta_monto() const { return monto_; }
    // The total line; none without a total.
    QLabel* etiqueta_total() const { return total_; }
    QPushButton* boton_aceptar() const { return aceptar_; }
    QPropertyAnimation* animacion_aparicion() const { return aparicion_; }
    QVariantAnimation* animacion_conteo() const { return conteo_; }

    // The amount shown at `progreso` (0 to 1) of the count along its curve, in cents.
    Dinero monto_en(qreal progreso) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    Dinero vuelto_;
    QLabel* monto_;
    QLabel* total_ = nullptr;
    QPushButton* aceptar_;
    QPropertyAnimation* aparicion_;
    QVariantAnimation* conteo_;
};

// Shows the change display modally; returns when the operator closes it.
void mostrar_vuelto(QWidget* parent, const Dinero& vuelto, const QString& titulo = QStringLiteral("Venta confirmada"),
                    const std::optional<Dinero>& total = std::nullopt);

}  // namespace varnel
