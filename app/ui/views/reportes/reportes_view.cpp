/*
 * Builds one tab per report from a table of definitions and moves data between those tabs and the
 * outside. Requests leave as signals carrying the report's index, and the results come back
 * through refrescar, already formatted as text. The widgets of each tab sit in arrays under that
 * same index, while the sales report alone has extra filters. Cells get a separate sort key
 * derived from their text, and the row's id travels in the first cell so that a double click still
 * finds it after sorting.
 */
#include "ui/views/reportes/reportes_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>

#include "ui/widgets/celda_tabla.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Decides which detail signal a double click on a row emits, if any.
enum class DobleClic { NINGUNO, TICKET, CAJA };

// Describes one report; its column numbers count from 0 and refer to positions in columnas.
struct DefinicionReporte {
    const char* titulo;
    std::vector<const char*> columnas;
    // These columns sort by decimal value and are right-aligned in the monospaced font; a column
    // listed here and in fechas is treated as numeric.
    std::vector<int> numericas;
    std::vector<int> fechas;
    // This column has no entry in anchos in any of the definitions, so its width is left to
    // tabla_de_gestion.
    int estirada;
    std::map<int, int> anchos;
    // Takes effect only if the column is also in numericas, because refrescar sets fonts in that
    // branch alone.
    std::optional<int> destacada;
    DobleClic doble_clic;
};

// The position in this array is the report's index, so the order must agree with constants such as
// REPORTE_VENTAS. Raising CANTIDAD_REPORTES without adding an entry still compiles and leaves a
// last one with a null title and no columns. The array is built on the first call and lives until
// the program ends, so references to it stay valid.
const std::array<DefinicionReporte, CANTIDAD_REPORTES>& definiciones() {
    static const std::array<DefinicionReporte, CANTIDAD_REPORTES> d{{
        {"Ventas por período",
         {"Fecha", "Comprobante", "Cliente", "Forma de pago", "Total"},
         {4},
         {0},
         2,
         {{0, 150}, {1, 150}, {3, 160}, {4, 170}},
         4,
         DobleClic::TICKET},
        {"Productos más vendidos",
         {"Producto", "Cantidad", "Monto total"},
         {1, 2},
         {},
         0,
         {{1, 90}, {2, 150}},
         2,
         DobleClic::NINGUNO},
        {"Cierre de caja",
         {"Apertura", "Cierre", "Monto inicial", "Monto declarado", "Monto sistema", "Diferencia", "Estado"},
         {2, 3, 4, 5},
         {0, 1},
         6,
         {{0, 150}, {1, 150}, {2, 120}, {3, 140}, {4, 130}, {5, 110}},
         std::nullopt,
         DobleClic::CAJA},
        {"Libro IVA Ventas",
         {"Fecha", "Comprobante", "Cliente", "CUIT/DNI", "Neto", "IVA", "Total"},
         {4, 5, 6},
         {0},
         2,
         {{0, 150}, {1, 150}, {3, 150}, {4, 120}, {5, 120}, {6, 160}},
         6,
         DobleClic::TICKET},
        {"Rentabilidad de menús",
         {"Producto consumido", "Cantidad", "Valor de referencia", "Costo estimado"},
         {1, 2, 3},
         {},
         0,
         {{1, 110}, {2, 190}, {3, 170}},
         std::nullopt,
         DobleClic::NINGUNO},
    }};
    return d;
}

// A negative index becomes a huge unsigned one in the cast, so at() throws for it just as for one
// past the end.
const DefinicionReporte& definicion(int indice) { return definiciones().at(static_cast<std::size_t>(indice)); }

bool contiene(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The sort key of a numeric cell: money read back from its form, any other text a plain decimal.
Decimal clave_numerica(const QString& texto) {
    // The two forms use the dot differently: the money reader drops it as a thousands separator,
    // so a plain "1.5" sent there would come out as 15.
    if (texto.contains(QLatin1Char('$'))) return leer_celda_dinero(texto);
    try {
        // Text that does not parse sorts together with zero, as does text that makes the parser
        // throw.
        return Decimal::try_parse(texto.trimmed().toStdString()).value_or(Decimal(0));
    } catch (const std::exception&) {
        return Decimal(0);
    }
}

}  // namespace

