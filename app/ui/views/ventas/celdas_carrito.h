#pragma once

#include <QFont>
#include <QLineEdit>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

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

// Painter of the product column: the name, and under it one green line per promotion text kept
// in the cell's ROL_PROMOS data.
class _DelegadoProductoConPromo : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ROL_PROMOS = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The font of the promotion lines for a cell font.
    static QFont fuente_promo(const QFont& base);
};

}  // namespace varnel
