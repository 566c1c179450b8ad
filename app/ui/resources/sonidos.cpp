/*
 * Plays short feedback sounds through effects created by a separately loaded module. Construction
 * prepares one effect per file, and each play method triggers its own. A missing file or module
 * leaves a null pointer, which playback skips, so callers need no checks.
 */
#include "ui/resources/sonidos.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "infrastructure/bibliotecas/biblioteca_diferida.h"
#include "ui/resources/recursos.h"

namespace varnel {

namespace {

constexpr float VOLUMEN = 0.6f;

// Resource paths need the qrc scheme in a URL: ":/sounds/a.wav" becomes "qrc:/sounds/a.wav".
QUrl url_de(const QString& ruta) {
    if (ruta.startsWith(QLatin1String(":/"))) return QUrl(QStringLiteral("qrc") + ruta);
    return QUrl::fromLocalFile(ruta);
}

using CrearEfecto = QObject* (*)(QObject* padre, const QUrl* fuente, float volumen);

// The sound module lies beside the program; it is opened once, by the first screen with sounds.
// Without it every effect stays silent.
CrearEfecto crear_efecto() {
    // The outcome is kept either way, so a failed load is logged once and not retried.
    static const CrearEfecto crear = []() -> CrearEfecto {
        try {
            // Static, so the module object outlives the lambda that resolves the function from it.
            static BibliotecaDiferida modulo("de sonidos", {archivo_modulo("varnel_sonido")});
            CrearEfecto f = nullptr;
            modulo.resolver(f, "varnel_crear_efecto_sonido");
            return f;
        } catch (const std::runtime_error& e) {
            spdlog::warn("Sin sonidos: {}", e.what());
            return nullptr;
        }
    }();
    return crear;
}

void reproducir(QObject* efecto) {
    // Called by name because the effect is known here only as a QObject.
    if (efecto != nullptr) QMetaObject::invokeMethod(efecto, "play");
}

}  // namespace

// The comma operator registers the resources before the delegated constructor looks for files in
// them.
Sonidos::Sonidos(QObject* parent)
    : Sonidos((asegurar_recursos(), ruta_recurso(QLatin1String(CARPETA_SONIDOS))), parent) {}

Sonidos::Sonidos(const QString& carpeta, QObject* parent) : QObject(parent) {
    carga_ = cargar(carpeta, QStringLiteral("carga_item.wav"));
    error_ = cargar(carpeta, QStringLiteral("error_carga.wav"));
    eliminacion_ = cargar(carpeta, QStringLiteral("eliminar_item.wav"));
}

QObject* Sonidos::cargar(const QString& carpeta, const QString& archivo) {
    const QString ruta = carpeta + QLatin1Char('/') + archivo;
    const QFileInfo info(ruta);
    // Checked before crear_efecto, so the module is not opened when no usable file exists.
    if (!info.exists() || !info.isReadable() || info.size() == 0) return nullptr;
    const CrearEfecto crear = crear_efecto();
    if (crear == nullptr) return nullptr;
    const QUrl fuente = url_de(ruta);
    return crear(this, &fuente, VOLUMEN);
}

void Sonidos::reproducir_carga() { reproducir(carga_); }
void Sonidos::reproducir_error() { reproducir(error_); }
void Sonidos::reproducir_eliminacion() { reproducir(eliminacion_); }

}  // namespace varnel
