/*
 * Builds the parts that management screens share: the card, tables, buttons, row actions, the
 * search bar and date helpers. No signals are connected here; that is left to the callers, who get
 * the widgets back. Some functions work in pairs: `celda_con_id` stores an id in a cell and
 * `id_seleccionado` reads it from column 0, while `celda_de_acciones` fills a cell with buttons
 * and `boton_de_celda` finds them again.
 */
#include "ui/widgets/vista_gestion.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/resources/iconos.h"

namespace varnel {

// The view must not have a layout yet, because Qt does not install a second one. The returned
// layout is the one inside the card, so what callers add lands there and not in the outer margin.
QVBoxLayout* tarjeta_de_gestion(QWidget* vista) {
    auto* exterior = new QVBoxLayout(vista);
    exterior->setContentsMargins(24, 24, 24, 24);
    auto* tarjeta = new QFrame(vista);
    tarjeta->setProperty("card", "true");
    exterior->addWidget(tarjeta);
    auto* interior = new QVBoxLayout(tarjeta);
    interior->setContentsMargins(20, 20, 20, 20);
    interior->setSpacing(12);
    return interior;
}

QTableWidget* tabla_de_gestion(const QStringList& columnas, int estirada, const std::vector<int>& anchos_fijos,
                               QWidget* parent) {
    auto* tabla = new QTableWidget(0, static_cast<int>(columnas.size()), parent);
    tabla->setHorizontalHeaderLabels(columnas);
    preparar_tabla_de_gestion(tabla, estirada, anchos_fijos);
    return tabla;
}

// The columns must exist before this call, since resize modes apply to sections the header already
// has; a plain QTableView therefore needs its model first.
void preparar_tabla_de_gestion(QTableView* tabla, int estirada, const std::vector<int>& anchos_fijos) {
    tabla->verticalHeader()->setVisible(false);
    tabla->verticalHeader()->setDefaultSectionSize(32);
    tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla->setAlternatingRowColors(true);
    auto* cabecera = tabla->horizontalHeader();
    cabecera->setSectionResizeMode(estirada, QHeaderView::Stretch);
    for (int c = 0; c < static_cast<int>(anchos_fijos.size()); ++c) {
        // A negative width leaves a column as it is. With widths {80, -1, 120} and column 1
        // stretched, columns 0 and 2 are fixed at 80 and 120 px and column 1 takes the rest.
        if (anchos_fijos[c] < 0 || c == estirada) continue;
        cabecera->setSectionResizeMode(c, QHeaderView::Fixed);
        tabla->setColumnWidth(c, anchos_fijos[c]);
    }
}

QPushButton* boton_con_icono(const QString& texto, std::string_view icono, const QString& color,
                             const QString& objeto, QWidget* parent) {
    // Filled buttons carry a white icon: a coloured one would vanish into its own background.
    static const QStringList rellenos{QStringLiteral("BotonPrimario"), QStringLiteral("BotonExito"),
                                      QStringLiteral("BotonPeligro"), QStringLiteral("BotonAdvertencia")};
    QIcon dibujo = icon(icono, 18, color);
    if (rellenos.contains(objeto)) {
        dibujo = icon(icono, 18, QStringLiteral("#ffffff"));
        // Without its own pixmap for the disabled state, the icon would get one derived from the
        // white drawing.
        dibujo.addPixmap(icon_pixmap(icono, 18, QStringLiteral("#8a94a3")), QIcon::Disabled);
    }
    auto* boton = new QPushButton(dibujo, texto, parent);
    if (!objeto.isEmpty()) boton->setObjectName(objeto);
    return boton;
}

QTableWidgetItem* celda_con_id(const QString& texto, int64_t id) {
    auto* celda = new QTableWidgetItem(texto);
    celda->setData(Qt::UserRole, QVariant::fromValue<qint64>(id));
    return celda;
}

QPushButton* boton_accion_fila(const QString& accion, const QString& nombre, std::string_view icono,
                               const QString& color, QWidget* parent) {
    auto* boton = new QPushButton(parent);
    boton->setIcon(icon(icono, 18, color));
    boton->setFixedSize(30, 30);
    boton->setFlat(true);
    boton->setStyleSheet(QStringLiteral("padding: 3px; border: none; background: transparent;"));
    boton->setCursor(Qt::PointingHandCursor);
    // The button shows only an icon, so this text, such as "Reactivar: Martillo", is what tells
    // the user and a screen reader which action and row it stands for.
    const QString texto = accion + QStringLiteral(": ") + nombre;
    boton->setToolTip(texto);
    boton->setAccessibleName(texto);
    return boton;
}

QPushButton* boton_estado_fila(bool activo, const QString& nombre, QWidget* parent) {
    // The button offers the opposite of the present state: an active row can be taken out, an
    // inactive one brought back.
    return activo ? boton_accion_fila(QStringLiteral("Dar de baja"), nombre, "close", QStringLiteral("#dc2626"), parent)
                  : boton_accion_fila(QStringLiteral("Reactivar"), nombre, "play_arrow", QStringLiteral("#16a34a"),
                                      parent);
}

void celda_de_acciones(QTableWidget* tabla, int fila, int columna,
                       const std::function<std::vector<QPushButton*>(QWidget*)>& crear) {
    auto* acciones = new QWidget(tabla);
    auto* caja = new QHBoxLayout(acciones);
    caja->setContentsMargins(4, 2, 4, 2);
    caja->setSpacing(4);
    // `crear` gets the container to use as parent. `boton_de_celda` counts the container's direct
    // children, so its index follows the order in which the buttons became children.
    for (QPushButton* boton : crear(acciones)) caja->addWidget(boton);
    caja->addStretch(1);
    // The table takes ownership of the container and deletes the widget that was in the cell
    // before.
    tabla->setCellWidget(fila, columna, acciones);
}

QPushButton* boton_de_celda(const QTableWidget* tabla, int fila, int columna, int indice) {
    QWidget* acciones = tabla->cellWidget(fila, columna);
    if (!acciones) return nullptr;
    const auto botones = acciones->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    // `indice` must be zero or more; one beyond the last button gives null.
    return indice < botones.size() ? botones[indice] : nullptr;
}

std::optional<int64_t> id_seleccionado(const QTableWidget* tabla) {
    // `selectedRows` lists only rows that are selected in full, which the row selection set in
    // `preparar_tabla_de_gestion` ensures.
    const auto filas = tabla->selectionModel()->selectedRows();
    if (filas.isEmpty()) return std::nullopt;
    const QTableWidgetItem* celda = tabla->item(filas.first().row(), 0);
    if (!celda) return std::nullopt;
    // A first cell without a stored id reads as 0 and not as none, so rows need `celda_con_id` in
    // column 0.
    return celda->data(Qt::UserRole).toLongLong();
}

QLineEdit* barra_de_busqueda(QVBoxLayout* tarjeta, const QString& placeholder, QPushButton* nuevo, QWidget* parent) {
    auto* barra = new QHBoxLayout();
    auto* busqueda = new QLineEdit(parent);
    busqueda->setPlaceholderText(placeholder);
    busqueda->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    barra->addWidget(busqueda, 1);
    barra->addWidget(nuevo);
    // Once the bar is nested in a card's layout, the field and the button become children of the
    // widget that layout belongs to, whatever parent they had.
    tarjeta->addLayout(barra);
    return busqueda;
}

BotonesDeEstado pie_editar_baja_reactivar(QVBoxLayout* tarjeta, QWidget* parent) {
    // The struct is filled by position, so the order here must match that of its fields.
    BotonesDeEstado b{
        boton_con_icono(QStringLiteral("Editar"), "edit", QStringLiteral("#475569"), QString(), parent),
        boton_con_icono(QStringLiteral("Dar de baja"), "close", QStringLiteral("#dc2626"), QStringLiteral("BotonPeligro"),
                        parent),
        boton_con_icono(QStringLiteral("Reactivar"), "play_arrow", QStringLiteral("#16a34a"), QString(), parent),
    };
    auto* acciones = new QHBoxLayout();
    acciones->addWidget(b.editar);
    acciones->addWidget(b.baja);
    acciones->addWidget(b.reactivar);
    acciones->addStretch(1);
    tarjeta->addLayout(acciones);
    return b;
}

QDateEdit* campo_fecha(const QDate& fecha, QWidget* parent) {
    auto* campo = new QDateEdit(fecha, parent);
    campo->setCalendarPopup(true);
    campo->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return campo;
}

QFrame* regla_horizontal(QWidget* parent) {
    auto* regla = new QFrame(parent);
    regla->setObjectName(QStringLiteral("Regla"));
    // The frame draws nothing itself, so the look of this 1 px strip is left to the style sheet,
    // through the object name.
    regla->setFrameShape(QFrame::NoFrame);
    regla->setFixedHeight(1);
    return regla;
}

// Turns a displayed date and time into a number that sorts in time order, because the year comes
// first and the minutes last. Sorted as text, the day would come first and put the end of January
// after the start of February. Text in another format, or an impossible date, gives none.
std::optional<Decimal> clave_fecha_hora(const QString& texto) {
    const QDateTime momento = QDateTime::fromString(texto, QStringLiteral("dd/MM/yyyy HH:mm"));
    if (!momento.isValid()) return std::nullopt;
    // Twelve digits do not fit in 32 bits, hence the 64-bit conversion.
    return Decimal(static_cast<int64_t>(momento.toString(QStringLiteral("yyyyMMddHHmm")).toLongLong()));
}

QDialogButtonBox* botones_guardar_cancelar(QWidget* parent) {
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent);
    // Only the icon of the standard OK button changes; it keeps its role, so it still emits
    // `accepted`.
    botones->button(QDialogButtonBox::Ok)->setIcon(icon("save", 18, QStringLiteral("#475569")));
    return botones;
}

}  // namespace varnel
