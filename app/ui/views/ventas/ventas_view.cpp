/*
 * Builds a sales listing page: a date range and three filters over a sortable table, beside a
 * panel of statistic cards grouped by period and metric. It runs no query itself; searching emits
 * a signal with the dates, the other filters are read through getters, and results come back
 * through refrescar and actualizar_estadisticas. The sale id and two flags of a row travel in data
 * roles of its first-column cell, so double click, context menu and ids_sin_cae still find the
 * right sale after the user sorts. Actions on sales leave as signals that carry those ids.
 */
#include "ui/views/ventas/ventas_view.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/resources/etiquetas.h"
#include "ui/widgets/celda_tabla.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// Both flag roles sit on the column 0 cell, next to the sale id in Qt::UserRole; refrescar writes
// them and the context menu reads them.
constexpr int ROL_CONVERTIBLE = Qt::UserRole + 1;
constexpr int ROL_SIN_CAE = Qt::UserRole + 2;

// Shown only while the convert action is disabled, to tell the user why.
const QString TOOLTIP_CONVERTIR = QStringLiteral("Solo se puede convertir a factura un comprobante Ticket ya confirmado");

// Passes the length explicitly because a string_view need not end in a null character.
QString q(std::string_view t) { return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())); }

// Sizes the font in pixels on a copy of the label's own font, so the family is kept; the parent
// owns the label.
QLabel* etiqueta_px(const QString& texto, int px, bool negrita, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(negrita);
    l->setFont(f);
    return l;
}

// The first text of each pair is the key under which the card is stored and looked up in the
// statistics, the second is what the user sees. Changing a key here without changing it in the
// data leaves that card showing a dash.
const std::array<std::pair<const char*, const char*>, 3> PERIODOS{{{"dia", "Día"}, {"semana", "Semana"}, {"mes", "Mes"}}};
const std::array<std::pair<const char*, const char*>, 3> METRICAS{
    {{"monto", "Monto"}, {"cantidad", "Cantidad"}, {"promedio", "Promedio"}}};

}  // namespace

// The arrow carries the sign, so the number is printed without it. The sign is read before
// rounding: -7.6 gives "▼ 8%", and -0.3 still points down as "▼ 0%". Zero points up.
QString texto_insignia(const Decimal& variacion) {
    const QString flecha = variacion.es_negativo() ? QStringLiteral("▼") : QStringLiteral("▲");
    return flecha + QLatin1Char(' ') + q(variacion.abs().cuantizar(0, Redondeo::MitadPar).to_string()) +
           QLatin1Char('%');
}