// The same definition gives the headings and the column count, so refrescar expects each row's
// values in this order.
QStringList columnas_reporte(int indice) {
    QStringList r;
    for (const char* c : definicion(indice).columnas) r << QString::fromUtf8(c);
    return r;
}

// Turns "$ 1.234,50" into "1234,50" by dropping the symbol, dots and spaces, and then into
// "1234.50" for the parser. The dots must go before the comma becomes one; in the other order the
// decimal point would be lost and the result would be 123450.
Decimal leer_celda_dinero(const QString& texto) {
    QString t = texto;
    t.remove(QLatin1Char('$'));
    t.remove(QLatin1Char('.'));
    t.remove(QLatin1Char(' '));
    // A no-break space is a different character from the plain space removed above, and number
    // formatting often inserts it.
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // A cell holding just the symbol counts as zero.
    if (t.isEmpty()) return Decimal(0);
    try {
        return Decimal::try_parse(t.toStdString()).value_or(Decimal(0));
    } catch (const std::exception&) {
        return Decimal(0);
    }
}

ReportesView::ReportesView(QWidget* parent) : QWidget(parent) {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(24, 24, 24, 24);
    pestanas_ = new QTabWidget(this);
    raiz->addWidget(pestanas_);

    // The handlers below capture i by value, since the loop variable is gone when they run.
    for (int i = 0; i < CANTIDAD_REPORTES; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const DefinicionReporte& def = definicion(i);
        auto* tarjeta = new QFrame(pestanas_);
        tarjeta->setProperty("card", "true");
        auto* capa = new QVBoxLayout(tarjeta);
        capa->setContentsMargins(20, 20, 20, 20);
        capa->setSpacing(12);

        auto* fechas = new QHBoxLayout();
        desde_[k] = campo_fecha(QDate::currentDate(), tarjeta);
        hasta_[k] = campo_fecha(QDate::currentDate(), tarjeta);
        generar_[k] = new QPushButton(QStringLiteral("Generar"), tarjeta);
        generar_[k]->setObjectName(QStringLiteral("BotonPrimario"));
        exportar_[k] = new QPushButton(QStringLiteral("Exportar CSV"), tarjeta);
        fechas->addWidget(new QLabel(QStringLiteral("Desde"), tarjeta));
        fechas->addWidget(desde_[k]);
        fechas->addWidget(new QLabel(QStringLiteral("Hasta"), tarjeta));
        fechas->addWidget(hasta_[k]);
        fechas->addWidget(generar_[k]);
        fechas->addStretch(1);
        fechas->addWidget(exportar_[k]);
        capa->addLayout(fechas);
        connect(generar_[k], &QPushButton::clicked, this, [this, i] { emitir_generar(i); });
        // Sends the index alone, unlike generar, so the receiver has to ask for the dates or
        // filters if it needs them.
        connect(exportar_[k], &QPushButton::clicked, this, [this, i] { emit exportar(i); });

        // These three widgets exist once, not once per report, which is why the filter methods
        // test the index before touching them.
        if (i == REPORTE_VENTAS) {
            auto* filtros = new QHBoxLayout();
            forma_pago_ = combo_filtro(tarjeta);
            forma_pago_->addItem(QStringLiteral("Todas las formas de pago"), QString());
            mozo_ = combo_filtro(tarjeta);
            poblar_combo_mozos(*mozo_, {});
            caja_abierta_ = new QCheckBox(QStringLiteral("Solo la caja abierta"), tarjeta);
            filtros->addWidget(forma_pago_, 1);
            filtros->addWidget(mozo_, 1);
            filtros->addWidget(caja_abierta_);
            filtros->addStretch(1);
            capa->addLayout(filtros);
            // Connected after the combos get their first entries, because adding an item to an
            // empty combo moves its index from -1 to 0 and would request a report during
            // construction. From here on a filter change asks for the report at once, whereas a
            // date change waits for the button.
            connect(forma_pago_, &QComboBox::currentIndexChanged, this, [this, i] { emitir_generar(i); });
            connect(mozo_, &QComboBox::currentIndexChanged, this, [this, i] { emitir_generar(i); });
            connect(caja_abierta_, &QCheckBox::toggled, this, [this, i] { emitir_generar(i); });
        }

        auto* tabla = tabla_de_gestion(columnas_reporte(i), def.estirada, {}, tarjeta);
        auto* cabecera = tabla->horizontalHeader();
        for (const auto& [columna, ancho] : def.anchos) {
            // Interactive lets the user drag these columns; the width set next is just the
            // starting one.
            cabecera->setSectionResizeMode(columna, QHeaderView::Interactive);
            tabla->setColumnWidth(columna, ancho);
        }
        tabla->verticalHeader()->setDefaultSectionSize(36);
        // Without wrapping, long text stays on one line and fits the fixed row height.
        tabla->setWordWrap(false);
        // Only a tab that starts with a date starts sorted (newest first); the others keep the
        // report's order until a header is clicked.
        if (contiene(def.fechas, 0))
            cabecera->setSortIndicator(0, Qt::DescendingOrder);
        else
            cabecera->setSortIndicator(-1, Qt::AscendingOrder);
        // Enabling sorting sorts at once by whatever the header shows, so the indicator has to be
        // set first.
        tabla->setSortingEnabled(true);
        if (def.doble_clic == DobleClic::TICKET)
            tabla->setToolTip(QStringLiteral("Doble clic en una fila para ver el detalle del ticket"));
        if (def.doble_clic == DobleClic::CAJA)
            tabla->setToolTip(QStringLiteral("Doble clic en una fila para ver el resumen de la caja"));
        // The column is ignored, so a double click anywhere in the row counts.
        connect(tabla, &QTableWidget::cellDoubleClicked, this, [this, i](int fila, int) { doble_clic(i, fila); });
        tablas_[k] = tabla;
        capa->addWidget(tabla, 1);

        resumenes_[k] = new QLabel(tarjeta);
        resumenes_[k]->setObjectName(QStringLiteral("ResumenTotalesGrande"));
        resumenes_[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        resumenes_[k]->setWordWrap(true);
        capa->addWidget(resumenes_[k]);

        pestanas_->addTab(tarjeta, QString::fromUtf8(def.titulo));
    }
}

// Tabs are added in definition order, so the tab position doubles as the report index.
int ReportesView::indice_actual() const { return pestanas_->currentIndex(); }

std::pair<QDate, QDate> ReportesView::rango_actual(int indice) const {
    return {desde(indice)->date(), hasta(indice)->date()};
}

// Refills the combo and keeps the choice by its data, not its position: with A, B and C after the
// "all" entry and C chosen at 3, a refill with C and A selects 1.
void ReportesView::poblar_formas_pago(int indice, const std::vector<OpcionFiltro>& opciones) {
    if (indice != REPORTE_VENTAS) return;
    const QString actual = forma_pago_->currentData().toString();
    // Clearing, adding and selecting would each fire currentIndexChanged and request the report
    // again, so the combo stays silent until this method returns.
    const QSignalBlocker bloqueo(forma_pago_);
    forma_pago_->clear();
    forma_pago_->addItem(QStringLiteral("Todas las formas de pago"), QString());
    // The option holds data first and label second, the reverse of what addItem takes.
    for (const auto& [dato, etiqueta] : opciones) forma_pago_->addItem(etiqueta, dato);
    const int i = forma_pago_->findData(actual);
    // A choice that is no longer offered falls back to the "all" entry, and no signal announces
    // it.
    forma_pago_->setCurrentIndex(i < 0 ? 0 : i);
}

void ReportesView::poblar_mozos(int indice, const std::vector<OpcionMozo>& opciones) {
    if (indice == REPORTE_VENTAS) poblar_combo_mozos(*mozo_, opciones);
}

// Returns the data behind the chosen entry, not its label; the other reports get a null string.
QString ReportesView::filtro_forma_pago_actual(int indice) const {
    return indice == REPORTE_VENTAS ? forma_pago_->currentData().toString() : QString();
}

QString ReportesView::filtro_mozo_actual(int indice) const {
    return indice == REPORTE_VENTAS ? mozo_->currentData().toString() : QString();
}

bool ReportesView::solo_caja_abierta(int indice) const {
    return indice == REPORTE_VENTAS && caja_abierta_->isChecked();
}

// Rows and ids pair up by position; ids may be shorter than filas or hold empty entries, and those
// rows simply carry no id.
void ReportesView::refrescar(int indice, const std::vector<QStringList>& filas,
                             const std::vector<std::optional<int64_t>>& ids, const QString& resumen) {
    const DefinicionReporte& def = definicion(indice);
    QTableWidget* t = tabla(indice);
    QFont mono(QStringLiteral("JetBrains Mono"));
    mono.setPixelSize(13);
    QFont destacada = mono;
    destacada.setPixelSize(16);
    destacada.setBold(true);
    // With sorting on, filling the sorted column could move the row at once, and the remaining
    // cells of r would land in another row.
    t->setSortingEnabled(false);
    t->clearContents();
    t->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const QStringList& fila = filas[static_cast<std::size_t>(r)];
        for (int c = 0; c < t->columnCount(); ++c) {
            // A row with too few values is padded with blank cells, and values beyond the last
            // column are ignored.
            const QString texto = c < fila.size() ? fila[c] : QString();
            CeldaTabla* celda = nullptr;
            if (contiene(def.numericas, c)) {
                celda = new CeldaTabla(texto, clave_numerica(texto));
                celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // An empty destacada equals no column number, so those reports use the normal font
                // throughout.
                celda->setFont(def.destacada == c ? destacada : mono);
            } else if (contiene(def.fechas, c)) {
                celda = new CeldaTabla(texto, clave_fecha_hora(texto));
            } else {
                celda = new CeldaTabla(texto, std::nullopt);
            }
            // The id is stored in the cell because row numbers stop matching the order of ids once
            // the table is sorted.
            if (c == 0 && static_cast<std::size_t>(r) < ids.size() && ids[static_cast<std::size_t>(r)])
                celda->setData(Qt::UserRole, QVariant::fromValue<qint64>(*ids[static_cast<std::size_t>(r)]));
            t->setItem(r, c, celda);
        }
    }
    // Sorts the new rows by the header's current indicator, so the column the user picked survives
    // a refresh.
    t->setSortingEnabled(true);
    resumenes_.at(static_cast<std::size_t>(indice))->setText(resumen);
}

// Shared by the button and the sales filters, so each request carries the dates as they stand at
// that moment.
void ReportesView::emitir_generar(int indice) {
    const auto [d, h] = rango_actual(indice);
    emit generar(indice, d, h);
}

// The row number is the one on screen after sorting, so the id is taken from the cell and not
// looked up by position.
void ReportesView::doble_clic(int indice, int fila) {
    const DobleClic accion = definicion(indice).doble_clic;
    if (accion == DobleClic::NINGUNO) return;
    const QTableWidgetItem* primera = tabla(indice)->item(fila, 0);
    if (!primera) return;
    const QVariant id = primera->data(Qt::UserRole);
    // A row filled without an id has nothing stored under this role and does nothing.
    if (!id.isValid()) return;
    // NINGUNO has already returned, leaving CAJA for the else; a new DobleClic value would also
    // end up there unless it gets its own branch.
    if (accion == DobleClic::TICKET)
        emit solicitar_detalle_ticket(id.toLongLong());
    else
        emit solicitar_detalle_caja(id.toLongLong());
}

}  // namespace varnel
