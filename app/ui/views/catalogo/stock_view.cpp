/*
 * Builds the stock screen as four tabs (movements, stock levels, physical count, transfers) under
 * a banner about shared stock. User actions in the first three tabs mostly leave as signals, and
 * results come back through setters such as refrescar, establecer_preview_ajuste and
 * mostrar_existencias. The two lazy grids pull their rows through a pair of functions: one hands
 * out the next product ids, the other turns ids into rows. In the count grid, text typed in a cell
 * goes from the delegate to the model's setData, is kept by product id and is painted back as a
 * difference; conteo_inventario reads it from there. Changing a filter restarts the grid's rows
 * but leaves the typed counts in place.
 */
#include "ui/views/catalogo/stock_view.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <unordered_map>

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/value_objects/precision_numerica.h"
#include "ui/atajos.h"
#include "ui/busqueda.h"
#include "ui/resources/etiquetas.h"
#include "ui/resources/iconos.h"
#include "ui/resources/validadores.h"
#include "ui/views/catalogo/textos_stock.h"
#include "ui/views/catalogo/transferencias_view.h"
#include "ui/widgets/lista_perezosa.h"
#include "ui/widgets/secciones.h"
#include "ui/widgets/sugerencias_productos.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

const QString NINGUN_PRODUCTO = QStringLiteral("Ningún producto seleccionado");
const QString PLACEHOLDER_BUSQUEDA = QStringLiteral("Buscar por código, nombre o código de barras...");
// Green marks a count above the system quantity and red one below it; an exact match gets no
// colour of its own.
const QString VERDE = QStringLiteral("#16a34a");
const QString ROJO = QStringLiteral("#dc2626");
// The text colour of the tables in the light style sheet.
constexpr std::string_view COLOR_TINTA_TABLA = "#1e293b";

// A string_view need not end in a null character, so the length is passed along. The bytes are
// read as UTF-8, which emoji and accented labels need.
QString q(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }

QFont monoespaciada() { return QFont(QStringLiteral("JetBrains Mono")); }

// The item is created without an owner; the table takes it over when it is handed to setItem, so
// do not delete it or place it in two cells.
QTableWidgetItem* celda(const QString& texto, bool mono = false, bool derecha = false) {
    auto* c = new QTableWidgetItem(texto);
    if (mono) c->setFont(monoespaciada());
    if (derecha) c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return c;
}

// Only exactly 1 takes the singular, so an empty list reads "0 productos".
QString texto_total(int cantidad) {
    return QString::number(cantidad) + (cantidad == 1 ? QStringLiteral(" producto") : QStringLiteral(" productos"));
}

QLabel* titulo_filtros(QWidget* parent) {
    auto* titulo = new QLabel(QStringLiteral("Filtros"), parent);
    titulo->setObjectName(QStringLiteral("TituloFiltros"));
    return titulo;
}

QLineEdit* campo_busqueda(QWidget* parent) {
    auto* campo = new QLineEdit(parent);
    campo->setPlaceholderText(PLACEHOLDER_BUSQUEDA);
    campo->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    return campo;
}

// Qt reports the main key as Key_Return and the numeric keypad one as Key_Enter, so both are
// tested.
bool es_enter(const QKeyEvent* tecla) { return tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter; }

// A product without a family or supplier yields an empty QVariant, which equals only another empty
// QVariant. It therefore passes a filter with ticks only when one of the ticked values is itself
// empty.
QVariant id_o_nada(const std::optional<int64_t>& id) {
    return id ? QVariant::fromValue<qlonglong>(*id) : QVariant();
}

// No ticks means no restriction: with nothing ticked every row passes, and with two values ticked
// a row passes if it has either one.
bool pasa(const QList<QVariant>& tildados, const QVariant& valor) { return tildados.isEmpty() || tildados.contains(valor); }

// The decimals a count cell accepts (3 for a weighable product, 0 otherwise).
constexpr int ROL_DECIMALES = Qt::UserRole;

// The count column: a plain line edit over the cell whose every change is the cell's text at
// once (the difference follows while typing). The keys stay the field's own, as in any form.
class DelegadoConteo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The decimals come from the model through ROL_DECIMALES, so the validator of a weighable
    // product takes 3 and that of a product sold by units takes 0. The validator is a child of the
    // field and goes away with it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& indice) const override {
        auto* campo = new QLineEdit(parent);
        campo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The form padding of the style sheet does not fit a table row.
        campo->setStyleSheet(QStringLiteral("padding: 1px 6px;"));
        campo->setValidator(
            validador_decimal(Decimal(0), Decimal(999999), indice.data(ROL_DECIMALES).toInt(), campo));
        // createEditor is const, while emitting commitData needs a non-const delegate. The
        // delegate is also the connection's context object, so the connection ends if the delegate
        // is destroyed first.
        auto* yo = const_cast<DelegadoConteo*>(this);
        QObject::connect(campo, &QLineEdit::textChanged, yo, [yo, campo] { emit yo->commitData(campo); });
        return campo;
    }
    // Every keystroke is stored in the model, whose dataChanged makes the view call this method on
    // the field being typed in. Without the comparison, setText would run on each key and send the
    // cursor to the end of the text.
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* campo = static_cast<QLineEdit*>(editor);
        const QString texto = indice.data(Qt::EditRole).toString();
        if (campo->text() != texto) campo->setText(texto);
    }
    // The text is passed on exactly as typed, even half-written; ModeloInventario::setData decides
    // what an empty one means, and diferencia does the parsing later.
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override {
        modelo->setData(indice, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }

protected:
    // The base filter turns keys such as Tab, Enter and Esc into requests to commit and close the
    // editor. Here the text is already committed on each change, so there is nothing left for
    // those keys to save.
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

}  // namespace

// The count of one product as typed, with the system quantity its row showed then and the name
// that places it among the grid's rows.
struct ConteoTipeado {
    // Kept untrimmed, so the field shows back just what was typed; diferencia and
    // conteo_inventario trim their own copies.
    QString texto;
    Decimal sistema{0};
    bool es_pesable = false;
    QByteArray nombre;
};

