#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include "ui/widgets/spinner.h"

namespace varnel {

// Opaque white cover with a spinner over its whole parent, for blocking operations.
class SpinnerOverlay : public QWidget {
    Q_OBJECT
public:
    explicit SpinnerOverlay(QWidget* parent, const QString& texto = {},
                            const QString& color = QStringLiteral("#22c55e"));

    void mostrar();
    void ocultar();

    Spinner* spinner() const { return spinner_; }
    QLabel* leyenda() const { return leyenda_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void ajustar();

    Spinner* spinner_;
    QLabel* leyenda_ = nullptr;
};

}  // namespace varnel
