/*
 * Gives access to the files embedded in the program: builds their paths, registers them, reads
 * images and loads the start-up fonts. Registration happens once and must precede any read, so the
 * image and font loaders trigger it themselves, while the path helpers only build text. Font
 * loading can run in two stages that share one cache, so the second stage adds just what the first
 * left out.
 */
#include "ui/resources/recursos.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <map>
#include <mutex>

#include <spdlog/spdlog.h>

// Q_INIT_RESOURCE must run at global scope.
static void registrar_recursos_ui() { Q_INIT_RESOURCE(recursos); }

namespace varnel {

QString ruta_recurso(const QString& relativa) { return QStringLiteral(":/") + relativa; }

void asegurar_recursos() {
    // Safe to call repeatedly and from several threads; latecomers wait until the registration is
    // done.
    static std::once_flag una_vez;
    std::call_once(una_vez, [] { registrar_recursos_ui(); });
}

QString ruta_icono_ventana() {
#ifdef Q_OS_WIN
    return ruta_recurso(QStringLiteral("images/logo_icono.ico"));
#else
    return ruta_recurso(QStringLiteral("images/logo_icono.png"));
#endif
}

QImage imagen_recurso(const QString& ruta) {
    asegurar_recursos();
    // The suffix names the format, so a file whose content does not match its extension yields a
    // null image.
    QImageReader lector(ruta, QFileInfo(ruta).suffix().toLatin1());
    lector.setAutoDetectImageFormat(false);
    return lector.read();
}

const QStringList& fuentes_inicio() {
    static const QStringList rutas = [] {
        QStringList r;
        for (const char* peso : {"Regular", "Medium", "SemiBold", "Bold"}) {
            r << ruta_recurso(QStringLiteral("fonts/hanken-grotesk/HankenGrotesk-%1.ttf").arg(peso));
        }
        for (const char* peso : {"Regular", "Medium", "SemiBold", "Bold"}) {
            r << ruta_recurso(QStringLiteral("fonts/jetbrains-mono/JetBrainsMono-%1.ttf").arg(peso));
        }
        r << ruta_recurso(QStringLiteral("fonts/material-symbols/MaterialSymbolsOutlined.ttf"));
        return r;
    }();
    return rutas;
}

namespace {

// Leaves out the four JetBrains Mono files, so the first stage covers five of the nine fonts.
bool de_primera_pantalla(const QString& ruta) { return !ruta.contains(QLatin1String("/jetbrains-mono/")); }

// Each file is added once; a later call returns what the first one got.
std::vector<FuenteCargada> cargar_fuentes_si(bool (*incluir)(const QString&)) {
    static std::map<QString, QStringList> cargadas;
    asegurar_recursos();
    std::vector<FuenteCargada> resultado;
    for (const QString& ruta : fuentes_inicio()) {
        if (!incluir(ruta)) continue;
        auto it = cargadas.find(ruta);
        // A failure is cached too, as an empty family list: the warning appears once and the file
        // is not tried again.
        if (it == cargadas.end()) {
            QStringList familias;
            const int id = QFontDatabase::addApplicationFont(ruta);
            if (id < 0) {
                spdlog::warn("No se pudo cargar la fuente {}", ruta.toStdString());
            } else {
                familias = QFontDatabase::applicationFontFamilies(id);
                spdlog::debug("Fuente cargada: {} -> {}", ruta.toStdString(),
                              familias.join(QStringLiteral(", ")).toStdString());
            }
            it = cargadas.emplace(ruta, familias).first;
        }
        // Reported for new and cached files alike, so the result follows the order of
        // fuentes_inicio.
        resultado.push_back(FuenteCargada{ruta, it->second});
    }
    return resultado;
}

}  // namespace

std::vector<FuenteCargada> cargar_fuentes_primera_pantalla() { return cargar_fuentes_si(de_primera_pantalla); }

std::vector<FuenteCargada> cargar_fuentes() {
    return cargar_fuentes_si([](const QString&) { return true; });
}

}  // namespace varnel
