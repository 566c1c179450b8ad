/*
 * Sets the look of the running application and switches its dark mode. The switch checks the
 * permission, changes and saves the setting under the configuration lock, then builds font,
 * palette and style sheet from the new values.
 */
#include "apariencia.h"

#include <QApplication>
#include <QFont>
#include <QToolTip>

#include "container.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/config/archivo_config.h"
#include "services/autorizacion.h"
#include "ui/resources/tema.h"

namespace varnel {

namespace {

// Links drawn by rich-text labels take the palette's colours, which the style sheet does not set.
constexpr const char* ENLACE_CLARO = "#15803d";
constexpr const char* ENLACE_OSCURO = "#86efac";

}  // namespace

void aplicar_apariencia(const QString& color_principal, bool modo_oscuro) {
    // Null when there is no QApplication; nothing is applied then.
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

void alternar_modo_oscuro(Container& c, const Usuario& usuario) {
    c.autorizador->requiere(usuario, permisos::CONFIGURACION_APARIENCIA);
    AparienciaConfig nueva;
    {
        // Held from the read to the save or its undoing, so that two switches cannot both start
        // from the same value. It ends with the block, before the look is applied.
        auto lock = AppConfig::bloquear();
        const AparienciaConfig anterior = c.config->copia(&AppConfig::apariencia);
        nueva = anterior;
        nueva.modo_oscuro = !anterior.modo_oscuro;
        c.config->reemplazar(&AppConfig::apariencia, nueva);
        try {
            guardar_config(c.config_path, *c.config);
        } catch (...) {
            // The value in memory was replaced before saving, so a failed save has to put it back.
            c.config->reemplazar(&AppConfig::apariencia, anterior);
            throw;
        }
    }
    aplicar_apariencia(QString::fromStdString(nueva.color_principal), nueva.modo_oscuro);
}

}  // namespace varnel
