/*
 * Checks the sign-in window from outside: its texts and object names, how the style sheet paints
 * it, the logo or text title, the signals it emits and the calls a controller makes on it. Input
 * tests show the view, send keys and clicks with QTest and count emissions with QSignalSpy. The
 * controller test walks one view through loading, prefilling and an error, so each step starts
 * from the state the last one left. The style sheet test changes the whole application and has to
 * restore it for the tests that follow.
 */
#include "ui/views/acceso/login_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include "support/carpeta_temporal.h"
#include "ui/resources/tema.h"

namespace varnel {
namespace {

// The image is 300 by 150, a ratio of 2:1 and larger than the logo on screen, so its pixmap shows
// whether it was scaled and kept its proportions.
QString png_de_prueba(const pruebas::CarpetaTemporal& carpeta) {
    QImage imagen(300, 150, QImage::Format_ARGB32);
    imagen.fill(Qt::red);
    const QString ruta = QString::fromStdString((carpeta / "logo.png").string());
    imagen.save(ruta);
    return ruta;
}

TEST(LoginViewTest, TextosNombresYTamanos) {
    LoginView view(nullptr, {}, QStringLiteral("azul"));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Varnel — Iniciar sesión"));
    EXPECT_EQ(view.size(), QSize(400, 380));
    // The whole window takes the style sheet's background.
    EXPECT_EQ(view.objectName(), QStringLiteral("VentanaIngreso"));
    EXPECT_TRUE(view.testAttribute(Qt::WA_StyledBackground));

    EXPECT_EQ(view.campo_usuario()->placeholderText(), QStringLiteral("Usuario"));
    EXPECT_EQ(view.campo_password()->placeholderText(), QStringLiteral("Contraseña"));
    EXPECT_EQ(view.campo_password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view.recordar_check()->text(), QStringLiteral("Recordar contraseña"));
    EXPECT_FALSE(view.recordar_check()->isChecked());
    EXPECT_EQ(view.boton_ingresar()->text(), QStringLiteral("Ingresar"));
    EXPECT_EQ(view.boton_ingresar()->objectName(), QStringLiteral("BotonPrimario"));
    EXPECT_FALSE(view.boton_ingresar()->icon().isNull());
    EXPECT_EQ(view.linea_error()->objectName(), QStringLiteral("ErrorLogin"));
    EXPECT_TRUE(view.linea_error()->wordWrap());
    // alignment() returns combined flags, so the mask tests the horizontal part alone and leaves
    // the vertical one free.
    EXPECT_TRUE(view.linea_error()->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(view.linea_error()->text().isEmpty());
    EXPECT_EQ(view.enlace_reinicio()->text(), QStringLiteral("¿Problemas para ingresar? Reiniciar instalación"));
    EXPECT_EQ(view.enlace_reinicio()->objectName(), QStringLiteral("EnlaceSutil"));
    EXPECT_TRUE(view.enlace_reinicio()->isFlat());
    EXPECT_EQ(view.enlace_reinicio()->cursor().shape(), Qt::PointingHandCursor);

    // The card is reached as the field's parent, so the user field must sit directly inside the
    // card widget.
    auto* card = view.campo_usuario()->parentWidget();
    EXPECT_EQ(card->property("card").toString(), QStringLiteral("true"));
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(32, 32, 32, 32));
    EXPECT_EQ(card->layout()->spacing(), 12);

    auto* titulo = view.findChild<QLabel*>(QStringLiteral("TituloModulo"));
    ASSERT_TRUE(titulo);
    EXPECT_EQ(titulo->text(), QStringLiteral("Varnel"));
    EXPECT_TRUE(titulo->styleSheet().contains(QStringLiteral("24px")));

    auto* pie = view.findChild<QLabel*>(QStringLiteral("PieLogin"));
    ASSERT_TRUE(pie);
    EXPECT_EQ(pie->text(), linea_informacion_ingreso());
    EXPECT_TRUE(pie->text().startsWith(QStringLiteral("v" VARNEL_VERSION " · ")));
    EXPECT_TRUE(pie->text().endsWith(QStringLiteral(" · ") + QSysInfo::machineHostName()));
    // Two separators mean three parts: the version first, the machine name last and one more
    // between them.
    EXPECT_EQ(pie->text().count(QStringLiteral(" · ")), 2);

    EXPECT_EQ(view.capa_carga()->leyenda()->text(), QStringLiteral("Ingresando…"));
    // isHidden reads the layer's own flag. isVisible would be false here in any case, because the
    // view itself has not been shown.
    EXPECT_TRUE(view.capa_carga()->isHidden());
    EXPECT_EQ(view.focusWidget(), view.campo_usuario());
}

// The application style sheet reaches the reset link, a flat push button.
TEST(LoginViewTest, LaHojaDeEstilosPintaElEnlaceSutilComoEnlace) {
    qApp->setStyleSheet(generar_stylesheet(QStringLiteral("azul")));
    {
        // The view lives in an inner block so that it is destroyed before the application style
        // sheet is cleared.
        LoginView view(nullptr, {}, QStringLiteral("azul"));
        // Style sheet colours and fonts reach a widget when it is polished, which normally happens
        // on show. Polishing by hand gives the final palette to a view that stays hidden.
        view.ensurePolished();
        QPushButton* enlace = view.enlace_reinicio();
        enlace->ensurePolished();
        EXPECT_EQ(enlace->palette().color(QPalette::ButtonText), QColor(obtener_tema("azul").primario_oscuro));
        EXPECT_EQ(enlace->palette().color(QPalette::Button).alpha(), 0);
        EXPECT_TRUE(enlace->font().underline());
    }
    qApp->setStyleSheet(QString());
}

TEST(LoginViewTest, TituloConLogoDelNegocioOTextoSiNoCarga) {
    pruebas::CarpetaTemporal carpeta;
    const QString logo = png_de_prueba(carpeta);
    {
        LoginView view(nullptr, logo);
        // With a loaded logo there is no text title, so the object name tells the two cases apart.
        EXPECT_FALSE(view.findChild<QLabel*>(QStringLiteral("TituloModulo")));
        bool encontrado = false;
        for (auto* label : view.findChildren<QLabel*>()) {
            // Labels without a pixmap are skipped. The logo is scaled to a height of 64 and keeps
            // its ratio, so its width must be 300 * 64 / 150 = 128.
            if (label->pixmap().isNull() || label->pixmap().height() != 64) continue;
            encontrado = label->pixmap().width() == 128;
        }
        EXPECT_TRUE(encontrado);
    }
    // A path that cannot be loaded falls back to the text title, so the window is not left without
    // one.
    LoginView roto(nullptr, QString::fromStdString((carpeta / "no_existe.png").string()));
    EXPECT_TRUE(roto.findChild<QLabel*>(QStringLiteral("TituloModulo")));
}

TEST(LoginViewTest, EnterClicYEnlaceEmitenSusSenales) {
    LoginView view;
    view.show();
    QSignalSpy intentos(&view, &LoginView::intento_login);
    QSignalSpy reinicios(&view, &LoginView::reiniciar_solicitado);

    QTest::keyClicks(view.campo_usuario(), QStringLiteral("  ana  "));
    QTest::keyClicks(view.campo_password(), QStringLiteral(" mi clave "));
    QTest::keyClick(view.campo_password(), Qt::Key_Return);
    QTest::mouseClick(view.boton_ingresar(), Qt::LeftButton);
    // The button takes the focus so that Enter is tested on it too, the third way to submit after
    // Return in the password field and the click.
    view.boton_ingresar()->setFocus();
    QTest::keyClick(view.boton_ingresar(), Qt::Key_Enter);
    ASSERT_EQ(intentos.size(), 3);
    for (const auto& args : intentos) {
        // The user name is trimmed, but the password goes out exactly as typed, because its spaces
        // may be part of it.
        EXPECT_EQ(args.at(0).toString(), QStringLiteral("ana"));
        EXPECT_EQ(args.at(1).toString(), QStringLiteral(" mi clave "));
    }
    EXPECT_EQ(reinicios.size(), 0);
    QTest::mouseClick(view.enlace_reinicio(), Qt::LeftButton);
    EXPECT_EQ(reinicios.size(), 1);
    EXPECT_EQ(intentos.size(), 3);
}

TEST(LoginViewTest, OperacionesDelControlador) {
    LoginView view;
    view.show();
    // An error is put up first so that starting the load can be seen to clear it.
    view.mostrar_error(QStringLiteral("Algo falló"));
    view.iniciar_carga();
    EXPECT_TRUE(view.linea_error()->text().isEmpty());
    EXPECT_FALSE(view.boton_ingresar()->isEnabled());
    EXPECT_TRUE(view.capa_carga()->isVisible());
    // The overlay has to cover the whole view, or the fields under it could still be clicked
    // during the load.
    EXPECT_EQ(view.capa_carga()->geometry(), view.rect());
    view.terminar_carga();
    EXPECT_TRUE(view.boton_ingresar()->isEnabled());
    EXPECT_FALSE(view.capa_carga()->isVisible());

    view.precargar_usuario(QStringLiteral("ana"));
    EXPECT_EQ(view.campo_usuario()->text(), QStringLiteral("ana"));
    // The focus moves to what is still to be done: the password after a user name is filled in,
    // then the button once the password is there too.
    EXPECT_EQ(view.focusWidget(), view.campo_password());
    view.precargar_password(QStringLiteral("secreta"));
    EXPECT_EQ(view.campo_password()->text(), QStringLiteral("secreta"));
    EXPECT_TRUE(view.recordar_check()->isChecked());
    EXPECT_EQ(view.focusWidget(), view.boton_ingresar());

    view.mostrar_error(QStringLiteral("Usuario o contraseña incorrectos"));
    EXPECT_EQ(view.linea_error()->text(), QStringLiteral("Usuario o contraseña incorrectos"));
    // An error empties the password filled in above and returns the focus to that field, ready for
    // another try.
    EXPECT_TRUE(view.campo_password()->text().isEmpty());
    EXPECT_EQ(view.focusWidget(), view.campo_password());

    view.ocultar_opcion_recordar();
    EXPECT_FALSE(view.recordar_check()->isVisible());
}

}  // namespace
}  // namespace varnel
