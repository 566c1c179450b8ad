/*
 * Arranges form fields in a grid whose column count follows the card's width. addRow wraps each
 * editor in a container and records it in campos_, and distribuir places everything again from
 * that list, so the order of the addRow calls is the order on screen. columnas_ keeps the last
 * count, which lets a resize skip the work until a width threshold is crossed.
 */
#include "ui/widgets/formulario_responsivo.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace varnel {

namespace {

// Must not be lower than the largest result of columnas_para_ancho, since distribuir resets the
// stretch of this many columns.
constexpr int MAX_COLUMNAS = 3;

// The selector names the object so that the style does not spread to child widgets. The widget's
// previous object name is lost.
void marcar_contenedor(QWidget* w) {
    w->setObjectName(QStringLiteral("ContenedorFormularioResponsivo"));
    w->setStyleSheet(QStringLiteral("QWidget#ContenedorFormularioResponsivo { background: transparent; }"));
}

}  // namespace

FormularioResponsivo::FormularioResponsivo(QWidget* parent)
    : QFrame(parent), grilla_(new QGridLayout(this)) {
    setProperty("card", true);
    grilla_->setContentsMargins(20, 20, 20, 20);
    grilla_->setHorizontalSpacing(24);
    grilla_->setVerticalSpacing(16);
    grilla_->setAlignment(Qt::AlignTop);
}

int FormularioResponsivo::columnas_para_ancho(int ancho) {
    if (ancho >= 1050) return 3;
    if (ancho >= 680) return 2;
    return 1;
}

void FormularioResponsivo::addRow(const QString& etiqueta, QWidget* editor) {
    auto* contenedor = new QWidget(this);
    contenedor->setObjectName(QStringLiteral("CampoFormularioResponsivo"));
    contenedor->setStyleSheet(QStringLiteral("QWidget#CampoFormularioResponsivo { background: transparent; }"));
    auto* caja = new QVBoxLayout(contenedor);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(6);
    if (!etiqueta.isEmpty()) {
        auto* texto = new QLabel(etiqueta, contenedor);
        texto->setWordWrap(true);
        texto->setBuddy(editor);
        caja->addWidget(texto);
    }
    caja->addWidget(editor);
    // Takes the spare height, keeping label and editor at the top when a neighbour in the same row
    // is taller.
    caja->addStretch();

    // The editor and the plain containers inside it stay transparent on the card.
    if (editor->metaObject() == &QWidget::staticMetaObject) marcar_contenedor(editor);
    // The exact comparison leaves out classes with their own meta-object, such as QLineEdit. Only
    // children that exist by now are found, so an editor should be put together before it is
    // passed to addRow.
    for (QWidget* hijo : editor->findChildren<QWidget*>()) {
        if (hijo->metaObject() == &QWidget::staticMetaObject) marcar_contenedor(hijo);
    }

    campos_.push_back({contenedor,
                       etiqueta.isEmpty() || etiqueta == QString::fromUtf8(ETIQUETA_ANCHO_COMPLETO)});
    // Runs even when the column count stays the same, because the new container has no cell yet.
    distribuir(columnas_para_ancho(width()));
}

void FormularioResponsivo::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    const int n = columnas_para_ancho(e->size().width());
    if (n != columnas_) distribuir(n);
}

void FormularioResponsivo::distribuir(int columnas) {
    // removeWidget only takes the container out of the layout; it remains a child of the card and
    // is placed again below.
    for (const Campo& c : campos_) grilla_->removeWidget(c.contenedor);
    for (int col = 0; col < MAX_COLUMNAS; ++col) grilla_->setColumnStretch(col, col < columnas ? 1 : 0);

    int fila = 0;
    int columna = 0;
    for (const Campo& c : campos_) {
        if (c.ancho_completo) {
            // A full-width field first closes a started row. With 3 columns, fields A, B, a wide W
            // and C land at (0,0), (0,1), row 1 and (2,0).
            if (columna > 0) {
                ++fila;
                columna = 0;
            }
            grilla_->addWidget(c.contenedor, fila, 0, 1, columnas);
            ++fila;
            continue;
        }
        grilla_->addWidget(c.contenedor, fila, columna);
        if (++columna == columnas) {
            ++fila;
            columna = 0;
        }
    }
    columnas_ = columnas;
}

}  // namespace varnel
