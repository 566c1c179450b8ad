#pragma once

#include <utility>

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace varnel {

// Asks for the reason of an annulment: a multi-line field whose OK is enabled only while the
// text holds something other than white space. The text is given back as typed.
class MotivoDialog : public QDialog {
    Q_OBJECT
public:
    MotivoDialog(QWidget* parent, const QString& titulo, const QString& etiqueta);

    QString texto() const;
    QPlainTextEdit* campo() const { return campo_; }
    QPushButton* boton_ok() const;

private:
    QPlainTextEdit* campo_;
    QDialogButtonBox* botones_;
};

// Asks a person to type `frase_requerida` exactly (same case, no trimming) before OK is enabled.
class ConfirmacionEscritaDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmacionEscritaDialog(QWidget* parent, const QString& titulo, const QString& etiqueta,
                              const QString& frase_requerida);

    QLineEdit* campo() const { return campo_; }
    QPushButton* boton_ok() const;

private:
    QLineEdit* campo_;
    QDialogButtonBox* botones_;
};

// Modal reason dialog over `parent`: the text exactly as typed and whether OK was pressed.
// Goes through the message layer (mensajes()).
std::pair<QString, bool> pedir_motivo(QWidget* parent, const QString& titulo, const QString& etiqueta);

// Modal typed-confirmation dialog over `parent`: true only when OK was pressed.
// Goes through the message layer (mensajes()).
bool pedir_confirmacion_escrita(QWidget* parent, const QString& titulo, const QString& etiqueta,
                                const QString& frase_requerida);

}  // namespace varnel
