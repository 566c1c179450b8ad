/*
 * Gathers the payments that cover a sale total, one or several per sale, and opens the way to
 * confirm once their sum reaches it. `construir` builds the widgets once; `preparar` then loads a
 * collection and can be called again to reuse the dialog. Choosing a payment form, adding a line
 * or removing one may query the promotion evaluator, which can change `total_`, so the balance,
 * the proposed amount and the panel are refreshed after it. `lineas_` is the source the table, the
 * sums and the confirm button derive from. Height changes are queued and applied together once
 * control returns to the event loop.
 */
#include "ui/views/ventas/cobro_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include <spdlog/spdlog.h>

#include "ui/mensajes.h"
#include "ui/resources/iconos.h"
#include "ui/resources/validadores.h"
#include "ui/views/ventas/escuchar_transferencia_dialog.h"
#include "ui/views/ventas/mercado_pago_qr_dialog.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

const QString GRIS_ICONO = QStringLiteral("#475569");
// The row height is fixed at this value in the table header, so `FILAS_VISIBLES` rows take exactly
// 5 × 44 = 220 pixels; further rows scroll inside the table instead of making the dialog taller.
constexpr int ALTO_FILA = 44;
constexpr int FILAS_VISIBLES = 5;
constexpr int ANCHO_LADO_A_LADO = 820;
constexpr int ANCHO_INICIAL = 980;
constexpr int ALTO_MINIMO_ZONA = 120;
constexpr const char* ESTILO_AVISO = "border-radius: 4px; padding: 6px 10px; background: %1; color: %2;";

// Display text for labels and messages. The amount field is filled with `plano` instead, because
// `leer_monto` has to be able to read its contents back.
QString dinero(const Dinero& d) { return QString::fromStdString(d.to_string()); }

// Plain decimal with two decimals ("1500.00").
QString plano(const Dinero& d) { return QString::fromStdString(d.monto().cuantizar(2).to_string()); }

// Blank text counts as zero, while an empty optional means the text could not be read. Callers
// treat the two differently: `agregar_linea` gives up on unreadable text, `aplicar_tope` takes it
// as zero and so leaves it in place, and `actualizar_panel` shows a dash.
std::optional<Decimal> leer_monto(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return Decimal(0);
    return ValidadorDecimalExacto::leer(t);
}

bool es_efectivo(const FormaPago* f) { return f && f->tipo == tipo_forma_pago::EFECTIVO; }

bool es_proveedor(const FormaPago* f) {
    return f && (f->tipo == tipo_forma_pago::MERCADO_PAGO || f->tipo == tipo_forma_pago::TRANSFERENCIA_MP);
}

// Returns a sorted copy, leaving the form's own plan as it was. The instalment combo is filled in
// this order and `cuota_seleccionada` indexes the same order, so both must keep using this
// function. The stable sort makes plans with an equal count come out in the same order on each
// call.
std::vector<CuotaFormaPago> plan_ordenado(const FormaPago& f) {
    std::vector<CuotaFormaPago> plan = f.cuotas;
    std::stable_sort(plan.begin(), plan.end(),
                     [](const CuotaFormaPago& a, const CuotaFormaPago& b) { return a.cantidad_cuotas < b.cantidad_cuotas; });
    return plan;
}

// Instalments need both a credit form and a non-empty plan. This decides whether the combo is
// filled and its column shown, so a credit form without plans behaves like a single payment.
bool ofrece_cuotas(const FormaPago* f) {
    return f && f->tipo_aplicacion == TipoAplicacionPago::CREDITO && !f->cuotas.empty();
}

QLabel* leyenda(const QString& texto, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    l->setObjectName(QStringLiteral("Etiqueta"));
    return l;
}

}  // namespace

// The order matters: `construir` creates the combo that the connection needs, and the provider
// hook must be set before `preparar`, which may already add a line and call it. `agregar_linea`
// reaches `cobrar_con_proveedor` through this member, so assigning another function to it replaces
// how provider payments are obtained.
CobroDialog::CobroDialog(Dinero total, std::vector<FormaPago> formas_pago, std::optional<std::string> forma_sugerida,
                         QWidget* parent, MercadoPagoService* mercado_pago_service,
                         std::vector<PromocionCandidata> candidatas_promocion,
                         std::optional<PromocionCandidata> promocion_aplicada,
                         EvaluadorPromocionesCobro evaluador_promociones)
    : QDialog(parent) {
    ejecutar_cobro_proveedor = [this](const FormaPago& forma, const Dinero& monto) {
        return cobrar_con_proveedor(forma, monto);
    };
    construir();
    connect(combo_forma_, &QComboBox::currentIndexChanged, this, [this] { al_cambiar_forma(); });
    preparar(std::move(total), std::move(formas_pago), std::move(forma_sugerida), mercado_pago_service,
             std::move(candidatas_promocion), std::move(promocion_aplicada), std::move(evaluador_promociones));
}

