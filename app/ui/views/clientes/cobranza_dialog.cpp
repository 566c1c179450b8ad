/*
 * Runs one customer collection from tick to receipt. The constructor builds the widgets and loads
 * the payment forms and pending sales; the slots then work on two shared lists, pendientes_ and
 * lineas_. Ticking a sale only proposes an amount, and nothing counts as payment until
 * agregar_linea turns the field into a line. Each change to ticks or lines ends in
 * redibujar_resumen, which recomputes the total, the preview and whether confirming is possible.
 * confirmar sends the lines and ticked ids to the service, prints from the record it returns, and
 * accepts the dialog last.
 */
#include "ui/views/clientes/cobranza_dialog.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "domain/value_objects/precision_numerica.h"
#include "services/cobranza_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/forma_pago_service.h"
#include "ui/mensajes.h"
#include "ui/resources/iconos.h"
#include "ui/resources/sombra_modal.h"
#include "ui/resources/validadores.h"
#include "ui/views/clientes/textos_cuenta.h"
#include "ui/widgets/vista_gestion.h"

namespace varnel {

namespace {

// The amount validator reads "," as the decimal point: the C-locale validator refuses it, so
// the typed "," becomes "." before the check.
class ValidadorConComa final : public QValidator {
public:
    // The base validator is only borrowed, so it must live as long as this wrapper.
    ValidadorConComa(QDoubleValidator* base, QObject* parent) : QValidator(parent), base_(base) {}
    State validate(QString& texto, int& pos) const override {
        // The text is changed in place, so the field itself shows the point: typing "12,50" leaves
        // "12.50". One character replaces one character, which keeps pos valid for the base
        // validator.
        texto.replace(QLatin1Char(','), QLatin1Char('.'));
        return base_->validate(texto, pos);
    }
    void fixup(QString& texto) const override { base_->fixup(texto); }

private:
    QDoubleValidator* base_;
};

// Used for the money cells of both tables, so amounts line up on the right.
QTableWidgetItem* celda_monto(const Dinero& monto) {
    auto* celda = new QTableWidgetItem(texto_dinero(monto));
    celda->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return celda;
}

// The typed amount; none for an empty field, a text that is no number, or an amount of zero
// or less. An amount past what the data base keeps is refused (DatosInvalidosError).
std::optional<Dinero> monto_escrito(const QString& texto) {
    // The comma is replaced here too, so the parse does not depend on the field's validator having
    // run. For example " 12,50 " becomes "12.50".
    const QString limpio = texto.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    // An empty text is parsed as "0", which the sign check below turns into none, the same result
    // as a typed zero.
    const std::optional<Decimal> valor = Decimal::try_parse(limpio.isEmpty() ? "0" : limpio.toStdString());
    if (!valor || valor->signo() <= 0) return std::nullopt;
    // Checked after the sign, so only a positive amount can raise the error; agregar_linea catches
    // it and shows its message.
    exigir_maximo_monto(*valor, "El monto");
    return Dinero(*valor);
}

}  // namespace

// Order matters here: formas_ is filled before the combo reads it, and the tables and labels exist
// before the redraw calls at the end use them. The customer must already have an id, since it is
// dereferenced for the balance and the pending sales.
CobranzaDialog::CobranzaDialog(Cliente cliente, CobranzaService& cobranza_service,
                               CuentaCorrienteService& cuenta_corriente_service, FormaPagoService& forma_pago_service,
                               std::optional<Caja> caja, Usuario usuario, IImpresora& impresora, QWidget* parent)
    : QDialog(parent),
      cliente_(std::move(cliente)),
      cobranzas_(cobranza_service),
      caja_(std::move(caja)),
      usuario_(std::move(usuario)),
      impresora_(impresora) {
    setWindowTitle(QStringLiteral("Registrar cobranza — %1").arg(QString::fromStdString(cliente_.razon_social)));
    setModal(true);
    setMinimumSize(760, 700);
    aplicar_sombra_modal(this);

    // The on-account form is left out, so a debt on the account cannot be paid with the account
    // itself. The kept forms feed both the combo and nombre_forma.
    for (FormaPago& f : forma_pago_service.listar_activas()) {
        if (f.tipo != tipo_forma_pago::CUENTA_CORRIENTE) formas_.push_back(std::move(f));
    }

    auto* capas = new QVBoxLayout(this);
    saldo_label_ = new QLabel(
        QStringLiteral("Saldo actual: %1").arg(texto_dinero(cuenta_corriente_service.saldo(*cliente_.id))), this);
    saldo_label_->setObjectName(QStringLiteral("MontoTotal"));
    capas->addWidget(saldo_label_);
    capas->addWidget(
        new QLabel(QStringLiteral("Comprobantes pendientes — tildá uno o más para aplicar el pago solo a esos"), this));

    pendientes_tabla_ = tabla_de_gestion({QString(), QStringLiteral("Fecha"), QStringLiteral("Comprobante"),
                                          QStringLiteral("Total"), QStringLiteral("Pagado"), QStringLiteral("Saldo")},
                                         2, {32, 100, -1, 120, 120, 120}, this);
    capas->addWidget(pendientes_tabla_, 1);

    capas->addWidget(new QLabel(QStringLiteral("Pago"), this));
    pagos_tabla_ = tabla_de_gestion(
        {QStringLiteral("Forma"), QStringLiteral("Monto"), QStringLiteral("Referencia"), QString()}, 2,
        {-1, -1, -1, 40}, this);
    capas->addWidget(pagos_tabla_, 1);

    auto* entrada = new QHBoxLayout();
    forma_combo_ = new QComboBox(this);
    // The form's id travels as item data and agregar_linea reads it back from there, so the
    // combo's order and names carry no meaning.
    for (const FormaPago& f : formas_)
        forma_combo_->addItem(QString::fromStdString(f.nombre), QVariant::fromValue<qint64>(*f.id));
    monto_input_ = new QLineEdit(this);
    monto_input_->setPlaceholderText(QStringLiteral("Monto"));
    monto_input_->setProperty("monto", QStringLiteral("true"));
    monto_input_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    // A line edit does not take ownership of its validator, so the wrapper is made a child of the
    // field and goes away with it. The range lets zero be typed; monto_escrito is what turns zero
    // away.
    monto_input_->setValidator(
        new ValidadorConComa(validador_decimal(Decimal(0), Decimal(99999999), 2, monto_input_), monto_input_));
    referencia_input_ = new QLineEdit(this);
    referencia_input_->setPlaceholderText(QStringLiteral("Referencia (opcional)"));
    agregar_ = boton_con_icono(QStringLiteral("Agregar"), "add", QStringLiteral("#475569"), QString(), this);
    // The reference field takes the spare width; the other three keep their own size.
    for (QWidget* w : std::initializer_list<QWidget*>{forma_combo_, monto_input_, referencia_input_, agregar_}) {
        w->setMinimumHeight(48);
        entrada->addWidget(w, w == referencia_input_ ? 1 : 0);
    }
    capas->addLayout(entrada);

    auto* total = new QHBoxLayout();
    total->addWidget(new QLabel(QStringLiteral("Total a pagar:"), this));
    total_label_ = new QLabel(this);
    total_label_->setStyleSheet(QStringLiteral("font-size: 28px; color: #16a34a;"));
    total->addWidget(total_label_);
    total->addStretch(1);
    capas->addLayout(total);
    resumen_label_ = new QLabel(this);
    resumen_label_->setObjectName(QStringLiteral("Etiqueta"));
    resumen_label_->setWordWrap(true);
    capas->addWidget(resumen_label_);

    auto* botones = new QHBoxLayout();
    botones->addStretch(1);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    confirmar_ = new QPushButton(QStringLiteral("Confirmar cobranza"), this);
    confirmar_->setObjectName(QStringLiteral("BotonPrimario"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would then
    // press one of them. Switching it off leaves Enter to the returnPressed connections, so it
    // adds a payment line and does not confirm or cancel.
    confirmar_->setAutoDefault(false);
    cancelar->setAutoDefault(false);
    agregar_->setAutoDefault(false);
    botones->addWidget(cancelar);
    botones->addWidget(confirmar_);
    capas->addLayout(botones);

    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmar_, &QPushButton::clicked, this, &CobranzaDialog::confirmar);
    connect(agregar_, &QPushButton::clicked, this, &CobranzaDialog::agregar_linea);
    connect(monto_input_, &QLineEdit::returnPressed, this, &CobranzaDialog::agregar_linea);
    connect(referencia_input_, &QLineEdit::returnPressed, this, &CobranzaDialog::agregar_linea);

    // Without the permission the list stays empty and the dialog still opens: lines can be added,
    // but there is nothing to tick and the preview has no pending sales to work with.
    try {
        pendientes_ = cobranzas_.listar_comprobantes_pendientes(usuario_, *cliente_.id);
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(this, QStringLiteral("Sin permiso"), QString::fromStdString(e.mensaje()));
    }
    llenar_pendientes();
    // Connected after the first fill, so building the rows does not count as ticking. Only column
    // 0 holds a check box; changes in other columns are ignored.
    connect(pendientes_tabla_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0) al_tildar();
    });
    // First draw with no lines: it leaves the payment table empty, the summary blank and the
    // confirm button disabled.
    redibujar_pagos();
    redibujar_resumen();
    monto_input_->setFocus();
}

