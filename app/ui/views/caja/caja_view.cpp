/*
 * Builds the till screen as a stack of three panels (closed, open, waiting for approval) plus two
 * modal dialogs for past closings and reports. It holds no business logic: clicks leave as
 * signals, and the results come back through the poblar_, cargar_ and mostrar_ methods, which
 * write into the widgets. Labels are shared through the etiquetas_ map, filled while the panels
 * are built and looked up by name afterwards, so building has to finish before a total is
 * computed. The cash count lives in filas_arqueo_, whose order matches the table rows, and
 * recalcular_totales compares its sum with monto_esperado_, the amount stored by the last
 * mostrar_abierta.
 */
#include "ui/views/caja/caja_view.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/resources/iconos.h"
#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// These go both into style sheets through pintar and into table text through QColor, so they must
// stay in a form that both can parse.
constexpr const char* VERDE = "#16a34a";
constexpr const char* ROJO = "#dc2626";
constexpr const char* AZUL = "#2563eb";
// Count rows that always show, whatever the screen's height.
constexpr int FILAS_ARQUEO_MINIMAS = 4;

QString dinero_texto(const Dinero& d) { return QString::fromStdString(d.to_string()); }

// A whole number of notes: no arrows, no wheel, no step keys; the focus selects the text;
// Tab/Enter and Shift+Tab go to the next and previous row's field.
class CampoCantidadArqueo : public QSpinBox {
public:
    // The lower bound of 0 keeps negative counts out of the totals, and conteo_arqueo relies on it
    // when it treats 0 as "nothing counted".
    explicit CampoCantidadArqueo(QWidget* parent) : QSpinBox(parent) {
        setRange(0, 99999);
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setFocusPolicy(Qt::StrongFocus);
        setAccelerated(false);
    }

    // Neighbours in row order, linked by poblar_denominaciones. They are not owned, and they stay
    // null at the two ends of the chain, where the key falls through to the normal handling.
    CampoCantidadArqueo* anterior = nullptr;
    CampoCantidadArqueo* siguiente = nullptr;

    // QSpinBox routes its stepping through this method, so an empty body keeps the count from
    // changing other than by typing or by setValue.
    void stepBy(int) override {}

protected:
    StepEnabled stepEnabled() const override { return StepNone; }
    // Ignoring the event passes it up to the table, so the wheel scrolls the rows even when the
    // pointer is over a field.
    void wheelEvent(QWheelEvent* evento) override { evento->ignore(); }

    // Tab has to be caught here because QWidget::event turns it into a focus change before
    // keyPressEvent is reached. Returning true stops that second move, which would otherwise
    // follow the general tab order and not the row order.
    bool event(QEvent* evento) override {
        if (evento->type() == QEvent::KeyPress) {
            auto* tecla = static_cast<QKeyEvent*>(evento);
            // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier, so both
            // count as backwards. The forward test below excludes this case, or Shift+Tab in the
            // second form would move down.
            const bool atras = tecla->key() == Qt::Key_Backtab ||
                               (tecla->key() == Qt::Key_Tab && (tecla->modifiers() & Qt::ShiftModifier));
            const bool adelante = !atras && (tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Return ||
                                             tecla->key() == Qt::Key_Enter);
            // In the last row there is no next field: Tab then leaves the table in the usual way
            // and Enter gets the ordinary spin box treatment.
            if (adelante && siguiente) {
                siguiente->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (atras && anterior) {
                anterior->setFocus(Qt::BacktabFocusReason);
                return true;
            }
        }
        return QSpinBox::event(evento);
    }

    // Arrow and page keys are swallowed here, so they neither change the count nor travel on to
    // the table that contains the field.
    void keyPressEvent(QKeyEvent* evento) override {
        switch (evento->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                evento->accept();
                return;
            default:
                QSpinBox::keyPressEvent(evento);
        }
    }

    void focusInEvent(QFocusEvent* evento) override {
        QSpinBox::focusInEvent(evento);
        // The selection waits for the next pass of the event loop, because a mouse press that
        // brings the focus goes on to place the cursor and would undo it. With this as context,
        // the call is dropped if the field is destroyed first.
        QTimer::singleShot(0, this, [this] { selectAll(); });
    }
};

QLabel* etiqueta_con_nombre(const QString& texto, const QString& objeto, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    if (!objeto.isEmpty()) l->setObjectName(objeto);
    return l;
}

QFrame* tarjeta(QWidget* parent) {
    auto* t = new QFrame(parent);
    t->setProperty("card", "true");
    return t;
}

// Replaces the label's whole style sheet, so each call must pass the weight and size it wants
// kept. For example, ROJO, true, 16 gives "color: #dc2626; font-weight: 700; font-size: 16px;",
// and a later call with only VERDE drops the bold and the size. A size of 0 leaves the font size
// to the inherited style.
void pintar(QLabel* l, const char* color, bool negrita = false, int tamano = 0) {
    // The blue comes from the style sheet, whose dark mode lightens it on the dark cards.
    const bool azul = QLatin1String(color) == QLatin1String(AZUL);
    if (azul) l->setProperty("tono", "azul");
    QString estilo = azul ? QString() : QStringLiteral("color: %1;").arg(QLatin1String(color));
    if (negrita) estilo += QStringLiteral(" font-weight: 700;");
    if (tamano > 0) estilo += QStringLiteral(" font-size: %1px;").arg(tamano);
    l->setStyleSheet(estilo);
}

// The caller must hand the item to a table with setItem, which then owns and deletes it.
QTableWidgetItem* celda(const QString& texto, Qt::Alignment alineacion = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* c = new QTableWidgetItem(texto);
    c->setTextAlignment(alineacion);
    return c;
}

// Replaces the contents of a three-column table. The old items are deleted first, and an empty
// list leaves just the header. The table must have at least three columns, in the order of the
// arrays.
void llenar_tabla(QTableWidget* tabla, const std::vector<std::array<QString, 3>>& filas,
                  const std::array<Qt::Alignment, 3>& alineaciones) {
    tabla->clearContents();
    tabla->setRowCount(int(filas.size()));
    for (int f = 0; f < int(filas.size()); ++f) {
        for (int c = 0; c < 3; ++c) tabla->setItem(f, c, celda(filas[std::size_t(f)][std::size_t(c)], alineaciones[std::size_t(c)]));
    }
}

// Reads the id stored as the data of the selected entry. With nothing selected, as in an empty
// combo, it returns nullopt, so callers can tell "no till" from an id of 0.
std::optional<int64_t> id_de(const QComboBox* combo) {
    if (combo->currentIndex() < 0) return std::nullopt;
    return combo->currentData().toLongLong();
}

constexpr Qt::Alignment DERECHA = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment IZQUIERDA = Qt::AlignLeft | Qt::AlignVCenter;

}  // namespace

