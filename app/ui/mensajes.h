#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QString>
#include <QStringList>

class QWidget;

namespace varnel {

// Message boxes and simple inputs of every screen, behind one seam so that tests script the
// answers. Screens call mensajes(); the start-up leaves the Qt implementation in place.
class IMensajes {
public:
    virtual ~IMensajes() = default;

    virtual void informacion(QWidget* parent, const QString& titulo, const QString& texto) = 0;
    virtual void advertencia(QWidget* parent, const QString& titulo, const QString& texto) = 0;
    virtual void critico(QWidget* parent, const QString& titulo, const QString& texto) = 0;
    // Yes/No question; true for Yes. `si_por_defecto` chooses the default button.
    virtual bool pregunta(QWidget* parent, const QString& titulo, const QString& texto,
                          bool si_por_defecto) = 0;
    // One-line text input; none when cancelled. `oculto` hides what is typed (passwords).
    virtual std::optional<QString> pedir_texto(QWidget* parent, const QString& titulo,
                                               const QString& etiqueta, const QString& inicial,
                                               bool oculto) = 0;
    // The reason dialog and the typed-confirmation dialog (see dialogs.h).
    virtual std::pair<QString, bool> pedir_motivo(QWidget* parent, const QString& titulo,
                                                  const QString& etiqueta) = 0;
    virtual bool pedir_confirmacion_escrita(QWidget* parent, const QString& titulo,
                                            const QString& etiqueta, const QString& frase_requerida) = 0;
    // A non-editable choice among `opciones`, `actual` preselected; none when cancelled.
    virtual std::optional<QString> elegir_opcion(QWidget* parent, const QString& titulo, const QString& etiqueta,
                                                 const QStringList& opciones, int actual) = 0;
    // File choosers: an existing file to open, or a name to save under with `propuesto` offered;
    // none when cancelled.
    virtual std::optional<QString> elegir_archivo_abrir(QWidget* parent, const QString& titulo,
                                                        const QString& filtro) = 0;
    virtual std::optional<QString> elegir_archivo_guardar(QWidget* parent, const QString& titulo,
                                                          const QString& propuesto, const QString& filtro) = 0;
    // An existing folder, the chooser starting at `inicial`; none when cancelled.
    virtual std::optional<QString> elegir_carpeta(QWidget* parent, const QString& titulo, const QString& inicial);
};

// The Qt dialogs.
class MensajesQt final : public IMensajes {
public:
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
    std::optional<QString> elegir_carpeta(QWidget* parent, const QString& titulo, const QString& inicial) override;
};

// Runs `operacion`; a DomainError it raises is shown as a warning titled `titulo` with its
// message. True when it succeeded.
bool avisar_si_falla(QWidget* parent, const QString& titulo, const std::function<void()>& operacion);

// The process's message layer (MensajesQt unless replaced).
IMensajes& mensajes();
// Replaces the layer (not owned; it must outlive its use); nullptr restores MensajesQt.
// Answers the previous one.
IMensajes* fijar_mensajes(IMensajes* nuevos);

}  // namespace varnel
