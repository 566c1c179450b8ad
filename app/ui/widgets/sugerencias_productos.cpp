/*
 * Shows products in a floating table placed under a search field. `mostrar` copies the products
 * and fills one row for each in the same order, so a row number is also an index into
 * `productos_`; `actual` and the click signal depend on that.
 */
#include "ui/widgets/sugerencias_productos.h"

#include <algorithm>

#include <QHeaderView>

namespace varnel {

namespace {

constexpr int ALTO_FILA = 28;

}  // namespace

SugerenciasProductos::SugerenciasProductos(QWidget* campo, int filas_visibles, Tercera tercera)
    : QTableWidget(0, 3, campo), campo_(campo), filas_visibles_(filas_visibles), tercera_(tercera) {
    // The tooltip flag makes this a window of its own, not clipped by the one that holds the
    // field, though the field still owns it.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nombre"),
                               tercera_ == Tercera::PRECIO ? QStringLiteral("Precio") : QStringLiteral("Stock")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(ALTO_FILA);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This has to follow the general call, which sets the mode of every column.
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    hide();
    connect(this, &QTableWidget::cellClicked, this, [this](int fila, int) {
        if (fila >= 0 && fila < int(productos_.size())) emit elegido(productos_[std::size_t(fila)]);
    });
}

void SugerenciasProductos::mostrar(const std::vector<Producto>& productos) {
    productos_ = productos;
    // The old rows stay in the table here, so code that turns a row into a product has to check it
    // against `productos_`.
    if (productos_.empty()) return hide();
    setRowCount(int(productos_.size()));
    for (int r = 0; r < int(productos_.size()); ++r) {
        const Producto& p = productos_[std::size_t(r)];
        auto* tercera = new QTableWidgetItem(QString::fromStdString(
            tercera_ == Tercera::PRECIO ? p.precio_venta.to_string() : p.stock_actual.to_string()));
        tercera->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(r, 0, new QTableWidgetItem(QString::fromStdString(p.codigo_interno)));
        setItem(r, 1, new QTableWidgetItem(QString::fromStdString(p.nombre)));
        setItem(r, 2, tercera);
    }
    setCurrentCell(0, 0);
    // With 3 products and a limit of 8, the rows take 28 * 3 = 84 px; with 20 products they take
    // 28 * 8 = 224 px and the rest scrolls.
    const int alto = horizontalHeader()->sizeHint().height() + ALTO_FILA * std::min(rowCount(), filas_visibles_) + 4;
    setFixedSize(std::max(campo_->width(), 420), alto);
    // A window is placed in screen coordinates, so the field's lower left corner has to be mapped
    // first.
    move(campo_->mapToGlobal(QPoint(0, campo_->height())));
    show();
}

void SugerenciasProductos::mover(int paso) {
    const int n = rowCount();
    if (n == 0) return;
    // The remainder of a negative number is negative in C++, hence the added `n`: with 5 rows,
    // going up from row 0 gives (-1 + 5) % 5 = 4.
    setCurrentCell(((currentRow() + paso) % n + n) % n, 0);
}

const Producto* SugerenciasProductos::actual() const {
    const int fila = currentRow();
    if (!isVisible() || fila < 0 || fila >= int(productos_.size())) return nullptr;
    // The pointer goes into `productos_` and is good only until the next `mostrar` replaces the
    // list.
    return &productos_[std::size_t(fila)];
}

}  // namespace varnel
