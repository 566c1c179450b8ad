#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QFont>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include "ui/views/mesas/mesa_vista.h"

namespace varnel {

// The lines of an open table as the order page's grid shows them: row r holds the line at
// position n - 1 - r (the newest on top). A new set of lines announces only the rows that were
// added, went or changed, so the grid keeps the widgets of the others.
class CarritoComandaModelo : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columna { COL_PRODUCTO, COL_CANTIDAD, COL_PRECIO, COL_SUBTOTAL, COL_HORA, COL_NOTA, COL_QUITAR, COL_TRASLADAR };
    static constexpr int COLUMNAS = 8;
    // The number of text lines of the product cell.
    static constexpr int ROL_LINEAS = Qt::UserRole + 1;

    explicit CarritoComandaModelo(QObject* parent = nullptr);

    // The lines in order and, per line, the promotion names and the menu mark (either list may
    // be shorter than the lines: a missing entry means none).
    void actualizar(const std::vector<LineaComandaVista>& lineas, const std::vector<QStringList>& promociones,
                    const std::vector<QString>& marcas_menu);

    int lineas() const { return static_cast<int>(lineas_.size()); }
    int linea_de_fila(int fila) const { return lineas() - 1 - fila; }
    int fila_de_linea(int posicion) const { return lineas() - 1 - posicion; }

    // The rich text of the product cell of a line and how many lines it has.
    static QString texto_producto(const LineaComandaVista& linea, const QStringList& promociones, const QString& marca);
    static int lineas_producto(const LineaComandaVista& linea, const QStringList& promociones, const QString& marca);

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

private:
    struct Fila {
        LineaComandaVista linea;
        QString producto;  // rich text
        int lineas_producto = 1;
        friend bool operator==(const Fila&, const Fila&) = default;
    };

    std::vector<Fila> lineas_;  // in order
    QFont mono11_;
    QFont mono12_;
    QFont mono15_negrita_;
};

// Painter of the product cell: its rich text, wrapped, inside margins of 4 and 2 pixels.
class _DelegadoTextoRico : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Height of the text for a cell width, margins included.
    static int alto_texto(const QString& html, const QFont& fuente, int ancho);
};

// Cells of one line in their own font (prices, subtotals, times): the width they ask for is
// measured in that font, which the style sheet's letter would otherwise replace.
class _DelegadoTextoFijo : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Painter of the cell buttons (note, remove, move): a 24 x 24 button in the cell's centre with
// the cell's icon or text; a click on it emits `pulsado` with the cell's row.
class _DelegadoBotonCelda : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect zona_boton(const QRect& celda);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* evento, QAbstractItemModel* modelo, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void pulsado(int fila);
};

// The quantity cell: one stepper per row for as long as the row lives (a persistent editor).
// `cantidad_editada` carries the row at the moment of the change and the text.
class _DelegadoCantidad : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The cell's background only: the stepper shows the quantity.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void cantidad_editada(int fila, const QString& texto);

protected:
    // The stepper behaves as a plain widget: the view's editing keys do not reach it.
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

}  // namespace varnel
