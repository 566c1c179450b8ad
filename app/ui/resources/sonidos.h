#pragma once

#include <QObject>
#include <QSoundEffect>
#include <QString>

namespace varnel {

// Feedback sounds of the sale and tables screens. A missing or unreadable file plays nothing.
class Sonidos : public QObject {
    Q_OBJECT
public:
    explicit Sonidos(QObject* parent = nullptr);
    // Reads "carga_item.wav", "error_carga.wav" and "eliminar_item.wav" from `carpeta`.
    Sonidos(const QString& carpeta, QObject* parent);

    virtual void reproducir_carga();
    virtual void reproducir_error();
    virtual void reproducir_eliminacion();

    // Whether a sound file was found for each effect.
    bool tiene_carga() const { return carga_ != nullptr; }
    bool tiene_error() const { return error_ != nullptr; }
    bool tiene_eliminacion() const { return eliminacion_ != nullptr; }

private:
    QSoundEffect* cargar(const QString& carpeta, const QString& archivo);

    QSoundEffect* carga_ = nullptr;
    QSoundEffect* error_ = nullptr;
    QSoundEffect* eliminacion_ = nullptr;
};

}  // namespace varnel