// The inventory grid: rows built when shown, as any lazy list; the counts kept by product id
// across filters and scrolling, their differences worked out when shown.
class StockView::ModeloInventario : public ModeloListaPerezosa {
public:
    using ModeloListaPerezosa::ModeloListaPerezosa;

    // The rows built since the list last started over, by product id.
    std::unordered_map<int64_t, FilaInventario> vistas;
    // An entry exists only while its text is not empty. StockView clears this map directly, and
    // must then either restart the rows or call cambiaron_conteos, or the grid goes on showing old
    // counts.
    std::unordered_map<int64_t, ConteoTipeado> conteos;

    // Announces the system, count and difference columns for all loaded rows, which also makes
    // open count fields reload their text. The test on rowCount avoids building an index for row
    // -1 when the grid is empty.
    void cambiaron_conteos() {
        if (rowCount() > 0) emit dataChanged(index(0, COLUMNA_SISTEMA), index(rowCount() - 1, COLUMNA_DIFERENCIA));
    }

    // Splits the work by column. Those before the system column come straight from the base list,
    // the system column is replaced only for counted rows, the count column is answered wholly
    // here, and the difference column takes its text and colour from diferencia and the rest of
    // its format from the base.
    QVariant data(const QModelIndex& indice, int rol) const override {
        const int columna = indice.column();
        if (!indice.isValid() || columna < COLUMNA_SISTEMA) return ModeloListaPerezosa::data(indice, rol);
        // Looking up the record may build the page that holds the row, so painting a cell can fill
        // vistas even though this method is const.
        const FilaInventario* fila = fila_de_indice(indice);
        if (!fila) return ModeloListaPerezosa::data(indice, rol);
        const auto conteo = conteos.find(fila->producto_id);
        const ConteoTipeado* c = conteo != conteos.end() ? &conteo->second : nullptr;
        if (columna == COLUMNA_SISTEMA) {
            // A counted row keeps the quantity its difference is taken against.
            if (c && rol == Qt::DisplayRole) return texto_cantidad(c->sistema, c->es_pesable);
            return ModeloListaPerezosa::data(indice, rol);
        }
        if (columna == COLUMNA_CONTADO) {
            switch (rol) {
                case Qt::DisplayRole:
                case Qt::EditRole: return c ? c->texto : QString();
                case ROL_DECIMALES: return fila->es_pesable ? 3 : 0;
                case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
                // The base list holds an empty cell for this column, so any other role is left
                // unset.
                default: return {};
            }
        }
        switch (rol) {
            case Qt::DisplayRole: return c ? diferencia(*c).first : QString();
            // The neutral colour is the table's own text colour (the style sheet's, also in dark mode).
            case Qt::ForegroundRole: return c ? diferencia(*c).second : QVariant();
            default: return ModeloListaPerezosa::data(indice, rol);
        }
    }

    // Only the count column is editable, matching the single column setData handles itself.
    Qt::ItemFlags flags(const QModelIndex& indice) const override {
        Qt::ItemFlags f = ModeloListaPerezosa::flags(indice);
        if (indice.isValid() && indice.column() == COLUMNA_CONTADO) f |= Qt::ItemIsEditable;
        return f;
    }

    // Empty text removes the count, further typing changes only its text, and the first character
    // takes a snapshot of the system quantity. For example, with 10 in the system and 8 typed, the
    // entry keeps 10; if the row is later rebuilt with 7, the difference still reads -2. Emptying
    // the field and typing again takes a new snapshot, this time 7.
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol) override {
        if (!indice.isValid() || indice.column() != COLUMNA_CONTADO || rol != Qt::EditRole)
            return ModeloListaPerezosa::setData(indice, valor, rol);
        const FilaInventario* fila = fila_de_indice(indice);
        if (!fila) return false;
        const QString texto = valor.toString();
        if (texto.isEmpty()) {
            conteos.erase(fila->producto_id);
        } else if (auto it = conteos.find(fila->producto_id); it != conteos.end()) {
            it->second.texto = texto;
        } else {
            conteos.emplace(fila->producto_id, ConteoTipeado{texto, fila->sistema, fila->es_pesable, fila->nombre.toUtf8()});
        }
        // The system column is included because creating or erasing a count switches that cell
        // between the snapshot and the row's current quantity.
        emit dataChanged(index(indice.row(), COLUMNA_SISTEMA), index(indice.row(), COLUMNA_DIFERENCIA));
        return true;
    }

private:
    // The row's record, its page built if it was not.
    const FilaInventario* fila_de_indice(const QModelIndex& indice) const {
        // A row with no product id has no record, and callers then fall back to the base list or
        // refuse the edit.
        const auto id = id_en(indice.row());
        if (!id) return nullptr;
        auto it = vistas.find(*id);
        if (it == vistas.end()) {
            // Called for its side effect, with the text discarded: building the page runs the row
            // function installed by aplicar_filtros_inventario, and that function stores each
            // record in vistas.
            ModeloListaPerezosa::data(index(indice.row(), 0), Qt::DisplayRole);
            it = vistas.find(*id);
        }
        // The pointer survives later insertions into the map but not a clear, so it must not be
        // kept past a call to aplicar_filtros_inventario.
        return it != vistas.end() ? &it->second : nullptr;
    }

    // The typed count against its system quantity: the text and its colour (none: neutral).
    static std::pair<QString, QVariant> diferencia(const ConteoTipeado& c) {
        // Works out counted minus system. With 4 in the system, "2,5" becomes 2.5 and gives 1.5 in
        // red with a minus sign; with 10 in the system, "12" gives 2 in green with a plus sign; an
        // equal count gives a plain zero without colour. Text that is empty or does not parse
        // gives an empty text.
        QString texto = c.texto.trimmed();
        // A decimal comma is turned into a point in this local copy only; the stored text keeps
        // the comma.
        texto.replace(QLatin1Char(','), QLatin1Char('.'));
        if (texto.isEmpty()) return {};
        const auto contado = Decimal::try_parse(texto.toStdString());
        // A count the stock column cannot hold shows no difference; generating refuses it.
        if (!contado || !PRECISION_CANTIDAD.admite(*contado)) return {};
        const Decimal resto = *contado - c.sistema;
        // The size is formatted without its sign, and the sign is put in front by hand, so that a
        // surplus shows an explicit plus.
        const QString cantidad = texto_cantidad(resto.abs(), c.es_pesable);
        if (resto.es_cero()) return {texto_cantidad(Decimal(0), c.es_pesable), QVariant()};
        if (resto.es_negativo()) return {QStringLiteral("-") + cantidad, QColor(ROJO)};
        return {QStringLiteral("+") + cantidad, QColor(VERDE)};
    }
};

