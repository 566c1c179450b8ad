#pragma once

#include <QMovie>
#include <QTableWidget>

namespace varnel {

// Sale cart table: while it is visible and empty it shows an animated picture and the text
// "Agregá productos para comenzar".
class TablaCarrito : public QTableWidget {
    Q_OBJECT
public:
    TablaCarrito(int filas, int columnas, QWidget* parent = nullptr);
    // Same, with the picture read from `ruta_imagen` (a missing file draws nothing).
    TablaCarrito(int filas, int columnas, const QString& ruta_imagen, QWidget* parent);
    ~TablaCarrito() override;

    bool animacion_activa() const { return movie_->state() == QMovie::Running; }

    static constexpr const char* TEXTO_VACIO = "Agregá productos para comenzar";

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void actualizar_animacion();

    QMovie* movie_;
};

}  // namespace varnel
