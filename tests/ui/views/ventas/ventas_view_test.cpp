/*
 * Drives a real sales view through its widgets and signals and checks what a user would see:
 * filters, sorting, the row context menu and the statistics cards. A fresh fixture per test owns
 * the view, fills it with four known rows and finds them again by receipt number, because sorting
 * moves them. Menus are answered through a replaceable callback on the view instead of a popup,
 * and signal spies record the ids it sends out. Spy counts add up within a test, so the order of
 * the steps matters.
 */
#include "ui/views/ventas/ventas_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace varnel {
namespace {

QStringList textos(const QComboBox& combo) {
    QStringList r;
    for (int i = 0; i < combo.count(); ++i) r << combo.itemText(i);
    return r;
}

// The menu's entries ("-" for a separator, "(off)" after a disabled one).
QStringList entradas(const QMenu& menu) {
    QStringList r;
    for (const QAction* a : menu.actions())
        r << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return r;
}

class VentasViewTest : public ::testing::Test {
protected:
    // Row rectangles and the viewport height are used as click positions later, so the view needs
    // a definite size and must be shown first.
    VentasViewTest() {
        vista.resize(1366, 768);
        vista.show();
    }
    // Rows in listing order: an annulled ticket, a confirmed ticket and two invoices without CAE.
    void llenar() {
        // The lists are parallel: position i of the ids, the convertible flags and the
        // pending-invoice flags belongs to row i. Here only id 12 can be converted, while 13 and
        // 14 are pending. The summary is passed as finished text.
        vista.refrescar({{"28/02/2026 10:00", "PSP", "00001-00000001", "Ana", "Anulada", "$ 12.000,00"},
                         {"05/03/2026 09:00", "PSP", "00001-00000002", "Beto", "Confirmada", "$ 9.500,00"},
                         {"01/03/2026 18:30", "FCB", "00001-00000003", "Carla", "Confirmada · sin CAE", "$ 100,00"},
                         {"", "FCA", "00001-00000004", "Dora", "Confirmada · sin CAE", ""}},
                        {11, 12, 13, 14}, {false, true, false, false}, "4 ventas     Total: $ 21.600,00",
                        {false, false, true, true});
    }
    QStringList columna(int c) const {
        QStringList r;
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) r << vista.tabla()->item(f, c)->text();
        return r;
    }
    // Gives the row's current position, which is valid only until the next sort or refill, or -1
    // when the number is not in the table.
    int fila_de(const QString& numero) const {
        for (int f = 0; f < vista.tabla()->rowCount(); ++f)
            if (vista.tabla()->item(f, 2)->text() == numero) return f;
        return -1;
    }
    // Right-clicks the row and answers the menu shown, choosing `elegir` when given.
    QStringList clic_derecho(int fila, const QString& elegir = {}) {
        QStringList vistas;
        // The callback holds references to this call's locals, so it is good only until the method
        // returns. A test that emits the menu signal by hand installs its own callback first.
        vista.ejecutar_menu = [&](QMenu& menu, const QPoint&) {
            vistas = entradas(menu);
            // Entries are matched by their plain text, without the "(off)" that `entradas` adds.
            // Triggering a disabled action emits nothing.
            for (QAction* a : menu.actions())
                if (!elegir.isEmpty() && a->text() == elegir) a->trigger();
        };
        const QRect celda = vista.tabla()->visualItemRect(vista.tabla()->item(fila, 3));
        emit vista.tabla()->customContextMenuRequested(celda.center());
        return vistas;
    }

    VentasView vista;
};

