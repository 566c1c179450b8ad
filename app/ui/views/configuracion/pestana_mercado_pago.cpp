/*
 * Shows the Mercado Pago settings under a help text with links, and moves a MercadoPagoConfig in
 * through cargar() and out through datos(). The detect and search buttons emit the token now in
 * the field; the answers come back through mostrar_user_id_detectado() and
 * mostrar_pos_id_detectado(), which only fill their fields. Saving and testing are signals too, so
 * the tab makes no network call itself. The loaded section is kept in cargada_ as the base for
 * datos().
 */
#include "ui/views/configuracion/pestana_mercado_pago.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/mensajes.h"
#include "ui/views/configuracion/piezas_configuracion.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {

namespace {

std::string recortado(const QLineEdit* campo) { return campo->text().trimmed().toStdString(); }
QString q(const std::string& texto) { return QString::fromStdString(texto); }

// Joins the site and the path with nothing between them, so ruta must begin with a slash, as in
// "/qr". The three values are replaced in a single pass, so a percent sign inside one is not taken
// for a marker. texto goes in as markup, without escaping.
QString enlace(const QString& ruta, const QString& texto) {
    return QStringLiteral("<a href=\"%1%2\" style=\"color:#16a34a; font-weight:bold; text-decoration:none;\">%3</a>")
        .arg(texto_utf8(SITIO_MERCADO_PAGO), ruta, texto);
}

// Assembles one HTML fragment: the list opened in the first piece is closed in the last list item,
// so pieces must be moved with care. It quotes the labels of the "Detectar" and "Buscar…" buttons
// made below, which should change together with it.
QString texto_ayuda() {
    return QStringLiteral("<b>¿Dónde consigo estos datos?</b><ul style=\"margin-left:-20px;\">") +
           QStringLiteral("<li><b>Access Token:</b> entrá al ") +
           enlace(QStringLiteral("/developers/panel"), QStringLiteral("panel de desarrolladores de Mercado Pago")) +
           QStringLiteral(" → Tus integraciones → elegí (o creá) una aplicación de tipo <b>Pagos presenciales</b> → "
                          "pestaña Credenciales de producción. No es el \"Client ID/Client Secret\" que aparece al "
                          "lado: ese identifica a la aplicación, no a tu cuenta.</li>") +
           QStringLiteral("<li><b>User ID y POS ID:</b> pegá el Access Token de arriba y usá los botones "
                          "\"Detectar\" y \"Buscar…\" de cada campo; no hace falta buscarlos a mano.</li>") +
           QStringLiteral("<li><b>Imagen del QR fijo:</b> se descarga desde ") +
           enlace(QStringLiteral("/qr"), QStringLiteral("Tu negocio → Cobrar con QR")) +
           QStringLiteral(" y la usa la forma de pago \"Mercado Pago\".</li>") +
           QStringLiteral("<li><b>Alias/CVU y tolerancia:</b> solo los usa la forma de pago \"Transferencia Mercado "
                          "Pago\" (el cliente transfiere directo, sin escanear nada, y el sistema encuentra esa "
                          "transferencia por su monto).</li></ul>") +
           QStringLiteral("<span style=\"color:#64748b;\">Si Mercado Pago cambió de lugar estas opciones, buscá "
                          "\"credenciales\" o \"cobrar con QR\" dentro de tu cuenta.</span>");
}

}  // namespace

