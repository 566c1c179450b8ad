/*
 * Holds the cart's lines in sale order and serves them to the grid upside down, so line and row
 * numbers convert through fila_de_linea() and linea_de_fila(). actualizar() compares the new lines
 * with the held ones and reports only the difference. The tax texts arrive separately through
 * fijar_impuestos() and last at most as long as their line's content. fijar_permisos() decides how
 * price and subtotal cells present themselves, and data() answers each role from this state.
 */
#include "ui/views/ventas/carrito_modelo.h"

#include <QColor>

#include <algorithm>

#include "ui/resources/tema.h"
#include "ui/views/ventas/celdas_carrito.h"

namespace varnel {

namespace {
const QString GRIS_TEXTO = QStringLiteral("#64748b");
}  // namespace

// data() is asked for fonts again and again while painting, so the two are built once here.
CarritoModelo::CarritoModelo(QObject* parent)
    : QAbstractTableModel(parent), mono12_(_fuente_mono(12)), mono16_negrita_(_fuente_mono(16, true)) {}

int CarritoModelo::rowCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : lineas(); }

int CarritoModelo::columnCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : COLUMNAS; }

void CarritoModelo::anunciar_fila(int fila, int primera, int ultima) {
    emit dataChanged(index(fila, primera), index(fila, ultima));
}

void CarritoModelo::actualizar(const std::vector<LineaCarritoVista>& items, const std::vector<QStringList>& promos) {
    std::vector<Linea> nuevas(items.size());
    // Built without tax texts, so a line moved from here into `lineas_` has them empty until
    // fijar_impuestos() runs.
    for (std::size_t i = 0; i < items.size(); ++i) {
        nuevas[i].datos = items[i];
        if (i < promos.size())
            for (const QString& nombre : promos[i]) nuevas[i].promos << texto_promo_item(nombre);
    }
    // What the two lists share at their start and at their end stays; the middle is changed in
    // place, then lengthened or shortened.
    const std::size_t antes = lineas_.size();
    const std::size_t despues = nuevas.size();
    const std::size_t menor = std::min(antes, despues);
    std::size_t inicio = 0;
    while (inicio < menor && lineas_[inicio].mismo_contenido(nuevas[inicio])) ++inicio;
    // The bound `menor - inicio` keeps a line from counting in both runs. Going from [A] to [A,
    // A], the start takes one line and the end must take none; otherwise medio_antes would be 1 -
    // 1 - 1 and, being unsigned, wrap round.
    std::size_t fin = 0;
    while (fin < menor - inicio && lineas_[antes - 1 - fin].mismo_contenido(nuevas[despues - 1 - fin])) ++fin;
    const std::size_t medio_antes = antes - inicio - fin;
    const std::size_t medio_despues = despues - inicio - fin;
    const std::size_t comunes = std::min(medio_antes, medio_despues);

    for (std::size_t i = inicio; i < inicio + comunes; ++i) {
        // A line equal at its old position keeps its tax texts, even between changed neighbours.
        if (lineas_[i].mismo_contenido(nuevas[i])) continue;
        lineas_[i] = std::move(nuevas[i]);
        // Announced before any insertion or removal, while lineas() still gives the row count the
        // view knows.
        anunciar_fila(fila_de_linea(static_cast<int>(i)));
    }
    const auto primera = static_cast<int>(inicio + comunes);
    if (medio_despues > medio_antes) {
        const auto cuantas = static_cast<int>(medio_despues - medio_antes);
        // Lines [primera, primera + cuantas) of the new list, rows counted in the new list.
        const int n = static_cast<int>(despues);
        // Rows run opposite to lines, so the last inserted line gets the lowest row. From 2 lines
        // to 3 with the new one at the end: primera = 2, cuantas = 1, n = 3, hence rows 0 to 0.
        beginInsertRows({}, n - primera - cuantas, n - 1 - primera);
        lineas_.insert(lineas_.begin() + primera, std::make_move_iterator(nuevas.begin() + primera),
                       std::make_move_iterator(nuevas.begin() + primera + cuantas));
        endInsertRows();
    } else if (medio_antes > medio_despues) {
        const auto cuantas = static_cast<int>(medio_antes - medio_despues);
        const int n = static_cast<int>(antes);
        // Rows are counted in the old list, as the view still has it. Taking the middle out of 3
        // lines: primera = 1, cuantas = 1, n = 3, hence row 1.
        beginRemoveRows({}, n - primera - cuantas, n - 1 - primera);
        lineas_.erase(lineas_.begin() + primera, lineas_.begin() + primera + cuantas);
        endRemoveRows();
    }
}