// Both dialogs are run through ejecutar_dialogo, which by default blocks in exec until the dialog
// closes. Code placed after such a call therefore runs on closing.
CajaView::CajaView(QWidget* parent)
    : QWidget(parent), ejecutar_dialogo([](QDialog& d) { d.exec(); }) {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(24, 20, 24, 20);
    capa->setSpacing(16);
    capa->addWidget(construir_header());
    panel_ = new QStackedWidget(this);
    panel_cerrada_ = construir_panel_cerrada();
    panel_abierta_ = construir_panel_abierta();
    panel_pendiente_ = construir_panel_pendiente();
    panel_->addWidget(panel_cerrada_);
    panel_->addWidget(panel_abierta_);
    panel_->addWidget(panel_pendiente_);
    // The view starts out closed, until one of the mostrar_ methods is called with the real state.
    panel_->setCurrentWidget(panel_cerrada_);
    capa->addWidget(panel_, 1);
    construir_historial();
    construir_informes();
    boton_cerrar_->setEnabled(false);
    // Must come after the panels are built, since it dereferences the banner and the labels
    // registered in etiquetas_. There are no denominations yet, so the counted total is zero.
    recalcular_totales();
}

// Uses find and not the [] operator, so an unknown name gives nullptr and does not insert an empty
// entry into the map.
QLabel* CajaView::etiqueta(const char* nombre) const {
    const auto it = etiquetas_.find(std::string_view(nombre));
    return it == etiquetas_.end() ? nullptr : it->second;
}

QPushButton* CajaView::boton_ver_detalle(std::string_view bucket) const {
    const auto it = tiles_.find(bucket);
    return it == tiles_.end() ? nullptr : it->second.ver_detalle;
}

// The stored id is optional: a denomination without one matches no argument, and the result for an
// id that is not in the table is nullptr.
QSpinBox* CajaView::campo_cantidad(int64_t denominacion_id) const {
    for (const auto& fila : filas_arqueo_) {
        if (fila.denominacion.id == denominacion_id) return fila.campo;
    }
    return nullptr;
}

// ---- building ----

QWidget* CajaView::construir_header() {
    auto* header = new QWidget(this);
    auto* capa = new QHBoxLayout(header);
    capa->setContentsMargins(0, 0, 0, 0);
    auto* textos = new QVBoxLayout();
    textos->setSpacing(2);
    textos->addWidget(etiqueta_con_nombre(QStringLiteral("Cierre de caja"), QStringLiteral("TituloModulo"), header));
    subtitulo_ = etiqueta_con_nombre(QStringLiteral("Resumen de la jornada"), QStringLiteral("DescripcionModulo"), header);
    textos->addWidget(subtitulo_);
    capa->addLayout(textos, 1);

    pildora_ = new QPushButton(QStringLiteral("Hoy"), header);
    pildora_->setObjectName(QStringLiteral("PildoraFecha"));
    pildora_->setCursor(Qt::PointingHandCursor);
    boton_informes_ = new QPushButton(QStringLiteral("Informes de cierre"), header);
    boton_historial_ = new QToolButton(header);
    boton_historial_->setObjectName(QStringLiteral("BotonIconoHeader"));
    // Mid grey: readable on the light and on the dark header.
    boton_historial_->setIcon(icon("history", 20, QStringLiteral("#94a3b8")));
    boton_historial_->setToolTip(QStringLiteral("Historial de cierres"));
    boton_historial_->setAccessibleName(QStringLiteral("Historial de cierres"));
    capa->addWidget(pildora_, 0, Qt::AlignVCenter);
    capa->addWidget(boton_informes_, 0, Qt::AlignVCenter);
    capa->addWidget(boton_historial_, 0, Qt::AlignVCenter);

    // The date pill and the history icon are two ways into the same dialog.
    connect(pildora_, &QPushButton::clicked, this, &CajaView::abrir_historial);
    connect(boton_historial_, &QToolButton::clicked, this, &CajaView::abrir_historial);
    connect(boton_informes_, &QPushButton::clicked, this, &CajaView::abrir_informes);
    return header;
}

