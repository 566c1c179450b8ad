#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace varnel {

// Hand-painted turning arc: one turn every 1.2 s while running.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(const QString& color, int diametro = 44, QWidget* parent = nullptr);

    void start();
    void stop();
    // One timer tick: 12 degrees further.
    void avanzar();

    int angulo() const { return angulo_; }
    bool activo() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor color_;
    int angulo_ = 0;
    QTimer timer_;
};

}  // namespace varnel
