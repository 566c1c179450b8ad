/*
 * Checks how the cash summary dialog presents a ResumenCierreCaja, for a closed and for an open
 * register, and how its two buttons behave. The fixture fixes the local time zone, builds a closed
 * register whose amounts add up, and turns the form into "label=value" lines so that content and
 * row order are compared in one go.
 */
#include "ui/views/reportes/resumen_caja_dialog.h"

#include <gtest/gtest.h>

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "infrastructure/fecha/fecha.h"

namespace varnel {
namespace {

using namespace std::chrono;

class ResumenCajaDialogTest : public ::testing::Test {
protected:
    // The instants below are in UTC and the dialog shows local time. Fixing the zone makes the
    // expected hours independent of the machine.
    ResumenCajaDialogTest() { fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires")); }
    // The zone outlives the test object, so it is replaced here to keep this choice from reaching
    // later tests.
    ~ResumenCajaDialogTest() override { fijar_zona_local(QTimeZone()); }

    // The expected amount is 1000 + 3500 + 200 - 50 = 4650, and the declared one is derived from
    // the difference: "-150" gives 4500. The two voucher amounts, 2000 and 1500, add up to the
    // sales total.
    static ResumenCierreCaja cerrada(const char* diferencia) {
        ResumenCierreCaja r;
        r.caja_id = 7;
        r.estado = "cerrada";
        // 12:00 UTC is 09:00 in Buenos Aires, three hours behind, and the closing at 23:30 is
        // 20:30 on the same day.
        r.fecha_apertura = InstanteUtc{sys_days{2026y / March / 6} + 12h};
        r.fecha_cierre = InstanteUtc{sys_days{2026y / March / 6} + 23h + 30min};
        r.saldo_inicial = Dinero("1000");
        r.total_ventas = Dinero("3500");
        r.ventas_por_comprobante = {{"factura_b", Dinero("2000")}, {"ticket", Dinero("1500")}};
        r.total_ingresos = Dinero("200");
        r.total_egresos = Dinero("50");
        r.monto_esperado = Dinero("4650");
        r.monto_declarado = Dinero("4650") + Dinero(diferencia);
        r.diferencia = Dinero(diferencia);
        return r;
    }

    // The form rows as "label=value", in order.
    static QStringList filas(const QDialog& d) {
        QStringList r;
        for (const QFormLayout* f : d.findChildren<QFormLayout*>())
            for (int i = 0; i < f->rowCount(); ++i) {
                // Both cells of a row must hold labels. With another widget the cast gives null
                // and the next lines would dereference it.
                const auto* etiqueta = qobject_cast<QLabel*>(f->itemAt(i, QFormLayout::LabelRole)->widget());
                const auto* valor = qobject_cast<QLabel*>(f->itemAt(i, QFormLayout::FieldRole)->widget());
                r << etiqueta->text() + "=" + valor->text();
            }
        return r;
    }
};

TEST_F(ResumenCajaDialogTest, CajaCerradaConSusFilasYLaDiferenciaEnColor) {
    ResumenCajaDialog d(cerrada("-150"));
    EXPECT_EQ(d.windowTitle(), "Resumen de caja");
    EXPECT_GE(d.minimumWidth(), 420);
    EXPECT_EQ(d.titulo()->text(), "Caja #7 — Cerrada");
    EXPECT_EQ(d.tiempos()->text(), "Apertura: 06/03/2026 09:00    Cierre: 06/03/2026 20:30");
    // Voucher codes become readable names in indented rows below the sales total. The difference
    // is written without a currency sign and with its minus set apart.
    EXPECT_EQ(filas(d), (QStringList{"Saldo inicial=$ 1.000,00", "Total ventas=$ 3.500,00",
                                     "   · Factura B=$ 2.000,00", "   · Ticket=$ 1.500,00", "Ingresos=+ $ 200,00",
                                     "Egresos=- $ 50,00", "Total esperado en caja=$ 4.650,00",
                                     "Monto declarado (arqueo)=$ 4.500,00", "Diferencia de cierre=- 150.00"}));
    EXPECT_TRUE(d.diferencia()->styleSheet().contains("#dc2626"));
    EXPECT_TRUE(d.diferencia()->font().bold());

    // Zero is treated like a surplus: a plus sign and the green colour, not the red one of a
    // shortage.
    ResumenCajaDialog cero(cerrada("0"));
    EXPECT_EQ(cero.diferencia()->text(), "+ 0.00");
    EXPECT_TRUE(cero.diferencia()->styleSheet().contains("#16a34a"));
}

TEST_F(ResumenCajaDialogTest, CajaAbiertaSinVentasNiArqueo) {
    // Only the fields known while the register is open are set; the totals left out show as $
    // 0,00.
    ResumenCierreCaja r;
    r.caja_id = 3;
    r.estado = "abierta";
    r.fecha_apertura = InstanteUtc{sys_days{2026y / March / 6} + 12h};
    r.saldo_inicial = Dinero("500");
    r.monto_esperado = Dinero("500");
    ResumenCajaDialog d(r);
    EXPECT_EQ(d.titulo()->text(), "Caja #3 — Abierta");
    EXPECT_TRUE(d.tiempos()->text().endsWith("Cierre: —"));
    // Without sales there are no voucher rows, and without a count the declared amount has no row
    // at all, while the difference keeps its row with an explanation in place of a number.
    EXPECT_EQ(filas(d), (QStringList{"Saldo inicial=$ 500,00", "Total ventas=$ 0,00", "Ingresos=+ $ 0,00",
                                     "Egresos=- $ 0,00", "Total esperado en caja=$ 500,00",
                                     "Diferencia de cierre=— (caja abierta)"}));
}

TEST_F(ResumenCajaDialogTest, ReimprimirEmiteSinCerrarYCerrarEsElBotonPorDefecto) {
    ResumenCajaDialog d(cerrada("0"));
    QSignalSpy pedidos(&d, &ResumenCajaDialog::solicitar_reimprimir);
    d.show();
    QTest::mouseClick(d.boton_reimprimir(), Qt::LeftButton);
    EXPECT_EQ(pedidos.count(), 1);
    // Reprinting is only a request to whoever listens to the signal, so the summary stays on
    // screen.
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.boton_reimprimir()->isDefault());
    EXPECT_TRUE(d.boton_cerrar()->isDefault());
    // Escape has to close the dialog too, not just its button.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
}  // namespace varnel