QWidget* CajaView::construir_panel_cerrada() {
    auto* panel = new QWidget(this);
    auto* capa = new QVBoxLayout(panel);
    capa->addStretch(1);
    auto* t = tarjeta(panel);
    auto* interior = new QVBoxLayout(t);
    interior->setContentsMargins(28, 28, 28, 28);
    interior->setSpacing(14);
    interior->addWidget(new QLabel(QStringLiteral("La caja está cerrada. Ingresá el monto inicial para abrirla:"), t));
    monto_inicial_input = new QLineEdit(t);
    monto_inicial_input->setPlaceholderText(QStringLiteral("0.00"));
    monto_inicial_input->setProperty("monto", "true");
    // The validator is given the input as its parent, so it is destroyed together with it.
    monto_inicial_input->setValidator(validador_decimal(Decimal(0), Decimal(99999999), 2, monto_inicial_input));
    interior->addWidget(monto_inicial_input);
    boton_abrir_ = new QPushButton(QStringLiteral("Abrir caja (F9)"), t);
    boton_abrir_->setObjectName(QStringLiteral("BotonPrimario"));
    interior->addWidget(boton_abrir_);
    capa->addWidget(t, 0, Qt::AlignHCenter);
    capa->addStretch(2);

    // Shared by the button and the Enter key. The amount travels as text, unparsed, and an empty
    // or blank field is sent as "0", so opening with no cash needs no typing.
    const auto abrir = [this] {
        const QString texto_monto = monto_inicial_input->text().trimmed();
        emit solicitar_abrir(texto_monto.isEmpty() ? QStringLiteral("0") : texto_monto);
    };
    connect(boton_abrir_, &QPushButton::clicked, this, abrir);
    connect(monto_inicial_input, &QLineEdit::returnPressed, this, abrir);
    return panel;
}

QWidget* CajaView::construir_panel_abierta() {
    auto* panel = new QWidget(this);
    auto* capa = new QHBoxLayout(panel);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(16);

    auto* izquierda = new QVBoxLayout();
    izquierda->setSpacing(16);

    // Totals.
    auto* totales = tarjeta(panel);
    auto* capa_totales = new QHBoxLayout(totales);
    capa_totales->setContentsMargins(20, 16, 20, 16);
    // Adds one title, value and secondary line, and registers the last two labels under the names
    // given. mostrar_abierta looks them up by those same names, so a rename has to be made in both
    // places.
    const auto bloque = [&](const QString& titulo, const char* nombre_valor, const char* color,
                            const char* nombre_linea, const QString& linea) {
        auto* v = new QVBoxLayout();
        v->setSpacing(4);
        v->addWidget(etiqueta_con_nombre(titulo, QStringLiteral("Etiqueta"), totales));
        auto* valor = new QLabel(QStringLiteral("$ 0,00"), totales);
        pintar(valor, color, true, 24);
        etiquetas_[nombre_valor] = valor;
        v->addWidget(valor);
        auto* secundaria = etiqueta_con_nombre(linea, QStringLiteral("DescripcionModulo"), totales);
        etiquetas_[nombre_linea] = secundaria;
        v->addWidget(secundaria);
        capa_totales->addLayout(v, 1);
    };
    bloque(QStringLiteral("SALDO INICIAL (EFECTIVO)"), "monto_inicial", AZUL, "cierre_anterior", QString());
    bloque(QStringLiteral("VENTA TOTAL"), "venta_total", VERDE, "cantidad_ventas",
           QStringLiteral("Cantidad de ventas: 0"));
    izquierda->addWidget(totales);

    // Payment tiles.
    auto* medios = tarjeta(panel);
    auto* capa_medios = new QVBoxLayout(medios);
    capa_medios->setContentsMargins(20, 16, 20, 16);
    capa_medios->addWidget(etiqueta_con_nombre(QStringLiteral("VENTAS POR TIPO DE PAGO"), QStringLiteral("Etiqueta"), medios));
    auto* fila_tiles = new QHBoxLayout();
    fila_tiles->setSpacing(12);
    for (const MedioPagoCaja& medio : MEDIOS_PAGO) {
        auto* tile = new QFrame(medios);
        tile->setObjectName(QStringLiteral("TarjetaMedioPago"));
        auto* v = new QVBoxLayout(tile);
        v->setContentsMargins(12, 10, 12, 10);
        v->setSpacing(4);
        auto* cabeza = new QHBoxLayout();
        auto* glifo = new QLabel(tile);
        // The texts of MEDIOS_PAGO are passed with their explicit size because a view need not end
        // in a null character.
        glifo->setPixmap(icon_pixmap(medio.icono, 22, QString::fromUtf8(medio.color.data(), qsizetype(medio.color.size()))));
        cabeza->addWidget(glifo);
        cabeza->addWidget(new QLabel(QString::fromUtf8(medio.etiqueta.data(), qsizetype(medio.etiqueta.size())), tile), 1);
        v->addLayout(cabeza);
        Tile t;
        t.monto = new QLabel(QStringLiteral("$ 0,00"), tile);
        t.monto->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
        t.detalle = etiqueta_con_nombre(QStringLiteral("0% | 0 ventas"), QStringLiteral("DescripcionModulo"), tile);
        t.ver_detalle = new QPushButton(QStringLiteral("Ver detalle"), tile);
        t.ver_detalle->setObjectName(QStringLiteral("EnlaceSutil"));
        t.ver_detalle->setFlat(true);
        t.ver_detalle->setCursor(Qt::PointingHandCursor);
        v->addWidget(t.monto);
        v->addWidget(t.detalle);
        v->addWidget(t.ver_detalle, 0, Qt::AlignLeft);
        // Copied into a QString so that the lambda captures its own value and stays valid after
        // the loop has moved on.
        const QString id = QString::fromUtf8(medio.id.data(), qsizetype(medio.id.size()));
        connect(t.ver_detalle, &QPushButton::clicked, this, [this, id] { emit solicitar_detalle_medio_pago(id); });
        // The key is the same id that mostrar_abierta searches for in the summary's medios_pago,
        // which is how an amount finds its tile.
        tiles_[std::string(medio.id)] = t;
        fila_tiles->addWidget(tile, 1);
    }
    capa_medios->addLayout(fila_tiles);
    izquierda->addWidget(medios);

    // Movements.
    auto* movimientos = tarjeta(panel);
    auto* capa_mov = new QVBoxLayout(movimientos);
    capa_mov->setContentsMargins(20, 16, 20, 16);
    auto* titulo_mov = new QHBoxLayout();
    titulo_mov->addWidget(etiqueta_con_nombre(QStringLiteral("INGRESOS Y EGRESOS"), QStringLiteral("Etiqueta"), movimientos), 1);
    boton_agregar_ = new QPushButton(QStringLiteral("+ Agregar movimiento"), movimientos);
    boton_anular_ = new QPushButton(QStringLiteral("Anular movimiento"), movimientos);
    boton_anular_->setEnabled(false);
    titulo_mov->addWidget(boton_agregar_);
    titulo_mov->addWidget(boton_anular_);
    capa_mov->addLayout(titulo_mov);
    tabla_movimientos_ = tabla_de_gestion({QStringLiteral("Fecha/hora"), QStringLiteral("Tipo"), QStringLiteral("Concepto"),
                                           QStringLiteral("Monto")},
                                          2, {}, movimientos);
    capa_mov->addWidget(tabla_movimientos_, 1);
    auto* pie_mov = new QHBoxLayout();
    auto* ingresos = new QLabel(QStringLiteral("Total ingresos: $ 0,00"), movimientos);
    auto* egresos = new QLabel(QStringLiteral("Total egresos: $ 0,00"), movimientos);
    pintar(ingresos, VERDE, true);
    pintar(egresos, ROJO, true);
    etiquetas_["total_ingresos"] = ingresos;
    etiquetas_["total_egresos"] = egresos;
    pie_mov->addWidget(ingresos);
    pie_mov->addSpacing(24);
    pie_mov->addWidget(egresos);
    pie_mov->addStretch(1);
    capa_mov->addLayout(pie_mov);
    izquierda->addWidget(movimientos, 1);

    connect(boton_agregar_, &QPushButton::clicked, this, &CajaView::solicitar_nuevo_movimiento);
    // The cancel button follows the current row. A row of -1 means no current cell, so the button
    // is disabled again when the selection goes away.
    connect(tabla_movimientos_, &QTableWidget::currentCellChanged, this,
            [this](int fila, int, int, int) { boton_anular_->setEnabled(fila >= 0); });
    connect(boton_anular_, &QPushButton::clicked, this, [this] {
        const int fila = tabla_movimientos_->currentRow();
        // Checks the row and its first cell again before use, since the id to cancel is read from
        // that cell's UserRole data, not from the row number.
        if (fila < 0 || !tabla_movimientos_->item(fila, 0)) return;
        emit solicitar_anular_movimiento(tabla_movimientos_->item(fila, 0)->data(Qt::UserRole).toLongLong());
    });

    capa->addLayout(izquierda, 2);
    capa->addWidget(construir_arqueo(panel), 1);
    return panel;
}

