#pragma once

#include <QHash>
#include <QHeaderView>
#include <QMovie>
#include <QTableView>

namespace varnel {

// A header that remembers the size each section's title asks for: the cart fits its columns to
// their contents on every change, and the titles do not change. The memory is dropped when the
// header's style or font changes, or the titles do.
class CabeceraRecordada : public QHeaderView {
    Q_OBJECT
public:
    explicit CabeceraRecordada(Qt::Orientation orientacion, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* modelo) override;

protected:
    QSize sectionSizeFromContents(int seccion) const override;
    bool event(QEvent* e) override;

private:
    mutable QHash<int, QSize> medidas_;
};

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
    // A change of the window's activation repaints the cells only when the palette gives an
    // inactive window other colours (a modal dialog opening over the cart, then closing).
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void actualizar_animacion();

    QMovie* movie_;
    bool vacia_ = true;
};

}  // namespace varnel