// The pages are created in tab order and each create method fills the member pointers that the
// other methods use, so those methods rely on all of them having run.
StockView::StockView(QWidget* parent) : QWidget(parent) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(24, 24, 24, 24);
    capa->setSpacing(12);
    indicador_ = new QLabel(this);
    indicador_->setObjectName(QStringLiteral("IndicadorStockCompartido"));
    indicador_->setWordWrap(true);
    // Stays hidden until mostrar_estado_compartido is given a text.
    indicador_->hide();
    capa->addWidget(indicador_);

    pestanas_ = new QTabWidget(this);
    pestanas_->addTab(crear_movimientos(), QStringLiteral("Movimientos"));
    pestanas_->addTab(crear_existencias(), QStringLiteral("Existencias"));
    pestanas_->addTab(crear_inventario(), QStringLiteral("Inventario"));
    transferencias_view = new TransferenciasView(this);
    pestanas_->addTab(transferencias_view, QStringLiteral("Transferencias"));
    capa->addWidget(pestanas_, 1);
}

// Fills the combos before connecting them, so the first selection of a type does not go through
// cambiar_direccion or emit a signal while the page is still being built.
QWidget* StockView::crear_movimientos() {
    auto* pagina = new QWidget(this);
    auto* capa = new QVBoxLayout(pagina);
    capa->setSpacing(12);

    auto [marco, form] = seccion(QStringLiteral("#3b82f6"), QStringLiteral("Registrar movimiento"), false, pagina);
    auto* fila_producto = new QHBoxLayout();
    movimiento_producto_input = new QLineEdit(marco);
    movimiento_producto_input->setPlaceholderText(QStringLiteral("Escaneá o escribí un código / nombre de producto"));
    producto_elegido_ = new QLabel(NINGUN_PRODUCTO, marco);
    QFont negrita = producto_elegido_->font();
    negrita.setBold(true);
    producto_elegido_->setFont(negrita);
    fila_producto->addWidget(movimiento_producto_input, 1);
    fila_producto->addWidget(producto_elegido_, 1);
    form->addLayout(fila_producto);

    auto* fila_datos = new QHBoxLayout();
    movimiento_tipo_combo = new QComboBox(marco);
    movimiento_tipo_combo->addItem(QStringLiteral("Ingreso"), QStringLiteral("ingreso"));
    movimiento_tipo_combo->addItem(QStringLiteral("Egreso"), QStringLiteral("egreso"));
    movimiento_cantidad_input = new QLineEdit(marco);
    movimiento_cantidad_input->setPlaceholderText(QStringLiteral("Cantidad"));
    movimiento_cantidad_input->setValidator(validador_decimal(Decimal(0), Decimal(99999), 3, movimiento_cantidad_input));
    movimiento_cantidad_input->setMaximumWidth(140);
    movimiento_motivo_combo = new QComboBox(marco);
    // The reasons must match the type selected at the start, which is the first one added,
    // "ingreso"; after that cambiar_direccion keeps the two in step.
    movimiento_motivo_combo->addItems(motivos_de_direccion(QStringLiteral("ingreso")));
    movimiento_observacion_input = new QLineEdit(marco);
    movimiento_observacion_input->setPlaceholderText(QStringLiteral("Observación (opcional)"));
    registrar_ = new QPushButton(QStringLiteral("Registrar"), marco);
    registrar_->setObjectName(QStringLiteral("BotonPrimario"));
    fila_datos->addWidget(movimiento_tipo_combo);
    fila_datos->addWidget(movimiento_cantidad_input);
    fila_datos->addWidget(movimiento_motivo_combo);
    fila_datos->addWidget(movimiento_observacion_input, 1);
    fila_datos->addWidget(registrar_);
    form->addLayout(fila_datos);
    preview_ = new QLabel(marco);
    preview_->setObjectName(QStringLiteral("DescripcionModulo"));
    form->addWidget(preview_);
    capa->addWidget(marco);

    busqueda_input = new QLineEdit(pagina);
    busqueda_input->setPlaceholderText(QStringLiteral("Filtrar por producto... (Enter)"));
    busqueda_input->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    capa->addWidget(busqueda_input);
    tabla_movimientos_ = tabla_de_gestion({QStringLiteral("Fecha"), QStringLiteral("Producto"), QStringLiteral("Tipo"),
                                           QStringLiteral("Cantidad"), QStringLiteral("Concepto"), QStringLiteral("Usuario")},
                                          1, {150, -1, 170, 110, -1, 160}, pagina);
    tabla_movimientos_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    capa->addWidget(tabla_movimientos_, 1);
    limpiar_con_escape(busqueda_input);
    navegar_lista_con_flechas(busqueda_input, tabla_movimientos_);

    sugerencias_ = new SugerenciasProductos(movimiento_producto_input, 6);
    // eventFilter uses the suggestion list as soon as events of this field arrive, so the list is
    // created before the filter is installed.
    movimiento_producto_input->installEventFilter(this);

    // The movement list is searched only on Enter, unlike the stock and count grids, which follow
    // each change of their search text.
    connect(busqueda_input, &QLineEdit::returnPressed, this, [this] { emit buscar(busqueda_input->text().trimmed()); });
    // textEdited fires only for the user's own edits. Clearing the field from code, as
    // limpiar_busqueda_movimiento does, therefore does not start another product search.
    connect(movimiento_producto_input, &QLineEdit::textEdited, this, &StockView::texto_busqueda_movimiento_cambiado);
    connect(sugerencias_, &SugerenciasProductos::elegido, this, &StockView::producto_movimiento_confirmado);
    // The reasons are replaced before the signal goes out, so a listener that reads the form finds
    // a reason belonging to the new direction.
    connect(movimiento_tipo_combo, &QComboBox::currentIndexChanged, this, [this] {
        cambiar_direccion();
        emit ajuste_datos_cambiados();
    });
    connect(movimiento_cantidad_input, &QLineEdit::textChanged, this, &StockView::ajuste_datos_cambiados);
    // An empty quantity is sent as "0", so the receiver gets a number to judge instead of an empty
    // text. The signal does not carry the product: this view only displays its name, and the
    // receiver has to know which one was confirmed.
    connect(registrar_, &QPushButton::clicked, this, [this] {
        const QString cantidad = movimiento_cantidad_input->text().trimmed();
        emit registrar_movimiento_stock(movimiento_tipo_combo->currentData().toString(),
                                        cantidad.isEmpty() ? QStringLiteral("0") : cantidad,
                                        movimiento_motivo_combo->currentText(),
                                        movimiento_observacion_input->text().trimmed());
    });
    return pagina;
}