// Builds the count table with no rows; they arrive later through poblar_denominaciones. The three
// result labels and the banner are filled by recalcular_totales.
QWidget* CajaView::construir_arqueo(QWidget* parent) {
    auto* t = tarjeta(parent);
    t->setMinimumWidth(340);
    auto* capa = new QVBoxLayout(t);
    capa->setContentsMargins(20, 16, 20, 16);
    capa->setSpacing(8);
    capa->addWidget(etiqueta_con_nombre(QStringLiteral("ARQUEO DE EFECTIVO (BILLETES)"), QStringLiteral("Etiqueta"), t));
    tabla_arqueo_ = new QTableWidget(0, 3, t);
    tabla_arqueo_->setHorizontalHeaderLabels(
        {QStringLiteral("Denominación"), QStringLiteral("Cantidad"), QStringLiteral("Total")});
    tabla_arqueo_->verticalHeader()->setVisible(false);
    tabla_arqueo_->verticalHeader()->setDefaultSectionSize(34);
    // Editing, selection and focus are turned off on the table itself, so the keyboard lands only
    // on the count fields placed inside it.
    tabla_arqueo_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_arqueo_->setSelectionMode(QAbstractItemView::NoSelection);
    tabla_arqueo_->setFocusPolicy(Qt::NoFocus);
    tabla_arqueo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabla_arqueo_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The count column has a fixed width because it holds widgets, not text. The first column fits
    // its contents and the last takes the remaining width, so no horizontal scroll bar is needed.
    tabla_arqueo_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    tabla_arqueo_->setColumnWidth(1, 84);
    tabla_arqueo_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    capa->addWidget(tabla_arqueo_, 1);

    auto* grilla = new QGridLayout();
    // Returns the value label so that the caller can style it, after registering it under the name
    // recalcular_totales or mostrar_abierta will use.
    const auto linea = [&](int fila, const QString& texto, const char* nombre) {
        grilla->addWidget(new QLabel(texto, t), fila, 0);
        auto* valor = new QLabel(QStringLiteral("$ 0,00"), t);
        valor->setAlignment(DERECHA);
        etiquetas_[nombre] = valor;
        grilla->addWidget(valor, fila, 1);
        return valor;
    };
    linea(0, QStringLiteral("Total efectivo"), "total_efectivo")->setStyleSheet(QStringLiteral("font-weight: 700;"));
    pintar(linea(1, QStringLiteral("Total teórico en caja"), "total_teorico"), AZUL, true);
    linea(2, QStringLiteral("Diferencia"), "diferencia");
    capa->addLayout(grilla);

    banner_ = new QLabel(t);
    banner_->setAlignment(Qt::AlignCenter);
    // Hidden until recalcular_totales finds a difference; an exact count hides it again.
    banner_->hide();
    etiquetas_["banner"] = banner_;
    capa->addWidget(banner_);

    boton_cerrar_ = new QPushButton(QStringLiteral("Cerrar caja (F12)"), t);
    boton_cerrar_->setObjectName(QStringLiteral("BotonPrimario"));
    capa->addWidget(boton_cerrar_);
    // The count is collected at the moment of the click, so the signal carries what the fields
    // hold then.
    connect(boton_cerrar_, &QPushButton::clicked, this, [this] { emit solicitar_cerrar(conteo_arqueo()); });
    return t;
}