VentasView::VentasView(QWidget* parent) : QWidget(parent) {
    auto* raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(24, 24, 24, 24);
    raiz->setSpacing(16);

    auto* tarjeta = new QFrame(this);
    tarjeta->setProperty("card", "true");
    auto* izquierda = new QVBoxLayout(tarjeta);
    izquierda->setContentsMargins(20, 20, 20, 20);
    izquierda->setSpacing(12);

    auto* fechas = new QHBoxLayout();
    // Editing a date does not search by itself; the new range goes out with the next press of the
    // button or change of a combo.
    desde_ = campo_fecha(QDate::currentDate(), tarjeta);
    hasta_ = campo_fecha(QDate::currentDate(), tarjeta);
    buscar_ = new QPushButton(QStringLiteral("Buscar"), tarjeta);
    buscar_->setObjectName(QStringLiteral("BotonPrimario"));
    fechas->addWidget(new QLabel(QStringLiteral("Desde"), tarjeta));
    fechas->addWidget(desde_);
    fechas->addWidget(new QLabel(QStringLiteral("Hasta"), tarjeta));
    fechas->addWidget(hasta_);
    fechas->addStretch(1);
    fechas->addWidget(buscar_);
    izquierda->addLayout(fechas);

    auto* filtros = new QHBoxLayout();
    tipo_ = combo_filtro(tarjeta);
    // The empty data of the first entry is what filtro_tipo_comprobante returns when no type
    // filter applies; the state combo follows the same convention.
    tipo_->addItem(QStringLiteral("Todos los comprobantes"), QString());
    for (const auto& e : ETIQUETAS_COMPROBANTE) tipo_->addItem(q(e.etiqueta), q(e.valor));
    estado_ = combo_filtro(tarjeta);
    estado_->addItem(QStringLiteral("Todos los estados"), QString());
    // Drafts are left out, so this filter cannot ask for them.
    for (const auto& e : ETIQUETAS_ESTADO_VENTA)
        if (e.valor != "borrador") estado_->addItem(q(e.etiqueta), q(e.valor));
    mozo_ = combo_filtro(tarjeta);
    // Filled from an empty list so that the combo is usable until poblar_mozos brings the real
    // options.
    poblar_combo_mozos(*mozo_, opciones_mozos({}));
    for (QComboBox* c : {tipo_, estado_, mozo_}) filtros->addWidget(c, 1);
    izquierda->addLayout(filtros);

    tabla_ = tabla_de_gestion({QStringLiteral("Fecha"), QStringLiteral("Tipo"), QStringLiteral("Número"),
                               QStringLiteral("Cliente"), QStringLiteral("Estado"), QStringLiteral("Total")},
                              3, {}, tarjeta);
    auto* cabecera = tabla_->horizontalHeader();
    // Column 3, the customer, is missing here on purpose of layout: it keeps the resize mode that
    // tabla_de_gestion gave it, while these five start at a set width the user can drag.
    const std::array<std::pair<int, int>, 5> anchos{{{0, 150}, {1, 70}, {2, 160}, {4, 130}, {5, 160}}};
    for (const auto& [columna, ancho] : anchos) {
        cabecera->setSectionResizeMode(columna, QHeaderView::Interactive);
        tabla_->setColumnWidth(columna, ancho);
    }
    tabla_->verticalHeader()->setDefaultSectionSize(36);
    tabla_->setWordWrap(false);
    tabla_->setToolTip(QStringLiteral("Doble clic en una fila para ver el detalle"));
    tabla_->setContextMenuPolicy(Qt::CustomContextMenu);
    tabla_->setSortingEnabled(true);
    // Sets the sort indicator while the table is still empty; refrescar sorts by whatever
    // indicator is current, so the first load comes out by date, newest first.
    tabla_->sortByColumn(0, Qt::DescendingOrder);
    izquierda->addWidget(tabla_, 1);

    resumen_ = new QLabel(tarjeta);
    resumen_->setObjectName(QStringLiteral("TotalFiltros"));
    resumen_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    izquierda->addWidget(resumen_);
    raiz->addWidget(tarjeta, 1);

    auto* panel = new QFrame(this);
    panel->setProperty("card", "true");
    panel->setFixedWidth(280);
    auto* derecha = new QVBoxLayout(panel);
    derecha->setContentsMargins(16, 16, 16, 16);
    auto* titulo = new QLabel(QStringLiteral("Resultados"), panel);
    titulo->setObjectName(QStringLiteral("TituloSeccion"));
    derecha->addWidget(titulo);
    pestanas_ = new QTabWidget(panel);
    for (const auto& [periodo, etiqueta_periodo] : PERIODOS) {
        auto* pagina = new QWidget(pestanas_);
        auto* columnas = new QVBoxLayout(pagina);
        columnas->setContentsMargins(0, 8, 0, 0);
        for (const auto& [metrica, etiqueta_metrica] : METRICAS) {
            auto* card = new QFrame(pagina);
            card->setProperty("card", "true");
            auto* lay = new QVBoxLayout(card);
            lay->setContentsMargins(12, 10, 12, 10);
            lay->setSpacing(4);
            auto* arriba = new QHBoxLayout();
            Tarjeta t{};
            t.titulo = new QLabel(QString::fromUtf8(etiqueta_metrica), card);
            t.titulo->setObjectName(QStringLiteral("Etiqueta"));
            t.insignia = etiqueta_px(QString(), 11, true, card);
            // Stays hidden until actualizar_estadisticas gets a variation to show.
            t.insignia->hide();
            arriba->addWidget(t.titulo);
            arriba->addStretch(1);
            arriba->addWidget(t.insignia);
            auto* regla = regla_horizontal(card);
            t.valor = etiqueta_px(QStringLiteral("—"), 22, true, card);
            t.comparacion = etiqueta_px(QString(), 11, false, card);
            t.comparacion->setObjectName(QStringLiteral("Etiqueta"));
            lay->addLayout(arriba);
            lay->addWidget(regla);
            lay->addWidget(t.valor);
            lay->addWidget(t.comparacion);
            columnas->addWidget(card);
            // Stores only pointers to the labels, which their parent card owns;
            // actualizar_estadisticas later reaches them by these two keys.
            tarjetas_[QString::fromUtf8(periodo)][QString::fromUtf8(metrica)] = t;
        }
        columnas->addStretch(1);
        pestanas_->addTab(pagina, QString::fromUtf8(etiqueta_periodo));
    }
    derecha->addWidget(pestanas_, 1);
    raiz->addWidget(panel);

    // Connected after the combos are filled: adding the first item to an empty combo changes its
    // current index, which would otherwise emit a search from inside the constructor.
    connect(buscar_, &QPushButton::clicked, this, &VentasView::emitir_buscar);
    for (QComboBox* c : {tipo_, estado_, mozo_})
        connect(c, &QComboBox::currentIndexChanged, this, &VentasView::emitir_buscar);
    connect(tabla_, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) {
        // The id comes from the cell and not from the row number, which stops matching the order
        // of the loaded data once the table is sorted.
        if (QTableWidgetItem* celda = tabla_->item(fila, 0)) emit solicitar_detalle(celda->data(Qt::UserRole).toLongLong());
    });
    connect(tabla_, &QTableWidget::customContextMenuRequested, this, &VentasView::mostrar_menu);
}