// The state filter gets its options here from a constant table, while family, supplier and unit
// stay without options until establecer_opciones_filtros_existencias is called.
QWidget* StockView::crear_existencias() {
    auto* pagina = new QWidget(this);
    auto* capa = new QVBoxLayout(pagina);
    capa->setSpacing(12);

    auto* fila_indicadores = new QHBoxLayout();
    // One label per stock state, in the order of ESTILOS_ESTADO_STOCK. establecer_indicadores
    // finds the labels by the same position, so it can be called only after this loop.
    for (std::size_t i = 0; i < ESTILOS_ESTADO_STOCK.size(); ++i) {
        auto* contador = new QLabel(pagina);
        contador->setProperty("card", "true");
        contador->setMargin(8);
        QFont f = contador->font();
        f.setBold(true);
        contador->setFont(f);
        indicadores_ << contador;
        fila_indicadores->addWidget(contador, 1);
    }
    capa->addLayout(fila_indicadores);
    establecer_indicadores(0, 0, 0, 0);

    capa->addWidget(titulo_filtros(pagina));
    auto* fila_filtros = new QHBoxLayout();
    filtro_familia_ = new FiltroMultipleBoton(QStringLiteral("Familia"), pagina);
    filtro_proveedor_ = new FiltroMultipleBoton(QStringLiteral("Proveedor"), pagina);
    filtro_estado_ = new FiltroMultipleBoton(QStringLiteral("Estado de stock"), pagina);
    filtro_unidad_ = new FiltroMultipleBoton(QStringLiteral("Unidad"), pagina);
    Opciones estados;
    // Each option pairs the raw state value, which is what the filter returns, with the emoji and
    // label the user sees.
    for (const EstiloEstadoStock& e : ESTILOS_ESTADO_STOCK)
        estados.append({q(e.valor), q(e.emoji) + " " + q(ETIQUETAS_ESTADO_STOCK.etiqueta(e.valor))});
    filtro_estado_->establecer_opciones(estados);
    for (FiltroMultipleBoton* f : {filtro_familia_, filtro_proveedor_, filtro_estado_, filtro_unidad_}) {
        fila_filtros->addWidget(f);
        connect(f, &FiltroMultipleBoton::cambiado, this, &StockView::filtros_existencias_cambiados);
    }
    fila_filtros->addStretch(1);
    total_existencias_ = new QLabel(pagina);
    total_existencias_->setObjectName(QStringLiteral("TotalFiltros"));
    fila_filtros->addWidget(total_existencias_);
    capa->addLayout(fila_filtros);
    establecer_total_existencias(0);

    existencias_busqueda_input = campo_busqueda(pagina);
    capa->addWidget(existencias_busqueda_input);
    modelo_existencias_ = new ModeloListaPerezosa({QStringLiteral("Código"), QStringLiteral("Producto"), QStringLiteral("Unidad"),
                                                   QStringLiteral("Stock actual"), QStringLiteral("Stock mínimo"),
                                                   QStringLiteral("Estado")},
                                                  this);
    tabla_existencias_ = new QTableView(pagina);
    tabla_existencias_->setModel(modelo_existencias_);
    preparar_tabla_de_gestion(tabla_existencias_, 1, {110, -1, 100, 120, 120, 170});
    capa->addWidget(tabla_existencias_, 1);
    limpiar_con_escape(existencias_busqueda_input);
    navegar_lista_con_flechas(existencias_busqueda_input, tabla_existencias_);

    connect(existencias_busqueda_input, &QLineEdit::textEdited, this,
            [this](const QString& texto) { emit buscar_existencias(texto.trimmed()); });
    connect(tabla_existencias_, &QTableView::doubleClicked, this, [this](const QModelIndex& celda) {
        // id_en gives nothing for a row without a product, and the double click is then ignored.
        if (const auto id = modelo_existencias_->id_en(celda.row())) emit solicitar_historial_producto(*id);
    });
    return pagina;
}

