/*
 * Checks the reports view as a passive screen: data goes in through refrescar() and
 * poblar_formas_pago(), and user actions come out as signals, which the tests count with spies. It
 * covers the tabs and filters, sorting by real value and not by displayed text, and double clicks
 * that must carry the id of the row wherever sorting has put it. The parser for money cells is
 * tested on its own.
 */
#include "ui/views/reportes/reportes_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

namespace varnel {
namespace {

// Reads the cells from top to bottom as currently sorted. Each row needs an item in that column,
// since it is used without a null check.
QStringList columna(const QTableWidget* t, int c) {
    QStringList r;
    for (int f = 0; f < t->rowCount(); ++f) r << t->item(f, c)->text();
    return r;
}

TEST(ReportesView, CincoPestanasConSusColumnasYSoloLaDeVentasConFiltros) {
    ReportesView v;
    ASSERT_EQ(v.pestanas()->count(), 5);
    EXPECT_EQ(v.pestanas()->tabText(3), "Libro IVA Ventas");
    EXPECT_EQ(columnas_reporte(REPORTE_CAJAS),
              (QStringList{"Apertura", "Cierre", "Monto inicial", "Monto declarado", "Monto sistema", "Diferencia",
                           "Estado"}));
    EXPECT_EQ(v.tabla(REPORTE_VENTAS)->toolTip(), "Doble clic en una fila para ver el detalle del ticket");
    EXPECT_TRUE(v.tabla(REPORTE_PRODUCTOS)->toolTip().isEmpty());
    EXPECT_EQ(v.resumen(0)->objectName(), "ResumenTotalesGrande");
    EXPECT_TRUE(v.filtro_forma_pago_actual(REPORTE_VENTAS).isEmpty());
    EXPECT_EQ(v.combo_mozo()->itemText(0), "Todos los mozos");
    EXPECT_FALSE(v.solo_caja_abierta(REPORTE_IVA));

    // Filling keeps the choice that still exists and emits nothing.
    QSignalSpy generados(&v, &ReportesView::generar);
    v.poblar_formas_pago(REPORTE_VENTAS, {{"1", "Efectivo"}, {"2", "Tarjeta"}});
    // Index 2 is "Tarjeta", because an entry for no filter comes before the two that were
    // supplied. This change counts as the user's and emits once.
    v.combo_forma_pago()->setCurrentIndex(2);
    EXPECT_EQ(generados.count(), 1);
    v.poblar_formas_pago(REPORTE_VENTAS, {{"2", "Tarjeta"}, {"3", "QR"}});
    EXPECT_EQ(v.filtro_forma_pago_actual(REPORTE_VENTAS), "2");
    // The chosen method is gone, so the filter falls back to none, and the count below shows that
    // this stays silent.
    v.poblar_formas_pago(REPORTE_VENTAS, {{"3", "QR"}});
    EXPECT_TRUE(v.filtro_forma_pago_actual(REPORTE_VENTAS).isEmpty());
    EXPECT_EQ(generados.count(), 1);
    v.check_caja_abierta()->setChecked(true);
    EXPECT_EQ(generados.count(), 2);
    // The second signal, the one caused by the check box, names the report to generate.
    EXPECT_EQ(generados.at(1).at(0).toInt(), REPORTE_VENTAS);
}

TEST(ReportesView, OrdenaPorValorPorMomentoYElDobleClicLlevaElIdDeLaFila) {
    ReportesView v;
    QTableWidget* ventas = v.tabla(REPORTE_VENTAS);
    // The rows arrive out of date order. As text, 20/02 would come first in descending order; by
    // moment it comes last, after 10/03 and 05/03.
    v.refrescar(REPORTE_VENTAS,
                {{"05/03/2026 10:00", "PSP 1", "A", "Efectivo", "$ 1.000,00"},
                 {"20/02/2026 10:00", "PSP 2", "B", "Efectivo", "$ 999,00"},
                 {"10/03/2026 09:00", "PSP 3", "C", "Efectivo", "$ 12,50"}},
                {1, 2, 3}, "3 registros");
    EXPECT_EQ(columna(ventas, 1), (QStringList{"PSP 3", "PSP 1", "PSP 2"}));  // newest first
    ventas->sortByColumn(4, Qt::AscendingOrder);
    // Sorted as text, "$ 1.000,00" would come before "$ 12,50".
    EXPECT_EQ(columna(ventas, 4), (QStringList{"$ 12,50", "$ 999,00", "$ 1.000,00"}));
    EXPECT_EQ(v.resumen(REPORTE_VENTAS)->text(), "3 registros");

    QSignalSpy detalles(&v, &ReportesView::solicitar_detalle_ticket);
    // Row 2 now holds the $ 1.000,00 sale, which was refilled first with id 1, so the id has moved
    // along with its row.
    emit ventas->cellDoubleClicked(2, 3);
    ASSERT_EQ(detalles.count(), 1);
    EXPECT_EQ(detalles.at(0).at(0).toLongLong(), 1);

    // The quantities read as plain decimals; a refill keeps the column last sorted by.
    QTableWidget* menus = v.tabla(REPORTE_MENUS);
    v.refrescar(REPORTE_MENUS, {{"Pan", "2", "$ 10,00", "$ 5,00"}, {"Café", "1.5", "$ 20,00", "$ 8,00"}}, {{}, {}}, "");
    EXPECT_EQ(columna(menus, 0), (QStringList{"Pan", "Café"}));  // the report's order
    menus->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(columna(menus, 1), (QStringList{"1.5", "2"}));
    v.refrescar(REPORTE_MENUS, {{"Pan", "10", "", ""}, {"Té", "9", "", ""}}, {{}, {}}, "");
    // As text "10" would precede "9", so the order shows a numeric sort as well as the remembered
    // column.
    EXPECT_EQ(columna(menus, 1), (QStringList{"9", "10"}));
    QSignalSpy cajas(&v, &ReportesView::solicitar_detalle_caja);
    emit menus->cellDoubleClicked(0, 0);
    // The total is still the one from the ticket above: a double click in this report asks for no
    // detail.
    EXPECT_EQ(cajas.count() + detalles.count(), 1);
}

TEST(LeerCeldaDinero, MontosVaciosEIlegibles) {
    // The point groups thousands and the comma marks the decimals. An empty cell or a dash reads
    // as zero.
    EXPECT_EQ(leer_celda_dinero("$ 1.234,56"), Decimal("1234.56"));
    EXPECT_EQ(leer_celda_dinero("$ -150,00"), Decimal("-150"));
    EXPECT_EQ(leer_celda_dinero(""), Decimal(0));
    EXPECT_EQ(leer_celda_dinero("—"), Decimal(0));
}

}  // namespace
}  // namespace varnel
