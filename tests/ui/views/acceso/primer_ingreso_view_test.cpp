/*
 * Checks the first sign-in window: its texts, the attempt signal with the e-mail trimmed, and that
 * its height grows with the wrapped texts. A shared helper compares each widget's place with the
 * window rectangle and runs again after each change of text. Those checks need real geometry, so
 * the test that uses them shows the view and waits until it is exposed before measuring.
 */
#include "ui/views/acceso/primer_ingreso_view.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include "ui/views/acceso/login_view.h"

namespace varnel {
namespace {

// Every field and text lies inside the window and each wrapped text has the height it needs.
void verificar_que_todo_se_ve(const PrimerIngresoView& view) {
    const QRect ventana = view.rect();
    for (QWidget* w : std::initializer_list<QWidget*>{view.subtitulo(), view.campo_email(), view.campo_password(),
                                                      view.boton_ingresar(), view.linea_error()}) {
        // The widgets may sit inside nested parents, so each position is mapped to the window
        // before comparing.
        const QRect r(w->mapTo(&view, QPoint(0, 0)), w->size());
        EXPECT_TRUE(ventana.contains(r)) << w->metaObject()->className();
    }
    for (QLabel* texto : {view.subtitulo(), view.linea_error()}) {
        // An empty error line needs no height, so only labels with content are measured.
        if (!texto->text().isEmpty()) {
            // A label squeezed below heightForWidth can still lie inside the window while its last
            // lines are cut off, which the rectangle check alone would miss.
            EXPECT_GE(texto->height(), texto->heightForWidth(texto->width()));
        }
    }
}

TEST(PrimerIngresoViewTest, TextosNombresYTamanos) {
    PrimerIngresoView view(nullptr, {}, false);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Varnel — Primer ingreso"));
    EXPECT_EQ(view.size(), QSize(420, 420));
    EXPECT_EQ(view.subtitulo()->text(), QStringLiteral("Primer ingreso en esta PC."));
    EXPECT_TRUE(view.subtitulo()->wordWrap());
    EXPECT_EQ(view.campo_email()->placeholderText(), QStringLiteral("Email"));
    EXPECT_EQ(view.campo_password()->placeholderText(), QStringLiteral("Contraseña"));
    EXPECT_EQ(view.campo_password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view.boton_ingresar()->text(), QStringLiteral("Ingresar"));
    EXPECT_EQ(view.boton_ingresar()->objectName(), QStringLiteral("BotonPrimario"));
    EXPECT_EQ(view.linea_error()->objectName(), QStringLiteral("ErrorLogin"));
    EXPECT_TRUE(view.linea_error()->text().isEmpty());
    EXPECT_EQ(view.campo_email()->parentWidget()->property("card").toString(), QStringLiteral("true"));
    auto* titulo = view.findChild<QLabel*>(QStringLiteral("TituloModulo"));
    ASSERT_TRUE(titulo);
    EXPECT_EQ(titulo->text(), QStringLiteral("Varnel"));
    auto* pie = view.findChild<QLabel*>(QStringLiteral("PieLogin"));
    ASSERT_TRUE(pie);
    EXPECT_EQ(pie->text(), linea_informacion_ingreso());
    EXPECT_EQ(view.focusWidget(), view.campo_email());

    // The third argument chooses the subtitle: true adds the sentence about the account registered
    // on the web portal.
    PrimerIngresoView con_portal(nullptr, {}, true);
    EXPECT_EQ(con_portal.subtitulo()->text(),
              QStringLiteral("Primer ingreso en esta PC. Usá el email y la contraseña con los que te registraste "
                             "en el portal web de Varnel."));
}

TEST(PrimerIngresoViewTest, EnterYClicEmitenElIntentoConElEmailRecortado) {
    PrimerIngresoView view(nullptr, {}, true);
    view.show();
    QSignalSpy intentos(&view, &PrimerIngresoView::intento_ingreso);
    view.campo_email()->setText(QStringLiteral(" dueña@negocio.com.ar "));  // keyClicks takes ASCII only
    QTest::keyClicks(view.campo_password(), QStringLiteral(" clave "));
    QTest::keyClick(view.campo_password(), Qt::Key_Return);
    QTest::mouseClick(view.boton_ingresar(), Qt::LeftButton);
    // One attempt comes from Return in the password field and one from the click.
    ASSERT_EQ(intentos.size(), 2);
    for (const auto& args : intentos) {
        EXPECT_EQ(args.at(0).toString(), QStringLiteral("dueña@negocio.com.ar"));
        EXPECT_EQ(args.at(1).toString(), QStringLiteral(" clave "));
    }
}

TEST(PrimerIngresoViewTest, LaVentanaCreceParaMostrarTextosLargosYNuncaSeAchica) {
    PrimerIngresoView view(nullptr, {}, true);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Checks the test's own premise: the subtitle must need more than two line heights, or the fit
    // check below would prove little.
    EXPECT_GT(view.subtitulo()->heightForWidth(view.subtitulo()->width()),
              2 * view.subtitulo()->fontMetrics().height())
        << "the subtitle wraps to three lines or more";
    verificar_que_todo_se_ve(view);

    // Something has to be typed here, or the later check that the error empties the password would
    // pass without proving anything.
    QTest::keyClicks(view.campo_password(), QStringLiteral("x"));
    QString largo;
    // The sentence has 36 characters, so twelve copies make 432 and wrap over many lines.
    for (int i = 0; i < 12; ++i) largo += QStringLiteral("Un mensaje de error bastante largo. ");
    const int alto_antes = view.height();
    view.mostrar_error(largo);
    EXPECT_GT(view.height(), alto_antes);
    // Below the layout's minimum height the children would be squeezed together, so growing by
    // just some amount is not enough.
    EXPECT_GE(view.height(), view.layout()->minimumSize().height());
    verificar_que_todo_se_ve(view);
    EXPECT_TRUE(view.campo_password()->text().isEmpty());
    EXPECT_EQ(view.focusWidget(), view.campo_password());

    const int alto_con_error = view.height();
    view.mostrar_error(QStringLiteral("Corto"));
    // The short message needs less room, but the window keeps the height the long one gave it, so
    // it does not jump between one error and the next.
    EXPECT_EQ(view.height(), alto_con_error);
    verificar_que_todo_se_ve(view);
}

}  // namespace
}  // namespace varnel