// Sets up the count grid so that fields exist only for the rows in view. Scrolling, resizing and
// the arrival of new rows all lead to abrir_campos_visibles, which opens and closes them.
QWidget* StockView::crear_inventario() {
    auto* pagina = new QWidget(this);
    auto* capa = new QVBoxLayout(pagina);
    capa->setSpacing(12);
    auto* explicacion = new QLabel(
        QStringLiteral("Contá el stock físico de los productos que necesites — los que dejes sin tocar no se modifican."),
        pagina);
    explicacion->setWordWrap(true);
    capa->addWidget(explicacion);
    aviso_compartido_ = new QLabel(
        QStringLiteral("Este depósito comparte el stock con otras cajas: mientras contás, las otras cajas no deberían "
                       "vender los productos que estás contando. Al generar los ajustes se sincroniza primero con "
                       "ellas (necesita conexión)."),
        pagina);
    aviso_compartido_->setWordWrap(true);
    aviso_compartido_->setStyleSheet(QStringLiteral("color: %1;").arg(COLOR_ADVERTENCIA_STOCK));
    aviso_compartido_->hide();
    capa->addWidget(aviso_compartido_);

    capa->addWidget(titulo_filtros(pagina));
    auto* fila_filtros = new QHBoxLayout();
    inv_familia_ = new FiltroMultipleBoton(QStringLiteral("Familia"), pagina);
    inv_proveedor_ = new FiltroMultipleBoton(QStringLiteral("Proveedor"), pagina);
    inv_unidad_ = new FiltroMultipleBoton(QStringLiteral("Unidad"), pagina);
    for (FiltroMultipleBoton* f : {inv_familia_, inv_proveedor_, inv_unidad_}) {
        fila_filtros->addWidget(f);
        connect(f, &FiltroMultipleBoton::cambiado, this, &StockView::aplicar_filtros_inventario);
    }
    fila_filtros->addStretch(1);
    total_inventario_ = new QLabel(texto_total(0), pagina);
    total_inventario_->setObjectName(QStringLiteral("TotalFiltros"));
    fila_filtros->addWidget(total_inventario_);
    capa->addLayout(fila_filtros);

    inventario_busqueda_input = campo_busqueda(pagina);
    capa->addWidget(inventario_busqueda_input);
    modelo_inventario_ = new ModeloInventario({QStringLiteral("Código"), QStringLiteral("Producto"), QStringLiteral("Unidad"),
                                               QStringLiteral("Sistema"), QStringLiteral("Contado"),
                                               QStringLiteral("Diferencia")},
                                              this);
    tabla_inventario_ = new QTableView(pagina);
    tabla_inventario_->setModel(modelo_inventario_);
    preparar_tabla_de_gestion(tabla_inventario_, 1, {110, -1, 100, 120, 130, 120});
    // The view does not take ownership of a column delegate, so the table is given as its parent
    // to have it deleted with the table.
    tabla_inventario_->setItemDelegateForColumn(COLUMNA_CONTADO, new DelegadoConteo(tabla_inventario_));
    // The height of the viewport decides which rows are visible, and its resize events are seen
    // only by a filter on the viewport itself.
    tabla_inventario_->viewport()->installEventFilter(this);
    connect(tabla_inventario_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &StockView::abrir_campos_visibles);
    // A short list that grows may bring rows into view.
    connect(modelo_inventario_, &QAbstractItemModel::rowsInserted, this, &StockView::abrir_campos_visibles);
    capa->addWidget(tabla_inventario_, 1);
    limpiar_con_escape(inventario_busqueda_input);
    navegar_lista_con_flechas(inventario_busqueda_input, tabla_inventario_);

    auto* pie = new QHBoxLayout();
    pie->addStretch(1);
    generar_ = new QPushButton(QStringLiteral("Generar ajustes"), pagina);
    generar_->setObjectName(QStringLiteral("BotonPrimario"));
    pie->addWidget(generar_);
    capa->addLayout(pie);

    // textChanged, unlike textEdited, also fires when the text is cleared from code, so the rows
    // follow the field in that case too.
    connect(inventario_busqueda_input, &QLineEdit::textChanged, this, &StockView::aplicar_filtros_inventario);
    connect(generar_, &QPushButton::clicked, this, &StockView::solicitar_generar_ajustes_inventario);
    return pagina;
}

// No text hides both the banner and the notice in the count tab; any text shows both, warning or
// not. The flag colours only the banner, as the notice has its own fixed colour.
void StockView::mostrar_estado_compartido(const std::optional<QString>& texto, bool advertencia) {
    indicador_->setVisible(texto.has_value());
    aviso_compartido_->setVisible(texto.has_value());
    indicador_->setText(texto.value_or(QString()));
    indicador_->setStyleSheet(advertencia ? QStringLiteral("color: %1;").arg(COLOR_ADVERTENCIA_STOCK) : QString());
}

void StockView::mostrar_sugerencias_movimiento(const std::vector<Producto>& candidatos) {
    sugerencias_->mostrar(candidatos);
}

void StockView::ocultar_sugerencias_movimiento() { sugerencias_->hide(); }

// Without a name the label goes back to saying that no product is selected.
void StockView::mostrar_producto_movimiento(const std::optional<QString>& nombre) {
    producto_elegido_->setText(nombre.value_or(NINGUN_PRODUCTO));
}

void StockView::limpiar_busqueda_movimiento() {
    movimiento_producto_input->clear();
    sugerencias_->hide();
}

// Leaves the type combo as it is, so several movements in the same direction can be entered in a
// row; the reason returns to the first one of that direction.
void StockView::limpiar_movimiento_stock() {
    limpiar_busqueda_movimiento();
    {
        // Clearing the quantity would emit ajuste_datos_cambiados while the form is only half
        // reset. The block covers just this step, and the signals work again when the scope ends.
        const QSignalBlocker silencio(movimiento_cantidad_input);
        movimiento_cantidad_input->clear();
    }
    movimiento_observacion_input->clear();
    movimiento_motivo_combo->setCurrentIndex(0);
    preview_->clear();
    mostrar_producto_movimiento(std::nullopt);
}

void StockView::establecer_preview_ajuste(const QString& texto) { preview_->setText(texto); }

// Keeps the chosen reason if the new direction also has it. Otherwise findText returns -1, which
// max turns into 0, the first reason of the new list.
void StockView::cambiar_direccion() {
    const QString elegido = movimiento_motivo_combo->currentText();
    movimiento_motivo_combo->clear();
    movimiento_motivo_combo->addItems(motivos_de_direccion(movimiento_tipo_combo->currentData().toString()));
    movimiento_motivo_combo->setCurrentIndex(std::max(0, movimiento_motivo_combo->findText(elegido)));
}

