/*
 * Shows the link to the manual and a read-only table of keyboard shortcuts. The table rows come
 * from ATAJOS alone, so adding a shortcut there is enough to display it. The constructor fills the
 * table first and sizes the window last, because tamano_inicial measures the finished cells,
 * headers and link.
 */
#include "ui/views/ayuda/ayuda_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/resources/sombra_modal.h"

namespace varnel {

// The size is part of the type: an extra row without raising 30 does not compile, and a missing
// one leaves a blank row at the end. A key may repeat, since its meaning depends on the screen: F9
// removes a cart item in "Venta" and opens the cash register in "Caja".
const std::array<FilaAyuda, 30> ATAJOS{{
    {"F1", "Ayuda (este diálogo)", "Global"},
    {"F2", "Foco en buscador de producto", "Venta"},
    {"F3", "Cambiar/asignar cliente", "Venta"},
    {"F4", "Aplicar descuento al comprobante (recortado a los topes de Cliente/Producto/Usuario)", "Venta"},
    {"F5", "Actualizar pantalla y sincronizar con el portal", "Todos los módulos"},
    {"F6", "Nueva pestaña de venta", "Venta"},
    {"F7", "Reimprimir último ticket", "Venta"},
    {"F8", "Cancelar venta actual", "Venta"},
    {"F9", "Quitar ítem seleccionado del carrito", "Venta"},
    {"F9", "Abrir caja", "Caja"},
    {"F12", "Ir a cobro", "Venta"},
    {"Enter", "Confirmar código escaneado / agregar ítem", "Venta"},
    {"Ctrl+E", "Modificar el producto marcado en las sugerencias del buscador", "Venta"},
    {"Ctrl+Z", "Cerrar caja", "Caja"},
    {"Ctrl+L", "Descuento (%) de la línea seleccionada", "Venta"},
    {"Ctrl+F", "Buscar en grilla activa", "Productos, Clientes, Stock"},
    {"Esc", "Cancelar venta actual", "Venta"},
    {"Alt+←  /  Alt+→", "Navegar entre módulos", "Global"},
    {"F2", "Buscar mesa / buscar producto", "Mesas"},
    {"↑ ↓ ← →  /  Enter", "Moverse por el mapa / abrir mesa", "Mesas (salón)"},
    {"F4", "Quitar ítem seleccionado del carrito", "Mesas (comanda)"},
    {"F6", "Nota del ítem seleccionado", "Mesas (comanda)"},
    {"F7", "Dividir la cuenta", "Mesas (comanda)"},
    {"F9", "Anular la mesa (requiere supervisor)", "Mesas (comanda)"},
    {"F10", "Cierre de mesa (imprime resumen, pasa a 'A pagar')", "Mesas (comanda)"},
    {"F12", "Cobrar la mesa", "Mesas (comanda)"},
    {"Ctrl+E", "Cambiar/asignar el cliente de la mesa", "Mesas (comanda)"},
    {"Ctrl+D", "Descuento sobre el total de la mesa", "Mesas (comanda)"},
    {"Ctrl+L", "Descuento (%) de la línea seleccionada", "Mesas (comanda)"},
    {"Esc  /  F8", "Volver al salón", "Mesas (comanda)"},
}};

namespace {

// Passes the length explicitly because a string_view need not end in a null; decoding as UTF-8
// keeps the accents and arrows.
QString texto(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }

}  // namespace

AyudaDialog::AyudaDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Ayuda — Manual y atajos de teclado"));
    setMinimumSize(480, 420);
    aplicar_sombra_modal(this);

    auto* raiz = new QVBoxLayout(this);
    const QString url = QString::fromUtf8(URL_MANUAL);
    // The single argument fills both %1 places, the link's target and its visible text.
    enlace_ = new QLabel(QStringLiteral("Manual de uso: <a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()), this);
    enlace_->setTextFormat(Qt::RichText);
    // The label opens the browser itself, so no linkActivated handler is needed.
    enlace_->setOpenExternalLinks(true);
    enlace_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    raiz->addWidget(enlace_);

    tabla_ = new QTableWidget(int(ATAJOS.size()), 3, this);
    tabla_->setHorizontalHeaderLabels({QStringLiteral("Atajo"), QStringLiteral("Acción"), QStringLiteral("Pantalla")});
    tabla_->verticalHeader()->setVisible(false);
    // tamano_inicial reads this row height back to work out the window's height.
    tabla_->verticalHeader()->setDefaultSectionSize(32);
    tabla_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The action column takes the spare width while the outer two keep to their contents.
    tabla_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tabla_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    tabla_->setAlternatingRowColors(true);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int fila = 0; fila < int(ATAJOS.size()); ++fila) {
        const auto& atajo = ATAJOS[std::size_t(fila)];
        // The table takes ownership of each item.
        tabla_->setItem(fila, 0, new QTableWidgetItem(texto(atajo.atajo)));
        tabla_->setItem(fila, 1, new QTableWidgetItem(texto(atajo.accion)));
        tabla_->setItem(fila, 2, new QTableWidgetItem(texto(atajo.pantalla)));
    }
    raiz->addWidget(tabla_);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in a button box, so it arrives as rejected, not accepted.
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    raiz->addWidget(botones);

    resize(tamano_inicial());
}

QSize AyudaDialog::tamano_inicial() const {
    // Wide enough for every column whole, tall enough for most rows; never beyond the screen's
    // height (the table scrolls).
    ensurePolished();
    const QAbstractItemView* vista = tabla_;  // sizeHintForColumn is public there
    int ancho_columnas = 0;
    for (int columna = 0; columna < tabla_->columnCount(); ++columna) {
        // Takes the wider of the cells and the header, so neither is cut: cells of 90 under a
        // header of 110 count as 110.
        ancho_columnas += std::max(vista->sizeHintForColumn(columna),
                                   tabla_->horizontalHeader()->sectionSizeHint(columna));
    }
    const int margenes = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    // Adds what surrounds the columns: the frame on both sides, the vertical scroll bar, the
    // layout margins and 8 pixels of slack.
    const int ancho = ancho_columnas + 2 * tabla_->frameWidth() + tabla_->verticalScrollBar()->sizeHint().width() +
                      margenes + 8;
    constexpr int FILAS_A_LA_VISTA = 22;
    // The rows alone take 22 * 32 = 704 pixels; the header, the link and a fixed 120 for the rest
    // go on top. The remaining 8 of the 30 rows are reached by scrolling.
    int alto = FILAS_A_LA_VISTA * tabla_->verticalHeader()->defaultSectionSize() +
               tabla_->horizontalHeader()->sizeHint().height() + enlace_->sizeHint().height() + 120;
    // Leaves 40 pixels free: with 768 available the height is at most 728. Without a screen the
    // height is not capped.
    if (const QScreen* pantalla = screen()) alto = std::min(alto, pantalla->availableGeometry().height() - 40);
    // The minimum size is applied last and wins over the cap: with 440 available, the capped 400
    // goes back up to 420.
    return QSize(std::max(ancho, minimumWidth()), std::max(alto, minimumHeight()));
}

}  // namespace varnel