// Loads a collection into the existing widgets. Everything that depends on the previous one has to
// be reset here, since neither accepting nor cancelling clears `lineas_`.
void CobroDialog::preparar(Dinero total, std::vector<FormaPago> formas_pago, std::optional<std::string> forma_sugerida,
                           MercadoPagoService* mercado_pago_service,
                           std::vector<PromocionCandidata> candidatas_promocion,
                           std::optional<PromocionCandidata> promocion_aplicada,
                           EvaluadorPromocionesCobro evaluador_promociones) {
    total_ = std::move(total);
    formas_ = std::move(formas_pago);
    mercado_pago_ = mercado_pago_service;
    candidatas_ = std::move(candidatas_promocion);
    aplicada_ = std::move(promocion_aplicada);
    evaluador_ = std::move(evaluador_promociones);
    // What an earlier collection left: its lines, a typed amount or reference, its width.
    lineas_.clear();
    // True while the amount is the program's own proposal. Typing turns it off, and from then on a
    // promotion that changes the total no longer overwrites the typed amount while there are no
    // lines.
    monto_automatico_ = true;
    reconstruir_tabla();
    referencia_->clear();
    aviso_tope_->hide();
    if (width() != ANCHO_INICIAL) resize(ANCHO_INICIAL, height());

    // 1. Opening.
    {
        // Clearing and filling the combo would emit `currentIndexChanged` and run
        // `al_cambiar_forma`, which could query promotions while the amount field still holds the
        // earlier collection's value. The calls after this block do the needed refreshes by hand.
        const QSignalBlocker bloqueo(combo_forma_);
        combo_forma_->clear();
        for (const FormaPago& f : formas_) combo_forma_->addItem(QString::fromStdString(f.nombre));
        if (!formas_.empty()) combo_forma_->setCurrentIndex(0);
    }
    mostrar_aviso_promocion();
    actualizar_referencia();
    actualizar_cuotas();
    actualizar_titulo_monto();
    monto_->setText(plano(total_));
    // The suggestion is compared with each form's `tipo`, and the first match wins. A match that
    // is not credit is added at once for the whole amount, so a cash sale can open ready to
    // confirm, and a provider form opens its own dialog from here. Credit waits, because the
    // instalment plan still has to be chosen.
    if (forma_sugerida) {
        const auto it = std::find_if(formas_.begin(), formas_.end(),
                                     [&](const FormaPago& f) { return f.tipo == *forma_sugerida; });
        if (it != formas_.end()) {
            const int indice = static_cast<int>(it - formas_.begin());
            if (indice != combo_forma_->currentIndex()) {
                // The signal is held back and the handler called directly, so the change is
                // processed exactly once. When the suggested form is already at index 0 this step
                // is skipped, as the index does not change.
                const QSignalBlocker bloqueo(combo_forma_);
                combo_forma_->setCurrentIndex(indice);
                al_cambiar_forma();
            }
            if (it->tipo_aplicacion != TipoAplicacionPago::CREDITO) agregar_linea();
        }
    } else if (!formas_.empty()) {
        al_cambiar_forma();
    }
    // Needed even though `agregar_linea` also does it: on the paths where no line was added, this
    // is what sets the balance text and the confirm button, which may still show the state of an
    // earlier collection.
    actualizar_saldo();
    mover_foco();
    programar_altura();
}

