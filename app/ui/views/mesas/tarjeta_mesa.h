#pragma once

#include <vector>

#include <QFrame>
#include <QString>

#include "ui/views/mesas/mesa_vista.h"
#include "ui/views/mesas/parpadeo.h"

class QLabel;

namespace varnel {

// Background and text colour of a table state; the counters of the map use them too.
struct ColorEstadoMesa {
    const char* fondo;
    const char* texto;
};
inline constexpr ColorEstadoMesa COLOR_MESA_LIBRE{"#22c55e", "#ffffff"};
inline constexpr ColorEstadoMesa COLOR_MESA_OCUPADA{"#ef4444", "#ffffff"};
inline constexpr ColorEstadoMesa COLOR_MESA_A_COBRAR{"#f59e0b", "#1f2937"};

inline constexpr int ANCHO_TARJETA_MESA = 164;
inline constexpr int ALTO_TARJETA_MESA = 128;

// Waiting for payment first, then occupied, else free.
ColorEstadoMesa _color_tarjeta(const MesaVista& mesa);

// The word under the amount of an occupied table: "en pago", "a pagar" or the time since the
// last change.
QString palabra_estado_mesa(const MesaVista& mesa);

// One table of the salon map. Enter, Return, Space and a left click emit `clicked`; the arrow
// keys emit `navegar` with "izquierda", "derecha", "arriba" or "abajo".
class _TarjetaMesa : public QFrame {
    Q_OBJECT
public:
    // `parpadear`: the "sin enviar" chip blinks instead of showing amber at once.
    _TarjetaMesa(const MesaVista& mesa, const QString& color_primario, bool parpadear, QWidget* parent = nullptr,
                 int periodo_parpadeo_ms = _PARPADEO_MS);

    int numero() const { return numero_; }

    // Under a product search: the matching products instead of the detail line; an empty list
    // gives the detail line back. A free table has no detail line and is left alone.
    void mostrar_coincidencia(const std::vector<ProductoMesaVista>& productos);

    QLabel* etiqueta_detalle() const { return detalle_; }
    QLabel* chip_sin_enviar() const { return chip_; }
    _Parpadeo* parpadeo() const { return parpadeo_; }
    // Stops the chip's blinker (before the card is thrown away).
    void detener_parpadeo();

signals:
    void clicked(int numero);
    void navegar(const QString& direccion);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void ajustar_alerta();

    int numero_;
    QLabel* alerta_ = nullptr;  // "⚠ " and the state word, in the alert form
    QLabel* detalle_ = nullptr;
    QString texto_detalle_;
    QLabel* chip_ = nullptr;
    _Parpadeo* parpadeo_ = nullptr;
};

}  // namespace varnel
