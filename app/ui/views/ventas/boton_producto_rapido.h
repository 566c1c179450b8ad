#pragma once

#include <utility>

#include <QFontMetrics>
#include <QPushButton>
#include <QString>

#include "domain/entities/producto.h"

namespace varnel {

// Width of a quick button's label, in pixels.
inline constexpr int ANCHO_TEXTO_PANEL_RAPIDO = 80;

// A product name laid out in at most two lines of at most `ancho` pixels, joined by "\n", each
// cut with "…" when still too wide.
QString _ajustar_texto_panel_rapido(const QString& nombre, const QFontMetrics& fm,
                                    int ancho = ANCHO_TEXTO_PANEL_RAPIDO);

// One product of the quick panel: fixed 104 x 46 px whatever its label, which it paints centred.
class _BotonProductoRapido : public QPushButton {
    Q_OBJECT
public:
    static constexpr int ANCHO = 104;
    static constexpr int ALTO = 46;

    explicit _BotonProductoRapido(Producto producto, QWidget* parent = nullptr);

    const Producto& producto() const { return producto_; }
    // The product a click adds, when its name and price (what the button shows) stay.
    void cambiar_producto(Producto producto) { producto_ = std::move(producto); }
    // The laid-out label (also the button's text, kept for accessibility).
    QString etiqueta() const { return text(); }
    // Lays the label out again with the button's current font.
    void ajustar_etiqueta();

    QSize sizeHint() const override { return {ANCHO, ALTO}; }
    QSize minimumSizeHint() const override { return {ANCHO, ALTO}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Producto producto_;
};

}  // namespace varnel
