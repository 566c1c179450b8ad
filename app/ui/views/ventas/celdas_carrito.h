#pragma once

#include <QFont>
#include <QHash>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class QPushButton;

namespace varnel {

// Colour of the promotion texts under a product's name.
inline constexpr const char* COLOR_PROMO_ITEM = "#16a34a";

// "🏷 Promo: {nombre}".
QString texto_promo_item(const QString& nombre);

// "JetBrains Mono" at `tamano_px` pixels.
QFont _fuente_mono(int tamano_px = 13, bool negrita = false);

// Quantity cell: "−", the quantity field and "+". `cambiada` carries the typed text when an
// edit is finished, or the quantity one step up or down in plain decimal form when the result
// is above zero; the field itself only changes through `establecer`, which never emits.
class _StepperCantidad : public QWidget {
    Q_OBJECT
public:
    explicit _StepperCantidad(const QString& texto = {}, QWidget* parent = nullptr);

    void establecer(const QString& texto);
    // Off: the field is read-only and both buttons disabled.
    void establecer_editable(bool editable);

    QString texto() const;
    QLineEdit* campo() const { return campo_; }
    QPushButton* boton_menos() const { return menos_; }
    QPushButton* boton_mas() const { return mas_; }

signals:
    void cambiada(const QString& texto);

private:
    void paso(int delta);

    QPushButton* menos_;
    QLineEdit* campo_;
    QPushButton* mas_;
};

// Editable unit price of a cart line; `confirmado` carries the text as typed when an edit is
// finished (Enter, or leaving the field after a change).
class _CampoPrecioEditable : public QLineEdit {
    Q_OBJECT
public:
    explicit _CampoPrecioEditable(const QString& texto, QWidget* parent = nullptr);

signals:
    void confirmado(const QString& texto);
};

// A plain cell painter that remembers the sizes it measured: a cell is measured again only when
// what its size depends on (text, font, state, width offered) was not measured before. The
// memory is dropped when the view's style or font changes.
class DelegadoMedidaRecordada : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DelegadoMedidaRecordada(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // What a plain cell's size depends on.
    struct Clave {
        QString texto;
        QFont fuente;
        uint estado = 0;
        uint rasgos = 0;
        int ancho = 0;
        uint alineacion = 0;
        int posicion = 0;
        const void* widget = nullptr;
        bool operator==(const Clave&) const = default;
    };
    friend size_t qHash(const Clave& c, size_t semilla) {
        return qHashMulti(semilla, c.texto, c.fuente, c.estado, c.rasgos, c.ancho, c.alineacion, c.posicion, c.widget);
    }
    mutable QHash<Clave, QSize> medidas_;
};

// Painter of the product column: the name, and under it one green line per promotion text kept
// in the cell's ROL_PROMOS data.
class _DelegadoProductoConPromo : public DelegadoMedidaRecordada {
    Q_OBJECT
public:
    static constexpr int ROL_PROMOS = Qt::UserRole + 1;

    using DelegadoMedidaRecordada::DelegadoMedidaRecordada;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The font of the promotion lines for a cell font.
    static QFont fuente_promo(const QFont& base);
};

// The widgets of a cart row, one set per row for as long as the row exists (persistent editors
// of the grid): the quantity stepper, the editable unit price and the delete button. Each
// reports the row it sits on at the moment of the action; the model's changes reach the fields
// through setEditorData. The editors behave as plain widgets: the view's editing keys do not
// apply to them. The widgets of a row that goes are kept hidden and serve the next new rows.
class DelegadoEditoresCarrito : public DelegadoMedidaRecordada {
    Q_OBJECT
public:
    DelegadoEditoresCarrito(int columna_cantidad, int columna_precio, int columna_eliminar, QObject* parent = nullptr);

    // Quantity editing allowed (steppers editable); applies to existing and new steppers.
    void establecer_cantidad_editable(bool editable) { cantidad_editable_ = editable; }
    bool cantidad_editable() const { return cantidad_editable_; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // Widgets kept for reuse, of every kind.
    int editores_libres() const;

signals:
    void cantidad_editada(int fila, const QString& texto);
    void precio_editado(int fila, const QString& texto);
    void eliminar(int fila);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    enum Tipo { TIPO_CANTIDAD, TIPO_PRECIO, TIPO_ELIMINAR, TIPOS };
    QWidget* crear(Tipo tipo, QWidget* parent, const QModelIndex& index) const;
    QWidget* reusar(Tipo tipo, QWidget* parent) const;

    int columna_cantidad_;
    int columna_precio_;
    int columna_eliminar_;
    bool cantidad_editable_ = true;
    // The cell each live widget stands on; a widget kept for reuse has none.
    mutable QHash<const QWidget*, QPersistentModelIndex> celdas_;
    mutable std::vector<QPointer<QWidget>> libres_[TIPOS];
};

// Painter of the tax column: the line's net amount in bold and, on a second line, its VAT text at
// 10 px, left-aligned and vertically centred inside margins of 8 by 3 px; the cell asks for the
// width of the longer text and a height of at least `alto_minimo`.
class DelegadoImpuestosLinea : public QStyledItemDelegate {
    Q_OBJECT
public:
    DelegadoImpuestosLinea(int rol_neto, int rol_iva, int alto_minimo, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int rol_neto_;
    int rol_iva_;
    int alto_minimo_;
};

}  // namespace varnel
