/*
 * Builds the sign-in window from a card with title and fields above a footer with logo and system
 * details. `armar_pantalla_ingreso` makes the frame and returns the card's layout, which LoginView
 * then fills. The view verifies no credentials itself: it emits the typed values, and separate
 * calls show the loading state, report an error or prefill the fields. The footer logo repaints
 * itself when the palette or style changes.
 */
#include "ui/views/acceso/login_view.h"

#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QSysInfo>
#include <QVBoxLayout>

#ifndef Q_OS_WIN
#include <sys/utsname.h>
#endif

#include "ui/resources/iconos.h"
#include "ui/resources/recursos.h"
#include "ui/resources/tema.h"

namespace varnel {

namespace {

// Windows gives its product version; elsewhere `uname` supplies the system name and release, with
// Qt's kernel data as the fallback if that call fails.
QString sistema_y_version() {
#ifdef Q_OS_WIN
    return QStringLiteral("Windows ") + QSysInfo::productVersion();
#else
    utsname u{};
    if (uname(&u) == 0) return QString::fromLocal8Bit(u.sysname) + u' ' + QString::fromLocal8Bit(u.release);
    return QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion();
#endif
}

// The horizontal logo of the footer with its lettering ("#1d1e1d") drawn in the label's own
// text colour, so that it stays readable on the dark background too.
class LogoPie : public QLabel {
public:
    static constexpr int ALTO_LOGO = 20;

    explicit LogoPie(QWidget* parent) : QLabel(parent) {
        setObjectName(QStringLiteral("LogoPie"));
        setAlignment(Qt::AlignCenter);
        // Scaled once to its painted height; the recolouring then runs over that small image.
        original_ = imagen_recurso(ruta_recurso(QString::fromLatin1(RECURSO_LOGO_HORIZONTAL)))
                        .scaledToHeight(ALTO_LOGO, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32);
        redibujar();
    }

protected:
    void changeEvent(QEvent* evento) override {
        QLabel::changeEvent(evento);
        // A switch between light and dark mode can change the text colour after construction, so
        // the logo is checked again on these events.
        if (evento->type() == QEvent::PaletteChange || evento->type() == QEvent::StyleChange) redibujar();
    }

private:
    void redibujar() {
        // If the image could not be loaded, the label stays empty.
        if (original_.isNull()) return;
        const QColor letras = palette().color(QPalette::WindowText);
        // Skips the pixel work when the event left the text colour as it was. `pintado_` starts as
        // an invalid colour, so the first call does draw.
        if (letras == pintado_) return;
        pintado_ = letras;
        // Each drawing starts from the untouched original. Recolouring the previous result would
        // fail after light lettering, whose pixels no longer pass the darkness test below.
        QImage imagen = original_;
        const int ancho = imagen.width();
        for (int y = 0; y < imagen.height(); ++y) {
            // Reading a row as QRgb relies on the 32-bit format set in the constructor. `scanLine`
            // detaches the copy, so `original_` keeps its pixels.
            auto* fila = reinterpret_cast<QRgb*>(imagen.scanLine(y));
            for (int x = 0; x < ancho; ++x) {
                const QRgb p = fila[x];
                // The lettering is (29, 30, 29), below 64 in all three channels; a pixel with one
                // channel at 64 or more keeps its colour. Alpha is preserved so that smoothed
                // edges stay soft.
                if (qAlpha(p) > 0 && qRed(p) < 64 && qGreen(p) < 64 && qBlue(p) < 64) {
                    fila[x] = qRgba(letras.red(), letras.green(), letras.blue(), qAlpha(p));
                }
            }
        }
        setPixmap(QPixmap::fromImage(imagen));
    }

