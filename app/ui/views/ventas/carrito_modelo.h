#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QFont>
#include <QString>
#include <QStringList>

namespace varnel {

// One cart line as the controller hands it: quantity as plain decimal, code, name (with its
// line discount), unit price and subtotal as money text.
struct LineaCarritoVista {
    QString cantidad;
    QString codigo;
    QString nombre;
    QString precio_unitario;
    QString subtotal;

    bool operator==(const LineaCarritoVista&) const = default;
};

// The lines of the counter's active sale as the cart grid shows them: row r holds line
// n - 1 - r (the newest on top). Replacing the lines announces only the rows whose content
// changed, was added or went, so the view repaints and re-measures those rows alone.
class CarritoModelo : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columna { COL_CODIGO, COL_PRODUCTO, COL_CANTIDAD, COL_PRECIO, COL_IMPUESTOS, COL_SUBTOTAL, COL_ELIMINAR };
    static constexpr int COLUMNAS = 7;
    // The promotion texts of the product cell ("🏷 Promo: ..."), one per promotion.
    static constexpr int ROL_PROMOS = Qt::UserRole + 1;
    // The line's net amount and its VAT text, for the tax cell.
    static constexpr int ROL_NETO = Qt::UserRole + 3;
    static constexpr int ROL_IVA = Qt::UserRole + 4;

    static constexpr const char* AYUDA_SUBTOTAL = "Doble clic para fijar el subtotal y recalcular la cantidad";

    explicit CarritoModelo(QObject* parent = nullptr);

    // The sale's lines in sale order and, per line, the names of the promotions that reach it
    // (possibly shorter than `items`). A line whose content changed loses its tax texts.
    void actualizar(const std::vector<LineaCarritoVista>& items, const std::vector<QStringList>& promos);
    // The tax texts of line `indice`; nothing is announced when they are the same.
    void fijar_impuestos(int indice, const QString& neto, const QString& iva);
    // Quantity editing on (the subtotal's double-click hint) and price editing on (the price
    // in its own field instead of the cell); a change announces every row.
    void fijar_permisos(bool cantidad, bool precio);

    int lineas() const { return static_cast<int>(lineas_.size()); }
    int fila_de_linea(int indice) const { return lineas() - 1 - indice; }
    int linea_de_fila(int fila) const { return lineas() - 1 - fila; }
    const LineaCarritoVista& linea(int indice) const { return lineas_[static_cast<std::size_t>(indice)].datos; }

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

private:
    struct Linea {
        LineaCarritoVista datos;
        QStringList promos;
        QString neto;
        QString iva;
        bool mismo_contenido(const Linea& otra) const { return datos == otra.datos && promos == otra.promos; }
    };
    void anunciar_fila(int fila, int primera = 0, int ultima = COLUMNAS - 1);

    std::vector<Linea> lineas_;
    bool editar_cantidad_ = true;
    bool editar_precio_ = false;
    QFont mono12_;
    QFont mono16_negrita_;
};

}  // namespace varnel
