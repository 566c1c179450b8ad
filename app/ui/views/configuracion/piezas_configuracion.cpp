/*
 * Builds the widgets that the settings tabs are assembled from: cards, forms, titles, help texts,
 * rows and wrappers. The functions keep no state and hand over fresh Qt objects, so ownership
 * follows the Qt parent. Where a function takes no parent or passes none on, the caller must place
 * the result in a layout or give it a parent.
 */
#include "ui/views/configuracion/piezas_configuracion.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

constexpr const char* TEXTO_ABIERTA = "▾";
constexpr const char* TEXTO_CERRADA = "▸";

}  // namespace

QString texto_utf8(const char* texto) { return QString::fromUtf8(texto); }

// setWidget hands `contenido` over to the area. The area itself has no parent yet, so the caller
// has to place it.
QScrollArea* _envolver_en_scroll(QWidget* contenido) {
    auto* area = new QScrollArea();
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(contenido);
    return area;
}

// The row moves into the new wrapper, so showing or hiding the wrapper affects the row and its
// help text together.
QWidget* _envolver_con_ayuda(QWidget* fila, const QString& ayuda) {
    auto* envoltorio = new QWidget();
    auto* caja = new QVBoxLayout(envoltorio);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(4);
    fila->setParent(envoltorio);
    caja->addWidget(fila);
    caja->addWidget(ayuda_configuracion(ayuda, envoltorio));
    return envoltorio;
}

QFrame* _tarjeta_colapsable(const QString& titulo, QWidget* contenido) {
    auto [tarjeta, caja] = tarjeta_configuracion(nullptr, 8, 0);
    auto* cabecera = new QPushButton(tarjeta);
    cabecera->setFlat(true);
    cabecera->setCheckable(true);
    // Checked before the toggled signal is connected, so the handler does not run for the initial
    // state; that is why the open arrow is written by hand below.
    cabecera->setChecked(true);
    cabecera->setToolTip(QStringLiteral("Plegar o desplegar esta sección"));
    cabecera->setStyleSheet(QStringLiteral("QPushButton { text-align: left; font-weight: 700; }"));
    cabecera->setText(texto_utf8(TEXTO_ABIERTA) + QStringLiteral("  ") + titulo);
    contenido->setParent(tarjeta);
    // The content may carry the same title as the header, which would then appear twice. The
    // search goes through nested children too, needs an exact match and stops at the first hit.
    // The label stays hidden after folding and unfolding, because Qt does not show a child that
    // was hidden explicitly.
    for (QLabel* etiqueta : contenido->findChildren<QLabel*>()) {
        if (etiqueta->text() == titulo) {
            etiqueta->hide();
            break;
        }
    }
    caja->addWidget(cabecera);
    caja->addWidget(contenido);
    // `contenido` is the context object, so the connection ends when it is destroyed. The title is
    // captured by copy because the reference parameter is gone by the time the user clicks.
    QObject::connect(cabecera, &QPushButton::toggled, contenido, [cabecera, contenido, titulo](bool abierta) {
        contenido->setVisible(abierta);
        cabecera->setText(texto_utf8(abierta ? TEXTO_ABIERTA : TEXTO_CERRADA) + QStringLiteral("  ") + titulo);
    });
    return tarjeta;
}

std::pair<QFrame*, QVBoxLayout*> tarjeta_configuracion(QWidget* parent, int margen, int espaciado) {
    auto* tarjeta = new QFrame(parent);
    tarjeta->setProperty("card", true);
    auto* caja = new QVBoxLayout(tarjeta);
    caja->setContentsMargins(margen, margen, margen, margen);
    caja->setSpacing(espaciado);
    return {tarjeta, caja};
}

// A widget can have one layout, so `pestana` must not have one yet. The stretch under the card
// takes the spare height and keeps the card at the top.
std::pair<QFrame*, QVBoxLayout*> tarjeta_de_pestana(QWidget* pestana, int margen, int espaciado) {
    auto* bloques = new QVBoxLayout(pestana);
    bloques->setContentsMargins(0, 0, 0, 0);
    auto tarjeta = tarjeta_configuracion(pestana, margen, espaciado);
    bloques->addWidget(tarjeta.first);
    bloques->addStretch(1);
    return tarjeta;
}

// The form has no parent; it gets one when the caller adds it to a card's layout with addLayout.
QFormLayout* formulario_configuracion(int espaciado_vertical) {
    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(espaciado_vertical);
    return form;
}

QLabel* titulo_configuracion(const QString& texto, QWidget* parent) {
    auto* titulo = new QLabel(texto, parent);
    titulo->setObjectName(QStringLiteral("Etiqueta"));
    return titulo;
}

QLabel* ayuda_configuracion(const QString& texto, QWidget* parent) {
    auto* ayuda = new QLabel(texto, parent);
    ayuda->setObjectName(QStringLiteral("DescripcionModulo"));
    ayuda->setWordWrap(true);
    // Plain text keeps Qt from reading characters such as < or & in a help text as markup.
    ayuda->setTextFormat(Qt::PlainText);
    return ayuda;
}

QPushButton* boton_guardar_cambios(QWidget* parent) {
    return boton_con_icono(QStringLiteral("Guardar cambios"), "save", QStringLiteral("#ffffff"),
                           QStringLiteral("BotonPrimario"), parent);
}

QWidget* en_fila(std::initializer_list<QWidget*> widgets, QWidget* parent, bool estirar_final) {
    auto* fila = new QWidget(parent);
    auto* caja = new QHBoxLayout(fila);
    caja->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) caja->addWidget(w);
    // Without this stretch the widgets themselves share out the spare width.
    if (estirar_final) caja->addStretch(1);
    return fila;
}

// Plain text shows a message literally even when it contains markup, and selection by mouse lets
// the user copy it.
QLabel* campo_resultado_prueba(QWidget* parent) {
    auto* resultado = new QLabel(parent);
    resultado->setTextFormat(Qt::PlainText);
    resultado->setWordWrap(true);
    resultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    resultado->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return resultado;
}

}  // namespace varnel
