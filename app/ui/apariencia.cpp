#include "ui/apariencia.h"

#include <QApplication>
#include <QFont>
#include <QToolTip>

#include "ui/resources/tema.h"

namespace varnel {

namespace {

// Links drawn by rich-text labels take the palette's colours, which the style sheet does not set.
constexpr const char* ENLACE_CLARO = "#15803d";
constexpr const char* ENLACE_OSCURO = "#86efac";

}  // namespace

void aplicar_apariencia(const QString& color_principal, bool modo_oscuro) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    QFont fuente(QStringLiteral("Hanken Grotesk"));
    fuente.setPixelSize(13);
    QApplication::setFont(fuente);
    QToolTip::setFont(fuente);

    const QColor enlace(QString::fromLatin1(modo_oscuro ? ENLACE_OSCURO : ENLACE_CLARO));
    QApplication::setPalette(paleta_de_modo(modo_oscuro, enlace));

    app->setStyleSheet(generar_stylesheet(color_principal, modo_oscuro));
}

}  // namespace varnel