// Called once, from the constructor. The table, the instalment combo and the amount field are
// connected to `actualizar_panel` before the labels it writes to exist; this works because they
// stay empty, and so emit nothing, until `preparar` fills them. Keep data out of this method.
void CobroDialog::construir() {
    icono_quitar_ = icon("delete", 20, QStringLiteral("#ef4444"));
    setWindowTitle(QStringLiteral("Cobrar"));
    setModal(true);
    setMinimumWidth(540);
    resize(ANCHO_INICIAL, 600);
    // No drop shadow: on a window of its own the shadow falls under its opaque background,
    // where nobody sees it, and blurring the whole dialog on every paint held up each collection.
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(24, 16, 24, 16);
    capa->setSpacing(10);

    aviso_promo_ = new QLabel(this);
    aviso_promo_->setWordWrap(true);
    aviso_promo_->setTextFormat(Qt::PlainText);
    aviso_promo_->hide();
    capa->addWidget(aviso_promo_);

    tabla_ = new QTableWidget(0, 4, this);
    tabla_->setHorizontalHeaderLabels({QStringLiteral("Forma"), QStringLiteral("Monto"), QStringLiteral("Referencia"), QString()});
    tabla_->verticalHeader()->hide();
    tabla_->verticalHeader()->setDefaultSectionSize(ALTO_FILA);
    tabla_->verticalHeader()->setMinimumSectionSize(ALTO_FILA);
    tabla_->verticalHeader()->setMaximumSectionSize(ALTO_FILA);
    tabla_->setAlternatingRowColors(true);
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* cabecera = tabla_->horizontalHeader();
    cabecera->setSectionResizeMode(0, QHeaderView::Stretch);
    cabecera->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    cabecera->setSectionResizeMode(2, QHeaderView::Stretch);
    cabecera->setSectionResizeMode(3, QHeaderView::Fixed);
    cabecera->resizeSection(3, 48);
    // A constant height lets `ajustar_altura` treat the table as a fixed part and take whatever
    // space is lacking from the scrollable zone alone.
    tabla_->setFixedHeight(cabecera->sizeHint().height() + FILAS_VISIBLES * ALTO_FILA + 2 * tabla_->frameWidth());
    connect(tabla_, &QTableWidget::itemSelectionChanged, this, &CobroDialog::actualizar_panel);
    connect(tabla_, &QTableWidget::currentCellChanged, this, &CobroDialog::actualizar_panel);
    capa->addWidget(tabla_);

    // Entry zone: the form and the payment panel.
    zona_ = new QScrollArea(this);
    zona_->setFrameShape(QFrame::NoFrame);
    zona_->setWidgetResizable(true);
    zona_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenido = new QWidget(zona_);
    contenido->setObjectName(QStringLiteral("ContenidoCobro"));
    // The zone takes the dialog's background in both modes.
    zona_->setStyleSheet(QStringLiteral(
        "QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#ContenidoCobro { background: transparent; }"));
    mitades_ = new QBoxLayout(QBoxLayout::LeftToRight, contenido);
    mitades_->setContentsMargins(0, 0, 0, 0);
    mitades_->setSpacing(24);

    auto* form = new QWidget(contenido);
    auto* capa_form = new QVBoxLayout(form);
    capa_form->setContentsMargins(0, 0, 0, 0);
    auto* fila_forma = new QHBoxLayout();
    auto* columna_forma = new QVBoxLayout();
    columna_forma->addWidget(leyenda(QStringLiteral("Forma de pago"), form));
    combo_forma_ = new QComboBox(form);
    combo_forma_->setMinimumHeight(40);
    // The dialog filters the key presses of both combos and both text fields, so that Enter walks
    // through the form instead of reaching the widget; see `eventFilter`.
    combo_forma_->installEventFilter(this);
    columna_forma->addWidget(combo_forma_);
    columna_forma->addStretch(1);
    fila_forma->addLayout(columna_forma, 3);
    columna_cuotas_ = new QWidget(form);
    auto* capa_cuotas = new QVBoxLayout(columna_cuotas_);
    capa_cuotas->setContentsMargins(0, 0, 0, 0);
    capa_cuotas->addWidget(leyenda(QStringLiteral("Cuotas"), columna_cuotas_));
    combo_cuotas_ = new QComboBox(columna_cuotas_);
    combo_cuotas_->setMinimumHeight(40);
    combo_cuotas_->installEventFilter(this);
    connect(combo_cuotas_, &QComboBox::currentIndexChanged, this, &CobroDialog::actualizar_panel);
    capa_cuotas->addWidget(combo_cuotas_);
    recargo_ = new QLabel(columna_cuotas_);
    recargo_->setObjectName(QStringLiteral("DescripcionModulo"));
    capa_cuotas->addWidget(recargo_);
    fila_forma->addWidget(columna_cuotas_, 2);
    capa_form->addLayout(fila_forma);

    titulo_monto_ = leyenda(QString(), form);
    capa_form->addWidget(titulo_monto_);
    monto_ = new QLineEdit(form);
    monto_->setPlaceholderText(QStringLiteral("Monto"));
    monto_->setValidator(validador_decimal(Decimal(0), Decimal(99999999), 2, monto_));
    monto_->setMinimumHeight(40);
    monto_->installEventFilter(this);
    // `textEdited` fires for typing but not for `setText`. That keeps proposed amounts from
    // counting as typed, and lets `aplicar_tope` rewrite the field from here without calling
    // itself again. `textChanged`, connected below, covers both cases, so the panel follows each
    // new value.
    connect(monto_, &QLineEdit::textEdited, this, [this] {
        monto_automatico_ = false;
        aplicar_tope();
    });
    connect(monto_, &QLineEdit::textChanged, this, &CobroDialog::actualizar_panel);
    capa_form->addWidget(monto_);
    aviso_tope_ = new QLabel(form);
    aviso_tope_->setWordWrap(true);
    aviso_tope_->setTextFormat(Qt::PlainText);
    aviso_tope_->setStyleSheet(QString::fromLatin1(ESTILO_AVISO).arg(QStringLiteral("#fef3c7"), QStringLiteral("#92400e")));
    aviso_tope_->hide();
    capa_form->addWidget(aviso_tope_);
    capa_form->addWidget(leyenda(QStringLiteral("Referencia (opcional)"), form));
    auto* fila_referencia = new QHBoxLayout();
    referencia_ = new QLineEdit(form);
    referencia_->setMinimumHeight(40);
    referencia_->installEventFilter(this);
    fila_referencia->addWidget(referencia_, 1);
    agregar_ = new QPushButton(icon("add", 20, GRIS_ICONO), QStringLiteral("Agregar"), form);
    agregar_->setMinimumWidth(125);
    agregar_->setMinimumHeight(40);
    // Lets Enter press this button while it has the focus. With instalments, `eventFilter` moves
    // the focus here from the amount, so a second Enter adds the line.
    agregar_->setAutoDefault(true);
    connect(agregar_, &QPushButton::clicked, this, &CobroDialog::agregar_linea);
    fila_referencia->addWidget(agregar_);
    capa_form->addLayout(fila_referencia);
    capa_form->addStretch(1);
    mitades_->addWidget(form, 1);

    // Payment panel.
    auto* panel = new QFrame(contenido);
    panel->setProperty("card", "true");
    auto* capa_panel = new QVBoxLayout(panel);
    capa_panel->setContentsMargins(20, 16, 20, 16);
    capa_panel->setSpacing(6);
    auto* fila_titulo = new QHBoxLayout();
    fila_titulo->addWidget(icon_label("point_of_sale", 28, panel));
    titulo_panel_ = leyenda(QStringLiteral("IMPORTE DEL PAGO"), panel);
    fila_titulo->addWidget(titulo_panel_, 1);
    capa_panel->addLayout(fila_titulo);
    monto_panel_ = new QLabel(panel);
    monto_panel_->setObjectName(QStringLiteral("MontoTotal"));
    QFont grande = monto_panel_->font();
    grande.setPixelSize(36);
    monto_panel_->setFont(grande);
    monto_panel_->setStyleSheet(QStringLiteral("font-size: 36px;"));
    capa_panel->addWidget(monto_panel_);
    ayuda_panel_ = new QLabel(panel);
    ayuda_panel_->setWordWrap(true);
    capa_panel->addWidget(ayuda_panel_);
    capa_panel->addWidget(regla_horizontal(panel));
    auto* fila_detalle = new QHBoxLayout();
    venta_panel_ = new QLabel(panel);
    interes_panel_ = new QLabel(panel);
    fila_detalle->addWidget(venta_panel_, 1);
    fila_detalle->addWidget(interes_panel_, 1);
    capa_panel->addLayout(fila_detalle);
    cuotas_panel_ = new QLabel(panel);
    cuotas_panel_->setWordWrap(true);
    capa_panel->addWidget(cuotas_panel_);
    mitades_->addWidget(panel, 1, Qt::AlignTop);
    zona_->setWidget(contenido);
    capa->addWidget(zona_);

    saldo_ = leyenda(QString(), this);
    capa->addWidget(saldo_);

    botones_ = new QWidget(this);
    auto* fila_botones = new QHBoxLayout(botones_);
    fila_botones->setContentsMargins(0, 0, 0, 0);
    fila_botones->addStretch(1);
    confirmar_ = new QPushButton(icon("payments", 20), QStringLiteral("Confirmar cobro (F10)"), botones_);
    confirmar_->setObjectName(QStringLiteral("BotonExito"));
    confirmar_->setMinimumWidth(260);
    confirmar_->setMinimumHeight(40);
    confirmar_->setAutoDefault(true);
    connect(confirmar_, &QPushButton::clicked, this, [this] {
        if (confirmar_->isEnabled()) accept();
    });
    cancelar_ = new QPushButton(icon("close", 20, GRIS_ICONO), QStringLiteral("Cancelar"), botones_);
    cancelar_->setMinimumWidth(160);
    cancelar_->setMinimumHeight(40);
    // With auto-default off, Enter on this button does not press it; the key goes on to
    // `keyPressEvent`, which swallows it. Cancelling therefore takes a click, Space or Escape.
    cancelar_->setAutoDefault(false);
    connect(cancelar_, &QPushButton::clicked, this, &CobroDialog::reject);
    fila_botones->addWidget(confirmar_);
    fila_botones->addWidget(cancelar_);
    capa->addWidget(botones_);

    // The shortcut belongs to the dialog and works wherever the focus is, without going through
    // the button. It must check the button's state itself, or F10 would accept a collection that
    // is still short of the total.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        if (confirmar_->isEnabled()) accept();
    });

    setTabOrder(combo_forma_, combo_cuotas_);
    setTabOrder(combo_cuotas_, monto_);
    setTabOrder(monto_, referencia_);
    setTabOrder(referencia_, agregar_);
}

