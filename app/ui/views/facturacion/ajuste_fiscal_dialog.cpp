/*
 * Asks for an amount and a reason and has a fiscal note issued through the function given to the
 * constructor. The first valid press freezes the input in datos_, together with an identifier made
 * once per dialog; later presses send that same data again, so a retry continues one operation and
 * does not start another. The job runs through lanzar() and reports back through the relay with
 * two signals, informado and then terminado. Once a note is authorised, the dialog accepts no
 * further press.
 */
#include "ui/views/facturacion/ajuste_fiscal_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "domain/arca/nota_fiscal.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/security/generador_uuid.h"
#include "ui/resources/sombra_modal.h"

namespace varnel {

namespace {

QString q(const std::string& t) { return QString::fromStdString(t); }

}  // namespace

// A fixed amount means the cancellation of a whole invoice and decides the title before `clase` is
// looked at. `clase` affects nothing but the title and is not stored; the kind of note depends on
// the `emitir` function that the caller passes. uuid_ is created here and not in emitir(), so that
// it stays the same across retries.
AjusteFiscalDialog::AjusteFiscalDialog(std::string original, std::string clase, EmitirAjusteFiscal emitir,
                                       QWidget* parent, std::optional<QString> resumen,
                                       std::optional<Decimal> importe_fijo)
    : DialogoConTrabajador(parent), original_(std::move(original)), emitir_(std::move(emitir)),
      uuid_(GeneradorUuid().uuid_v4()) {
    if (importe_fijo) {
        setWindowTitle(QStringLiteral("Anular factura mediante nota de crédito"));
    } else if (clase == "debito") {
        setWindowTitle(QStringLiteral("Cargo · Nota de débito"));
    } else {
        setWindowTitle(QStringLiteral("Bonificación · Nota de crédito"));
    }
    setModal(true);
    setMinimumWidth(520);
    aplicar_sombra_modal(this);

    auto* layout = new QVBoxLayout(this);
    auto* cabecera = new QLabel(resumen ? *resumen : QStringLiteral("Operación original: ") + q(original_), this);
    cabecera->setTextFormat(Qt::PlainText);
    cabecera->setWordWrap(true);
    layout->addWidget(cabecera);
    auto* aviso = new QLabel(QStringLiteral("Ajuste monetario proporcional a los impuestos originales. "
                                            "No registra devoluciones físicas ni reintegros de dinero."),
                             this);
    aviso->setObjectName(QStringLiteral("Etiqueta"));
    aviso->setWordWrap(true);
    layout->addWidget(aviso);

    auto* formulario = new QFormLayout();
    importe_ = new QLineEdit(this);
    importe_->setPlaceholderText(QStringLiteral("Ej.: 1250,50"));
    // The fixed amount is written into the field with two decimals and locked; emitir() reads it
    // back from the text like a typed one.
    if (importe_fijo) {
        importe_->setText(q(importe_fijo->cuantizar(2).to_string()));
        importe_->setReadOnly(true);
    }
    formulario->addRow(QStringLiteral("Importe total"), importe_);
    motivo_ = new QLineEdit(this);
    motivo_->setMaxLength(500);
    formulario->addRow(QStringLiteral("Motivo"), motivo_);
    layout->addLayout(formulario);

    estado_ = new QLabel(QStringLiteral("Se solicitará autorización a ARCA al emitir."), this);
    estado_->setObjectName(QStringLiteral("Etiqueta"));
    estado_->setTextFormat(Qt::PlainText);  // carries the agency's answers
    estado_->setWordWrap(true);
    layout->addWidget(estado_);

    boton_ = new QPushButton(QStringLiteral("Emitir nota"), this);
    // Keeps Enter in one of the fields from pressing the button, so issuing takes a deliberate
    // click.
    boton_->setAutoDefault(false);
    layout->addWidget(boton_);
    connect(boton_, &QPushButton::clicked, this, &AjusteFiscalDialog::emitir);
    connect(this, &AjusteFiscalDialog::informado, this, &AjusteFiscalDialog::on_informado);
    connect(this, &AjusteFiscalDialog::terminado, this, &AjusteFiscalDialog::on_terminado);
}

void AjusteFiscalDialog::emitir() {
    // Ignores a press after authorisation or while a job is running, so two requests from this
    // dialog do not overlap.
    if (autorizada_ || trabajando()) return;
    // Runs until the input has been accepted once. The early returns leave datos_ empty and the
    // fields editable, so the user can correct the input; after that the fields are not read
    // again.
    if (!datos_) {
        Decimal importe;
        try {
            // The decimal comma becomes a point before parsing: "1250,50" is read as "1250.50".
            // Text that monto_decimal rejects with a DomainError ends as a message in the status
            // line.
            importe = monto_decimal(importe_->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toStdString());
        } catch (const DomainError& e) {
            estado_->setText(q(e.mensaje()));
            return;
        }
        const QString motivo = motivo_->text().trimmed();
        // A reason made of blanks counts as empty, because it was trimmed above.
        if (importe.es_cero() || motivo.isEmpty()) {
            estado_->setText(QStringLiteral("Ingresá un importe positivo y un motivo."));
            return;
        }
        datos_ = DatosAjuste{original_, importe, motivo.toStdString(), uuid_};
    }
    // The fields are locked because a retry uses datos_; an edit made now would show values that
    // are not the ones sent.
    importe_->setReadOnly(true);
    motivo_->setReadOnly(true);
    boton_->setEnabled(false);
    estado_->setText(QStringLiteral("Procesando la misma operación fiscal…"));

    // The job works on its own copies of the function and the data. It does not touch the widgets:
    // `dialogo` is used just inside the functions handed to the relay.
    auto trabajo = [emitir = emitir_, datos = *datos_, relevo = relevo(), dialogo = this] {
        QString mensaje;
        bool autorizada = false;
        try {
            const auto& [clave, importe, motivo, uuid] = datos;
            const ResultadoAutorizacion r = emitir(clave, importe.to_string(), motivo, uuid);
            mensaje = QStringLiteral("Nota autorizada Nº ") +
                      (r.numero_comprobante ? QString::number(*r.numero_comprobante) : QString()) +
                      QStringLiteral(" · CAE ") + q(r.cae);
            autorizada = true;
        } catch (const DomainError& e) {
            mensaje = q(e.mensaje());
        } catch (...) {
            mensaje = QStringLiteral("No se pudo confirmar el resultado. Consultá esta operación.");
        }
        // The order matters: on_informado stores autorizada_, and on_terminado reads it to choose
        // the button's state. The other way round, an authorised note would offer the retry
        // button.
        relevo->entregar([dialogo, mensaje, autorizada] { emit dialogo->informado(mensaje, autorizada); });
        relevo->entregar([dialogo] { emit dialogo->terminado(); });
    };
    lanzar(std::move(trabajo));
}

void AjusteFiscalDialog::on_informado(const QString& mensaje, bool autorizada) {
    autorizada_ = autorizada;
    estado_->setText(mensaje);
}

void AjusteFiscalDialog::on_terminado() {
    terminar();
    if (autorizada_) {
        boton_->setText(QStringLiteral("Autorizada"));
        boton_->setEnabled(false);
    } else {
        // The next press finds datos_ filled and sends the same original, amount, reason and
        // identifier again.
        boton_->setText(QStringLiteral("Consultar / continuar esta operación"));
        boton_->setEnabled(true);
    }
}

}  // namespace varnel
