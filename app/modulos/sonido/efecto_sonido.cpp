// The sound effects' module: Qt Multimedia and the libraries under it are loaded with it, the
// first time a screen with sounds is built, not when the program starts.
#include <QSoundEffect>
#include <QUrl>

#if defined(_WIN32)
#define VARNEL_EXPORTA __declspec(dllexport)
#else
#define VARNEL_EXPORTA __attribute__((visibility("default")))
#endif

// An effect for the sound file at `fuente`, owned by `padre`; played with its "play" slot.
extern "C" VARNEL_EXPORTA QObject* varnel_crear_efecto_sonido(QObject* padre, const QUrl* fuente, float volumen) {
    auto* efecto = new QSoundEffect(padre);
    efecto->setSource(*fuente);
    efecto->setVolume(volumen);
    return efecto;
}
