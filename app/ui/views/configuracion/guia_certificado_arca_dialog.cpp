/*
 * Builds the static help dialog that walks the user through getting an ARCA certificate. All the
 * work happens in the constructor: it fills a framed box with a plain title and one rich-text
 * label, adds a Close button, and sizes the window last. The dialog reads and stores no settings;
 * the accessors in its class hand out the two labels.
 */
#include "ui/views/configuracion/guia_certificado_arca_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace varnel {

GuiaCertificadoArcaDialog::GuiaCertificadoArcaDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Cómo obtener el certificado de ARCA"));
    auto* caja = new QVBoxLayout(this);
    auto* pasos = new QFrame(this);
    pasos->setObjectName(QStringLiteral("CajaPasos"));
    auto* caja_pasos = new QVBoxLayout(pasos);
    caja_pasos->setContentsMargins(16, 12, 16, 12);
    caja_pasos->setSpacing(4);
    titulo_ = new QLabel(QStringLiteral("¿No tenés certificado todavía? Seguí estos pasos:"), pasos);
    titulo_->setObjectName(QStringLiteral("CajaPasosTitulo"));
    titulo_->setWordWrap(true);
    titulo_->setTextFormat(Qt::PlainText);
    // Each entry becomes one visual line of a single label. The empty string yields two breaks in
    // a row, a blank line that separates the main steps from those for an unauthorised
    // certificate. The step numbers are part of the texts, so inserting a step means renumbering
    // the later ones.
    const QStringList lineas{
        QStringLiteral("1. Generá la clave privada (botón <b>\"Generar clave privada\"</b>) — queda guardada en esta PC."),
        QStringLiteral("2. Generá y descargá el CSR, con el alias que quieras darle al certificado."),
        QStringLiteral("3. Entrá al Administrador de Certificados Digitales de ARCA con tu Clave Fiscal y subí ese CSR."),
        QStringLiteral("4. ARCA te va a dar un archivo <b>.crt</b> para descargar — bajalo a esta PC."),
        QStringLiteral("5. Volvé acá, tocá <b>\"Examinar...\"</b> junto a \"Certificado\" y elegí ese .crt."),
        QStringLiteral("6. Tocá <b>\"Guardar cambios\"</b> y después <b>\"Probar conexión ARCA\"</b> para confirmar que "
                       "quedó bien."),
        QString(),
        QStringLiteral("<b>Si la prueba dice que el certificado no está autorizado:</b>"),
        QStringLiteral("7. En ARCA, entrá a <b>Administrador de Relaciones de Clave Fiscal → Nueva Relación</b>."),
        QStringLiteral("8. Buscá <b>ARCA → WebServices → Facturación Electrónica</b>."),
        QStringLiteral("9. Como representante, elegí el computador fiscal con el alias del certificado y confirmá."),
        QStringLiteral("10. Reintentá la prueba de conexión; la asociación puede demorar unos minutos en tomar efecto."),
    };
    texto_ = new QLabel(lineas.join(QStringLiteral("<br>")), pasos);
    texto_->setObjectName(QStringLiteral("CajaPasosTexto"));
    texto_->setWordWrap(true);
    // The `<b>` and `<br>` marks need rich text; as plain text they would appear literally.
    texto_->setTextFormat(Qt::RichText);
    caja_pasos->addWidget(titulo_);
    caja_pasos->addWidget(texto_);
    caja->addWidget(pasos);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role in Qt, so its click arrives as `rejected`, not `accepted`.
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    caja->addWidget(botones);

    // 720 px wide and as high as the wrapped text needs at that width.
    setFixedWidth(720);
    // The height is asked of the layout after every widget is in it, because wrapped labels trade
    // width for height.
    const int alto = caja->hasHeightForWidth() ? caja->totalHeightForWidth(720) : caja->totalSizeHint().height();
    resize(720, alto);
}

}  // namespace varnel