// Row r shows pendientes_[r], and tildadas relies on that to turn ticks into sale ids. Sorting the
// table or changing the list without refilling would tick the wrong sale.
void CobranzaDialog::llenar_pendientes() {
    // Setting items emits itemChanged, which would reach al_tildar for half-filled rows and clear
    // the amount field.
    const QSignalBlocker sin_senales(pendientes_tabla_);
    pendientes_tabla_->setRowCount(static_cast<int>(pendientes_.size()));
    for (int r = 0; r < static_cast<int>(pendientes_.size()); ++r) {
        const ComprobantePendienteCobranza& p = pendientes_[r];
        auto* tilde = new QTableWidgetItem();
        // The flags leave out selection and editing, so the cell can only be ticked or unticked.
        tilde->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tilde->setCheckState(Qt::Unchecked);
        pendientes_tabla_->setItem(r, 0, tilde);
        pendientes_tabla_->setItem(r, 1, new QTableWidgetItem(texto_fecha_local(p.fecha, false)));
        pendientes_tabla_->setItem(r, 2, new QTableWidgetItem(QStringLiteral("Nº %1").arg(p.numero)));
        pendientes_tabla_->setItem(r, 3, celda_monto(p.total_a_credito));
        pendientes_tabla_->setItem(r, 4, celda_monto(p.pagado));
        pendientes_tabla_->setItem(r, 5, celda_monto(p.saldo()));
    }
}

