/*
 * Sends the log with the user's comment from a worker thread and shows the outcome in the same
 * dialog. enviar() locks the form and starts the job; the result returns through relevo_ to
 * on_terminado(), which unlocks the form for a retry or leaves just a Close button. enviando_ is
 * true between the two and holds back a second send, reject() and closeEvent().
 */
#include "ui/views/nube/envio_soporte_dialog.h"

#include <exception>
#include <utility>

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "domain/exceptions/errores.h"
#include "log/log.h"

namespace varnel {

EnvioSoporteDialog::EnvioSoporteDialog(EnviarASoporte enviar, QWidget* parent, LanzarEnHilo lanzar_en_hilo)
    : QDialog(parent), enviar_(std::move(enviar)), lanzar_(std::move(lanzar_en_hilo)),
      relevo_(std::make_shared<RelevoHilo>(this)) {
    setWindowTitle(QStringLiteral("Envío a soporte"));
    resize(480, 300);

    auto* raiz = new QVBoxLayout(this);
    auto* explicacion = new QLabel(
        QStringLiteral("Se va a enviar el registro de actividad (log) de esta PC al equipo de soporte de Varnel. "
                       "Contanos qué pasó para que lo revisemos más rápido."),
        this);
    explicacion->setWordWrap(true);
    raiz->addWidget(explicacion);

    comentario_ = new QPlainTextEdit(this);
    comentario_->setPlaceholderText(
        QStringLiteral("Ej.: desde ayer no puedo emitir facturas, me aparece un error al cobrar"));
    raiz->addWidget(comentario_, 1);

    estado_ = new QLabel(this);
    estado_->setTextFormat(Qt::PlainText);
    estado_->setWordWrap(true);
    raiz->addWidget(estado_);

    botones_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Enviar"));
    connect(botones_, &QDialogButtonBox::accepted, this, &EnvioSoporteDialog::enviar);
    connect(botones_, &QDialogButtonBox::rejected, this, &EnvioSoporteDialog::reject);
    raiz->addWidget(botones_);
}

// Jobs carry a bare pointer to this dialog, so the hand-off is cut before the members go; a later
// delivery would call into a destroyed object.
EnvioSoporteDialog::~EnvioSoporteDialog() { relevo_->soltar(); }

void EnvioSoporteDialog::enviar() {
    if (enviando_) return;
    enviando_ = true;
    botones_->setEnabled(false);
    comentario_->setReadOnly(true);
    estado_->setText(QStringLiteral("Enviando…"));
    // The comment is read here because widgets belong to the interface thread. The worker merely
    // carries `dialogo` along for the delivery to use.
    auto trabajo = [enviar = enviar_, comentario = comentario_->toPlainText().trimmed().toStdString(),
                    relevo = relevo_, dialogo = this] {
        QString error;
        std::optional<int64_t> ticket;
        try {
            ticket = enviar(comentario);
        } catch (const DomainError& e) {
            // This message reaches the user unchanged; the other failures are logged and shown as
            // a general text.
            error = QString::fromStdString(e.what());
        } catch (const std::exception& e) {
            log_excepcion(e, "Falló el envío del log a soporte");
            error = QStringLiteral("No se pudo enviar. Reintentá en unos minutos.");
        } catch (...) {
            log_error("Falló el envío del log a soporte");
            error = QStringLiteral("No se pudo enviar. Reintentá en unos minutos.");
        }
        relevo->entregar([dialogo, error, ticket] { dialogo->on_terminado(error, ticket); });
    };
    if (lanzar_) lanzar_(std::move(trabajo)); else lanzar_hilo_desprendido(std::move(trabajo));
}

void EnvioSoporteDialog::on_terminado(const QString& error, std::optional<int64_t> ticket) {
    enviando_ = false;
    if (!error.isEmpty()) {
        // The typed comment is kept, so a retry can send it again or corrected.
        estado_->setText(error);
        comentario_->setReadOnly(false);
        botones_->setEnabled(true);
        return;
    }
    // Ticket 0 counts as none: 27 shows "#27", while 0 or no value shows the plain receipt.
    if (ticket && *ticket != 0) {
        estado_->setText(QStringLiteral("Listo: se abrió el ticket #%1. Podés seguirlo desde el portal web.").arg(*ticket));
    } else {
        estado_->setText(QStringLiteral("Listo: soporte recibió el log de esta PC."));
    }
    // The box keeps its connections when its buttons go, so Close still reaches reject(), which
    // now lets the dialog close.
    botones_->clear();
    botones_->setStandardButtons(QDialogButtonBox::Close);
    botones_->setEnabled(true);
}

void EnvioSoporteDialog::reject() {
    if (enviando_) return;
    QDialog::reject();
}

void EnvioSoporteDialog::closeEvent(QCloseEvent* evento) {
    if (enviando_) {
        // A close event starts out accepted, so returning without this would let the window close
        // during the upload.
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

}  // namespace varnel