PestanaMercadoPago::PestanaMercadoPago(QWidget* parent) : QWidget(parent) {
    auto [tarjeta, caja] = tarjeta_de_pestana(this);
    auto* form = formulario_configuracion();
    caja->addLayout(form);

    ayuda_ = new QLabel(texto_ayuda(), tarjeta);
    ayuda_->setObjectName(QStringLiteral("AyudaMercadoPago"));
    ayuda_->setTextFormat(Qt::RichText);
    ayuda_->setWordWrap(true);
    // Makes the label open links in the system browser instead of emitting linkActivated. The
    // interaction flags on the next line let links be followed with the mouse or the keyboard and
    // the text be selected.
    ayuda_->setOpenExternalLinks(true);
    ayuda_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    form->addRow(ayuda_);

    habilitada_ = new QCheckBox(QStringLiteral("Cobrar con Mercado Pago (QR dinámico)"), tarjeta);
    form->addRow(QString(), habilitada_);
    token_ = new QLineEdit(tarjeta);
    // Hides the characters on screen only; text() still returns the real token, which the handlers
    // and datos() rely on.
    token_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Access Token"), token_);
    user_id_ = new QLineEdit(tarjeta);
    detectar_ = new QPushButton(QStringLiteral("Detectar"), tarjeta);
    form->addRow(QStringLiteral("User ID (collector)"), en_fila({user_id_, detectar_}, tarjeta));
    pos_id_ = new QLineEdit(tarjeta);
    buscar_ = new QPushButton(QStringLiteral("Buscar…"), tarjeta);
    form->addRow(QStringLiteral("POS ID"), en_fila({pos_id_, buscar_}, tarjeta));
    qr_ = new QLineEdit(tarjeta);
    elegir_qr_ = new QPushButton(QStringLiteral("Elegir imagen…"), tarjeta);
    form->addRow(QStringLiteral("Imagen del QR fijo"), en_fila({qr_, elegir_qr_}, tarjeta));
    alias_ = new QLineEdit(tarjeta);
    alias_->setPlaceholderText(QStringLiteral("Opcional — se le muestra al cajero al cobrar"));
    form->addRow(QStringLiteral("Alias/CVU (transferencia)"), alias_);
    // Takes the default tolerance from a default-built section, so the number is not repeated here
    // and cannot drift from the configuration's own.
    tolerancia_ = new SpinDecimal(Decimal(0), Decimal("100.0"), 1, Decimal("0.5"), MercadoPagoConfig{}.tolerancia_transferencia_pct,
                                  tarjeta);
    tolerancia_->setToolTip(QStringLiteral(
        "Diferencia de monto que se acepta al validar una transferencia recibida (0% = exige el monto exacto)."));
    form->addRow(QStringLiteral("Tolerancia de monto (transferencia)"),
                 en_fila({tolerancia_, new QLabel(QStringLiteral("%"), tarjeta)}, tarjeta, true));

    guardar_ = boton_guardar_cambios(tarjeta);
    form->addRow(en_fila({guardar_}, tarjeta, true));
    probar_ = new QPushButton(QStringLiteral("Probar conexión"), tarjeta);
    resultado_ = campo_resultado_prueba(tarjeta);
    form->addRow(en_fila({probar_, resultado_}, tarjeta));

    connect(detectar_, &QPushButton::clicked, this,
            [this] { emit detectar_mercado_pago_user_id(token_->text().trimmed()); });
    connect(buscar_, &QPushButton::clicked, this,
            [this] { emit buscar_puntos_venta_mercado_pago(token_->text().trimmed()); });
    connect(elegir_qr_, &QPushButton::clicked, this, [this] {
        const auto ruta = mensajes().elegir_archivo_abrir(this, QStringLiteral("Elegir imagen del QR"),
                                                          QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp *.gif)"));
        // Cancelling gives no path and leaves the current image in place.
        if (ruta && !ruta->isEmpty()) qr_->setText(*ruta);
    });
    connect(guardar_, &QPushButton::clicked, this, [this] { emit guardar_mercado_pago(datos()); });
    connect(probar_, &QPushButton::clicked, this, &PestanaMercadoPago::probar_mercado_pago);

    // Must follow the creation of the widgets, since cargar() writes to them. It passes the member
    // to itself, which puts the default section on screen until another is loaded.
    cargar(cargada_);
}

void PestanaMercadoPago::cargar(const MercadoPagoConfig& datos) {
    // Keeps the whole section, including values that no field displays.
    cargada_ = datos;
    habilitada_->setChecked(datos.habilitada);
    token_->setText(q(datos.access_token));
    user_id_->setText(q(datos.user_id));
    pos_id_->setText(q(datos.external_pos_id));
    qr_->setText(q(datos.qr_imagen_path));
    alias_->setText(q(datos.alias_cvu));
    tolerancia_->establecer_valor(datos.tolerancia_transferencia_pct);
}

// The detected ID replaces what was typed but is not stored until the user saves.
void PestanaMercadoPago::mostrar_user_id_detectado(const QString& user_id) { user_id_->setText(user_id); }

void PestanaMercadoPago::mostrar_pos_id_detectado(const QString& external_id) { pos_id_->setText(external_id); }

MercadoPagoConfig PestanaMercadoPago::datos() const {
    // Copies the loaded section first so that values without a field survive a save.
    MercadoPagoConfig d = cargada_;
    d.habilitada = habilitada_->isChecked();
    // Trimmed as in the detect and search handlers, so the stored token is the same text those
    // buttons send.
    d.access_token = recortado(token_);
    d.user_id = recortado(user_id_);
    d.external_pos_id = recortado(pos_id_);
    d.qr_imagen_path = recortado(qr_);
    d.alias_cvu = recortado(alias_);
    d.tolerancia_transferencia_pct = tolerancia_->valor();
    return d;
}

}  // namespace varnel