// Reads the ticks from the table each time, so no second copy has to be kept in step. The ids come
// out in row order, and an empty result means that no sale was chosen.
std::vector<int64_t> CobranzaDialog::tildadas() const {
    std::vector<int64_t> ids;
    for (int r = 0; r < static_cast<int>(pendientes_.size()); ++r) {
        const QTableWidgetItem* tilde = pendientes_tabla_->item(r, 0);
        if (tilde && tilde->checkState() == Qt::Checked) ids.push_back(pendientes_[r].venta_id);
    }
    return ids;
}

// Proposes the balance of the ticked sales as the amount and overwrites whatever was typed. With
// balances of 300 and 450.50 ticked it proposes 750.50; unticking the last one empties the field.
// The user can still edit the figure before adding it.
void CobranzaDialog::al_tildar() {
    const std::vector<int64_t> ids = tildadas();
    if (ids.empty()) {
        monto_input_->clear();
    } else {
        Dinero suma;
        for (const ComprobantePendienteCobranza& p : pendientes_) {
            if (std::find(ids.begin(), ids.end(), p.venta_id) != ids.end()) suma = suma + p.saldo();
        }
        // The plain decimal text is used, not the display form from texto_dinero, because
        // monto_escrito has to parse it again.
        monto_input_->setText(QString::fromStdString(suma.monto().to_string()));
    }
    // The lines have not changed, but the preview depends on which sales are ticked.
    redibujar_resumen();
}

