#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace varnel {

// First-run and access-recovery screen: e-mail and password of the first administrator (or
// of the cloud account). It only renders and emits; PrimerIngresoController decides.
class PrimerIngresoView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* SUBTITULO_PORTAL =
        "Primer ingreso en esta PC. Usá el email y la contraseña con los que te registraste en el "
        "portal web de Varnel.";
    static constexpr const char* SUBTITULO_LOCAL = "Primer ingreso en esta PC.";

    PrimerIngresoView(QWidget* parent, const QString& logo_path, bool con_portal);

    // Shows the message, fits the height, clears the password and focuses it.
    void mostrar_error(const QString& mensaje);

    QLineEdit* campo_email() const { return email_; }
    QLineEdit* campo_password() const { return password_; }
    QPushButton* boton_ingresar() const { return ingresar_; }
    QLabel* subtitulo() const { return subtitulo_; }
    QLabel* linea_error() const { return error_; }

signals:
    // E-mail trimmed, password as typed.
    void intento_ingreso(const QString& email, const QString& password);

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void enviar();
    // Gives the wrapped texts the height they need and grows the window to fit (never shrinks).
    void ajustar_altura();

    QLabel* subtitulo_;
    QLineEdit* email_;
    QLineEdit* password_;
    QPushButton* ingresar_;
    QLabel* error_;
};

}  // namespace varnel
