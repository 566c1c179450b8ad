/*
 * Checks the dialog that offers four ways to reset an installation, each known by a text key that
 * ties its radio button to the returned choice. One test builds the dialog and inspects its
 * options, the other calls the static elegir_opcion, which blocks in a modal loop. For that call
 * al_abrirse queues an action beforehand, and the action has to end the dialog or the call would
 * not return.
 */
#include "ui/views/acceso/reiniciar_instalacion_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace varnel {
namespace {

TEST(ReiniciarInstalacionDialogTest, OfreceLasCuatroEnOrdenConLaPrimeraElegida) {
    ReiniciarInstalacionDialog dialogo(nullptr);
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Reiniciar instalación"));
    EXPECT_GE(dialogo.minimumWidth(), 440);
    EXPECT_TRUE(dialogo.graphicsEffect());

    const auto radios = dialogo.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 4);
    const char* claves[] = {"acceso", "restaurar", "restaurar_nueva", "borrar"};
    const QString titulos[] = {QStringLiteral("Solo recuperar el acceso"), QStringLiteral("Restaurar desde un backup"),
                               QStringLiteral("Restaurar como terminal nueva"),
                               QStringLiteral("Borrar todos los datos y empezar de cero")};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(dialogo.boton_opcion(claves[i])) << claves[i];
        EXPECT_EQ(dialogo.boton_opcion(claves[i])->text(), titulos[i]);
        // Comparing the found children with the keys, index by index, checks the order of the
        // options and not just their presence.
        EXPECT_EQ(radios[i], dialogo.boton_opcion(claves[i]));
    }
    EXPECT_EQ(dialogo.opcion_elegida(), "acceso");

    dialogo.boton_opcion("borrar")->setChecked(true);
    EXPECT_EQ(dialogo.opcion_elegida(), "borrar");
    EXPECT_FALSE(dialogo.boton_opcion("acceso")->isChecked());

    bool descripcion_borrar = false;
    for (auto* label : dialogo.findChildren<QLabel*>()) {
        // Every label in the dialog is held to the layout of an option description, so a label of
        // another kind would fail here.
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->contentsMargins(), QMargins(24, 0, 0, 12));
        descripcion_borrar |= label->text().startsWith(
            QStringLiteral("Ventas, productos, clientes, caja y usuarios se borran — no se puede deshacer."));
    }
    EXPECT_TRUE(descripcion_borrar);
}

// Drives the modal dialog that elegir_opcion opens.
template <class Accion>
void al_abrirse(Accion accion) {
    // The action is copied into the timer's lambda because al_abrirse returns before the timer
    // fires.
    QTimer::singleShot(0, [accion] {
        auto* dialogo = qobject_cast<ReiniciarInstalacionDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialogo);
        accion(*dialogo);
    });
}

TEST(ReiniciarInstalacionDialogTest, ElegirOpcionDaLaClaveONadaAlCancelar) {
    al_abrirse([](ReiniciarInstalacionDialog& d) {
        d.boton_opcion("restaurar_nueva")->setChecked(true);
        d.boton_ok()->click();
    });
    EXPECT_EQ(ReiniciarInstalacionDialog::elegir_opcion(nullptr), "restaurar_nueva");

    // Rejecting gives an empty result even though an option is selected from the start.
    al_abrirse([](ReiniciarInstalacionDialog& d) { d.reject(); });
    EXPECT_EQ(ReiniciarInstalacionDialog::elegir_opcion(nullptr), std::nullopt);
}

}  // namespace
}  // namespace varnel