QWidget* CajaView::construir_panel_pendiente() {
    auto* panel = new QWidget(this);
    auto* capa = new QVBoxLayout(panel);
    capa->addStretch(1);
    auto* t = tarjeta(panel);
    auto* interior = new QVBoxLayout(t);
    interior->setContentsMargins(28, 28, 28, 28);
    interior->setSpacing(14);
    interior->addWidget(new QLabel(
        QStringLiteral("El cierre de esta caja quedó pendiente de aprobación por superar la diferencia tolerada."), t));
    auto* linea = new QLabel(t);
    linea->setStyleSheet(QStringLiteral("font-weight: 700;"));
    etiquetas_["pendiente"] = linea;
    interior->addWidget(linea);
    boton_aprobar_ = new QPushButton(QStringLiteral("Aprobar cierre con diferencia"), t);
    boton_aprobar_->setObjectName(QStringLiteral("BotonPrimario"));
    interior->addWidget(boton_aprobar_);
    capa->addWidget(t, 0, Qt::AlignHCenter);
    capa->addStretch(2);
    connect(boton_aprobar_, &QPushButton::clicked, this, &CajaView::solicitar_aprobar_cierre);
    return panel;
}

// The dialog is built once, as a child of the view, and reused on each opening. It keeps its
// contents between openings, and cargar_historial and mostrar_detalle_historial refresh them.
void CajaView::construir_historial() {
    historial_ = new QDialog(this);
    historial_->setWindowTitle(QStringLiteral("Historial de cierres"));
    historial_->setModal(true);
    historial_->resize(720, 520);
    aplicar_sombra_modal(historial_);
    auto* capa = new QVBoxLayout(historial_);
    capa->addWidget(etiqueta_con_nombre(QStringLiteral("Caja"), QStringLiteral("Etiqueta"), historial_));
    historial_cajas_ = new QComboBox(historial_);
    capa->addWidget(historial_cajas_);
    historial_resumen_ = new QLabel(historial_);
    historial_resumen_->setWordWrap(true);
    capa->addWidget(historial_resumen_);
    historial_tabla_ = tabla_de_gestion({QStringLiteral("Tipo"), QStringLiteral("Concepto"), QStringLiteral("Monto")}, 1,
                                        {}, historial_);
    capa->addWidget(historial_tabla_, 1);
    auto* botones = new QHBoxLayout();
    boton_reimprimir_ = boton_con_icono(QStringLiteral("Reimprimir cierre"), "print", QStringLiteral("#475569"),
                                        QString(), historial_);
    boton_informes_de_caja_ = new QPushButton(QStringLiteral("Informes de esta caja"), historial_);
    auto* cerrar = new QDialogButtonBox(QDialogButtonBox::Close, historial_);
    botones->addWidget(boton_reimprimir_);
    botones->addWidget(boton_informes_de_caja_);
    botones->addStretch(1);
    botones->addWidget(cerrar);
    capa->addLayout(botones);

    // A Close button in a QDialogButtonBox has the reject role, so its click arrives as rejected.
    connect(cerrar, &QDialogButtonBox::rejected, historial_, &QDialog::reject);
    // Each change of till asks for its detail by signal; the answer is shown by
    // mostrar_detalle_historial. An index of -1 emits nothing.
    connect(historial_cajas_, &QComboBox::currentIndexChanged, this, [this] {
        if (const auto id = id_de(historial_cajas_)) emit historial_caja_seleccionada(*id);
    });
    connect(boton_reimprimir_, &QPushButton::clicked, this, [this] {
        if (const auto id = id_de(historial_cajas_)) emit solicitar_reimprimir_cierre(*id);
    });
    connect(boton_informes_de_caja_, &QPushButton::clicked, this, [this] {
        const auto id = id_de(historial_cajas_);
        if (!id) return;
        // The reports combo is filled with the same ids as this one, stored as qint64, so the
        // search uses that type too. If the id is not found, the reports dialog opens with the
        // till it already had.
        const int indice = informe_cajas_->findData(QVariant::fromValue<qint64>(*id));
        if (indice >= 0) informe_cajas_->setCurrentIndex(indice);
        // The reports dialog opens on top of the history one, which is still running and comes
        // back to the front once the reports are closed.
        abrir_informes();
    });
}