void CarritoModelo::fijar_impuestos(int indice, const QString& neto, const QString& iva) {
    if (indice < 0 || indice >= lineas()) return;
    Linea& l = lineas_[static_cast<std::size_t>(indice)];
    if (l.neto == neto && l.iva == iva) return;
    l.neto = neto;
    l.iva = iva;
    // The subtotal is announced too, because its tooltip repeats the tax texts.
    anunciar_fila(fila_de_linea(indice), COL_IMPUESTOS, COL_SUBTOTAL);
}

void CarritoModelo::fijar_permisos(bool cantidad, bool precio) {
    if (cantidad == editar_cantidad_ && precio == editar_precio_) return;
    editar_cantidad_ = cantidad;
    editar_precio_ = precio;
    // The price permission alters text, font, colour and alignment of its column, the quantity
    // permission the subtotal's tooltip. With no lines there is no index to announce.
    if (!lineas_.empty()) emit dataChanged(index(0, 0), index(lineas() - 1, COLUMNAS - 1));
}

QVariant CarritoModelo::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid() || indice.row() >= lineas()) return {};
    const Linea& l = lineas_[static_cast<std::size_t>(linea_de_fila(indice.row()))];
    const int columna = indice.column();
    const bool gris = columna == COL_CODIGO || (columna == COL_PRECIO && !editar_precio_);
    switch (rol) {
        case Qt::DisplayRole:
            switch (columna) {
                case COL_CODIGO: return l.datos.codigo;
                case COL_PRODUCTO: return l.datos.nombre;
                case COL_PRECIO: return editar_precio_ ? QVariant() : QVariant(l.datos.precio_unitario);
                case COL_SUBTOTAL: return l.datos.subtotal;
                default: return {};
            }
        case Qt::EditRole:
            // What DelegadoEditoresCarrito loads into its editors; the quantity has no display
            // text, since the stepper shows it.
            if (columna == COL_CANTIDAD) return l.datos.cantidad;
            if (columna == COL_PRECIO) return l.datos.precio_unitario;
            return {};
        case Qt::FontRole:
            if (gris) return mono12_;
            if (columna == COL_SUBTOTAL) return mono16_negrita_;
            return {};
        case Qt::ForegroundRole:
            if (gris) return QColor(color_segun_modo(GRIS_TEXTO));
            return {};
        case Qt::TextAlignmentRole:
            if (columna == COL_SUBTOTAL || (columna == COL_PRECIO && !editar_precio_))
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        case Qt::ToolTipRole:
            // An empty `neto` stands for taxes not set, and then `iva` is not shown either.
            if (columna == COL_IMPUESTOS && !l.neto.isEmpty()) return l.neto + QLatin1Char('\n') + l.iva;
            if (columna == COL_SUBTOTAL) {
                const QString base = editar_cantidad_ ? QString::fromUtf8(AYUDA_SUBTOTAL) : QString();
                if (l.neto.isEmpty()) return base.isEmpty() ? QVariant() : QVariant(base);
                QString ayuda = QStringLiteral("Neto: ") + l.neto + QLatin1Char('\n') + l.iva;
                if (!base.isEmpty()) ayuda += QStringLiteral("\n\n") + base;
                return ayuda;
            }
            return {};
        case ROL_PROMOS:
            if (columna == COL_PRODUCTO && !l.promos.isEmpty()) return l.promos;
            return {};
        case ROL_NETO:
            if (columna == COL_IMPUESTOS && !l.neto.isEmpty()) return l.neto;
            return {};
        case ROL_IVA:
            if (columna == COL_IMPUESTOS && !l.neto.isEmpty()) return l.iva;
            return {};
        default:
            return {};
    }
}

QVariant CarritoModelo::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion != Qt::Horizontal || rol != Qt::DisplayRole) return QAbstractTableModel::headerData(seccion, orientacion, rol);
    switch (seccion) {
        case COL_CODIGO: return QStringLiteral("Código");
        case COL_PRODUCTO: return QStringLiteral("Producto");
        case COL_CANTIDAD: return QStringLiteral("Cant.");
        case COL_PRECIO: return QStringLiteral("P. Unit.");
        case COL_IMPUESTOS: return QStringLiteral("Neto / IVA");
        case COL_SUBTOTAL: return QStringLiteral("Subtotal");
        default: return QString();
    }
}

Qt::ItemFlags CarritoModelo::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    // Without ItemIsEditable the view's edit triggers open no editor; changes leave through the
    // delegate's signals.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace varnel
