/*
 * Shows an amount and the alias to pay it to, then asks the service on a repeating timer whether a
 * matching transfer has arrived. A match stops both timers and swaps the waiting state for the
 * payer's data and a confirm button; without one, the single-shot timer rejects the dialog.
 * detectada_ marks that a match was found and cerrado_ that the dialog has finished, and the slots
 * test them before acting. Accepting, cancelling and expiring all end in done(). An instance
 * serves one wait, since the timers start only in the constructor and cerrado_ is not reset.
 */
#include "ui/views/ventas/escuchar_transferencia_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "domain/exceptions/errores.h"
#include "services/mercado_pago_service.h"
#include "ui/resources/sombra_modal.h"
#include "ui/widgets/spinner.h"

namespace varnel {

namespace {

QString q(const std::string& t) { return QString::fromStdString(t); }

QLabel* etiqueta(const QString& texto, const QString& estilo, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    l->setTextFormat(Qt::PlainText);  // texts from the provider and the configuration
    l->setStyleSheet(estilo);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

}  // namespace

EscucharTransferenciaDialog::EscucharTransferenciaDialog(const Dinero& monto, MercadoPagoService& servicio,
                                                         QWidget* parent,
                                                         IMercadoPagoClient::PagoYaRegistrado ya_registrado,
                                                         std::shared_ptr<const IReloj> reloj)
    : QDialog(parent), servicio_(servicio), monto_(monto), ya_registrado_(std::move(ya_registrado)) {
    const auto& config = servicio_.config();
    // Without an injected clock the system clock is used. The search window opens before the
    // dialog does: with a margin of 60 seconds and an opening at 12:00:00, desde_ is 11:59:00, so
    // a transfer sent just before is still searched for.
    const InstanteUtc ahora = reloj ? reloj->ahora_utc() : RelojSistema().ahora_utc();
    desde_ = ahora - std::chrono::seconds(config.margen_transferencia_segundos);

    setWindowTitle(QStringLiteral("Cobrar por transferencia (Mercado Pago)"));
    setModal(true);
    setMinimumSize(560, 560);
    aplicar_sombra_modal(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(18);

    auto* importe = etiqueta(q(monto_.to_string()), QStringLiteral("font-size: 56px;"), this);
    importe->setObjectName(QStringLiteral("MontoTotal"));
    layout->addWidget(importe);

    if (!config.alias_cvu.empty()) {
        auto* leyenda = etiqueta(QStringLiteral("Transferí al alias / CVU"),
                                 QStringLiteral("font-size: 16px; font-weight: 600;"), this);
        leyenda->setObjectName(QStringLiteral("LeyendaAliasTransferencia"));
        layout->addWidget(leyenda);
        auto* alias = etiqueta(q(config.alias_cvu),
                               QStringLiteral("font-size: 30px; font-weight: 800; color: #0b4a6f; background: #e0f4fd;"
                                              " border: 2px solid #009ee3; border-radius: 12px; padding: 14px 18px;"),
                               this);
        alias->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(alias);
    } else {
        auto* sin_alias = etiqueta(QStringLiteral("No se configuró un alias/CVU para mostrar."),
                                   QStringLiteral("font-size: 18px;"), this);
        sin_alias->setObjectName(QStringLiteral("SinAliasTransferencia"));
        layout->addWidget(sin_alias);
    }
    layout->addStretch(1);

    spinner_ = new Spinner(QStringLiteral("#009ee3"), 88, this);
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);

    estado_ = etiqueta(QStringLiteral("Esperando transferencia…"), QStringLiteral("font-size: 22px; font-weight: 700;"),
                       this);
    layout->addWidget(estado_);

    detalle_ = new QLabel(this);
    detalle_->setStyleSheet(QStringLiteral("font-size: 17px;"));
    // Rich text is needed for the line breaks and spacing of the confirmation, so whatever is put
    // into this label must be escaped first.
    detalle_->setTextFormat(Qt::RichText);
    detalle_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    detalle_->setWordWrap(true);
    detalle_->hide();
    layout->addWidget(detalle_);
    layout->addStretch(1);

    botones_ = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    botones_->setStyleSheet(QStringLiteral("QPushButton { font-size: 16px; }"));
    connect(botones_, &QDialogButtonBox::rejected, this, &EscucharTransferenciaDialog::reject);
    // The box has no accepting button until a transfer is detected. The id is stored before
    // accept(), so it is already available when the dialog finishes; a cancel after a detection
    // leaves it empty.
    connect(botones_, &QDialogButtonBox::accepted, this, [this] {
        if (!detectada_ || cerrado_) return;
        payment_id_ = q(detectada_->payment_id);
        accept();
    });
    layout->addWidget(botones_);

    // The floor of 500 ms keeps a zero or negative setting from polling without pause: 3 seconds
    // give 3000 ms, 0 gives 500. The first query comes after one full interval, not at once.
    sondeo_.setInterval(std::max(500, config.intervalo_polling_segundos * 1000));
    vencimiento_.setSingleShot(true);
    // A negative limit counts as 0, which expires as soon as the event loop handles the timer.
    vencimiento_.setInterval(std::max(0, config.vencimiento_segundos) * 1000);
    connect(&sondeo_, &QTimer::timeout, this, &EscucharTransferenciaDialog::sondear);
    connect(&vencimiento_, &QTimer::timeout, this, &EscucharTransferenciaDialog::vencer);
    sondeo_.start();
    vencimiento_.start();
    spinner_->start();
}

// Gives two to four lines: a missing name is replaced by a notice, while a missing email or tax id
// drops its line. The texts are not escaped here.
QStringList EscucharTransferenciaDialog::lineas_confirmacion(const TransferenciaRecibida& t) {
    QStringList lineas{QStringLiteral("Monto recibido: ") + q(t.monto.to_string()),
                       QStringLiteral("Nombre: ") + (t.pagador_nombre ? q(*t.pagador_nombre)
                                                                     : QStringLiteral("no informado por Mercado Pago"))};
    if (t.pagador_email) lineas << QStringLiteral("Email: ") + q(*t.pagador_email);
    if (t.pagador_identificacion) lineas << QStringLiteral("CUIL/CUIT: ") + q(*t.pagador_identificacion);
    return lineas;
}

// One polling step. It does nothing once a transfer is held, so a later tick cannot replace the
// one the cashier is looking at.
void EscucharTransferenciaDialog::sondear() {
    if (cerrado_ || detectada_) return;
    try {
        detectada_ = servicio_.buscar_transferencia_aprobada(monto_, desde_, ya_registrado_);
    } catch (const MercadoPagoNoDisponibleError& e) {
        // An unavailable service does not end the wait. Both timers keep running, so the next tick
        // asks again until the time limit; other exceptions are not caught here.
        estado_->setText(QStringLiteral("No se pudo consultar Mercado Pago: ") + q(e.what()) +
                         QStringLiteral(" — reintentando…"));
        return;
    }
    if (!detectada_) return;
    // Stopping before the confirmation also stops the expiry, which gives the cashier unlimited
    // time to decide.
    detener();
    mostrar_confirmacion();
}

void EscucharTransferenciaDialog::mostrar_confirmacion() {
    spinner_->hide();
    estado_->setText(QStringLiteral("Se detectó una transferencia — confirmá los datos:"));
    QStringList escapadas;
    // Each line is escaped before joining, so a payer named "A & <b>" is shown literally while the
    // "<br>" separators still work.
    for (const auto& l : lineas_confirmacion(*detectada_)) escapadas << l.toHtmlEscaped();
    detalle_->setText(QStringLiteral("<div style=\"line-height: 150%;\">") + escapadas.join(QStringLiteral("<br>")) +
                      QStringLiteral("</div>"));
    detalle_->show();
    // Adding the button with the accept role is enough to connect it, because the box emits
    // accepted for that role.
    confirmar_ = botones_->addButton(QStringLiteral("Confirmar cobro"), QDialogButtonBox::AcceptRole);
    confirmar_->setObjectName(QStringLiteral("BotonPrimario"));
    confirmar_->setMinimumWidth(180);
    confirmar_->setDefault(true);
    confirmar_->setFocus();
}

// A detected transfer wins over the time limit, even if the timer fires afterwards.
void EscucharTransferenciaDialog::vencer() {
    if (cerrado_ || detectada_) return;
    detener();
    estado_->setText(QStringLiteral("No se detectó ninguna transferencia a tiempo."));
    QDialog::reject();
}

void EscucharTransferenciaDialog::reject() {
    if (cerrado_) return;
    QDialog::reject();
}

// Can be called again on stopped timers, as happens on expiry: once in vencer() and once more in
// done().
void EscucharTransferenciaDialog::detener() {
    sondeo_.stop();
    vencimiento_.stop();
    spinner_->stop();
}

// Both QDialog::accept() and QDialog::reject() pass through here. The timers stop and cerrado_ is
// set before the base call, so anything that runs while the dialog finishes already finds it
// closed.
void EscucharTransferenciaDialog::done(int resultado) {
    detener();
    cerrado_ = true;
    QDialog::done(resultado);
}

}  // namespace varnel