// Serves two watched objects: the viewport of the count grid, where only a resize matters, and the
// product field, where the keys drive the suggestions. Returning true consumes the event, so the
// field never sees that key; everything else goes on to the base class.
bool StockView::eventFilter(QObject* objeto, QEvent* evento) {
    // The product field's filter is installed before the count table is created, so the pointer is
    // tested before it is used.
    if (tabla_inventario_ && objeto == tabla_inventario_->viewport()) {
        if (evento->type() == QEvent::Resize) abrir_campos_visibles();
        return QWidget::eventFilter(objeto, evento);
    }
    if (objeto != movimiento_producto_input) return QWidget::eventFilter(objeto, evento);
    if (evento->type() == QEvent::FocusOut) sugerencias_->hide();
    if (evento->type() != QEvent::KeyPress && evento->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    // Esc counts as the field's own only while suggestions are showing or there is text. With
    // neither, it passes through and can act on the page.
    const bool escape = tecla->key() == Qt::Key_Escape &&
                        (sugerencias_->isVisible() || !movimiento_producto_input->text().isEmpty());
    if (evento->type() == QEvent::ShortcutOverride) {
        // Esc belongs to the field while it has something to clear; the page's Esc does not act.
        if (!escape) return QWidget::eventFilter(objeto, evento);
        // Accepting a ShortcutOverride tells Qt to deliver the key as a normal key press instead
        // of firing a shortcut. The clearing itself happens below, when that key press arrives.
        evento->accept();
        return true;
    }
    if (escape) {
        limpiar_busqueda_movimiento();
        return true;
    }
    // The arrows move the highlighted suggestion only while the list is showing; otherwise the
    // field handles them as usual.
    if (sugerencias_->isVisible() && (tecla->key() == Qt::Key_Down || tecla->key() == Qt::Key_Up)) {
        sugerencias_->mover(tecla->key() == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (es_enter(tecla)) {
        // Enter confirms the current suggestion if there is one; otherwise the typed text goes out
        // for a lookup, which suits a scanner that types a code and ends it with Enter.
        if (const Producto* p = sugerencias_->actual()) {
            // The pointer comes from the suggestion list, and a handler of the signal may hide or
            // refill that list, so a copy is sent.
            const Producto elegido = *p;
            emit producto_movimiento_confirmado(elegido);
        } else {
            emit buscar_producto_movimiento(movimiento_producto_input->text().trimmed());
        }
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

void StockView::refrescar(const std::vector<FilaMovimientoStock>& filas) {
    // Painting is suspended while the cells are replaced, so the table is redrawn once at the end
    // and not for each cell. It has to be switched on again below, or the table would stay frozen.
    tabla_movimientos_->setUpdatesEnabled(false);
    tabla_movimientos_->clearContents();
    tabla_movimientos_->setRowCount(int(filas.size()));
    for (int r = 0; r < int(filas.size()); ++r) {
        const FilaMovimientoStock& f = filas[std::size_t(r)];
        tabla_movimientos_->setItem(r, 0, celda(f.fecha, true));
        tabla_movimientos_->setItem(r, 1, celda(f.producto));
        tabla_movimientos_->setItem(r, 2, celda(f.tipo));
        tabla_movimientos_->setItem(r, 3, celda(f.cantidad, true, true));
        tabla_movimientos_->setItem(r, 4, celda(f.motivo));
        tabla_movimientos_->setItem(r, 5, celda(f.usuario));
    }
    tabla_movimientos_->setUpdatesEnabled(true);
}

void StockView::establecer_opciones_filtros_existencias(const Opciones& familias, const Opciones& proveedores,
                                                        const Opciones& unidades) {
    filtro_familia_->establecer_opciones(familias);
    filtro_proveedor_->establecer_opciones(proveedores);
    filtro_unidad_->establecer_opciones(unidades);
}

FiltrosExistencias StockView::filtros_existencias_seleccionados() const {
    // The values fill the struct by position, so this order must follow the order of its fields.
    return {filtro_familia_->seleccionados(), filtro_proveedor_->seleccionados(), filtro_estado_->seleccionados(),
            filtro_unidad_->seleccionados()};
}

void StockView::establecer_indicadores(int normal, int bajo, int sin_stock, int negativo) {
    // The counts are matched to the state table by position. The table must keep the order normal,
    // low, out of stock, negative, and have no more than these four entries.
    const int cuentas[] = {normal, bajo, sin_stock, negativo};
    for (int i = 0; i < int(ESTILOS_ESTADO_STOCK.size()); ++i) {
        const EstiloEstadoStock& e = ESTILOS_ESTADO_STOCK[std::size_t(i)];
        indicadores_[i]->setText(q(e.emoji) + " " + q(e.contador) + QString::number(cuentas[i]));
    }
}

void StockView::establecer_total_existencias(int cantidad) { total_existencias_->setText(texto_total(cantidad)); }

// Adapts a complete list to the page-by-page interface. The list and the cursor are shared
// pointers because the functions outlive this call, and copies of a function must go on from the
// same position.
void StockView::refrescar_existencias(const std::vector<FilaExistencia>& filas) {
    auto lista = std::make_shared<std::vector<FilaExistencia>>(filas);
    auto dados = std::make_shared<std::size_t>(0);
    mostrar_existencias(
        [lista, dados](std::size_t maximo) {
            std::vector<int64_t> ids;
            // The cursor moves on with each id handed out. With 5 rows and a maximum of 2,
            // successive calls give 2, 2 and 1 ids, and then none.
            for (; *dados < lista->size() && ids.size() < maximo; ++*dados) ids.push_back((*lista)[*dados].producto_id);
            return ids;
        },
        [lista](const std::vector<int64_t>& ids) {
            std::vector<FilaExistencia> r;
            for (int64_t id : ids) {
                const auto it = std::find_if(lista->begin(), lista->end(),
                                             [id](const FilaExistencia& f) { return f.producto_id == id; });
                // An id that is not found still gives a row, blank except for its id, so the
                // result has one row per id in the order asked.
                r.push_back(it != lista->end() ? *it : FilaExistencia{.producto_id = id});
            }
            return r;
        });
}

namespace {

// The cells of one "Existencias" row: the state in its colour, bold and centred.
ModeloListaPerezosa::Fila celdas_existencia(const FilaExistencia& f) {
    using Celda = ModeloListaPerezosa::Celda;
    const QVariant derecha = QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    const QVariant mono = monoespaciada();
    // A state missing from the style table gives null here; its raw text is then shown in black.
    const EstiloEstadoStock* estilo = estilo_estado_stock(f.estado.toStdString());
    Celda estado{.texto = estilo ? q(estilo->emoji) + " " + q(ETIQUETAS_ESTADO_STOCK.etiqueta(estilo->valor)) : f.estado,
                 .alineacion = QVariant::fromValue(Qt::Alignment(Qt::AlignCenter))};
    QFont negrita;
    negrita.setBold(true);
    estado.fuente = negrita;
    // The slate of "negativo" is the tables' own ink: left to the style sheet, it follows the
    // dark mode too.
    if (!estilo) {
        estado.color = QColor(Qt::black);
    } else if (estilo->color != COLOR_TINTA_TABLA) {
        estado.color = QColor(q(estilo->color));
    }
    return {Celda{.texto = f.codigo, .fuente = mono}, Celda{.texto = f.nombre}, Celda{.texto = f.unidad},
            Celda{.texto = f.stock, .alineacion = derecha, .fuente = mono},
            Celda{.texto = f.minimo, .alineacion = derecha, .fuente = mono}, estado};
}

}  // namespace

// Wraps the row source so that the list receives ready-made cells. The functions are moved into
// the list, which calls them later as it needs pages, so whatever they capture must still be valid
// then.
void StockView::mostrar_existencias(SiguientesIds siguientes, FilasExistencias filas) {
    modelo_existencias_->reiniciar({std::move(siguientes), [filas = std::move(filas)](const std::vector<int64_t>& ids) {
                                        std::vector<ModeloListaPerezosa::Fila> r;
                                        for (const FilaExistencia& f : filas(ids)) r.push_back(celdas_existencia(f));
                                        return r;
                                    }});
}

ModeloListaPerezosa* StockView::modelo_inventario() const { return modelo_inventario_; }

namespace {

ModeloListaPerezosa::Fila celdas_inventario(const FilaInventario& f) {
    using Celda = ModeloListaPerezosa::Celda;
    const QVariant derecha = QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    const QVariant mono = monoespaciada();
    // The count cell is left empty and the difference cell has only its format, because
    // ModeloInventario::data fills in their contents from the typed counts.
    return {Celda{.texto = f.codigo, .fuente = mono}, Celda{.texto = f.nombre}, Celda{.texto = f.unidad},
            Celda{.texto = f.sistema_texto, .alineacion = derecha, .fuente = mono}, Celda{},
            Celda{.alineacion = derecha, .fuente = mono}};
}

}  // namespace

// Turns a fixed list into a source that can be asked again for each set of filters. The lambda is
// not a vector, so the inner call goes to the overload that takes a function.
void StockView::poblar_inventario(const std::vector<FilaInventario>& filas) {
    auto lista = std::make_shared<const std::vector<FilaInventario>>(filas);
    poblar_inventario([lista](const FiltrosInventario& filtros) {
        // Created on each request, so every change of filter reads the list from its beginning.
        auto dados = std::make_shared<std::size_t>(0);
        return FuenteInventario{
            [lista, dados, filtros](std::size_t maximo) {
                std::vector<int64_t> ids;
                // Goes past rows that do not match until it has enough ids or the list ends. Fewer
                // ids than asked for therefore means that the end was reached, not that a stretch
                // of the list had no matches.
                for (; *dados < lista->size() && ids.size() < maximo; ++*dados) {
                    const FilaInventario& f = (*lista)[*dados];
                    // A row must pass the text and all three filters, while within one filter any
                    // ticked value is enough. The text arrives trimmed and in lower case from
                    // aplicar_filtros_inventario.
                    if ((filtros.texto.isEmpty() || coincide_busqueda(filtros.texto, {f.codigo, f.nombre})) &&
                        pasa(filtros.familias, id_o_nada(f.rubro_id)) &&
                        pasa(filtros.proveedores, id_o_nada(f.proveedor_id)) && pasa(filtros.unidades, f.unidad_medida))
                        ids.push_back(f.producto_id);
                }
                return ids;
            },
            [lista](const std::vector<int64_t>& ids) {
                std::vector<FilaInventario> r;
                for (int64_t id : ids) {
                    const auto it = std::find_if(lista->begin(), lista->end(),
                                                 [id](const FilaInventario& f) { return f.producto_id == id; });
                    r.push_back(it != lista->end() ? *it : FilaInventario{.producto_id = id});
                }
                return r;
            }};
    });
    // Counts the whole list given, whatever the current filters let through.
    establecer_total_inventario(int(filas.size()));
}

void StockView::poblar_inventario(FuenteInventarioPara fuente) {
    // Loading a new source discards every typed count. No separate repaint is requested, because
    // aplicar_filtros_inventario restarts the rows right after.
    modelo_inventario_->conteos.clear();
    fuente_inventario_ = std::move(fuente);
    aplicar_filtros_inventario();
}

void StockView::establecer_total_inventario(int cantidad) { total_inventario_->setText(texto_total(cantidad)); }

void StockView::establecer_opciones_filtros_inventario(const Opciones& familias, const Opciones& proveedores,
                                                       const Opciones& unidades) {
    inv_familia_->establecer_opciones(familias);
    inv_proveedor_->establecer_opciones(proveedores);
    inv_unidad_->establecer_opciones(unidades);
}

// Collects the counts of all products, including those the current filters hide. The texts are
// only trimmed, not parsed, so the receiver must be ready for one that is not a valid quantity.
std::vector<std::pair<int64_t, QString>> StockView::conteo_inventario() const {
    std::vector<std::tuple<QByteArray, int64_t, QString>> contados;
    for (const auto& [id, c] : modelo_inventario_->conteos) {
        const QString texto = c.texto.trimmed();
        // Text made only of spaces counts as not counted and is left out.
        if (!texto.isEmpty()) contados.emplace_back(c.nombre, id, texto);
    }
    // In row order: by name (bytes), then id.
    std::sort(contados.begin(), contados.end(), [](const auto& a, const auto& b) {
        // The map has no order of its own, so the result is sorted. Comparing bytes puts capitals
        // before small letters: "Zapallo" comes before "arroz", since Z is 90 and a is 97. Equal
        // names are settled by id, which keeps the order the same on each call.
        const int c = std::get<0>(a).compare(std::get<0>(b));
        return c != 0 ? c < 0 : std::get<1>(a) < std::get<1>(b);
    });
    std::vector<std::pair<int64_t, QString>> conteo;
    for (auto& [nombre, id, texto] : contados) conteo.emplace_back(id, std::move(texto));
    return conteo;
}

// The repaint makes each open field reload an empty text. That change is committed back to the
// model as an empty count, which finds no entry left to erase.
void StockView::limpiar_conteo_inventario() {
    modelo_inventario_->conteos.clear();
    modelo_inventario_->cambiaron_conteos();
}

// Returns the count field of a product, opening it if needed, or null when the product has no row
// under the current filters. The field may be closed as soon as its row leaves the view, so the
// pointer should not be stored.
QLineEdit* StockView::campo_conteo(int64_t producto_id) {
    // Rows are loaded in batches, so the list is completed before the product's row is looked up.
    modelo_inventario_->completar();
    const auto fila = modelo_inventario_->fila_de(producto_id);
    if (!fila) return nullptr;
    const QModelIndex contado = modelo_inventario_->index(*fila, COLUMNA_CONTADO);
    if (!tabla_inventario_->isPersistentEditorOpen(contado)) {
        tabla_inventario_->openPersistentEditor(contado);
        // Recorded like the fields opened by scrolling, so that abrir_campos_visibles does not
        // open it twice and closes it once its row is out of view.
        filas_con_campo_.insert(*fila);
    }
    return qobject_cast<QLineEdit*>(tabla_inventario_->indexWidget(contado));
}

// Compares the rows in view with those that already have a field and changes only the difference.
// Scrolling from rows 0-9 to rows 3-12 closes 0, 1 and 2 and opens 10, 11 and 12; rows 3 to 9 keep
// their fields, and with them the focus and cursor.
void StockView::abrir_campos_visibles() {
    std::set<int> visibles;
    const int alto = tabla_inventario_->viewport()->height();
    // With no height or no rows there is no first row, the visible set stays empty and every open
    // field is closed.
    const int primera = alto > 0 ? tabla_inventario_->rowAt(0) : -1;
    if (primera >= 0) {
        // Below the last row the viewport is empty: the rows run to the end.
        int ultima = tabla_inventario_->rowAt(alto - 1);
        if (ultima < 0) ultima = modelo_inventario_->rowCount() - 1;
        for (int r = primera; r <= ultima; ++r) visibles.insert(r);
    }
    for (auto it = filas_con_campo_.begin(); it != filas_con_campo_.end();) {
        if (visibles.count(*it)) {
            ++it;
            continue;
        }
        // Closing a field loses nothing, since its text was stored on each change; a field opened
        // later on that row reads it back from the model.
        tabla_inventario_->closePersistentEditor(modelo_inventario_->index(*it, COLUMNA_CONTADO));
        it = filas_con_campo_.erase(it);
    }
    for (const int r : visibles) {
        // insert reports true only for a row that was not yet in the set, so a field already open
        // is left alone.
        if (filas_con_campo_.insert(r).second)
            tabla_inventario_->openPersistentEditor(modelo_inventario_->index(r, COLUMNA_CONTADO));
    }
}

// Restarts the grid with a source made for the current filters. The typed counts are not touched,
// so a product that a filter hides shows its count again once it comes back.
void StockView::aplicar_filtros_inventario() {
    // The filter controls can change before poblar_inventario has provided a source, and there is
    // nothing to ask for rows then.
    if (!fuente_inventario_) return;
    const FiltrosInventario filtros{inventario_busqueda_input->text().trimmed().toLower(), inv_familia_->seleccionados(),
                                    inv_proveedor_->seleccionados(), inv_unidad_->seleccionados()};
    FuenteInventario fuente = fuente_inventario_(filtros);
    // The reset closes every field.
    filas_con_campo_.clear();
    // Emptied before the restart, because the restart may already build pages that put new records
    // here.
    modelo_inventario_->vistas.clear();
    // The function below is stored inside this same model, so the plain pointer it captures does
    // not outlive the model.
    ModeloInventario* modelo = modelo_inventario_;
    modelo_inventario_->reiniciar({std::move(fuente.siguientes), [modelo, filas = std::move(fuente.filas)](const std::vector<int64_t>& ids) {
                                       std::vector<ModeloListaPerezosa::Fila> r;
                                       for (FilaInventario& f : filas(ids)) {
                                           // The cells are made first because the next line moves
                                           // the record into vistas and would leave its texts
                                           // unusable here. Both come from the same record, so
                                           // what is painted and what setData later takes as the
                                           // system quantity agree.
                                           r.push_back(celdas_inventario(f));
                                           modelo->vistas[f.producto_id] = std::move(f);
                                       }
                                       return r;
                                   }});
    // A reset does not emit rowsInserted, so the fields of the first rows in view are opened
    // explicitly.
    abrir_campos_visibles();
}

}  // namespace varnel