void CajaView::construir_informes() {
    informes_ = new QDialog(this);
    informes_->setWindowTitle(QStringLiteral("Informes de cierre"));
    informes_->setModal(true);
    informes_->resize(720, 520);
    aplicar_sombra_modal(informes_);
    auto* capa = new QVBoxLayout(informes_);
    capa->addWidget(etiqueta_con_nombre(QStringLiteral("Caja"), QStringLiteral("Etiqueta"), informes_));
    informe_cajas_ = new QComboBox(informes_);
    capa->addWidget(informe_cajas_);
    capa->addWidget(etiqueta_con_nombre(QStringLiteral("Informe"), QStringLiteral("Etiqueta"), informes_));
    informe_tipos_ = new QComboBox(informes_);
    capa->addWidget(informe_tipos_);
    informe_tabla_ = tabla_de_gestion({QStringLiteral("Nombre"), QStringLiteral("Cantidad"), QStringLiteral("Total")}, 0,
                                      {}, informes_);
    capa->addWidget(informe_tabla_, 1);
    auto* botones = new QHBoxLayout();
    auto* cerrar = boton_con_icono(QStringLiteral("Cerrar"), "close", QStringLiteral("#475569"), QString(), informes_);
    boton_imprimir_informe_ = boton_con_icono(QStringLiteral("Imprimir"), "print", QStringLiteral("#ffffff"),
                                              QStringLiteral("BotonPrimario"), informes_);
    botones->addStretch(1);
    botones->addWidget(cerrar);
    botones->addWidget(boton_imprimir_informe_);
    capa->addLayout(botones);

    connect(cerrar, &QPushButton::clicked, informes_, &QDialog::reject);
    // Changing either the till or the report type asks for the report again, since the result
    // depends on both.
    connect(informe_cajas_, &QComboBox::currentIndexChanged, this, &CajaView::emitir_informe);
    connect(informe_tipos_, &QComboBox::currentIndexChanged, this, &CajaView::emitir_informe);
    connect(boton_imprimir_informe_, &QPushButton::clicked, this, [this] {
        if (informe_tipos_->currentIndex() >= 0) emit solicitar_imprimir_informe_cierre(informe_tipos_->currentData().toString());
    });
}

// The signal carries only the report's id; the till is obtained separately through
// caja_informe_actual. While the list of report types is empty, nothing is requested.
void CajaView::emitir_informe() {
    if (informe_tipos_->currentIndex() < 0) return;
    emit solicitar_informe_cierre(informe_tipos_->currentData().toString());
}

// ---- operations ----

void CajaView::poblar_denominaciones(const std::vector<Denominacion>& denominaciones) {
    // filas_arqueo_ and the neighbour links hold plain pointers to fields owned by the table.
    // Removing the rows destroys those fields, so the vector has to be emptied along with them,
    // before anything recalculates.
    tabla_arqueo_->clearContents();
    tabla_arqueo_->setRowCount(0);
    filas_arqueo_.clear();
    tabla_arqueo_->setRowCount(int(denominaciones.size()));
    CampoCantidadArqueo* previo = nullptr;
    for (int f = 0; f < int(denominaciones.size()); ++f) {
        const Denominacion& d = denominaciones[std::size_t(f)];
        tabla_arqueo_->setItem(f, 0, celda(dinero_texto(Dinero(d.valor))));
        auto* campo = new CampoCantidadArqueo(tabla_arqueo_);
        // From here on the table owns the field and deletes it when the row is removed.
        tabla_arqueo_->setCellWidget(f, 1, campo);
        tabla_arqueo_->setItem(f, 2, celda(QStringLiteral("$ 0,00"), DERECHA));
        // Links both directions at once. With three rows, the first field points to the second,
        // the second to its two neighbours, and the third only back to the second.
        if (previo) {
            previo->siguiente = campo;
            campo->anterior = previo;
        }
        previo = campo;
        connect(campo, &QSpinBox::valueChanged, this, &CajaView::recalcular_totales);
        // Pushed in table order, one per row: recalcular_totales uses the position in this vector
        // as the row number when it writes the subtotal.
        filas_arqueo_.push_back({d, campo});
    }
    // The table takes the column's free height and scrolls the rest of the notes: a minimum fitting all
    // of them would make the page, and with it the main window, taller than a 768-pixel screen.
    tabla_arqueo_->setMinimumHeight(tabla_arqueo_->horizontalHeader()->sizeHint().height() +
                                    tabla_arqueo_->verticalHeader()->defaultSectionSize() *
                                        std::min(int(denominaciones.size()), FILAS_ARQUEO_MINIMAS) + 4);
    recalcular_totales();
}

// The first item added to an empty combo becomes current and would emit currentIndexChanged,
// asking for a report nobody has opened. With signals blocked, the request waits until
// abrir_informes makes it.
void CajaView::poblar_informes_cierre(const std::vector<std::pair<QString, QString>>& informes) {
    const QSignalBlocker bloqueo(informe_tipos_);
    informe_tipos_->clear();
    for (const auto& [id, etiqueta_informe] : informes) informe_tipos_->addItem(etiqueta_informe, id);
}

// Recomputes everything from the fields, with no running total to keep in step. For example, 3
// notes of 1000 and 2 of 500 give subtotals of 3000 and 1000 and a total of 4000. Against an
// expected 4500 the difference is -500, which takes the shortage branch.
void CajaView::recalcular_totales() {
    Dinero total;
    for (int f = 0; f < int(filas_arqueo_.size()); ++f) {
        const FilaArqueo& fila = filas_arqueo_[std::size_t(f)];
        const Dinero subtotal(fila.denominacion.valor * Decimal(fila.campo->value()));
        if (auto* c = tabla_arqueo_->item(f, 2)) c->setText(dinero_texto(subtotal));
        total = total + subtotal;
    }
    etiquetas_["total_efectivo"]->setText(dinero_texto(total));
    // Counted minus expected: positive means too much cash in the till, negative too little.
    const Dinero diferencia = total - monto_esperado_;
    QLabel* etiqueta_diferencia = etiquetas_["diferencia"];
    const int signo = diferencia.monto().signo();
    if (signo > 0) {
        etiqueta_diferencia->setText(QStringLiteral("+ ") + dinero_texto(diferencia));
        pintar(etiqueta_diferencia, VERDE, true, 16);
        banner_->setText(QStringLiteral("⚠ SOBRANTE EN CAJA"));
        banner_->setStyleSheet(QStringLiteral("background-color: #dcfce7; color: #166534; font-weight: 700; "
                                              "border-radius: 8px; padding: 8px;"));
        banner_->show();
    } else if (signo < 0) {
        // The minus sign is written by hand, so the absolute value is used to keep the sign from
        // appearing twice.
        etiqueta_diferencia->setText(QStringLiteral("- ") + dinero_texto(Dinero(diferencia.monto().abs())));
        pintar(etiqueta_diferencia, ROJO, true, 16);
        banner_->setText(QStringLiteral("⚠ FALTANTE EN CAJA"));
        banner_->setStyleSheet(QStringLiteral("background-color: #fee2e2; color: #991b1b; font-weight: 700; "
                                              "border-radius: 8px; padding: 8px;"));
        banner_->show();
    } else {
        etiqueta_diferencia->setText(dinero_texto(diferencia));
        // Without a weight or size, this also removes the bold 16-pixel style left by an earlier
        // difference.
        pintar(etiqueta_diferencia, VERDE);
        banner_->hide();
    }
}