// Reached from the button and from Enter in either field. A line is stored only with a form chosen
// and a positive amount within the maximum; otherwise the fields keep their text so it can be
// corrected.
void CobranzaDialog::agregar_linea() {
    // The index is -1 when the combo has no forms, and there would be no id to store.
    if (forma_combo_->currentIndex() < 0) return;
    std::optional<Dinero> monto;
    try {
        monto = monto_escrito(monto_input_->text());
    } catch (const DatosInvalidosError& e) {
        mensajes().advertencia(this, QStringLiteral("Monto inválido"), QString::fromStdString(e.mensaje()));
        return;
    }
    if (!monto) return;
    const QString referencia = referencia_input_->text().trimmed();
    // A blank reference is stored as none, not as an empty text.
    lineas_.push_back({.forma_pago_id = forma_combo_->currentData().toLongLong(),
                       .monto = *monto,
                       .referencia = referencia.isEmpty() ? std::nullopt
                                                          : std::optional<std::string>(referencia.toStdString())});
    // Only the entry fields are reset; the ticks stay, so a payment can be split over several
    // forms for the same sales.
    monto_input_->clear();
    referencia_input_->clear();
    redibujar_pagos();
    redibujar_resumen();
    monto_input_->setFocus();
}

// An index past the end is ignored. Later lines move down one place, so the table must be rebuilt
// for its buttons to match again.
void CobranzaDialog::quitar_linea(std::size_t indice) {
    if (indice >= lineas_.size()) return;
    lineas_.erase(lineas_.begin() + static_cast<std::ptrdiff_t>(indice));
    redibujar_pagos();
    redibujar_resumen();
}

QString CobranzaDialog::nombre_forma(int64_t forma_pago_id) const {
    for (const FormaPago& f : formas_) {
        // The id is optional, and a form without one never matches. The "?" below stands for a
        // form that is not among those offered here.
        if (f.id == forma_pago_id) return QString::fromStdString(f.nombre);
    }
    return QStringLiteral("?");
}

// Rebuilds the whole table from lineas_, which is the only source of the rows.
void CobranzaDialog::redibujar_pagos() {
    pagos_tabla_->clearContents();
    pagos_tabla_->setRowCount(static_cast<int>(lineas_.size()));
    for (int r = 0; r < static_cast<int>(lineas_.size()); ++r) {
        const LineaPagoCobranza& l = lineas_[r];
        pagos_tabla_->setItem(r, 0, new QTableWidgetItem(nombre_forma(l.forma_pago_id)));
        pagos_tabla_->setItem(r, 1, celda_monto(l.monto));
        pagos_tabla_->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(l.referencia.value_or(""))));
        auto* quitar = new QPushButton(icon("delete", 18, QStringLiteral("#dc2626")), QString());
        quitar->setToolTip(QStringLiteral("Quitar esta línea"));
        quitar->setAutoDefault(false);
        connect(quitar, &QPushButton::clicked, this, [this, r] { quitar_linea(static_cast<std::size_t>(r)); });
        pagos_tabla_->setCellWidget(r, 3, quitar);
    }
}

Dinero CobranzaDialog::suma_lineas() const {
    Dinero suma;
    for (const LineaPagoCobranza& l : lineas_) suma = suma + l.monto;
    return suma;
}