// ---- values ----

const FormaPago* CobroDialog::forma_seleccionada() const {
    // Combo positions match positions in `formas_`, as `preparar` fills one from the other. Null
    // means nothing is selected. The pointer refers into `formas_` and is valid until `preparar`
    // replaces that vector.
    const int i = combo_forma_->currentIndex();
    if (i < 0 || i >= static_cast<int>(formas_.size())) return nullptr;
    return &formas_[static_cast<size_t>(i)];
}

const FormaPago* CobroDialog::forma_por_id(int64_t id) const {
    // A form whose id is unset compares unequal to any number, so it is not found here. Callers
    // must handle null, as the table does by showing "?".
    const auto it = std::find_if(formas_.begin(), formas_.end(), [id](const FormaPago& f) { return f.id == id; });
    return it == formas_.end() ? nullptr : &*it;
}

// The combo index refers to the sorted plan, not to the stored one. With stored counts 6, 1, 3 the
// combo lists 1, 3, 6, and index 1 gives the 3-instalment plan. Empty when the form offers no
// instalments.
std::optional<CuotaFormaPago> CobroDialog::cuota_seleccionada() const {
    const FormaPago* forma = forma_seleccionada();
    const int i = combo_cuotas_->currentIndex();
    if (!forma || combo_cuotas_->count() == 0 || i < 0) return std::nullopt;
    const auto plan = plan_ordenado(*forma);
    if (i >= static_cast<int>(plan.size())) return std::nullopt;
    return plan[static_cast<size_t>(i)];
}

Dinero CobroDialog::suma_lineas() const {
    Dinero suma = Dinero::cero();
    for (const Pago& p : lineas_) suma = suma + p.monto;
    return suma;
}

// Never below zero: cash may exceed the total, and the excess is change, not a negative balance.
// With a total of 1000 and a cash line of 1200 the result is 0.
Dinero CobroDialog::saldo_pendiente() const {
    const Dinero resto = total_ - suma_lineas();
    return resto.monto().signo() > 0 ? resto : Dinero::cero();
}

std::vector<int64_t> CobroDialog::formas_de_lineas() const {
    std::vector<int64_t> ids;
    for (const Pago& p : lineas_) ids.push_back(p.forma_pago_id);
    return ids;
}

bool CobroDialog::paneles_lado_a_lado() const { return mitades_->direction() == QBoxLayout::LeftToRight; }

// A provider payment counts as approved when it carries a reference, which `agregar_linea` takes
// from the payment id. Removing such a line or cancelling the dialog asks first on the strength of
// this test.
bool CobroDialog::es_pago_proveedor(const Pago& pago) const {
    return pago.referencia.has_value() && es_proveedor(forma_por_id(pago.forma_pago_id));
}

// ---- method change (2) and its parts ----

void CobroDialog::al_cambiar_forma() {
    // Promotions come before the last steps because they can change `total_`, and `aplicar_tope`
    // runs at the end because the cap depends on both the new form and the new balance. For
    // example, 2000 typed for cash on a total of 1500 is cut to 1500 when a card form is chosen.
    actualizar_referencia();
    const FormaPago* forma = forma_seleccionada();
    // The form being considered is judged together with those already used: with a line of form 1,
    // choosing form 3 asks for {1, 3}. Once the lines cover the total the question is skipped, so
    // browsing the combo cannot alter a collection that is already complete.
    if (forma && !(!lineas_.empty() && suma_lineas() >= total_)) {
        std::vector<int64_t> ids = formas_de_lineas();
        ids.push_back(forma->id.value_or(0));
        if (preguntar_promociones(ids)) {
            // With no lines, an amount typed by the user is kept. With lines, the field is
            // replaced by the new balance even if it had been typed in.
            if (lineas_.empty()) {
                if (monto_automatico_) monto_->setText(plano(total_));
            } else {
                sugerir_saldo();
            }
            actualizar_saldo();
        }
    }
    actualizar_cuotas();
    actualizar_titulo_monto();
    aplicar_tope();
}