// The counts typed in the open panel are left alone here, because mostrar_abierta sets them to
// zero when it comes from another panel.
void CajaView::mostrar_cerrada() {
    subtitulo_->setText(QStringLiteral("La caja está cerrada"));
    monto_inicial_input->clear();
    boton_cerrar_->setEnabled(false);
    boton_informes_->setEnabled(true);
    pildora_->setEnabled(true);
    panel_->setCurrentWidget(panel_cerrada_);
}

// Serves both for opening the till and for refreshing it while it is already open. The texts
// arrive formatted; the only amount used for arithmetic is monto_esperado.
void CajaView::mostrar_abierta(const ResumenCaja& r) {
    // Must be read before setCurrentWidget below, after which the answer would be false in each
    // case.
    const bool venia_de_otro_panel = panel_->currentWidget() != panel_abierta_;
    // The three values are replaced in a single pass, so a percent sign followed by a digit in the
    // operator's name is not taken for another placeholder.
    subtitulo_->setText(QStringLiteral("Operador: %1   |   Punto de venta: %2   |   Apertura: %3")
                            .arg(r.operador, r.punto_venta, r.fecha_apertura_texto));
    pildora_->setText(r.fecha_pill_texto);
    etiquetas_["monto_inicial"]->setText(r.monto_inicial_texto);
    etiquetas_["cierre_anterior"]->setText(r.cierre_anterior_texto);
    etiquetas_["venta_total"]->setText(r.venta_total_texto);
    etiquetas_["cantidad_ventas"]->setText(QStringLiteral("Cantidad de ventas: ") + r.cantidad_ventas_texto);
    for (auto& [id, tile] : tiles_) {
        const auto medio = r.medios_pago.find(id);
        // A payment method that is not in the summary keeps the text its tile already shows.
        if (medio == r.medios_pago.end()) continue;
        tile.monto->setText(medio->second.monto_texto);
        tile.detalle->setText(medio->second.porcentaje_texto + QStringLiteral(" | ") +
                              QString::number(medio->second.cantidad_ventas) + QStringLiteral(" ventas"));
    }

    tabla_movimientos_->clearContents();
    tabla_movimientos_->setRowCount(int(r.movimientos.size()));
    for (int f = 0; f < int(r.movimientos.size()); ++f) {
        const FilaMovimientoCaja& m = r.movimientos[std::size_t(f)];
        // The first cell carries the movement's id, which the cancel button reads back.
        tabla_movimientos_->setItem(f, 0, celda_con_id(m.fecha_texto, m.id));
        // Only the exact text "ingreso" counts as income; any other type is drawn as an expense.
        const bool ingreso = m.tipo == QLatin1String("ingreso");
        auto* tipo = celda(ingreso ? QStringLiteral("↑ Ingreso") : QStringLiteral("↓ Egreso"));
        tipo->setForeground(QColor(QLatin1String(ingreso ? VERDE : ROJO)));
        tabla_movimientos_->setItem(f, 1, tipo);
        tabla_movimientos_->setItem(f, 2, celda(m.concepto));
        tabla_movimientos_->setItem(f, 3, celda(m.monto_texto, DERECHA));
    }
    // After a refresh the same row number may hold another movement, so the selection is dropped
    // and one has to be chosen again before cancelling. The button is disabled explicitly because
    // currentCellChanged is not emitted if there was no current cell.
    tabla_movimientos_->setCurrentCell(-1, -1);
    tabla_movimientos_->clearSelection();
    boton_anular_->setEnabled(false);
    etiquetas_["total_ingresos"]->setText(QStringLiteral("Total ingresos: ") + r.total_ingresos_texto);
    etiquetas_["total_egresos"]->setText(QStringLiteral("Total egresos: ") + r.total_egresos_texto);
    etiquetas_["total_teorico"]->setText(r.total_teorico_texto);
    // Has to be stored before recalcular_totales runs below, or the difference would be measured
    // against the previous amount.
    monto_esperado_ = r.monto_esperado;

    boton_cerrar_->setEnabled(true);
    boton_informes_->setEnabled(true);
    panel_->setCurrentWidget(panel_abierta_);
    // The counts go back to zero only on arrival from another panel. A refresh with the panel
    // already open, for instance after adding a movement, keeps what the cashier has typed so far.
    if (venia_de_otro_panel) {
        for (auto& fila : filas_arqueo_) {
            // With signals blocked, setting a field does not trigger a recalculation per row; one
            // call after the loop covers them together.
            const QSignalBlocker bloqueo(fila.campo);
            fila.campo->setValue(0);
        }
    }
    recalcular_totales();
    enfocar_arqueo_luego();
}

