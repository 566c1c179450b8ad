#include "ui/resources/sonidos.h"

#include <QFileInfo>
#include <QUrl>

#include "ui/resources/recursos.h"

namespace varnel {

namespace {

constexpr float VOLUMEN = 0.6f;

QUrl url_de(const QString& ruta) {
    if (ruta.startsWith(QLatin1String(":/"))) return QUrl(QStringLiteral("qrc") + ruta);
    return QUrl::fromLocalFile(ruta);
}

void reproducir(QSoundEffect* efecto) {
    if (efecto != nullptr) efecto->play();
}

}  // namespace

Sonidos::Sonidos(QObject* parent)
    : Sonidos((asegurar_recursos(), ruta_recurso(QLatin1String(CARPETA_SONIDOS))), parent) {}

Sonidos::Sonidos(const QString& carpeta, QObject* parent) : QObject(parent) {
    carga_ = cargar(carpeta, QStringLiteral("carga_item.wav"));
    error_ = cargar(carpeta, QStringLiteral("error_carga.wav"));
    eliminacion_ = cargar(carpeta, QStringLiteral("eliminar_item.wav"));
}

QSoundEffect* Sonidos::cargar(const QString& carpeta, const QString& archivo) {
    const QString ruta = carpeta + QLatin1Char('/') + archivo;
    const QFileInfo info(ruta);
    if (!info.exists() || !info.isReadable() || info.size() == 0) return nullptr;
    auto* efecto = new QSoundEffect(this);
    efecto->setSource(url_de(ruta));
    efecto->setVolume(VOLUMEN);
    return efecto;
}

void Sonidos::reproducir_carga() { reproducir(carga_); }
void Sonidos::reproducir_error() { reproducir(error_); }
void Sonidos::reproducir_eliminacion() { reproducir(eliminacion_); }

}  // namespace varnel
