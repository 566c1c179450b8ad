#pragma once

#include <QMovie>
#include <QTableView>

namespace varnel {

// Sale cart table: a view of the cart's model that, while it is visible and its model has no
// rows, shows an animated picture and the text "Agregá productos para comenzar". The animation
// starts and stops only when the table becomes empty or stops being so, or is shown or hidden.
class TablaCarrito : public QTableView {
    Q_OBJECT
public:
    explicit TablaCarrito(QWidget* parent = nullptr);
    // Same, with the picture read from `ruta_imagen` (a missing file draws nothing).
    TablaCarrito(const QString& ruta_imagen, QWidget* parent);
    ~TablaCarrito() override;

    void setModel(QAbstractItemModel* modelo) override;

    int filas() const { return model() ? model()->rowCount() : 0; }
    int columnas() const { return model() ? model()->columnCount() : 0; }
    // The widget shown in a cell (its editor), or none.
    QWidget* widget_celda(int fila, int columna) const;

    bool animacion_activa() const { return movie_->state() == QMovie::Running; }

    static constexpr const char* TEXTO_VACIO = "Agregá productos para comenzar";

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void actualizar_animacion();

    QMovie* movie_;
    bool vacia_ = true;
};

}  // namespace varnel
