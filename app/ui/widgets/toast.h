#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QTimer>

namespace varnel {

// Transient green notice in the top right corner of its parent; clicks go through it.
class Toast : public QFrame {
    Q_OBJECT
public:
    explicit Toast(QWidget* parent);

    // Shows the message for 3000 ms from now.
    void mostrar(const QString& mensaje);

    QLabel* etiqueta() const { return etiqueta_; }
    bool temporizador_activo() const { return timer_.isActive(); }

    static constexpr int DURACION_MS = 3000;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void colocar();

    QLabel* etiqueta_;
    QTimer timer_;
};

// Shows the message in the parent's one Toast, creating it on first use.
Toast* mostrar_toast(QWidget* parent, const QString& mensaje);

}  // namespace varnel