TEST_F(VentasViewTest, FiltrosYFechas) {
    EXPECT_EQ(textos(*vista.combo_tipo()), (QStringList{"Todos los comprobantes", "Ticket", "Factura A", "Factura B",
                                                        "Factura C", "Nota de crédito", "Nota de débito"}));
    EXPECT_EQ(textos(*vista.combo_estado()), (QStringList{"Todos los estados", "Confirmada", "Anulada"}));
    EXPECT_EQ(textos(*vista.combo_mozo()), (QStringList{"Todos los mozos", "Sin mozo"}));
    EXPECT_EQ(vista.desde()->displayFormat(), "dd/MM/yyyy");
    EXPECT_TRUE(vista.hasta()->calendarPopup());
    EXPECT_EQ(vista.filtro_tipo_comprobante(), QString());
    // Counts start here: one search from the button, then one for each combo change.
    QSignalSpy buscar(&vista, &VentasView::buscar);

    vista.desde()->setDate(QDate(2026, 3, 1));
    vista.hasta()->setDate(QDate(2026, 3, 6));
    EXPECT_EQ(buscar.count(), 0);  // a date waits for "Buscar"
    QTest::mouseClick(vista.boton_buscar(), Qt::LeftButton);
    ASSERT_EQ(buscar.count(), 1);
    EXPECT_EQ(buscar.at(0).at(0).toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(buscar.at(0).at(1).toDate(), QDate(2026, 3, 6));

    vista.combo_tipo()->setCurrentIndex(3);
    vista.combo_estado()->setCurrentIndex(2);
    vista.poblar_mozos({{"sin_mozo", "Sin mozo"}, {"4", "Ana"}});
    // One click plus two combo changes make 3, so refilling the waiter list must not start a
    // search by itself.
    EXPECT_EQ(buscar.count(), 3);
    // Index 2 is "Ana" because the "all" entry stays at 0 ahead of the two supplied ones; her key
    // "4" is what the filter returns.
    vista.combo_mozo()->setCurrentIndex(2);
    EXPECT_EQ(buscar.count(), 4);
    EXPECT_EQ(vista.filtro_tipo_comprobante(), "factura_b");
    EXPECT_EQ(vista.filtro_estado(), "anulada");
    EXPECT_EQ(vista.filtro_mozo(), "4");
    EXPECT_EQ(vista.rango_actual(), std::make_pair(QDate(2026, 3, 1), QDate(2026, 3, 6)));
}

TEST_F(VentasViewTest, OrdenaPorFechaLeidaPorMontoYLasMarcasViajanConLaFila) {
    llenar();
    EXPECT_EQ(vista.resumen()->text(), "4 ventas     Total: $ 21.600,00");
    EXPECT_EQ(vista.tabla()->verticalHeader()->defaultSectionSize(), 36);
    EXPECT_EQ(vista.tabla()->columnWidth(2), 160);
    // Newest first by the date read back; an empty date sorts by its text.
    EXPECT_EQ(columna(2), (QStringList{"00001-00000002", "00001-00000003", "00001-00000001", "00001-00000004"}));
    vista.tabla()->horizontalHeader()->setSortIndicator(5, Qt::AscendingOrder);
    // Compared as text, "$ 12.000,00" would come before "$ 9.500,00"; this order needs the amounts
    // read as numbers.
    EXPECT_EQ(columna(5), (QStringList{"", "$ 100,00", "$ 9.500,00", "$ 12.000,00"}));

    QSignalSpy detalle(&vista, &VentasView::solicitar_detalle);
    // Sorted by amount, this receipt sits in row 1, while position 1 of the id list holds 12.
    // Getting 13 shows that the id moved with its row.
    const int fila = fila_de("00001-00000003");
    emit vista.tabla()->cellDoubleClicked(fila, 1);
    ASSERT_EQ(detalle.count(), 1);
    EXPECT_EQ(detalle.at(0).at(0).toLongLong(), 13);
    // The ticket is now in row 2, whose original flag was false; a flag left behind by the sort
    // would give the "(off)" text.
    EXPECT_EQ(clic_derecho(fila_de("00001-00000002")).at(2), "Convertir a factura...");

    // A refill keeps the chosen sort.
    llenar();
    EXPECT_EQ(columna(5), (QStringList{"", "$ 100,00", "$ 9.500,00", "$ 12.000,00"}));
}

TEST_F(VentasViewTest, ElMenuContextualSegunLaFila) {
    llenar();
    QSignalSpy convertir(&vista, &VentasView::solicitar_convertir_a_factura);
    QSignalSpy pendientes(&vista, &VentasView::solicitar_emitir_pendientes);
    QSignalSpy detalle(&vista, &VentasView::solicitar_detalle);

    // The "(2)" counts ids 13 and 14 across the whole listing, so the bulk entry appears even on a
    // row that is not pending itself.
    EXPECT_EQ(clic_derecho(fila_de("00001-00000002"), "Convertir a factura..."),
              (QStringList{"Ver detalle", "-", "Convertir a factura...", "-",
                           "Emitir todas las facturas pendientes del listado (2)..."}));
    ASSERT_EQ(convertir.count(), 1);
    EXPECT_EQ(convertir.at(0).at(0).toLongLong(), 12);

    // Replaces the fixture's callback to read the tooltip, which `entradas` does not collect.
    vista.ejecutar_menu = [&](QMenu& menu, const QPoint&) {
        const QAction* c = menu.actions().at(2);
        EXPECT_FALSE(c->isEnabled());
        EXPECT_EQ(c->toolTip(), "Solo se puede convertir a factura un comprobante Ticket ya confirmado");
    };
    const int anulada = fila_de("00001-00000001");
    emit vista.tabla()->customContextMenuRequested(
        vista.tabla()->visualItemRect(vista.tabla()->item(anulada, 0)).center());
    // A right click also makes the clicked row current.
    EXPECT_EQ(vista.tabla()->currentRow(), anulada);

    EXPECT_EQ(clic_derecho(fila_de("00001-00000004"), "Emitir factura pendiente (sin CAE)..."),
              (QStringList{"Ver detalle", "-", "Convertir a factura... (off)", "-",
                           "Emitir factura pendiente (sin CAE)...",
                           "Emitir todas las facturas pendientes del listado (2)..."}));
    clic_derecho(fila_de("00001-00000001"), "Emitir todas las facturas pendientes del listado (2)...");
    clic_derecho(fila_de("00001-00000001"), "Ver detalle");
    ASSERT_EQ(pendientes.count(), 2);
    // The single entry sends a list with just its own row's id, through the same signal as the
    // bulk entry.
    EXPECT_EQ(pendientes.at(0).at(0).value<QList<qint64>>(), QList<qint64>{14});
    EXPECT_EQ(pendientes.at(1).at(0).value<QList<qint64>>(), (QList<qint64>{13, 14}));  // in the order shown
    ASSERT_EQ(detalle.count(), 1);
    EXPECT_EQ(detalle.at(0).at(0).toLongLong(), 11);

    bool mostrado = false;
    vista.ejecutar_menu = [&](QMenu&, const QPoint&) { mostrado = true; };
    // Two pixels above the viewport's bottom edge lies below the four rows, so the click hits no
    // row and no menu may open.
    emit vista.tabla()->customContextMenuRequested(QPoint(5, vista.tabla()->viewport()->height() - 2));
    EXPECT_FALSE(mostrado);

    vista.refrescar({{"05/03/2026 09:00", "PSP", "00001-00000002", "Beto", "Confirmada", "$ 9.500,00"}}, {12}, {true},
                    "1 venta     Total: $ 9.500,00", {false});
    // With nothing pending, the bulk entry goes away together with the separator before it.
    EXPECT_EQ(clic_derecho(0), (QStringList{"Ver detalle", "-", "Convertir a factura..."}));
}

TEST_F(VentasViewTest, LasTarjetasMuestranValorComparacionEInsignia) {
    EXPECT_EQ(vista.pestanas_resultados()->tabText(0), "Día");
    EXPECT_EQ(vista.pestanas_resultados()->tabText(2), "Mes");
    EXPECT_EQ(vista.tarjeta("dia", "monto").valor->text(), "—");
    // Percentages arrive already computed and are only formatted: 291,67 against 250,00 would be
    // nearly 17%, yet the badge shows the supplied 13.5 as 14%. A missing percentage hides the
    // badge, as with the count whose previous day was 0.
    vista.actualizar_estadisticas(
        {{"dia",
          {{"monto", {"$ 875,00", Decimal("-12.5"), "Día anterior: $ 1.000,00"}},
           {"cantidad", {"3", std::nullopt, "Día anterior: 0"}},
           {"promedio", {"$ 291,67", Decimal("13.5"), "Día anterior: $ 250,00"}}}},
         {"mes", {{"monto", {"$ 10,00", Decimal(0), "Mes anterior: $ 10,00"}}}}});
    const auto& monto = vista.tarjeta("dia", "monto");
    EXPECT_EQ(monto.valor->text(), "$ 875,00");
    EXPECT_EQ(monto.comparacion->text(), "Día anterior: $ 1.000,00");
    // Together with the 14% below, this fixes how halves round: -12.5 gives 12 and 13.5 gives 14.
    // Rounding away from zero would show 13 here, and truncating would show 13 there.
    EXPECT_EQ(monto.insignia->text(), "▼ 12%");
    EXPECT_TRUE(monto.insignia->styleSheet().contains("#fee2e2"));
    // `isHidden` reports the badge's own state, so the checks also work for cards on tabs that are
    // not in front.
    EXPECT_FALSE(monto.insignia->isHidden());
    EXPECT_TRUE(vista.tarjeta("dia", "cantidad").insignia->isHidden());
    EXPECT_EQ(vista.tarjeta("dia", "promedio").insignia->text(), "▲ 14%");
    EXPECT_TRUE(vista.tarjeta("dia", "promedio").insignia->styleSheet().contains("#dcfce7"));
    // Zero is a known result, unlike a missing one, so the badge stays and takes the upward arrow.
    EXPECT_EQ(vista.tarjeta("mes", "monto").insignia->text(), "▲ 0%");
    // A card left out of the update keeps its dash and hidden badge, even when its period was
    // supplied.
    EXPECT_EQ(vista.tarjeta("mes", "cantidad").valor->text(), "—");
    EXPECT_TRUE(vista.tarjeta("mes", "cantidad").insignia->isHidden());
    EXPECT_EQ(vista.tarjeta("semana", "promedio").comparacion->text(), "");
}

}  // namespace
}  // namespace varnel