// Must follow each change of lines or ticks. It only previews: labels and the button change, and
// nothing is recorded until confirmar.
void CobranzaDialog::redibujar_resumen() {
    const Dinero suma = suma_lineas();
    total_label_->setText(texto_dinero(suma));
    const bool hay_monto = suma.monto().signo() > 0;
    confirmar_->setEnabled(hay_monto);
    if (!hay_monto) {
        resumen_label_->clear();
        return;
    }
    const std::vector<int64_t> ids = tildadas();
    // Receives the same ids that confirmar would send, so the preview follows the current ticks.
    // An empty list takes the wording for pending sales in general.
    const std::vector<AplicacionCobranza> aplicadas = repartir_cobranza(pendientes_, ids, suma);
    Dinero aplicado;
    for (const AplicacionCobranza& a : aplicadas) aplicado = aplicado + a.monto;
    // The first number counts the sales the money reaches, which can be fewer than those ticked:
    // with three ticked and enough for two, the text says 2 of 3.
    QString texto =
        ids.empty()
            ? QStringLiteral("Se aplicará a %1 comprobante(s) pendiente(s) (el más antiguo primero).").arg(aplicadas.size())
            : QStringLiteral("Se aplicará a %1 de los %2 comprobante(s) tildado(s).").arg(aplicadas.size()).arg(ids.size());
    // What no sale absorbs is shown as credit: lines of 600 and 400 with 700 applied leave 300.
    // When everything is applied the sentence is left out.
    const Dinero resto = suma - aplicado;
    if (resto.monto().signo() > 0) texto += QStringLiteral(" Excedente → crédito a favor: %1").arg(texto_dinero(resto));
    resumen_label_->setText(texto);
}

// Records first, then prints, then informs and accepts. A caller that gets Accepted therefore
// knows the collection is registered.
void CobranzaDialog::confirmar() {
    // The same condition that enables the button, checked again because the slot does not rely on
    // the button's state.
    if (suma_lineas().monto().signo() <= 0) return;
    const std::vector<int64_t> ids = tildadas();
    Cobranza cobranza;
    try {
        // No ticks are passed as none, not as an empty list, so "no choice made" stays distinct
        // from a selection of sales.
        cobranza = cobranzas_.registrar(*cliente_.id, lineas_, caja_, usuario_,
                                        ids.empty() ? std::nullopt : std::optional<std::vector<int64_t>>(ids));
    } catch (const DomainError& e) {
        // The dialog stays open with its lines and ticks intact, so the user can correct them and
        // try again.
        mensajes().advertencia(this, QStringLiteral("No se pudo registrar la cobranza"),
                               QString::fromStdString(e.mensaje()));
        return;
    }
    // The receipt is built from the record the service returned, not from lineas_, so it shows
    // what was registered.
    std::vector<LineaPagoRecibo> lineas_recibo;
    for (const LineaPagoCobranza& l : cobranza.pagos)
        lineas_recibo.push_back({nombre_forma(l.forma_pago_id).toStdString(), l.monto, l.referencia});
    std::vector<AplicacionRecibo> aplicaciones_recibo;
    for (const AplicacionCobranza& a : cobranza.aplicaciones) {
        const auto pendiente = std::find_if(pendientes_.begin(), pendientes_.end(),
                                            [&](const ComprobantePendienteCobranza& p) { return p.venta_id == a.venta_id; });
        // The application carries only the sale id; the printed number comes from the list loaded
        // at the start. Sale 57 with number 1203 prints as "Nº 1203", and as "Venta #57" if it is
        // not in that list.
        const std::string etiqueta = pendiente != pendientes_.end() ? "Nº " + std::to_string(pendiente->numero)
                                                                    : "Venta #" + std::to_string(a.venta_id);
        aplicaciones_recibo.push_back({etiqueta, a.monto});
    }
    impresora_.imprimir_recibo_cobranza(cobranza.numero, cliente_.razon_social, lineas_recibo, aplicaciones_recibo,
                                        cobranza.total(), cobranza.excedente());
    mensajes().informacion(this, QStringLiteral("Cobranza registrada"),
                           QStringLiteral("Cobranza Nº %1 registrada correctamente.").arg(cobranza.numero));
    accept();
}

}  // namespace varnel
