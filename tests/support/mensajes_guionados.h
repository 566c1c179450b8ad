#pragma once

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "ui/mensajes.h"

namespace varnel {

// Message layer for tests: records every box and input with its exact title and text, and gives
// the scripted answers in order. An input asked for without a scripted answer fails the test and
// answers "cancelled".
class MensajesGuionados final : public IMensajes {
public:
    enum class Tipo {
        INFORMACION, ADVERTENCIA, CRITICO, PREGUNTA, TEXTO, MOTIVO, CONFIRMACION_ESCRITA, OPCION,
        ARCHIVO_ABRIR, ARCHIVO_GUARDAR, CARPETA
    };

    struct Mostrado {
        Tipo tipo;
        QString titulo;
        QString texto;     // text, label of an input, or filter of a file chooser
        QString extra;     // initial text, phrase required, preselected option, or proposed file name
        QWidget* parent;
        QStringList opciones{};  // of a choice
    };

    std::vector<Mostrado> mostrados;

    void responder_pregunta(bool si) { preguntas_.push_back(si); }
    void responder_texto(std::optional<QString> texto) { textos_.push_back(std::move(texto)); }
    void responder_motivo(QString texto, bool aceptado) { motivos_.emplace_back(std::move(texto), aceptado); }
    void responder_confirmacion(bool aceptada) { confirmaciones_.push_back(aceptada); }
    // The option chosen, or none for cancel.
    void responder_opcion(std::optional<QString> opcion) { opciones_.push_back(std::move(opcion)); }
    // The path a file or folder chooser answers, or none for cancel.
    void responder_archivo(std::optional<QString> ruta) { archivos_.push_back(std::move(ruta)); }

    // Whether every scripted answer was used.
    bool guion_agotado() const;

    void informacion(QWidget* parent, const QString& titulo, const QString& texto) override;
    void advertencia(QWidget* parent, const QString& titulo, const QString& texto) override;
    void critico(QWidget* parent, const QString& titulo, const QString& texto) override;
    bool pregunta(QWidget* parent, const QString& titulo, const QString& texto, bool si_por_defecto) override;
    std::optional<QString> pedir_texto(QWidget* parent, const QString& titulo, const QString& etiqueta,
                                       const QString& inicial, bool oculto) override;
    std::pair<QString, bool> pedir_motivo(QWidget* parent, const QString& titulo,
                                          const QString& etiqueta) override;
    bool pedir_confirmacion_escrita(QWidget* parent, const QString& titulo, const QString& etiqueta,
                                    const QString& frase_requerida) override;
    std::optional<QString> elegir_opcion(QWidget* parent, const QString& titulo, const QString& etiqueta,
                                         const QStringList& opciones, int actual) override;
    std::optional<QString> elegir_archivo_abrir(QWidget* parent, const QString& titulo,
                                                const QString& filtro) override;
    std::optional<QString> elegir_archivo_guardar(QWidget* parent, const QString& titulo, const QString& propuesto,
                                                  const QString& filtro) override;
    // Recorded with the starting folder as `texto`.
    std::optional<QString> elegir_carpeta(QWidget* parent, const QString& titulo, const QString& inicial) override;

private:
    std::deque<bool> preguntas_;
    std::deque<std::optional<QString>> textos_;
    std::deque<std::pair<QString, bool>> motivos_;
    std::deque<bool> confirmaciones_;
    std::deque<std::optional<QString>> opciones_;
    std::deque<std::optional<QString>> archivos_;
};

// Installs a MensajesGuionados for the life of the object (test scope) and restores the previous
// layer afterwards.
class MensajesGuionadosInstalados {
public:
    MensajesGuionadosInstalados() : anterior_(fijar_mensajes(&guion)) {}
    ~MensajesGuionadosInstalados() { fijar_mensajes(anterior_); }
    MensajesGuionadosInstalados(const MensajesGuionadosInstalados&) = delete;
    MensajesGuionadosInstalados& operator=(const MensajesGuionadosInstalados&) = delete;

    MensajesGuionados guion;

private:
    IMensajes* anterior_;
};

}  // namespace varnel
