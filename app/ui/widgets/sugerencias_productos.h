#pragma once

#include <vector>

#include <QTableWidget>

#include "domain/entities/producto.h"

namespace varnel {

// Drop-down of product suggestions under a search field: "Código", "Nombre" and "Stock" (plain
// decimal) or "Precio" (the sale price as money), at most `filas_visibles` rows in view and the
// rest by scrolling. It never takes the keyboard focus, so the field keeps receiving the keys
// that move and confirm it.
class SugerenciasProductos : public QTableWidget {
    Q_OBJECT
public:
    enum class Tercera { STOCK, PRECIO };

    SugerenciasProductos(QWidget* campo, int filas_visibles, Tercera tercera = Tercera::STOCK);

    // Shows the products under the field with the first row current; an empty list hides it.
    void mostrar(const std::vector<Producto>& productos);
    // Moves the current row by `paso`, wrapping from the last row to the first and back.
    void mover(int paso);
    // The product of the current row; none when hidden or without a current row.
    const Producto* actual() const;

signals:
    // A row was clicked.
    void elegido(const Producto& producto);

private:
    QWidget* campo_;
    int filas_visibles_;
    Tercera tercera_;
    std::vector<Producto> productos_;
};

}  // namespace varnel