void CobroDialog::actualizar_referencia() {
    const FormaPago* forma = forma_seleccionada();
    // A provider fills in the reference from its payment id and cash stores none, so both clear
    // and disable the field. For other forms, text already typed is kept when switching between
    // them.
    if (es_proveedor(forma)) {
        referencia_->setEnabled(false);
        referencia_->clear();
        referencia_->setPlaceholderText(QStringLiteral("Se completa automáticamente"));
    } else if (es_efectivo(forma)) {
        referencia_->setEnabled(false);
        referencia_->clear();
        referencia_->setPlaceholderText(QStringLiteral("Referencia (opcional)"));
    } else {
        referencia_->setEnabled(true);
        referencia_->setPlaceholderText(QStringLiteral("Referencia (opcional)"));
    }
}

void CobroDialog::actualizar_titulo_monto() {
    const FormaPago* forma = forma_seleccionada();
    if (es_efectivo(forma)) {
        titulo_monto_->setText(QStringLiteral("Paga con (para calcular el vuelto)"));
    } else if (forma && forma->tipo_aplicacion == TipoAplicacionPago::CREDITO) {
        titulo_monto_->setText(QStringLiteral("Monto a cobrar (sin interés)"));
    } else {
        titulo_monto_->setText(QStringLiteral("Monto a cobrar"));
    }
}

void CobroDialog::actualizar_cuotas() {
    const FormaPago* forma = forma_seleccionada();
    {
        // Filling the combo would otherwise trigger `actualizar_panel` on partly built contents.
        // It is called once below instead, after the first plan, the one with the fewest
        // instalments, is selected.
        const QSignalBlocker bloqueo(combo_cuotas_);
        combo_cuotas_->clear();
        if (ofrece_cuotas(forma)) {
            for (const CuotaFormaPago& c : plan_ordenado(*forma)) {
                combo_cuotas_->addItem(QStringLiteral("%1 %2").arg(c.cantidad_cuotas).arg(
                    c.cantidad_cuotas == 1 ? QStringLiteral("cuota") : QStringLiteral("cuotas")));
            }
            combo_cuotas_->setCurrentIndex(0);
        }
    }
    columna_cuotas_->setVisible(ofrece_cuotas(forma));
    actualizar_panel();
    programar_altura();
}

// Limits every form but cash to the pending balance; cash may go over it, since the difference is
// given back as change. With a total of 1000 and 600 already entered, typing 500 for a card
// becomes 400 and the notice appears. Any later call that cuts nothing hides the notice again.
void CobroDialog::aplicar_tope() {
    // `isHidden` reflects the explicit hide or show even while the dialog itself is not on screen,
    // where `isVisible` would be false. A new height is requested just when the notice appears or
    // goes.
    const bool visible_antes = !aviso_tope_->isHidden();
    bool recortado = false;
    const FormaPago* forma = forma_seleccionada();
    if (forma && !es_efectivo(forma)) {
        const Decimal valor = leer_monto(monto_->text()).value_or(Decimal(0));
        const Dinero saldo = saldo_pendiente();
        if (valor > saldo.monto()) {
            monto_->setText(plano(saldo));
            aviso_tope_->setText(
                QStringLiteral("⚠ El importe a pagar no puede ser mayor al del comprobante — se ajustó al saldo pendiente (%1).")
                    .arg(dinero(saldo)));
            recortado = true;
        }
    }
    aviso_tope_->setVisible(recortado);
    if (recortado != visible_antes) programar_altura();
}

// ---- promotions (11) ----

bool CobroDialog::preguntar_promociones(const std::vector<int64_t>& formas) {
    // Returns true only when the total changed. A false result can still bring new candidates or
    // another applied promotion, which is why the notice is refreshed before the comparison.
    // Without an evaluator or without forms nothing is touched.
    if (!evaluador_ || formas.empty()) return false;
    RespuestaPromocionesCobro r = evaluador_(formas);
    candidatas_ = std::move(r.candidatas);
    aplicada_ = std::move(r.aplicada);
    mostrar_aviso_promocion();
    if (r.total == total_) return false;
    total_ = r.total;
    return true;
}

void CobroDialog::mostrar_aviso_promocion() {
    const bool visible_antes = !aviso_promo_->isHidden();
    // An applied promotion takes precedence: the candidates are listed just when none is applied.
    if (aplicada_) {
        aviso_promo_->setText(QStringLiteral("🏷️ Promoción aplicada: %1 (-%2)")
                                  .arg(QString::fromStdString(aplicada_->nombre()), dinero(aplicada_->monto_descuento)));
        aviso_promo_->setStyleSheet(QString::fromLatin1(ESTILO_AVISO).arg(QStringLiteral("#dcfce7"), QStringLiteral("#166534")));
        aviso_promo_->show();
    } else if (!candidatas_.empty()) {
        QStringList nombres;
        for (const PromocionCandidata& c : candidatas_) nombres << QString::fromStdString(c.promocion.nombre);
        // The names go in last, so a percent sign with a digit inside a promotion's name is not
        // taken as a placeholder.
        aviso_promo_->setText(QStringLiteral("⚠ %1 promoción(es) disponible(s) sin aplicar: %2")
                                  .arg(candidatas_.size())
                                  .arg(nombres.join(QStringLiteral(", "))));
        aviso_promo_->setStyleSheet(QString::fromLatin1(ESTILO_AVISO).arg(QStringLiteral("#fef9c3"), QStringLiteral("#854d0e")));
        aviso_promo_->show();
    } else {
        aviso_promo_->hide();
    }
    if (visible_antes != !aviso_promo_->isHidden()) programar_altura();
}

// ---- lines (7, 8) ----

void CobroDialog::sugerir_saldo() {
    // Running the cap on an amount that already equals the balance has the effect of hiding an old
    // notice. When the lines cover everything the proposal is 0.00, which makes `actualizar_panel`
    // describe the selected line instead.
    monto_->setText(plano(saldo_pendiente()));
    aplicar_tope();
}

