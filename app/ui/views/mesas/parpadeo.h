#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;

namespace varnel {

inline constexpr int _PARPADEO_MS = 350;
inline constexpr int _PARPADEOS = 4;
// The two phases of the "sin enviar" notices.
inline constexpr const char* COLOR_PARPADEO_FUERTE = "#f59e0b";
inline constexpr const char* COLOR_PARPADEO_PALIDO = "#fde68a";

// Blinks the background of a label between amber and pale amber: `iniciar` gives four pale
// flashes (eight ticks of the period) and ends on amber; `fijar` paints amber at once; `detener`
// stops where it is. The label keeps its base style, which must hold no background.
class _Parpadeo : public QObject {
    Q_OBJECT
public:
    _Parpadeo(QLabel* etiqueta, const QString& estilo_base, int periodo_ms = _PARPADEO_MS);

    void iniciar();
    void fijar();
    void detener();

    bool activo() const { return timer_.isActive(); }
    // The colour last painted.
    const QString& color() const { return color_; }

private:
    void tic();
    void pintar(const QString& color);

    QLabel* etiqueta_;
    QString base_;
    QTimer timer_;
    int restantes_ = 0;
    bool palido_ = false;
    QString color_;
};

}  // namespace varnel
