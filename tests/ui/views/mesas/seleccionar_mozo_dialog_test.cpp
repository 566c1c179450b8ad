/*
 * Checks the waiter picker dialog by driving its search box, list and OK button with simulated
 * input. Both tests build the dialog from the same six waiters; the first compares the listed
 * names after each search text, the second reads the chosen id and the dialog result after keys or
 * clicks. A choice shows up through mozo_id(), which stays empty when nothing was picked.
 */
#include "ui/views/mesas/seleccionar_mozo_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace varnel {
namespace {

Mozo mozo(int64_t id, std::string nombre) { return Mozo{id, std::move(nombre), "hash", true}; }

// Counts items, not visible rows, so a filter that merely hid rows would fail these comparisons.
QStringList nombres(const SeleccionarMozoDialog& d) {
    QStringList r;
    for (int i = 0; i < d.lista()->count(); ++i) r << d.lista()->item(i)->text();
    return r;
}

std::vector<Mozo> salon() {
    return {mozo(1, "Mariana"), mozo(2, "juan"), mozo(3, "Beto"), mozo(4, "Ana"), mozo(5, "Ángela"), mozo(6, "ana")};
}

TEST(SeleccionarMozoDialog, OrdenYFiltroSinImportarMayusculas) {
    SeleccionarMozoDialog d(salon());
    EXPECT_EQ(d.windowTitle(), "Asignar mozo a la mesa");
    EXPECT_GE(d.minimumWidth(), 340);
    EXPECT_GE(d.minimumHeight(), 400);
    EXPECT_EQ(d.busqueda()->placeholderText(), "Buscar mozo...");
    // Case does not decide the order; equal names keep the order given.
    EXPECT_EQ(nombres(d), (QStringList{"Ana", "ana", "Beto", "juan", "Mariana", "Ángela"}));
    struct Caso {
        const char* texto;
        QStringList quedan;
    };
    // Matching is by substring: "an" finds juan and Mariana. Outer spaces are dropped and case is
    // ignored even for "áng", but accents count, so "ang" finds nobody.
    const Caso casos[] = {
        {"an", {"Ana", "ana", "juan", "Mariana"}},
        {" ANA ", {"Ana", "ana", "Mariana"}},
        {"áng", {"Ángela"}},
        {"ang", {}},
        {"zz", {}},
        {"", {"Ana", "ana", "Beto", "juan", "Mariana", "Ángela"}},
    };
    for (const Caso& c : casos) {
        d.busqueda()->setText(QString::fromUtf8(c.texto));
        EXPECT_EQ(nombres(d), c.quedan) << c.texto;
        EXPECT_EQ(d.lista()->currentRow(), c.quedan.isEmpty() ? -1 : 0) << c.texto;
    }
}

TEST(SeleccionarMozoDialog, ElegirConTeclasDobleClicOCancelar) {
    {
        SeleccionarMozoDialog d(salon());
        d.show();
        // With no match left, OK must neither close the dialog nor yield an id.
        QTest::keyClicks(d.busqueda(), "zz");
        QTest::mouseClick(d.boton_ok(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.mozo_id(), std::nullopt);
        d.busqueda()->clear();
        // Clearing the search puts the selection back on row 0, so two Downs reach row 2, Beto.
        QTest::keyClick(d.busqueda(), Qt::Key_Down);
        QTest::keyClick(d.busqueda(), Qt::Key_Down);
        QTest::keyClick(d.busqueda(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.mozo_id(), 3);  // Beto
    }
    {
        SeleccionarMozoDialog d(salon());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::keyClick(d.busqueda(), Qt::Key_End);
        QListWidget* lista = d.lista();
        EXPECT_EQ(lista->currentRow(), 5);
        // The item rectangle is in viewport coordinates, hence the click on viewport(). Row 4 of
        // the sorted list is Mariana, whose id is 1.
        const QRect celda = lista->visualItemRect(lista->item(4));
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, celda.center());
        EXPECT_EQ(lista->currentRow(), 4);
        emit lista->itemDoubleClicked(lista->item(4));
        EXPECT_EQ(d.mozo_id(), 1);  // Mariana
    }
    {
        SeleccionarMozoDialog d(salon());
        d.show();
        QTest::keyClick(d.busqueda(), Qt::Key_Escape);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(d.mozo_id(), std::nullopt);
    }
}

}  // namespace
}  // namespace varnel
