/*
 * Checks two cash dialogs from outside, through the accessors they expose. The sales list is built
 * from plain rows and a total, so its tests read table cells back, sort by column and listen for
 * the signal that asks for a sale's detail. The movement dialog answers bad input with message
 * boxes, so its test installs the scripted message layer first and compares the title and text
 * recorded for each box.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include "support/mensajes_guionados.h"
#include "ui/views/caja/detalle_medio_pago_dialog.h"
#include "ui/views/caja/movimiento_caja_dialog.h"
#include "ui/widgets/campo_monto.h"

namespace varnel {
namespace {

QStringList columna(const QTableWidget* t, int c) {
    QStringList r;
    // A cell that holds no item reads as empty text, so the result has one entry per row whatever
    // the table left unset.
    for (int f = 0; f < t->rowCount(); ++f) r << (t->item(f, c) ? t->item(f, c)->text() : QString());
    return r;
}

TEST(DetalleMedioPagoDialog, SinPagosMuestraUnaFilaQueNoSeEligeNiAbreNada) {
    DetalleMedioPagoDialog d("Tarjetas", {}, Dinero(0));
    EXPECT_EQ(d.windowTitle(), "Tarjetas");
    ASSERT_EQ(d.tabla()->rowCount(), 1);
    EXPECT_EQ(d.tabla()->item(0, 0)->text(), "Todavía no hay ventas con este medio de pago");
    EXPECT_EQ(d.tabla()->columnSpan(0, 0), 3);
    EXPECT_EQ(d.tabla()->item(0, 0)->flags(), Qt::NoItemFlags);
    EXPECT_FALSE(d.tabla()->isSortingEnabled());
    EXPECT_EQ(d.total()->text(), "Total: $ 0,00");
    QSignalSpy detalle(&d, &DetalleMedioPagoDialog::solicitar_detalle_venta);
    // Emitted by hand, as Qt signals are public. It stands for a double click on the notice row,
    // which has no sale behind it and so must ask for nothing.
    emit d.tabla()->cellDoubleClicked(0, 1);
    EXPECT_EQ(detalle.size(), 0);
}

TEST(DetalleMedioPagoDialog, OrdenaPorHoraNumeroYMontoYMarcaLasAnuladas) {
    // Numbers 10 and 2 tell a numeric sort from a text sort, which would put "PSP Nº 10" ahead of
    // "PSP Nº 2". Sale 13 fills two rows, so a sale id does not identify a row.
    const std::vector<FilaDetalleMedioPago> filas{
        {"09:45", 11, "PSP Nº 10", 10, Dinero("10000"), false},
        {"11:05", 12, "PSP Nº 2", 2, Dinero("9000"), false},
        {"10:30", 13, "FCB Nº 57", 57, Dinero("500"), true},
        {"10:30", 13, "FCB Nº 57", 57, Dinero("250"), true},
    };
    // The total comes from the caller: here 10000 + 9000, without the annulled 500 and 250.
    DetalleMedioPagoDialog d("Efectivo", filas, Dinero("19000"));
    QTableWidget* t = d.tabla();
    EXPECT_EQ(columna(t, 0), (QStringList{"11:05", "10:30", "10:30", "09:45"}));  // latest first
    EXPECT_EQ(d.total()->text(), "Total: $ 19.000,00");
    t->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(columna(t, 1).mid(0, 2), (QStringList{"PSP Nº 2", "PSP Nº 10"}));
    EXPECT_EQ(columna(t, 1)[2], "FCB Nº 57 (anulada)");
    t->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(columna(t, 2), (QStringList{"$ 250,00", "$ 500,00", "$ 9.000,00", "$ 10.000,00"}));
    EXPECT_EQ(t->item(0, 2)->background().color(), QColor("#fee2e2"));
    EXPECT_EQ(t->item(0, 0)->foreground().color(), QColor("#991b1b"));

    QSignalSpy detalle(&d, &DetalleMedioPagoDialog::solicitar_detalle_venta);
    // Sorted by amount, row 3 is now the $ 10.000,00 sale, which came first in `filas`. Getting 11
    // shows that the id follows its row through a sort.
    emit t->cellDoubleClicked(3, 2);
    ASSERT_EQ(detalle.size(), 1);
    EXPECT_EQ(detalle[0][0].toLongLong(), 11);

    // A refill keeps the column chosen last; the sale now annulled turns red.
    std::vector<FilaDetalleMedioPago> otra = filas;
    otra[0].anulada = true;
    d.refrescar(otra, Dinero("9000"));
    EXPECT_EQ(columna(t, 2).back(), "$ 10.000,00");
    EXPECT_EQ(t->item(3, 1)->text(), "PSP Nº 10 (anulada)");
    EXPECT_EQ(t->item(3, 1)->background().color(), QColor("#fee2e2"));
    EXPECT_EQ(d.total()->text(), "Total: $ 9.000,00");
}

TEST(MovimientoCajaDialog, ElMontoSeRevisaAntesQueElMotivo) {
    MensajesGuionadosInstalados m;
    MovimientoCajaDialog d;
    EXPECT_EQ(d.windowTitle(), "Nuevo movimiento de caja");
    EXPECT_EQ(d.boton_registrar()->text(), "Registrar");
    EXPECT_EQ(d.motivo_input()->placeholderText(), "Motivo (obligatorio)");
    struct Caso {
        std::optional<const char*> monto;
        const char* motivo;
        const char* mensaje;
    };
    const Caso casos[] = {
        {std::nullopt, "", "El monto debe ser mayor a cero"},
        {"0", "Cambio", "El monto debe ser mayor a cero"},
        {"10", "   ", "El motivo es obligatorio"},
    };
    // One dialog serves all the cases, so each sets both fields. In the first both are wrong and
    // the amount's message is the one expected, which fixes the order of the checks; in the last a
    // motive of blanks counts as empty.
    for (const Caso& caso : casos) {
        d.monto_input()->establecer_valor(caso.monto ? std::optional<Decimal>(Decimal(*caso.monto)) : std::nullopt);
        d.motivo_input()->setText(caso.motivo);
        d.boton_registrar()->click();
        ASSERT_FALSE(m.guion.mostrados.empty());
        EXPECT_EQ(m.guion.mostrados.back().titulo, "Datos incompletos");
        EXPECT_EQ(m.guion.mostrados.back().texto, caso.mensaje);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.motivo_input()->text(), caso.motivo);  // what was typed stays
    }
    EXPECT_EQ(d.datos().tipo, "ingreso");
    d.tipo_combo()->setCurrentIndex(1);
    d.monto_input()->establecer_valor(Decimal("1500.5"));
    d.motivo_input()->setText("  Pago a proveedor ");
    d.boton_registrar()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.datos().tipo, "egreso");
    EXPECT_EQ(d.datos().monto, "1500.5");
    EXPECT_EQ(d.datos().motivo, "Pago a proveedor");
}

}  // namespace
}  // namespace varnel
