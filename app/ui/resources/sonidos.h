#pragma once

#include <QObject>
#include <QString>

namespace varnel {

// Feedback sounds of the sale and tables screens. A missing or unreadable file plays nothing;
// so does every effect when the sound module beside the program cannot be loaded.
class Sonidos : public QObject {
    Q_OBJECT
public:
    explicit Sonidos(QObject* parent = nullptr);
    // Reads "carga_item.wav", "error_carga.wav" and "eliminar_item.wav" from `carpeta`.
    Sonidos(const QString& carpeta, QObject* parent);

    virtual void reproducir_carga();
    virtual void reproducir_error();
    virtual void reproducir_eliminacion();

    // Whether each effect is ready to play (its file found, the sound module loaded).
    bool tiene_carga() const { return carga_ != nullptr; }
    bool tiene_error() const { return error_ != nullptr; }
    bool tiene_eliminacion() const { return eliminacion_ != nullptr; }

private:
    QObject* cargar(const QString& carpeta, const QString& archivo);

    QObject* carga_ = nullptr;
    QObject* error_ = nullptr;
    QObject* eliminacion_ = nullptr;
};

}  // namespace varnel
