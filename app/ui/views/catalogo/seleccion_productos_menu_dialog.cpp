/*
 * Lets the user choose which products a menu includes, with the choice held in marcados_ as a set
 * of ids. The mark cells, bold text, counter and summary are all derived from it: a change updates
 * the set, repaints the rows and ends in _despues_de_cambiar. Sorting moves rows, so a row is tied
 * to its product only by the id in its mark cell. Filters hide rows without touching their marks,
 * and ids_seleccionados gives the result to the caller.
 */
#include "ui/views/catalogo/seleccion_productos_menu_dialog.h"

#include <algorithm>
#include <map>
#include <utility>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/value_objects/dinero.h"
#include "ui/busqueda.h"
#include "ui/widgets/celda_tabla.h"

namespace varnel {

namespace {

constexpr int COL_MARCA = 0;
constexpr int COL_PRODUCTO = 1;
constexpr int COL_CODIGO = 2;
constexpr int COL_FAMILIA = 3;
constexpr int COL_PRECIO = 4;
// Both roles live on the mark cell only: ROL_ID is written once when the row is built, ROL_MARCADO
// each time pintar_fila runs.
constexpr int ROL_ID = Qt::UserRole;
constexpr int ROL_MARCADO = Qt::UserRole + 1;

// The mark cell: ascending order puts the marked rows first.
class CeldaMarca : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // True only for a marked row against an unmarked one. Two rows in the same state compare as
    // equal, which keeps this a valid ordering for the sort.
    bool operator<(const QTableWidgetItem& otra) const override {
        return data(ROL_MARCADO).toBool() && !otra.data(ROL_MARCADO).toBool();
    }
};

QString dinero(const Decimal& monto) { return QString::fromStdString(Dinero(monto).to_string()); }

bool menor_sin_mayusculas(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

QFrame* tarjeta(QWidget* parent) {
    auto* t = new QFrame(parent);
    t->setProperty("card", "true");
    return t;
}

}  // namespace

SeleccionProductosMenuDialog::SeleccionProductosMenuDialog(std::vector<OpcionProductoMenu> opciones,
                                                           const std::vector<int64_t>& marcados,
                                                           const QString& nombre_menu,
                                                           std::optional<Decimal> precio_menu, QWidget* parent)
    : QDialog(parent), opciones_(std::move(opciones)), precio_menu_(std::move(precio_menu)) {
    // Ids that are not among the offered options are dropped, so the counts and the result speak
    // only of products the user can see. The lookup reads the member opciones_, because the
    // parameter has already been moved from.
    for (const int64_t id : marcados)
        if (opcion(id)) marcados_.insert(id);

    setModal(true);
    setWindowTitle(QStringLiteral("Productos incluidos en el menú"));
    resize(1000, 640);
    auto* raiz = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Menú: ") + (nombre_menu.isEmpty() ? QStringLiteral("Menú por persona") : nombre_menu), this);
    titulo->setTextFormat(Qt::PlainText);
    titulo->setObjectName(QStringLiteral("TituloModulo"));
    auto* ayuda = new QLabel(QStringLiteral("Marcá los productos que se cargan sin cargo dentro del menú. Sin ninguno "
                                            "marcado, se incluye todo lo que se cargue en la mesa. Clic en una fila "
                                            "para marcarla o desmarcarla."),
                             this);
    ayuda->setObjectName(QStringLiteral("DescripcionModulo"));
    ayuda->setWordWrap(true);
    raiz->addWidget(titulo);
    raiz->addWidget(ayuda);

    auto* cuerpo = new QHBoxLayout();
    QFrame* izquierda = tarjeta(this);
    auto* izq = new QVBoxLayout(izquierda);
    auto* filtros = new QHBoxLayout();
    busqueda_ = new QLineEdit(izquierda);
    busqueda_->setPlaceholderText(QStringLiteral("Buscar por nombre o código..."));
    busqueda_->setClearButtonEnabled(true);
    familia_ = new QComboBox(izquierda);
    // Added without data, so currentData() is an invalid QVariant, which the filter reads as no
    // restriction. A product with an empty family name still gets an entry of its own, as an empty
    // string is valid data.
    familia_->addItem(QStringLiteral("Todas las familias"));
    std::vector<QString> familias;
    for (const OpcionProductoMenu& o : opciones_)
        if (std::find(familias.begin(), familias.end(), o.familia) == familias.end()) familias.push_back(o.familia);
    std::sort(familias.begin(), familias.end(), menor_sin_mayusculas);
    for (const QString& f : familias) familia_->addItem(f, f);
    mostrar_ = new QComboBox(izquierda);
    // The data of each entry, not its label or position, is what _aplicar_filtros and
    // _despues_de_cambiar compare.
    mostrar_->addItem(QStringLiteral("Incluidos y no incluidos"), _MOSTRAR_TODOS);
    mostrar_->addItem(QStringLiteral("Solo incluidos"), _MOSTRAR_MARCADOS);
    mostrar_->addItem(QStringLiteral("Solo no incluidos"), _MOSTRAR_SIN_MARCAR);
    filtros->addWidget(busqueda_, 2);
    filtros->addWidget(familia_, 1);
    filtros->addWidget(mostrar_, 1);
    izq->addLayout(filtros);

    auto* acciones = new QHBoxLayout();
    auto* marcar = new QPushButton(QStringLiteral("Marcar los visibles"), izquierda);
    auto* desmarcar = new QPushButton(QStringLiteral("Desmarcar los visibles"), izquierda);
    auto* quitar = new QPushButton(QStringLiteral("Quitar todos"), izquierda);
    for (QPushButton* b : {marcar, desmarcar, quitar}) {
        // Push buttons in a QDialog are auto-default, so without this Enter in the search field
        // could press one of them and change the marks.
        b->setAutoDefault(false);
        acciones->addWidget(b);
    }
    acciones->addStretch(1);
    contador_ = new QLabel(izquierda);
    contador_->setObjectName(QStringLiteral("DescripcionModulo"));
    acciones->addWidget(contador_);
    izq->addLayout(acciones);

    tabla_ = new QTableWidget(int(opciones_.size()), 5, izquierda);
    tabla_->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Producto"), QStringLiteral("Código"), QStringLiteral("Familia"), QStringLiteral("Precio")});
    tabla_->verticalHeader()->setVisible(false);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click means marking here, so selection and focus are switched off to leave the mark and
    // the bold text as the only sign of state.
    tabla_->setSelectionMode(QAbstractItemView::NoSelection);
    tabla_->setFocusPolicy(Qt::NoFocus);
    tabla_->setAlternatingRowColors(true);
    tabla_->viewport()->setCursor(Qt::PointingHandCursor);
    tabla_->horizontalHeader()->setSectionResizeMode(COL_PRODUCTO, QHeaderView::Stretch);
    tabla_->setColumnWidth(COL_MARCA, 36);
    // Row f matches option f only inside this loop; after the first sort the product must be
    // looked up through id_de_fila.
    for (int f = 0; f < int(opciones_.size()); ++f) {
        const OpcionProductoMenu& o = opciones_[std::size_t(f)];
        auto* marca = new CeldaMarca();
        marca->setData(ROL_ID, QVariant::fromValue<qlonglong>(o.id));
        marca->setTextAlignment(Qt::AlignCenter);
        tabla_->setItem(f, COL_MARCA, marca);
        tabla_->setItem(f, COL_PRODUCTO, new CeldaTabla(o.nombre, true));
        tabla_->setItem(f, COL_CODIGO, new CeldaTabla(o.codigo, true));
        tabla_->setItem(f, COL_FAMILIA, new CeldaTabla(o.familia, true));
        auto* precio = new CeldaTabla(dinero(o.precio), o.precio);
        precio->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(f, COL_PRECIO, precio);
        // Comes last because it reads the id from the mark cell and sets the font of every cell in
        // the row, so all five must exist.
        pintar_fila(f);
    }
    // Sorted on demand only, so that a row does not jump away when its mark changes.
    tabla_->horizontalHeader()->setSortIndicatorShown(true);
    tabla_->horizontalHeader()->setSectionsClickable(true);
    // A header click flips the indicator; the rows follow it.
    connect(tabla_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &SeleccionProductosMenuDialog::ordenar);
    {
        // Setting the indicator would itself trigger ordenar. It is silenced here and ordenar is
        // called directly below, so the first sort happens once and does not depend on whether the
        // indicator really changed.
        const QSignalBlocker silencio(tabla_->horizontalHeader());
        tabla_->horizontalHeader()->setSortIndicator(COL_PRODUCTO, Qt::AscendingOrder);
    }
    // This also filters, so the search field, both combo boxes and the counter must have been
    // created by now.
    ordenar(COL_PRODUCTO, Qt::AscendingOrder);
    izq->addWidget(tabla_, 1);
    cuerpo->addWidget(izquierda, 1);

    QFrame* derecha = tarjeta(this);
    derecha->setFixedWidth(300);
    auto* der = new QVBoxLayout(derecha);
    auto* titulo_resumen = new QLabel(QStringLiteral("Resumen"), derecha);
    titulo_resumen->setObjectName(QStringLiteral("TituloSeccion"));
    der->addWidget(titulo_resumen);
    auto* desplazable = new QScrollArea(derecha);
    desplazable->setWidgetResizable(true);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desplazable->setFrameShape(QFrame::NoFrame);
    // The card's own background shows through, in the light and the dark look alike.
    desplazable->viewport()->setAutoFillBackground(false);
    resumen_ = new QLabel(desplazable);
    resumen_->setTextFormat(Qt::RichText);
    resumen_->setWordWrap(true);
    resumen_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    desplazable->setWidget(resumen_);
    resumen_->setAutoFillBackground(false);  // setWidget turned it on
    der->addWidget(desplazable, 1);
    cuerpo->addWidget(derecha);
    raiz->addLayout(cuerpo, 1);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aplicar selección"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    raiz->addWidget(botones);

    // The filter signals are connected only at this point, after the combo boxes were filled, so
    // filling them does not run the filter on a half-built dialog.
    connect(tabla_, &QTableWidget::cellClicked, this, [this](int fila, int) { alternar_fila(fila); });
    connect(marcar, &QPushButton::clicked, this, [this] { marcar_visibles(true); });
    connect(desmarcar, &QPushButton::clicked, this, [this] { marcar_visibles(false); });
    connect(quitar, &QPushButton::clicked, this, &SeleccionProductosMenuDialog::quitar_todos);
    connect(busqueda_, &QLineEdit::textChanged, this, &SeleccionProductosMenuDialog::_aplicar_filtros);
    connect(familia_, &QComboBox::currentIndexChanged, this, &SeleccionProductosMenuDialog::_aplicar_filtros);
    connect(mostrar_, &QComboBox::currentIndexChanged, this, &SeleccionProductosMenuDialog::_aplicar_filtros);

    _aplicar_filtros();
    // Filtering never writes the summary, so its first text has to be set here.
    resumen_->setText(texto_resumen());
    busqueda_->setFocus();
}

// Returns a pointer into opciones_, valid as long as that vector is not changed, or null for an
// unknown id.
const OpcionProductoMenu* SeleccionProductosMenuDialog::opcion(int64_t id) const {
    const auto it = std::find_if(opciones_.begin(), opciones_.end(), [id](const auto& o) { return o.id == id; });
    return it == opciones_.end() ? nullptr : &*it;
}

int64_t SeleccionProductosMenuDialog::id_de_fila(int fila) const {
    return tabla_->item(fila, COL_MARCA)->data(ROL_ID).toLongLong();
}

// Walks the options instead of the set, so the ids come in the order the options were given,
// whatever the table's sorting or the order of the clicks. With options 4, 9, 2 and marks on 2 and
// 4, the result is 4, 2.
std::vector<int64_t> SeleccionProductosMenuDialog::ids_seleccionados() const {
    std::vector<int64_t> ids;
    for (const OpcionProductoMenu& o : opciones_)
        if (marcados_.count(o.id)) ids.push_back(o.id);
    return ids;
}

// Brings one row in line with marcados_ and never changes the set, so callers update the set
// first. It stores the state under ROL_MARCADO for sorting as well as drawing the box and the bold
// text.
void SeleccionProductosMenuDialog::pintar_fila(int fila) {
    const bool marcado = marcados_.count(id_de_fila(fila)) > 0;
    QTableWidgetItem* marca = tabla_->item(fila, COL_MARCA);
    marca->setData(ROL_MARCADO, marcado);
    marca->setText(marcado ? QStringLiteral("\u2611") : QStringLiteral("\u2610"));
    for (int c = 0; c < tabla_->columnCount(); ++c) {
        QTableWidgetItem* celda = tabla_->item(fila, c);
        QFont f = celda->font();
        f.setBold(marcado);
        celda->setFont(f);
    }
}

void SeleccionProductosMenuDialog::ordenar(int columna, Qt::SortOrder orden) {
    tabla_->sortItems(columna, orden);
    // Hidden rows are positions, not products: filter again after the rows moved.
    _aplicar_filtros();
}

void SeleccionProductosMenuDialog::alternar_fila(int fila) {
    const int64_t id = id_de_fila(fila);
    // erase returns how many ids it removed: 1 means the product was marked and now is not, 0
    // means it was unmarked and gets inserted.
    if (!marcados_.erase(id)) marcados_.insert(id);
    pintar_fila(fila);
    _despues_de_cambiar();
}

void SeleccionProductosMenuDialog::marcar_visibles(bool marcar) {
    for (int f = 0; f < tabla_->rowCount(); ++f) {
        // Rows hidden by the filters keep their mark: with 5 of 40 products showing, only those 5
        // change. Filtering again waits until the loop is over, so the set of visible rows stays
        // fixed while it runs.
        if (tabla_->isRowHidden(f)) continue;
        const int64_t id = id_de_fila(f);
        if (marcar) {
            marcados_.insert(id);
        } else {
            marcados_.erase(id);
        }
        pintar_fila(f);
    }
    _despues_de_cambiar();
}

// Unlike unmarking the visible rows, this ignores the filters and clears hidden products too, so
// every row is repainted.
void SeleccionProductosMenuDialog::quitar_todos() {
    marcados_.clear();
    for (int f = 0; f < tabla_->rowCount(); ++f) pintar_fila(f);
    _despues_de_cambiar();
}

void SeleccionProductosMenuDialog::_despues_de_cambiar() {
    // A changed mark affects visibility only when the view is limited to included or not included
    // products. In "Solo incluidos", for instance, a row that is unmarked disappears at once.
    // _aplicar_filtros refreshes the counter itself, so the other branch has to do it on its own.
    if (mostrar_->currentData().toString() != _MOSTRAR_TODOS) {
        _aplicar_filtros();
    } else {
        actualizar_contador();
    }
    resumen_->setText(texto_resumen());
}

void SeleccionProductosMenuDialog::_aplicar_filtros() {
    const QString texto = busqueda_->text();
    const QVariant familia = familia_->currentData();
    const QString mostrar = mostrar_->currentData().toString();
    for (int f = 0; f < tabla_->rowCount(); ++f) {
        // Used without a null check because each row's id was written from opciones_, which stays
        // unchanged afterwards.
        const OpcionProductoMenu* o = opcion(id_de_fila(f));
        const bool marcado = marcados_.count(o->id) > 0;
        // Search text, family and mark state must all agree. A marked product of the chosen family
        // whose name and code do not match the text stays hidden, yet remains part of the
        // selection.
        const bool visible = coincide_busqueda(texto, {o->nombre, o->codigo}) &&
                             (!familia.isValid() || familia.toString() == o->familia) &&
                             (mostrar == _MOSTRAR_TODOS || (mostrar == _MOSTRAR_MARCADOS && marcado) ||
                              (mostrar == _MOSTRAR_SIN_MARCAR && !marcado));
        tabla_->setRowHidden(f, !visible);
    }
    actualizar_contador();
}

// Counts from the hidden flags of the table, so it must run after they are set. The second figure
// is the number of options, whatever the filters say.
void SeleccionProductosMenuDialog::actualizar_contador() {
    int visibles = 0;
    for (int f = 0; f < tabla_->rowCount(); ++f) visibles += tabla_->isRowHidden(f) ? 0 : 1;
    contador_->setText(QStringLiteral("Mostrando %1 de %2").arg(visibles).arg(opciones_.size()));
}

// Builds rich text from the marks alone, independent of filters and sorting. Product and family
// names are escaped because the label would otherwise interpret a "<" or "&" in them as markup.
QString SeleccionProductosMenuDialog::texto_resumen() const {
    QStringList partes;
    // A menu price that is absent, zero or negative leaves this part out.
    if (precio_menu_ && *precio_menu_ > Decimal(0))
        partes << QStringLiteral("Precio del menú por persona: <b>%1</b>").arg(dinero(*precio_menu_).toHtmlEscaped());
    // An empty selection means no restriction, not an empty menu, so it gets its own wording and
    // skips the lists below.
    if (marcados_.empty()) {
        partes << QStringLiteral("<b>Sin productos marcados.</b><br>Se incluye todo lo que se cargue en la mesa "
                                 "(salvo otros menús).");
        return partes.join(QStringLiteral("<br><br>"));
    }
    std::vector<const OpcionProductoMenu*> elegidos;
    std::map<QString, int> por_familia;
    for (const OpcionProductoMenu& o : opciones_) {
        if (!marcados_.count(o.id)) continue;
        elegidos.push_back(&o);
        ++por_familia[o.familia];
    }
    partes << QStringLiteral("<b>%1</b> de %2 productos incluidos").arg(elegidos.size()).arg(opciones_.size());

    // The map is ordered by name, so its pairs are copied to a vector to sort by count, largest
    // first, with ties by name ignoring case. Bebidas 2, Postres 5 and Carnes 2 come out as
    // Postres, Bebidas, Carnes.
    std::vector<std::pair<QString, int>> familias(por_familia.begin(), por_familia.end());
    std::sort(familias.begin(), familias.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return menor_sin_mayusculas(a.first, b.first);
    });
    QString tabla = QStringLiteral("<b>Por familia</b><table width=\"100%\">");
    for (const auto& [familia, cantidad] : familias) {
        tabla += QStringLiteral("<tr><td>%1</td><td align=\"right\">&nbsp;&nbsp;%2</td></tr>")
                     .arg(familia.toHtmlEscaped())
                     .arg(cantidad);
    }
    partes << tabla + QStringLiteral("</table>");

    // A stable sort keeps products whose names differ only in case, or not at all, in the order of
    // opciones_, so the list does not shuffle between updates.
    std::stable_sort(elegidos.begin(), elegidos.end(),
                     [](const auto* a, const auto* b) { return menor_sin_mayusculas(a->nombre, b->nombre); });
    QStringList lineas;
    for (const OpcionProductoMenu* o : elegidos) lineas << QStringLiteral("· ") + o->nombre.toHtmlEscaped();
    partes << QStringLiteral("<b>Productos incluidos</b><br>") + lineas.join(QStringLiteral("<br>"));
    return partes.join(QStringLiteral("<br><br>"));
}

}  // namespace varnel