// The three amounts are shown as received, with no calculation here. Moving on to the open panel
// afterwards counts as coming from another panel, so the cash count starts from zero.
void CajaView::mostrar_pendiente_aprobacion(const QString& declarado, const QString& sistema,
                                            const QString& diferencia) {
    subtitulo_->setText(QStringLiteral("Cierre pendiente de aprobación"));
    boton_cerrar_->setEnabled(false);
    boton_informes_->setEnabled(true);
    etiquetas_["pendiente"]->setText(QStringLiteral("Declarado: %1   |   Sistema: %2   |   Diferencia: %3")
                                         .arg(declarado, sistema, diferencia));
    panel_->setCurrentWidget(panel_pendiente_);
}

ConteoArqueo CajaView::conteo_arqueo() const {
    ConteoArqueo conteo;
    for (const auto& fila : filas_arqueo_) {
        // Rows left at 0 are omitted: counts of 3, 0 and 2 produce two pairs. A denomination
        // without an id goes out with id 0.
        if (fila.campo->value() > 0) conteo.emplace_back(fila.denominacion.id.value_or(0), fila.campo->value());
    }
    return conteo;
}

// Empties the count without changing panel. The expected amount stays, so the difference shown
// afterwards is the whole of it, taken as negative when it is above zero.
void CajaView::limpiar_arqueo() {
    for (auto& fila : filas_arqueo_) {
        const QSignalBlocker bloqueo(fila.campo);
        fila.campo->setValue(0);
    }
    recalcular_totales();
}

// A focus request made while the view was hidden is discarded by the visibility check in
// enfocar_arqueo_luego, so it is repeated when the view appears.
void CajaView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (panel_->currentWidget() == panel_abierta_) enfocar_arqueo_luego();
}

void CajaView::enfocar_arqueo_luego() {
    if (filas_arqueo_.empty()) return;
    // Deferred so that the panel change or the show event finishes first. The rows and the current
    // panel may change in the meantime, so both are checked again inside.
    QTimer::singleShot(0, this, [this] {
        if (filas_arqueo_.empty() || panel_->currentWidget() != panel_abierta_) return;
        // The first row is the fallback. If a row has type "billete" and value 20000, that one
        // gets the focus, wherever it is in the list; a different type with the same value does
        // not count.
        QSpinBox* destino = filas_arqueo_.front().campo;
        for (const auto& fila : filas_arqueo_) {
            if (fila.denominacion.tipo == "billete" && fila.denominacion.valor == Decimal(20000)) {
                destino = fila.campo;
                break;
            }
        }
        if (destino->isVisible()) destino->setFocus(Qt::OtherFocusReason);
    });
}

// ---- history and reports ----

void CajaView::cargar_historial(const std::vector<std::pair<int64_t, QString>>& filas) {
    {
        // Clearing and refilling would emit a selection for intermediate states. The block ends
        // with these braces, so later changes made by the user are announced as usual.
        const QSignalBlocker bloqueo(historial_cajas_);
        historial_cajas_->clear();
        for (const auto& [id, etiqueta_caja] : filas) historial_cajas_->addItem(etiqueta_caja, QVariant::fromValue<qint64>(id));
    }
    {
        const QSignalBlocker bloqueo(informe_cajas_);
        informe_cajas_->clear();
        for (const auto& [id, etiqueta_caja] : filas) informe_cajas_->addItem(etiqueta_caja, QVariant::fromValue<qint64>(id));
        // An empty list is left with no selection, which makes caja_informe_actual return nullopt.
        informe_cajas_->setCurrentIndex(filas.empty() ? -1 : 0);
    }
    // The previous detail is erased here because no selection is announced for an empty list, so
    // no answer would come to replace it.
    if (filas.empty()) {
        historial_resumen_->setText(QStringLiteral("Todavía no hay cajas registradas."));
        historial_tabla_->clearContents();
        historial_tabla_->setRowCount(0);
        return;
    }
    // Filling the combo left its first entry selected but with signals blocked, so the request for
    // its detail is sent by hand. The reports combo needs no such step, since opening its dialog
    // makes the request.
    emit historial_caja_seleccionada(filas.front().first);
}

void CajaView::mostrar_detalle_historial(const QString& resumen, const std::vector<std::array<QString, 3>>& movimientos) {
    historial_resumen_->setText(resumen);
    llenar_tabla(historial_tabla_, movimientos, {IZQUIERDA, IZQUIERDA, DERECHA});
}

// Completes solicitar_informe_cierre, whose argument names only the report. It is nullopt while no
// tills are loaded.
std::optional<int64_t> CajaView::caja_informe_actual() const { return id_de(informe_cajas_); }

void CajaView::mostrar_tabla_informe(const std::vector<std::array<QString, 3>>& filas) {
    llenar_tabla(informe_tabla_, filas, {IZQUIERDA, DERECHA, DERECHA});
}

// Shows what was last loaded; it does not ask for the list of tills itself.
void CajaView::abrir_historial() { ejecutar_dialogo(*historial_); }

void CajaView::abrir_informes() {
    // Asked for before the dialog runs, because exec blocks: a handler connected directly has
    // filled the table by the time it appears.
    emitir_informe();
    ejecutar_dialogo(*informes_);
    // Once the dialog closes, the till goes back to the first in the list, so a later opening from
    // the header does not inherit the one chosen through the history. Signals are blocked because
    // no report needs loading for a dialog that is already closed.
    const QSignalBlocker bloqueo(informe_cajas_);
    if (informe_cajas_->count() > 0) informe_cajas_->setCurrentIndex(0);
}

}  // namespace varnel