std::pair<QDate, QDate> VentasView::rango_actual() const { return {desde_->date(), hasta_->date()}; }
QString VentasView::filtro_tipo_comprobante() const { return tipo_->currentData().toString(); }
QString VentasView::filtro_estado() const { return estado_->currentData().toString(); }
QString VentasView::filtro_mozo() const { return mozo_->currentData().toString(); }
void VentasView::poblar_mozos(const std::vector<OpcionMozo>& opciones) { poblar_combo_mozos(*mozo_, opciones); }

// Carries only the dates; a receiver that needs type, state or mozo must read them from the
// getters when it handles the signal.
void VentasView::emitir_buscar() { emit buscar(desde_->date(), hasta_->date()); }

// The vectors run parallel to filas by index. Shorter ones are accepted: a missing id becomes 0
// and a missing flag false.
void VentasView::refrescar(const std::vector<FilaVenta>& filas, const std::vector<int64_t>& ids,
                           const std::vector<bool>& convertibles, const QString& resumen,
                           const std::vector<bool>& sin_cae) {
    // Sorting must be off while filling. With it on, setting the cell of the sorted column could
    // move the row at once, and the remaining cells of that pass would land in another sale's row.
    tabla_->setSortingEnabled(false);
    tabla_->clearContents();
    tabla_->setRowCount(static_cast<int>(filas.size()));
    QFont mono(QStringLiteral("JetBrains Mono"));
    mono.setPixelSize(13);
    QFont mono_total = mono;
    mono_total.setPixelSize(14);
    mono_total.setBold(true);
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const auto i = static_cast<std::size_t>(r);
        const FilaVenta& f = filas[i];
        // The date cell gets a separate sort key, since its displayed text need not sort in time
        // order.
        auto* fecha = new CeldaTabla(f.fecha, clave_fecha_hora(f.fecha));
        fecha->setData(Qt::UserRole, QVariant::fromValue<qint64>(i < ids.size() ? ids[i] : 0));
        fecha->setData(ROL_CONVERTIBLE, i < convertibles.size() && convertibles[i]);
        fecha->setData(ROL_SIN_CAE, i < sin_cae.size() && sin_cae[i]);
        tabla_->setItem(r, 0, fecha);
        tabla_->setItem(r, 1, new CeldaTabla(f.tipo, std::nullopt));
        auto* numero = new CeldaTabla(f.numero, std::nullopt);
        numero->setFont(mono);
        tabla_->setItem(r, 2, numero);
        tabla_->setItem(r, 3, new CeldaTabla(f.cliente, std::nullopt));
        tabla_->setItem(r, 4, new CeldaTabla(f.estado, std::nullopt));
        // Sorts by amount instead of by text; a total that cannot be read as a number sorts as 0.
        auto* total = new CeldaTabla(f.total, CeldaTabla::clave_numerica(f.total).value_or(Decimal(0)));
        total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        total->setFont(mono_total);
        tabla_->setItem(r, 5, total);
    }
    // Turning sorting back on reorders the rows by the current indicator, so the user's chosen
    // column and direction survive a refresh. From here on row r need not be filas[r].
    tabla_->setSortingEnabled(true);
    resumen_->setText(resumen);
}