// Requires `mercado_pago_` to be set, which `agregar_linea` checks before calling. Both dialogs
// block until closed, and acceptance without a payment id counts as no payment. Forms other than
// `MERCADO_PAGO` take the transfer path.
std::optional<QString> CobroDialog::cobrar_con_proveedor(const FormaPago& forma, const Dinero& monto) {
    if (forma.tipo == tipo_forma_pago::MERCADO_PAGO) {
        MercadoPagoQrDialog d(monto, *mercado_pago_, this);
        if (d.exec() == QDialog::Accepted && !d.payment_id().isEmpty()) return d.payment_id();
        return std::nullopt;
    }
    // A transfer already entered as a line of this collection is not offered again.
    const auto en_este_cobro = [this](const std::string& payment_id) {
        return std::any_of(lineas_.begin(), lineas_.end(),
                           [&](const Pago& p) { return es_pago_proveedor(p) && p.referencia == payment_id; });
    };
    EscucharTransferenciaDialog d(monto, *mercado_pago_, this, en_este_cobro);
    if (d.exec() == QDialog::Accepted && !d.payment_id().isEmpty()) return d.payment_id();
    return std::nullopt;
}

// Each early return leaves the collection as it was. Once the line is stored, the order is:
// promotions, since they may change the total; table and balance; then the proposed amount and the
// focus, which rely on that balance.
void CobroDialog::agregar_linea() {
    const FormaPago* forma = forma_seleccionada();
    if (!forma) return;
    const auto leido = leer_monto(monto_->text());
    if (!leido) return;
    Dinero monto(*leido);
    // With a total of 1000, an amount of 1500 stays 1500 in cash, giving 500 of change, but
    // becomes 1000 for any other form. If nothing is pending, a non-cash amount drops to zero and
    // the next check stops before a provider is asked to charge.
    if (!es_efectivo(forma)) monto = std::min(monto, saldo_pendiente());
    if (monto.monto().signo() <= 0) return;
    std::optional<std::string> referencia;
    if (es_proveedor(forma)) {
        if (!mercado_pago_) {
            mensajes().advertencia(this, QStringLiteral("Mercado Pago no disponible"),
                                   QStringLiteral("Mercado Pago no está configurado."));
            return;
        }
        const FormaPago elegida = *forma;
        const auto payment_id = ejecutar_cobro_proveedor(elegida, monto);
        if (!payment_id || payment_id->isEmpty()) return;
        referencia = payment_id->toStdString();
    } else if (!es_efectivo(forma)) {
        const QString texto = referencia_->text().trimmed();
        if (!texto.isEmpty()) referencia = texto.toStdString();
    }
    // The stored amount excludes interest; the plan's count and coefficient are kept beside it.
    // Sums and balance can therefore be compared with the sale total without undoing any
    // surcharge.
    Pago pago;
    pago.forma_pago_id = forma->id.value_or(0);
    pago.monto = monto;
    pago.referencia = referencia;
    if (combo_cuotas_->count() > 0) {
        if (const auto cuota = cuota_seleccionada()) {
            pago.cuotas = cuota->cantidad_cuotas;
            pago.coeficiente_aplicado = cuota->coeficiente;
        }
    }
    lineas_.push_back(pago);
    preguntar_promociones(formas_de_lineas());
    reconstruir_tabla();
    referencia_->clear();
    actualizar_saldo();
    // Makes the new line the current row, so that when the proposal becomes 0.00 the panel shows
    // what was just added. It must come after the table is rebuilt.
    tabla_->selectRow(tabla_->rowCount() - 1);
    sugerir_saldo();
    mover_foco();
}

// The index comes from the row's button and matches `lineas_` because the table is rebuilt after
// every change. `pago` refers into the vector, so the question and the log entry must come before
// the `erase`.
void CobroDialog::quitar_linea(int indice) {
    if (indice < 0 || indice >= static_cast<int>(lineas_.size())) return;
    const Pago& pago = lineas_[static_cast<size_t>(indice)];
    if (es_pago_proveedor(pago)) {
        // An approved provider payment only exists here: ask, and leave a trace when it goes.
        const QString texto =
            QStringLiteral("Este pago ya fue aprobado en Mercado Pago (operación %1, %2). Si lo quitás no queda "
                           "registrado en la venta y hay que devolverlo desde Mercado Pago. ¿Quitarlo igual?")
                .arg(QString::fromStdString(*pago.referencia), dinero(pago.monto));
        if (!mensajes().pregunta(this, QStringLiteral("Quitar pago aprobado"), texto, false)) return;
        spdlog::warn("Pago de Mercado Pago aprobado quitado del cobro sin registrar: payment_id={} monto={}",
                     *pago.referencia, pago.monto.to_string());
    }
    lineas_.erase(lineas_.begin() + indice);
    // Promotions are judged on the forms still in use. With no lines left, the form selected in
    // the combo stands in for them, since an empty list would not be evaluated and the total would
    // keep the effect of the removed line.
    if (!lineas_.empty()) {
        preguntar_promociones(formas_de_lineas());
    } else if (const FormaPago* forma = forma_seleccionada()) {
        preguntar_promociones({forma->id.value_or(0)});
    }
    reconstruir_tabla();
    actualizar_saldo();
    sugerir_saldo();
    mover_foco();
}

