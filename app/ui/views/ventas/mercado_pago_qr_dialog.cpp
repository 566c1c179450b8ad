/*
 * Runs one QR charge from inside the constructor and then drives the dialog with two timers.
 * iniciar_cobro creates the order and starts both; a poll tick goes to sondear and the single
 * expiry tick to vencer. Endings meet in done, reached through accept or rechazar, where the
 * timers stop and cerrado_ turns late ticks and repeated cancels into no-ops. The two order flags
 * decide whether closing still has something to query and cancel, and payment_id_ is set before
 * accept so that the caller finds it.
 */
#include "ui/views/ventas/mercado_pago_qr_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "domain/exceptions/errores.h"
#include "services/mercado_pago_service.h"
#include "ui/resources/sombra_modal.h"

namespace varnel {

namespace {

QString q(const std::string& t) { return QString::fromStdString(t); }

}  // namespace

MercadoPagoQrDialog::MercadoPagoQrDialog(const Dinero& monto, MercadoPagoService& servicio, QWidget* parent)
    : QDialog(parent), servicio_(servicio), monto_(monto) {
    setWindowTitle(QStringLiteral("Cobrar con Mercado Pago"));
    setModal(true);
    setMinimumSize(360, 420);
    aplicar_sombra_modal(this);

    auto* layout = new QVBoxLayout(this);
    auto* importe = new QLabel(q(monto_.to_string()), this);
    importe->setObjectName(QStringLiteral("MontoTotal"));
    importe->setAlignment(Qt::AlignCenter);
    layout->addWidget(importe);

    imagen_ = new QLabel(this);
    imagen_->setTextFormat(Qt::PlainText);
    imagen_->setAlignment(Qt::AlignCenter);
    imagen_->setMinimumHeight(240);
    imagen_->setWordWrap(true);
    imagen_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(imagen_, 1);

    estado_ = new QLabel(QStringLiteral("Iniciando cobro…"), this);
    estado_->setObjectName(QStringLiteral("Etiqueta"));
    estado_->setTextFormat(Qt::PlainText);  // carries the provider's answers
    estado_->setAlignment(Qt::AlignCenter);
    estado_->setWordWrap(true);
    layout->addWidget(estado_);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(botones, &QDialogButtonBox::rejected, this, &MercadoPagoQrDialog::reject);
    layout->addWidget(botones);

    // Polls come no faster than twice a second: a setting of 0 gives max(500, 0) = 500 ms, a
    // setting of 3 gives 3000 ms.
    sondeo_.setInterval(std::max(500, servicio_.config().intervalo_polling_segundos * 1000));
    vencimiento_.setSingleShot(true);
    // Negative settings are cut before the multiplication: -5 gives 0 ms, which expires as soon as
    // the event loop runs, and 120 gives 120000 ms.
    vencimiento_.setInterval(std::max(0, servicio_.config().vencimiento_segundos) * 1000);
    connect(&sondeo_, &QTimer::timeout, this, &MercadoPagoQrDialog::sondear);
    connect(&vencimiento_, &QTimer::timeout, this, &MercadoPagoQrDialog::vencer);

    // Comes last because it writes on both labels and starts timers that need their intervals and
    // slots in place.
    iniciar_cobro();
}

void MercadoPagoQrDialog::iniciar_cobro() {
    try {
        referencia_ = servicio_.nueva_referencia();
        servicio_.crear_cobro_qr(monto_, "Cobro " + monto_.to_string(), referencia_);
    } catch (const MercadoPagoSinRespuestaError& e) {
        // Without an answer the order may exist, so rechazar must still query and cancel it. An
        // empty reference means the failure came before there was anything to ask about. Neither
        // timer has started, and the dialog stays open with the error until it is cancelled.
        orden_incierta_ = !referencia_.empty();
        estado_->setText(QStringLiteral("No se pudo iniciar el cobro: ") + q(e.what()));
        return;
    } catch (const MercadoPagoNoDisponibleError& e) {
        estado_->setText(QStringLiteral("No se pudo iniciar el cobro: ") + q(e.what()));
        return;
    }
    orden_creada_ = true;
    const auto& ruta = servicio_.config().qr_imagen_path;
    // An unset path and a file that cannot be loaded both leave qr_ null and show the text; the
    // wait goes on either way, since the order already exists.
    if (!ruta.empty()) qr_.load(q(ruta));
    if (qr_.isNull()) {
        imagen_->setText(
            QStringLiteral("No se configuró la imagen del QR de Mercado Pago (mercado_pago.qr_imagen_path en config.yaml)."));
    } else {
        mostrar_imagen();
    }
    estado_->setText(QStringLiteral("Esperando pago…"));
    sondeo_.start();
    vencimiento_.start();
}

void MercadoPagoQrDialog::mostrar_imagen() {
    if (qr_.isNull()) return;
    // Scales from the kept original, not from the picture on show, so repeated resizing does not
    // degrade it. A 500 x 500 image in a 340 x 240 label becomes 240 x 240.
    imagen_->setPixmap(qr_.scaled(imagen_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void MercadoPagoQrDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    mostrar_imagen();
}

void MercadoPagoQrDialog::sondear() {
    if (cerrado_ || !orden_creada_) return;
    std::pair<EstadoPagoMercadoPago, std::optional<std::string>> respuesta;
    try {
        respuesta = servicio_.consultar_estado(referencia_);
    } catch (const MercadoPagoNoDisponibleError& e) {
        // A failed query decides nothing: the timers keep running and the next tick asks again,
        // until the expiry ends the wait.
        estado_->setText(QStringLiteral("No se pudo consultar el estado: ") + q(e.what()) +
                         QStringLiteral(" — reintentando…"));
        return;
    }
    switch (respuesta.first) {
        case EstadoPagoMercadoPago::APROBADO:
            payment_id_ = q(respuesta.second.value_or(""));
            detener();
            accept();
            return;
        case EstadoPagoMercadoPago::RECHAZADO:
        case EstadoPagoMercadoPago::CANCELADO:
            detener();
            estado_->setText(QStringLiteral("El pago fue rechazado o cancelado."));
            // The state was read just now, so no second query is asked for; orden_creada_ still
            // makes rechazar cancel the reference.
            rechazar(false);
            return;
        case EstadoPagoMercadoPago::PENDIENTE:
            return;
    }
}

void MercadoPagoQrDialog::vencer() {
    if (cerrado_) return;
    detener();
    estado_->setText(QStringLiteral("El QR venció sin recibir el pago."));
    rechazar(true);
}

void MercadoPagoQrDialog::reject() {
    if (cerrado_) return;
    rechazar(true);
}

void MercadoPagoQrDialog::rechazar(bool ultima_consulta) {
    detener();
    const bool puede_existir = (orden_creada_ || orden_incierta_) && payment_id_.isEmpty();
    if (ultima_consulta && puede_existir) {
        try {
            const auto [estado, id] = servicio_.consultar_estado(referencia_);
            if (estado == EstadoPagoMercadoPago::APROBADO) {
                payment_id_ = q(id.value_or(""));
                accept();
                return;
            }
        } catch (const MercadoPagoNoDisponibleError&) {
            // Nothing more can be learnt now.
        }
    }
    if (puede_existir) servicio_.cancelar(referencia_);
    // The qualified call avoids entering the override, which would run rechazar again. The base
    // ends in the virtual done, so the closing below still runs.
    QDialog::reject();
}

void MercadoPagoQrDialog::detener() {
    sondeo_.stop();
    vencimiento_.stop();
}

void MercadoPagoQrDialog::done(int resultado) {
    detener();
    cerrado_ = true;
    QDialog::done(resultado);
}

}  // namespace varnel
