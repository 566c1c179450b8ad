#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/widgets/spinner_overlay.h"

namespace varnel {

// The sign-in screen: user name, password, "Recordar contraseña", a loading layer and the link
// to the installation reset. It only renders and emits; LoginController decides.
class LoginView : public QWidget {
    Q_OBJECT
public:
    // `logo_path`: the business logo (empty = the text "Varnel"); `color_principal`: the theme
    // id or colour of the loading layer.
    explicit LoginView(QWidget* parent = nullptr, const QString& logo_path = {},
                       const QString& color_principal = QStringLiteral("verde"));

    void iniciar_carga();
    void terminar_carga();
    void mostrar_error(const QString& mensaje);
    void precargar_usuario(const QString& username);
    void precargar_password(const QString& password);
    void ocultar_opcion_recordar();

    QLineEdit* campo_usuario() const { return usuario_; }
    QLineEdit* campo_password() const { return password_; }
    QCheckBox* recordar_check() const { return recordar_; }
    QPushButton* boton_ingresar() const { return ingresar_; }
    QLabel* linea_error() const { return error_; }
    QPushButton* enlace_reinicio() const { return reinicio_; }
    SpinnerOverlay* capa_carga() const { return carga_; }

signals:
    // User field trimmed, password as typed.
    void intento_login(const QString& username, const QString& password);
    void reiniciar_solicitado();

private:
    void enviar();

    QLineEdit* usuario_;
    QLineEdit* password_;
    QCheckBox* recordar_;
    QPushButton* ingresar_;
    QLabel* error_;
    QPushButton* reinicio_;
    SpinnerOverlay* carga_;
};

// Shared by the sign-in screens.
// Gives `ventana` its title and size, the centred outer layout with the card (the title
// inside) and the footer below it; answers the card's layout for the screen's own rows.
QVBoxLayout* armar_pantalla_ingreso(QWidget* ventana, const QString& titulo_ventana, QSize tamano,
                                    const QString& logo_path);
// The business logo at 64 px high when `logo_path` loads, else the text "Varnel".
QLabel* crear_titulo_ingreso(const QString& logo_path, QWidget* parent);
// The product logo at 20 px high above the information line (object name "PieLogin").
QWidget* crear_pie_ingreso(QWidget* parent);
// "v<version> · <system> <release> · <machine name>".
QString linea_informacion_ingreso();
// An error line: object name "ErrorLogin", centred, wrapped, empty.
QLabel* crear_linea_error_ingreso(QWidget* parent);

}  // namespace varnel