void CobroDialog::reconstruir_tabla() {
    // Removing and inserting rows moves the current cell and would run `actualizar_panel` against
    // a half-filled table. Callers that need the panel updated do so afterwards.
    const QSignalBlocker bloqueo(tabla_);
    tabla_->setRowCount(0);
    for (size_t i = 0; i < lineas_.size(); ++i) {
        const Pago& p = lineas_[i];
        const int fila = static_cast<int>(i);
        tabla_->insertRow(fila);
        const FormaPago* forma = forma_por_id(p.forma_pago_id);
        QString nombre = forma ? QString::fromStdString(forma->nombre) : QStringLiteral("?");
        if (p.cuotas) nombre += QStringLiteral(" (%1 cuotas)").arg(*p.cuotas);
        tabla_->setItem(fila, 0, new QTableWidgetItem(nombre));
        auto* monto = new QTableWidgetItem(dinero(p.monto));
        monto->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tabla_->setItem(fila, 1, monto);
        tabla_->setItem(fila, 2, new QTableWidgetItem(QString::fromStdString(p.referencia.value_or(std::string()))));
        auto* contenedor = new QWidget();
        auto* centro = new QHBoxLayout(contenedor);
        centro->setContentsMargins(0, 0, 0, 0);
        auto* quitar = new QPushButton(contenedor);
        quitar->setAutoDefault(false);
        quitar->setIcon(icono_quitar_);
        quitar->setFixedSize(30, 30);
        quitar->setToolTip(QStringLiteral("Quitar este pago"));
        quitar->setAccessibleName(QStringLiteral("Quitar este pago"));
        // The row number is captured by value. It stays right because rows are never removed
        // singly: the whole table is recreated, with new buttons numbered from zero.
        connect(quitar, &QPushButton::clicked, this, [this, fila] { quitar_linea(fila); });
        centro->addWidget(quitar, 0, Qt::AlignCenter);
        tabla_->setCellWidget(fila, 3, contenedor);
    }
}

// ---- balance (9) and panel (10) ----

void CobroDialog::actualizar_saldo() {
    // The confirm button's state is the dialog's test for a complete collection; F10 and
    // `mover_foco` read it too. For a total of 1000, lines of 600 show 400 missing, 1000 is ready
    // and 1200 shows change of 200. A zero total can be confirmed with no lines.
    const Dinero suma = suma_lineas();
    if (suma < total_) {
        saldo_->setText(QStringLiteral("Falta: %1").arg(dinero(total_ - suma)));
        confirmar_->setEnabled(false);
    } else {
        confirmar_->setEnabled(true);
        saldo_->setText(suma > total_ ? QStringLiteral("Vuelto: %1").arg(dinero(suma - total_))
                                      : QStringLiteral("Listo para confirmar"));
    }
}

void CobroDialog::mover_foco() {
    if (confirmar_->isEnabled()) confirmar_->setFocus();
    else combo_forma_->setFocus();
}

// Shows what the customer finally pays for the amount in the field, interest included. Unreadable
// or negative text blanks all the figures, so no value from an earlier amount stays on screen.
void CobroDialog::actualizar_panel() {
    const auto leido = leer_monto(monto_->text());
    if (!leido || leido->es_negativo()) {
        recargo_->clear();
        monto_panel_->setText(QStringLiteral("—"));
        ayuda_panel_->setText(QStringLiteral("Ingresá un monto válido para ver el importe final."));
        venta_panel_->clear();
        interes_panel_->clear();
        cuotas_panel_->clear();
        return;
    }
    const auto seleccionada = cuota_seleccionada();
    // The surcharge is the coefficient's excess over one as a percentage: 1.15 gives (1.15 - 1) ×
    // 100 = 15.
    recargo_->setText(seleccionada ? QStringLiteral("Recargo %1%").arg(QString::fromStdString(
                                         ((seleccionada->coeficiente - Decimal(1)) * Decimal(100)).normalizado().to_string()))
                                   : QString());
    const FormaPago* forma = forma_seleccionada();
    // The plan as two plain values (an optional copy here trips GCC 12's -O3 uninitialised alarm).
    int n = seleccionada ? seleccionada->cantidad_cuotas : 1;
    Decimal coeficiente = seleccionada ? seleccionada->coeficiente : Decimal(1);
    Dinero venta(*leido);
    bool linea_agregada = false;
    const int fila = tabla_->currentRow();
    // A zero amount leaves nothing to preview, so the current table row is described instead. The
    // range check matters because the current row is -1 when there is none.
    if (leido->es_cero() && fila >= 0 && fila < static_cast<int>(lineas_.size())) {
        const Pago& p = lineas_[static_cast<size_t>(fila)];
        forma = forma_por_id(p.forma_pago_id);
        n = 1;
        coeficiente = Decimal(1);
        if (forma && p.cuotas) {
            // The coefficient is looked up again in the form's plan by instalment count, and the
            // first match wins. If none matches, the line is shown as one payment without
            // interest.
            for (const CuotaFormaPago& c : forma->cuotas) {
                if (c.cantidad_cuotas == *p.cuotas) {
                    n = c.cantidad_cuotas;
                    coeficiente = c.coeficiente;
                    break;
                }
            }
        }
        venta = p.monto;
        linea_agregada = true;
    }
    // For a sale amount of 1000 and a coefficient of 1.15, the final amount is 1150 and the
    // interest 150.
    const Dinero final_ = venta.multiplicar(coeficiente);
    const Dinero interes = final_ - venta;
    const bool posnet = forma && (forma->tipo == tipo_forma_pago::TARJETA || forma->tipo_aplicacion == TipoAplicacionPago::CREDITO);
    titulo_panel_->setText(posnet ? QStringLiteral("INGRESAR EN EL POSNET") : QStringLiteral("IMPORTE DEL PAGO"));
    monto_panel_->setText(dinero(final_));
    venta_panel_->setText(QStringLiteral("Venta\n") + dinero(venta));
    interes_panel_->setText(QStringLiteral("Interés\n") + dinero(interes));
    ayuda_panel_->setText(interes.monto().signo() > 0 ? QStringLiteral("Monto final con interés")
                                                      : QStringLiteral("Sin interés adicional"));
    QString texto = linea_agregada ? QStringLiteral("Pago agregado · ") : QString();
    texto += n > 1 ? QStringLiteral("%1 cuotas · Total a ingresar: %2").arg(n).arg(dinero(final_)) : QStringLiteral("1 pago");
    cuotas_panel_->setText(texto);
}

