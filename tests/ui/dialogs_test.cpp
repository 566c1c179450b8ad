/*
 * Exercises the two text-entry dialogs, the Qt message boxes and the scripted layer that replaces
 * both in tests. The real dialogs block their caller, so al_abrirse queues an action first and the
 * blocking call then runs it from its own event loop. The scripted layer opens no window: answers
 * are queued beforehand, each call takes its own, and the boxes are recorded for inspection.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "support/mensajes_guionados.h"
#include "ui/dialogs.h"
#include "ui/mensajes.h"

namespace varnel {
namespace {

// Runs `accion` on the modal dialog as soon as the event loop shows it.
template <class D, class F>
void al_abrirse(F accion) {
    // The timer has to be queued before the blocking call, which then runs it from its nested
    // event loop, when the new dialog is already the active modal widget. A dialog of another
    // class makes the cast null and fails the test.
    QTimer::singleShot(0, [accion] {
        auto* dialogo = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        accion(dialogo);
    });
}

TEST(MotivoDialog, OkSoloConAlgoMasQueBlancos) {
    MotivoDialog dialogo(nullptr, "Anular venta", "Motivo de la anulación:");
    EXPECT_EQ(dialogo.windowTitle(), "Anular venta");
    EXPECT_FALSE(dialogo.boton_ok()->isEnabled());
    // Spaces, tabs and line breaks alone do not count as a reason, while " x" below does, although
    // it starts with a blank.
    for (const char* texto : {"   ", "\n\n", " \t\n "}) {
        dialogo.campo()->setPlainText(texto);
        EXPECT_FALSE(dialogo.boton_ok()->isEnabled()) << texto;
    }
    dialogo.campo()->setPlainText(" x");
    EXPECT_TRUE(dialogo.boton_ok()->isEnabled());
    dialogo.campo()->clear();
    EXPECT_FALSE(dialogo.boton_ok()->isEnabled());
    EXPECT_NE(dialogo.findChild<QLabel*>()->text().indexOf("Motivo de la anulación:"), -1);
}

TEST(ConfirmacionEscritaDialog, OkSoloConLaFraseExacta) {
    ConfirmacionEscritaDialog dialogo(nullptr, "Borrar datos", "Escribí BORRAR para confirmar", "BORRAR");
    EXPECT_EQ(dialogo.windowTitle(), "Borrar datos");
    EXPECT_FALSE(dialogo.boton_ok()->isEnabled());
    // The comparison is exact: a change of case, a blank at either end or a missing letter keeps
    // the button disabled.
    for (const char* texto : {"borrar", "BORRAR ", " BORRAR", "BORRA"}) {
        dialogo.campo()->setText(texto);
        EXPECT_FALSE(dialogo.boton_ok()->isEnabled()) << texto;
    }
    dialogo.campo()->setText("BORRAR");
    EXPECT_TRUE(dialogo.boton_ok()->isEnabled());
}

TEST(PedirMotivo, DevuelveElTextoTalCualYSiSeAcepto) {
    al_abrirse<MotivoDialog>([](MotivoDialog* d) {
        d->campo()->setPlainText("  cliente arrepentido \n");
        d->boton_ok()->click();
    });
    // The text comes back untrimmed, with its blanks and line break, so a caller that wants it
    // clean must trim it.
    const auto [texto, aceptado] = pedir_motivo(nullptr, "Anular", "Motivo:");
    EXPECT_EQ(texto, "  cliente arrepentido \n");
    EXPECT_TRUE(aceptado);

    al_abrirse<MotivoDialog>([](MotivoDialog* d) {
        d->campo()->setPlainText("a medias");
        d->reject();
    });
    const auto cancelado = pedir_motivo(nullptr, "Anular", "Motivo:");
    // Cancelling still returns what was typed, so callers must look at the flag and not at whether
    // the text is empty.
    EXPECT_EQ(cancelado.first, "a medias");
    EXPECT_FALSE(cancelado.second);
}

TEST(PedirConfirmacionEscrita, ElFocoEmpiezaEnElCampoYSoloOkConfirma) {
    al_abrirse<ConfirmacionEscritaDialog>([](ConfirmacionEscritaDialog* d) {
        EXPECT_EQ(d->focusWidget(), d->campo());
        d->campo()->setText("BORRAR");
        d->boton_ok()->click();
    });
    EXPECT_TRUE(pedir_confirmacion_escrita(nullptr, "Borrar", "Escribí BORRAR", "BORRAR"));

    al_abrirse<ConfirmacionEscritaDialog>([](ConfirmacionEscritaDialog* d) {
        // The right phrase is typed before rejecting, which shows that the result follows the
        // button and not the contents of the field.
        d->campo()->setText("BORRAR");
        d->reject();
    });
    EXPECT_FALSE(pedir_confirmacion_escrita(nullptr, "Borrar", "Escribí BORRAR", "BORRAR"));
}

TEST(MensajesQt, LaPreguntaRespondeSiONo) {
    MensajesQt qt;
    for (const bool si : {true, false}) {
        al_abrirse<QMessageBox>([si](QMessageBox* caja) {
            EXPECT_EQ(caja->text(), "¿Seguro?");
            // No is the default button, so pressing Enter without reading does not confirm; the
            // last argument of pregunta, false here, chooses it.
            EXPECT_EQ(caja->defaultButton(), caja->button(QMessageBox::No));
            caja->button(si ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(qt.pregunta(nullptr, "Confirmar", "¿Seguro?", false), si);
    }
}

// Boxes carry texts of servers and devices: markup in them is shown as typed.
TEST(MensajesQt, LasCajasMuestranElTextoPlano) {
    MensajesQt qt;
    const QString texto = QStringLiteral("<b>Error 500</b> <a href='x'>detalle</a>");
    const std::function<void()> cajas[] = {
        [&] { qt.informacion(nullptr, "Guardado", texto); },
        [&] { qt.advertencia(nullptr, "No se pudo guardar", texto); },
        [&] { qt.critico(nullptr, "Error", texto); },
        [&] { qt.pregunta(nullptr, "Confirmar", texto, true); },
    };
    for (const auto& mostrar : cajas) {
        // Set from inside the box, so a call that returned without showing anything fails the
        // check after mostrar().
        bool vista = false;
        al_abrirse<QMessageBox>([&](QMessageBox* caja) {
            vista = true;
            // With automatic format detection Qt would render the tags; text() alone would not
            // reveal it, since it returns the source string either way.
            EXPECT_EQ(caja->textFormat(), Qt::PlainText);
            EXPECT_EQ(caja->text(), texto);
            caja->defaultButton()->click();
        });
        mostrar();
        EXPECT_TRUE(vista);
    }
}

TEST(MensajesGuionados, ReemplazanLaCapaYRegistranCadaCaja) {
    {
        // Replaces the global message layer while this object lives; the block's end brings the Qt
        // one back, as the last check of the test confirms.
        MensajesGuionadosInstalados instalados;
        auto& guion = instalados.guion;
        guion.responder_motivo(" error de carga ", true);
        guion.responder_confirmacion(false);
        guion.responder_pregunta(true);
        guion.responder_texto(QString("1234"));

        EXPECT_EQ(pedir_motivo(nullptr, "Anular venta", "Motivo:"), std::make_pair(QString(" error de carga "), true));
        EXPECT_FALSE(pedir_confirmacion_escrita(nullptr, "Borrar", "Escribí BORRAR", "BORRAR"));
        mensajes().advertencia(nullptr, "No se pudo cobrar", "La caja está cerrada.");
        EXPECT_TRUE(mensajes().pregunta(nullptr, "Salir", "¿Cerrar sesión?", true));
        EXPECT_EQ(mensajes().pedir_texto(nullptr, "Código", "Código de supervisor:", "", true), QString("1234"));

        // Five calls, five records in call order, the warning included although it needs no
        // answer.
        ASSERT_EQ(guion.mostrados.size(), 5u);
        using Tipo = MensajesGuionados::Tipo;
        EXPECT_EQ(guion.mostrados[0].tipo, Tipo::MOTIVO);
        EXPECT_EQ(guion.mostrados[0].titulo, "Anular venta");
        // The extra field depends on the kind of box: the required phrase for a written
        // confirmation, the default answer ("si" for true) for a question.
        EXPECT_EQ(guion.mostrados[1].extra, "BORRAR");
        EXPECT_EQ(guion.mostrados[2].tipo, Tipo::ADVERTENCIA);
        EXPECT_EQ(guion.mostrados[2].titulo, "No se pudo cobrar");
        EXPECT_EQ(guion.mostrados[2].texto, "La caja está cerrada.");
        EXPECT_EQ(guion.mostrados[3].extra, "si");
        EXPECT_TRUE(guion.guion_agotado());
    }
    EXPECT_NE(dynamic_cast<MensajesQt*>(&mensajes()), nullptr);
}

}  // namespace
}  // namespace varnel