// Walks the cards and not the data, so a card without data is reset to a dash instead of keeping
// old figures, and data for an unknown period or metric is ignored.
void VentasView::actualizar_estadisticas(const EstadisticasPanel& datos) {
    for (auto& [periodo, metricas] : tarjetas_) {
        for (auto& [metrica, t] : metricas) {
            const DatoEstadistica* dato = nullptr;
            if (const auto p = datos.find(periodo); p != datos.end())
                if (const auto m = p->second.find(metrica); m != p->second.end()) dato = &m->second;
            // Hidden first, so that both early exits below leave no badge from the previous data.
            t.insignia->hide();
            if (!dato) {
                t.valor->setText(QStringLiteral("—"));
                t.comparacion->clear();
                continue;
            }
            t.valor->setText(dato->valor);
            t.comparacion->setText(dato->comparacion);
            if (!dato->variacion) continue;
            // The same sign test as in texto_insignia, so colour and arrow agree: zero is green
            // and points up.
            const bool sube = !dato->variacion->es_negativo();
            t.insignia->setText(texto_insignia(*dato->variacion));
            t.insignia->setStyleSheet(sube ? QStringLiteral("background-color: #dcfce7; color: #15803d; border-radius: 9px; "
                                                            "padding: 1px 8px;")
                                           : QStringLiteral("background-color: #fee2e2; color: #b91c1c; border-radius: 9px; "
                                                            "padding: 1px 8px;"));
            t.insignia->show();
        }
    }
}

// Covers the rows now in the table, in their displayed order, and is empty when none is flagged.
QList<qint64> VentasView::ids_sin_cae() const {
    QList<qint64> ids;
    for (int r = 0; r < tabla_->rowCount(); ++r)
        if (const QTableWidgetItem* c = tabla_->item(r, 0); c && c->data(ROL_SIN_CAE).toBool())
            ids << c->data(Qt::UserRole).toLongLong();
    return ids;
}

// Returns null when the row has no first cell. Otherwise the menu belongs to this view and deletes
// itself when closed, so the caller must not keep the pointer after that.
QMenu* VentasView::crear_menu_contextual(int fila) {
    const QTableWidgetItem* celda = tabla_->item(fila, 0);
    if (!celda) return nullptr;
    // Copied out so that the actions capture the id by value; a refresh while the menu is open
    // deletes the cell.
    const qint64 id = celda->data(Qt::UserRole).toLongLong();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // QMenu does not show action tooltips by default, and the reason for the disabled convert
    // action would go unseen.
    menu->setToolTipsVisible(true);
    connect(menu->addAction(QStringLiteral("Ver detalle")), &QAction::triggered, this,
            [this, id] { emit solicitar_detalle(id); });
    menu->addSeparator();
    QAction* convertir = menu->addAction(QStringLiteral("Convertir a factura..."));
    convertir->setEnabled(celda->data(ROL_CONVERTIBLE).toBool());
    if (!convertir->isEnabled()) convertir->setToolTip(TOOLTIP_CONVERTIR);
    connect(convertir, &QAction::triggered, this, [this, id] { emit solicitar_convertir_a_factura(id); });
    // Taken once, when the menu is built, so the number in the label and the ids emitted always
    // agree: three flagged rows give "(3)" and a list of three ids.
    const QList<qint64> pendientes = ids_sin_cae();
    if (!pendientes.isEmpty()) {
        menu->addSeparator();
        // The single-sale action needs the clicked row itself to be flagged, while the one for the
        // whole list appears if at least one row is. Both use the same signal, here with a list of
        // one id.
        if (celda->data(ROL_SIN_CAE).toBool())
            connect(menu->addAction(QStringLiteral("Emitir factura pendiente (sin CAE)...")), &QAction::triggered, this,
                    [this, id] { emit solicitar_emitir_pendientes({id}); });
        connect(menu->addAction(QStringLiteral("Emitir todas las facturas pendientes del listado (") +
                                QString::number(pendientes.size()) + QStringLiteral(")...")),
                &QAction::triggered, this, [this, pendientes] { emit solicitar_emitir_pendientes(pendientes); });
    }
    return menu;
}

void VentasView::mostrar_menu(const QPoint& pos) {
    // The position is in viewport coordinates, as rowAt expects; a click below the last row gives
    // -1 and opens nothing.
    const int fila = tabla_->rowAt(pos.y());
    if (fila < 0) return;
    tabla_->selectRow(fila);
    QMenu* menu = crear_menu_contextual(fila);
    if (!menu) return;
    const QPoint global = tabla_->viewport()->mapToGlobal(pos);
    // When ejecutar_menu is set it takes over showing the menu. It may return without ever closing
    // it, in which case delete-on-close would not fire, hence the explicit deleteLater.
    if (ejecutar_menu) {
        ejecutar_menu(*menu, global);
        menu->deleteLater();
    } else {
        // popup returns immediately with the menu still open, so its deletion is left to the
        // delete-on-close attribute.
        menu->popup(global);
    }
}

}  // namespace varnel