    QImage original_;
    QColor pintado_;
};

}  // namespace

// `VARNEL_VERSION` must be defined as a string literal, because QStringLiteral builds the text at
// compile time.
QString linea_informacion_ingreso() {
    return QStringLiteral("v") + QStringLiteral(VARNEL_VERSION) + QStringLiteral(" · ") + sistema_y_version() +
           QStringLiteral(" · ") + QSysInfo::machineHostName();
}

QLabel* crear_titulo_ingreso(const QString& logo_path, QWidget* parent) {
    auto* titulo = new QLabel(parent);
    titulo->setAlignment(Qt::AlignCenter);
    QPixmap logo;
    // An empty path skips loading and an unreadable file leaves the pixmap null; both cases end in
    // the text title.
    if (!logo_path.isEmpty()) logo.load(logo_path);
    if (!logo.isNull()) {
        titulo->setPixmap(logo.scaledToHeight(64, Qt::SmoothTransformation));
    } else {
        titulo->setText(QStringLiteral("Varnel"));
        titulo->setObjectName(QStringLiteral("TituloModulo"));
        titulo->setStyleSheet(QStringLiteral("font-size: 24px;"));
    }
    return titulo;
}

QWidget* crear_pie_ingreso(QWidget* parent) {
    auto* pie = new QWidget(parent);
    auto* caja = new QVBoxLayout(pie);
    caja->setContentsMargins(0, 16, 0, 0);
    caja->setSpacing(4);
    caja->setAlignment(Qt::AlignCenter);

    // Must come before the logo, whose constructor reads its image from the resources at once.
    asegurar_recursos();
    caja->addWidget(new LogoPie(pie), 0, Qt::AlignCenter);

    auto* info = new QLabel(linea_informacion_ingreso(), pie);
    info->setObjectName(QStringLiteral("PieLogin"));
    info->setAlignment(Qt::AlignCenter);
    caja->addWidget(info, 0, Qt::AlignCenter);
    return pie;
}

QLabel* crear_linea_error_ingreso(QWidget* parent) {
    auto* error = new QLabel(parent);
    error->setObjectName(QStringLiteral("ErrorLogin"));
    error->setAlignment(Qt::AlignCenter);
    error->setWordWrap(true);
    return error;
}

// Returns the card's inner layout, already holding the title, so widgets the caller adds appear
// below it. The window must not have a layout yet, since this installs the outer one.
QVBoxLayout* armar_pantalla_ingreso(QWidget* ventana, const QString& titulo_ventana, QSize tamano,
                                    const QString& logo_path) {
    ventana->setWindowTitle(titulo_ventana);
    ventana->resize(tamano);
    // The whole window takes the style sheet's background (dark in dark mode), not only its card.
    ventana->setObjectName(QStringLiteral("VentanaIngreso"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    ventana->setAttribute(Qt::WA_StyledBackground, true);

    auto* exterior = new QVBoxLayout(ventana);
    exterior->setAlignment(Qt::AlignCenter);
    exterior->setContentsMargins(32, 32, 32, 32);

    auto* card = new QFrame(ventana);
    card->setProperty("card", QStringLiteral("true"));
    auto* caja = new QVBoxLayout(card);
    caja->setContentsMargins(32, 32, 32, 32);
    caja->setSpacing(12);
    caja->addWidget(crear_titulo_ingreso(logo_path, card));

    exterior->addWidget(card);
    exterior->addWidget(crear_pie_ingreso(ventana));
    return caja;
}

LoginView::LoginView(QWidget* parent, const QString& logo_path, const QString& color_principal)
    : QWidget(parent) {
    QVBoxLayout* caja =
        armar_pantalla_ingreso(this, QStringLiteral("Varnel — Iniciar sesión"), QSize(400, 380), logo_path);
    // The layout was installed on the card, so its parent widget is the card, used below as the
    // parent of the fields.
    QWidget* card = caja->parentWidget();
    caja->addSpacing(8);

    usuario_ = new QLineEdit(card);
    usuario_->setPlaceholderText(QStringLiteral("Usuario"));
    caja->addWidget(usuario_);

    password_ = new QLineEdit(card);
    password_->setPlaceholderText(QStringLiteral("Contraseña"));
    password_->setEchoMode(QLineEdit::Password);
    caja->addWidget(password_);

    recordar_ = new QCheckBox(QStringLiteral("Recordar contraseña"), card);
    caja->addWidget(recordar_);

    ingresar_ = new QPushButton(icon("login"), QStringLiteral("Ingresar"), card);
    ingresar_->setObjectName(QStringLiteral("BotonPrimario"));
    ingresar_->setAutoDefault(true);  // Enter or Return while focused clicks it
    caja->addWidget(ingresar_);

    error_ = crear_linea_error_ingreso(card);
    caja->addWidget(error_);

    reinicio_ = new QPushButton(QStringLiteral("¿Problemas para ingresar? Reiniciar instalación"), card);
    reinicio_->setObjectName(QStringLiteral("EnlaceSutil"));
    reinicio_->setFlat(true);
    // Enter does not click this button while it has the focus, unlike the sign-in button above.
    reinicio_->setAutoDefault(false);
    reinicio_->setCursor(Qt::PointingHandCursor);
    caja->addWidget(reinicio_);

    // The overlay belongs to the window rather than the card. An empty or unknown colour still
    // gives a usable one, as `obtener_tema` falls back to the default preset.
    carga_ = new SpinnerOverlay(this, QStringLiteral("Ingresando…"), obtener_tema(color_principal).primario);

    // Enter in the password field and a click on the button share one path, so both send the same
    // values.
    connect(password_, &QLineEdit::returnPressed, this, &LoginView::enviar);
    connect(ingresar_, &QPushButton::clicked, this, &LoginView::enviar);
    connect(reinicio_, &QPushButton::clicked, this, &LoginView::reiniciar_solicitado);

    usuario_->setFocus();
}

// Outer spaces are removed from the user name only; in a password they may be significant, so it
// goes out as typed.
void LoginView::enviar() { emit intento_login(usuario_->text().trimmed(), password_->text()); }

// Clears the previous attempt's message and disables the button until `terminar_carga`, which has
// to follow on success and failure alike for the form to be usable again.
void LoginView::iniciar_carga() {
    error_->clear();
    ingresar_->setEnabled(false);
    carga_->mostrar();
}

void LoginView::terminar_carga() {
    carga_->ocultar();
    ingresar_->setEnabled(true);
}

// The user name stays, so only the password has to be typed again. This does not end the loading
// state.
void LoginView::mostrar_error(const QString& mensaje) {
    error_->setText(mensaje);
    password_->clear();
    password_->setFocus();
}

void LoginView::precargar_usuario(const QString& username) {
    usuario_->setText(username);
    password_->setFocus();
}

// Ticks the remember box along with the text and leaves the focus on the button, so Enter signs in
// directly. When both fields are prefilled, call this after `precargar_usuario`: each moves the
// focus and the last one wins.
void LoginView::precargar_password(const QString& password) {
    password_->setText(password);
    recordar_->setChecked(true);
    ingresar_->setFocus();
}

// Hiding the box leaves its checked state unchanged.
void LoginView::ocultar_opcion_recordar() { recordar_->hide(); }

}  // namespace varnel