// ---- height and placement (12) ----

void CobroDialog::programar_altura() {
    // Several requests in the same pass of the event loop lead to one adjustment, made after the
    // pending shows and hides. The flag is lowered before `ajustar_altura` runs, so a request made
    // during the adjustment is queued rather than lost.
    if (altura_programada_) return;
    altura_programada_ = true;
    QTimer::singleShot(0, this, [this] {
        altura_programada_ = false;
        ajustar_altura();
    });
}

// Fits the dialog to its contents and centres it over the parent's window, or on the screen when
// there is no parent. The entry zone is the part that gives way, by scrolling, when the screen is
// too short.
void CobroDialog::ajustar_altura() {
    QScreen* pantalla = screen() ? screen() : QApplication::primaryScreen();
    const QRect disponible = pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1280, 800);
    const auto* capa = layout();
    const QMargins m = capa->contentsMargins();
    int otras = m.top() + m.bottom() + tabla_->height() + saldo_->sizeHint().height() +
                botones_->sizeHint().height() + 4 * capa->spacing();
    if (!aviso_promo_->isHidden()) otras += aviso_promo_->sizeHint().height() + capa->spacing();
    const int contenido = zona_->widget()->sizeHint().height() + 4;
    // With 800 pixels available and 500 used by the other parts, the zone may take 800 - 500 - 80
    // = 220; taller contents scroll. With 650 used the result would be 70, so the minimum of 120
    // applies.
    const int maximo = std::max(ALTO_MINIMO_ZONA, disponible.height() - otras - 80);
    zona_->setFixedHeight(std::min(contenido, maximo));
    // Has to be read after the zone's height is fixed, because the layout's hint includes it.
    const int alto = capa->sizeHint().height();
    resize(width(), alto);
    const QWidget* ventana = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect base = ventana ? ventana->frameGeometry() : disponible;
    QRect r(QPoint(0, 0), QSize(width(), alto));
    r.moveCenter(base.center());
    // The inner `max` keeps the upper bound from falling below the lower one, which `std::clamp`
    // does not allow. On a screen from 0 to 1279, a width of 980 may start as far as 300; a width
    // of 1400 would give -120, so the dialog is placed at 0.
    r.moveLeft(std::clamp(r.left(), disponible.left(), std::max(disponible.left(), disponible.right() - r.width() + 1)));
    r.moveTop(std::clamp(r.top(), disponible.top(), std::max(disponible.top(), disponible.bottom() - r.height() + 1)));
    move(r.topLeft());
}

// ---- events ----

bool CobroDialog::eventFilter(QObject* objeto, QEvent* evento) {
    // Enter moves from form to instalments, if offered, then to the amount. From there it adds the
    // line directly, or goes to the add button when there is a plan. Returning true consumes the
    // key; other keys follow their usual way.
    if (evento->type() != QEvent::KeyPress) return QDialog::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter) return QDialog::eventFilter(objeto, evento);
    const bool con_cuotas = !columna_cuotas_->isHidden() && combo_cuotas_->count() > 0;
    if (objeto == combo_forma_) {
        // While the list is open, Enter belongs to it, to pick the highlighted entry, so the key
        // is let through.
        if (combo_forma_->view()->isVisible()) return false;
        if (con_cuotas) {
            combo_cuotas_->setFocus();
        } else {
            monto_->setFocus();
            monto_->selectAll();
        }
        return true;
    }
    if (objeto == combo_cuotas_) {
        if (combo_cuotas_->view()->isVisible()) return false;
        monto_->setFocus();
        monto_->selectAll();
        return true;
    }
    if (objeto == monto_) {
        if (con_cuotas) agregar_->setFocus();
        else agregar_linea();
        return true;
    }
    if (objeto == referencia_) {
        agregar_linea();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// `QDialog` would answer Enter by clicking its default button, and both the add and confirm
// buttons can become that. Other keys keep their standard handling, including Escape, which ends
// up in `reject`.
void CobroDialog::keyPressEvent(QKeyEvent* e) {
    // Enter acts only where the key table says (focused buttons handle it themselves).
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The cancel button, Escape and closing the window all come through here. If the user declines the
// question, the base `reject` is not called and the dialog stays open with its lines intact.
// Discarded payments are logged after the answer, so the log has no entry for a cancellation that
// was called off.
void CobroDialog::reject() {
    QStringList aprobados;
    for (const Pago& p : lineas_) {
        if (es_pago_proveedor(p)) aprobados << QStringLiteral("operación %1, %2").arg(QString::fromStdString(*p.referencia), dinero(p.monto));
    }
    if (!aprobados.isEmpty()) {
        const QString texto =
            QStringLiteral("Hay pagos ya aprobados en Mercado Pago (%1). Si cancelás no quedan registrados en la venta "
                           "y hay que devolverlos desde Mercado Pago. ¿Cancelar el cobro igual?")
                .arg(aprobados.join(QStringLiteral("; ")));
        if (!mensajes().pregunta(this, QStringLiteral("Cancelar cobro"), texto, false)) return;
        for (const Pago& p : lineas_) {
            if (!es_pago_proveedor(p)) continue;
            spdlog::warn("Pago de Mercado Pago aprobado descartado al cancelar el cobro: payment_id={} monto={}",
                         *p.referencia, p.monto.to_string());
        }
    }
    QDialog::reject();
}

void CobroDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    programar_altura();
}

void CobroDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    const auto direccion = width() >= ANCHO_LADO_A_LADO ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (mitades_->direction() != direccion) mitades_->setDirection(direccion);
    // Reacts to width changes alone. `ajustar_altura` itself changes the height, so reacting to
    // that too would have each adjustment request another one.
    if (e->oldSize().width() != e->size().width()) programar_altura();
}

}  // namespace varnel
