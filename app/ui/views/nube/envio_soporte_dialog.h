#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "ui/relevo_hilo.h"

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;

namespace varnel {

// Uploads this PC's log with the comment; the ticket number opened, or none. Fails with a
// DomainError whose message is shown as is.
using EnviarASoporte = std::function<std::optional<int64_t>(const std::string& comentario)>;

// "Envío a soporte": a comment and the upload of the log on a worker thread; it cannot be
// closed while the upload runs.
class EnvioSoporteDialog : public QDialog {
    Q_OBJECT
public:
    EnvioSoporteDialog(EnviarASoporte enviar, QWidget* parent = nullptr, LanzarEnHilo lanzar_en_hilo = {});
    ~EnvioSoporteDialog() override;

    QPlainTextEdit* comentario() const { return comentario_; }
    QLabel* estado() const { return estado_; }
    QDialogButtonBox* botones() const { return botones_; }
    bool enviando() const { return enviando_; }

    // What the "Enviar" button does.
    void enviar();
    // Closes the dialog unless an upload runs (Cancel and Esc).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    void on_terminado(const QString& error, std::optional<int64_t> ticket);

    EnviarASoporte enviar_;
    LanzarEnHilo lanzar_;
    QPlainTextEdit* comentario_ = nullptr;
    QLabel* estado_ = nullptr;
    QDialogButtonBox* botones_ = nullptr;
    bool enviando_ = false;
    std::shared_ptr<RelevoHilo> relevo_;
};

}  // namespace varnel
