/*
 * Drives the dialog in which a terminal picks its point of sale, first by building it directly and
 * reading its combo box, OK button and chosen option, then through the static elegir, which blocks
 * until the modal dialog ends. Three shared options cover the states: one in use, one free without
 * a deposit and one free with a deposit. The modal test has to queue its action before calling
 * elegir, since nothing after that call runs until the dialog closes.
 */
#include "ui/views/acceso/elegir_punto_venta_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

namespace varnel {
namespace {

const OpcionPuntoVenta USADA{1, 10, "Depósito Centro", true};
const OpcionPuntoVenta LIBRE_SIN_DEPOSITO{2, std::nullopt, std::nullopt, false};
const OpcionPuntoVenta LIBRE{3, 11, "Depósito Ñandú", false};

bool habilitada(const QComboBox* lista, int fila) {
    // The enabled state is kept per item in the combo's model, so this needs a QStandardItemModel
    // there and a row that exists.
    return qobject_cast<QStandardItemModel*>(lista->model())->item(fila)->isEnabled();
}

TEST(ElegirPuntoVentaDialogTest, ListaTodasDeshabilitaLasUsadasYEligeLaPrimeraLibre) {
    ElegirPuntoVentaDialog dialogo({USADA, LIBRE_SIN_DEPOSITO, LIBRE});
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Punto de venta de esta terminal"));
    EXPECT_GE(dialogo.minimumWidth(), 420);
    ASSERT_TRUE(dialogo.findChild<QLabel*>());
    EXPECT_EQ(dialogo.findChild<QLabel*>()->text(),
              QStringLiteral("Elegí el punto de venta y el depósito que va a usar esta PC. Se crean en el portal web y "
                             "cada terminal necesita los suyos."));

    auto* lista = dialogo.lista();
    ASSERT_EQ(lista->count(), 3);
    EXPECT_EQ(lista->itemText(0), QStringLiteral("Punto de venta 1 — Depósito Centro (en uso por otra terminal)"));
    EXPECT_EQ(lista->itemText(1), QStringLiteral("Punto de venta 2 — sin depósito"));
    EXPECT_EQ(lista->itemText(2), QStringLiteral("Punto de venta 3 — Depósito Ñandú"));
    EXPECT_FALSE(habilitada(lista, 0));
    EXPECT_TRUE(habilitada(lista, 1));
    // Row 0 is in use, so the initial selection skips to row 1, the first enabled one.
    EXPECT_EQ(lista->currentIndex(), 1);
    EXPECT_EQ(dialogo.opcion_elegida(), LIBRE_SIN_DEPOSITO);
    EXPECT_TRUE(dialogo.boton_ok()->isEnabled());

    lista->setCurrentIndex(2);
    EXPECT_EQ(dialogo.opcion_elegida(), LIBRE);
}

TEST(ElegirPuntoVentaDialogTest, SinOpcionLibreOkDeshabilitado) {
    for (const auto& opciones : {std::vector<OpcionPuntoVenta>{USADA}, std::vector<OpcionPuntoVenta>{}}) {
        ElegirPuntoVentaDialog dialogo(opciones);
        EXPECT_EQ(dialogo.opcion_elegida(), std::nullopt);
        EXPECT_FALSE(dialogo.boton_ok()->isEnabled());
    }
}

TEST(ElegirPuntoVentaDialogTest, ElegirDaLaOpcionONadaAlCancelar) {
    // A zero timer fires only once an event loop runs, which here is the one inside elegir, so the
    // dialog is already the active modal widget.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<ElegirPuntoVentaDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->lista()->setCurrentIndex(2);
        d->boton_ok()->click();
    });
    EXPECT_EQ(ElegirPuntoVentaDialog::elegir({USADA, LIBRE_SIN_DEPOSITO, LIBRE}, nullptr), LIBRE);

    // Closing the window counts as cancelling, so the result is empty although a free option was
    // there to choose.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(ElegirPuntoVentaDialog::elegir({LIBRE}, nullptr), std::nullopt);
}

}  // namespace
}  // namespace varnel
