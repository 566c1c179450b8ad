/*
 * Covers the list of customers with an outstanding balance and the detail window opened from it.
 * Balances are produced by real sales on account and collections, and the controller turns them
 * into rows of name, document and amount. The detail window is handed to a hook that acts while it
 * is open, and requests to see a sale are recorded with their parent widget. When the hook
 * returns, the controller reloads the list, so changes made inside the detail show up in the
 * table.
 */
#include "ui/controllers/clientes/cuenta_corriente_controller.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "services/cuentas_corrientes_fixture.h"
#include "support/impresora_grabadora.h"
#include "support/mensajes_guionados.h"
#include "ui/views/clientes/cuenta_corriente_detalle_dialog.h"
#include "ui/views/clientes/cuentas_corrientes_view.h"

namespace varnel {
namespace {

class CuentaCorrienteControllerTest : public pruebas::CuentasCorrientesTest {
protected:
    // Takes the user as a parameter because the permission checks depend on it; the last
    // constructor argument is the opener for a sale, recorded here and not shown.
    std::unique_ptr<CuentaCorrienteController> controlador(const Usuario& u) {
        auto c = std::make_unique<CuentaCorrienteController>(
            vista, cuenta_service, cobranza_service, clientes, forma_pago_service, caja_service, impresora, u,
            [this](int64_t venta_id, QWidget* padre) { abiertas.emplace_back(venta_id, padre); });
        c->ejecutar_detalle = [this](CuentaCorrienteDetalleDialog& d) {
            // The title is noted before the hook runs, so the opening is on record whatever the
            // hook does.
            titulos.push_back(d.windowTitle());
            if (durante_detalle) durante_detalle(d);
        };
        return c;
    }
    QStringList filas() const {
        QStringList r;
        for (int f = 0; f < vista.tabla()->rowCount(); ++f)
            r << vista.tabla()->item(f, 0)->text() + " | " + vista.tabla()->item(f, 1)->text() + " | " +
                     vista.tabla()->item(f, 2)->text();
        return r;
    }
    // Setting the text alone does not search on this screen, so Return has to follow.
    void buscar(const QString& texto) {
        vista.busqueda_input->setText(texto);
        QTest::keyClick(vista.busqueda_input, Qt::Key_Return);
    }

    MensajesGuionadosInstalados m;
    pruebas::ImpresoraGrabadora impresora;
    CuentasCorrientesView vista;
    QStringList titulos;
    std::vector<std::pair<int64_t, QWidget*>> abiertas;
    // Set by a test to act while the detail is open; left empty, the detail closes straight away.
    std::function<void(CuentaCorrienteDetalleDialog&)> durante_detalle;
};

TEST_F(CuentaCorrienteControllerTest, ListaLosSaldosYFiltraPorRazonSocialAlPulsarEnter) {
    Cliente ana = cliente("Ana Gómez");
    ana.tipo_doc = "DNI";
    ana.nro_doc = "30111222";
    ana = clientes.guardar(ana);
    ctx->commit();
    // Cero gets no movement, so its balance is zero and it must stay out of every list below.
    const Cliente beto = cliente("Beto Gómez"), carla = cliente("Carla Ruiz"), cero = cliente("Cero");
    venta(ana, {{a_cuenta, "100.00"}}, 1);
    venta(beto, {{a_cuenta, "900.00"}}, 2);
    // A payment with no sale behind it leaves Carla with 50 in her favour, shown as a negative
    // balance.
    cobranza_service.registrar(*carla.id, {{.forma_pago_id = tarjeta, .monto = Dinero("50")}}, std::nullopt, admin);
    auto c = controlador(cajero);

    // Ordered by balance from highest to lowest: 900, 100, -50. A negative balance is listed too;
    // zero is what leaves a customer out.
    EXPECT_EQ(filas(), (QStringList{"Beto Gómez | - | $ 900,00", "Ana Gómez | DNI 30111222 | $ 100,00",
                                    "Carla Ruiz | - | $ -50,00"}));
    vista.busqueda_input->setText("gómez");
    EXPECT_EQ(filas().size(), 3);  // searching waits for Enter
    EXPECT_GE(vista.tabla()->columnWidth(1),
              vista.tabla()->fontMetrics().horizontalAdvance(QStringLiteral("CUIT 20-30123456-7")) + 16);
    QTest::keyClick(vista.busqueda_input, Qt::Key_Return);
    EXPECT_EQ(filas(), (QStringList{"Beto Gómez | - | $ 900,00", "Ana Gómez | DNI 30111222 | $ 100,00"}));
    // Surrounding and repeated spaces are ignored, as is case, accented letters included.
    buscar("  ana   GÓMEZ ");
    EXPECT_EQ(filas(), QStringList{"Ana Gómez | DNI 30111222 | $ 100,00"});
    buscar("30111222");  // the document is not searched
    EXPECT_TRUE(filas().isEmpty());
    buscar("");
    EXPECT_EQ(filas().size(), 3);
    EXPECT_TRUE(m.guion.mostrados.empty());
    (void)cero;
}

TEST_F(CuentaCorrienteControllerTest, SinPermisoAvisaSoloDespuesDeLaPrimeraCargaYNoTocaLaLista) {
    // A real balance is on record, so an unauthorised load that went through would replace the
    // planted row with Ana's.
    venta(cliente("Ana"), {{a_cuenta, "100.00"}});
    const Usuario inventario = usuario("inv", "Inventario");
    // The row is put into the view by hand and belongs to no stored customer. Finding it unchanged
    // at the end proves that neither the silent first load nor the refused reload cleared or
    // refilled the table.
    vista.refrescar({{99, "Quedó", "-", "$ 1,00"}});
    auto c = controlador(inventario);
    EXPECT_TRUE(m.guion.mostrados.empty());
    c->recargar();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Sin permiso");
    EXPECT_EQ(m.guion.mostrados[0].texto,
              "Tu usuario no tiene permiso para ver saldos y movimientos de cuentas corrientes.");
    EXPECT_EQ(filas(), QStringList{"Quedó | - | $ 1,00"});
}

TEST_F(CuentaCorrienteControllerTest, VerMovimientosAbreElDetalleYRefrescaAlCerrar) {
    const Cliente ana = cliente("Ana");
    const int64_t v = venta(ana, {{a_cuenta, "100.00"}});
    auto c = controlador(cajero);
    durante_detalle = [&](CuentaCorrienteDetalleDialog& d) {
        // The collection is made while the detail is open and covers the whole sale: 100 - 100 =
        // 0.
        cobranza_service.registrar(*ana.id, {{.forma_pago_id = tarjeta, .monto = Dinero("100")}}, std::nullopt,
                                   admin);
        // The sale is now settled, so settled movements are switched on and the table refreshed
        // before a row is chosen.
        d.mostrar_saldados()->setChecked(true);
        d.refrescar();
        // Row 1 is the sale, as the recorded id confirms below.
        emit d.tabla()->cellDoubleClicked(1, 0);
    };
    vista.tabla()->selectRow(0);
    vista.boton_ver()->click();
    EXPECT_EQ(titulos, QStringList{"Cuenta corriente — Ana"});
    ASSERT_EQ(abiertas.size(), 1u);
    // The sale opens with the list view as its parent, not the detail window.
    EXPECT_EQ(abiertas[0], std::make_pair(v, static_cast<QWidget*>(&vista)));
    EXPECT_TRUE(filas().isEmpty());  // the balance went to zero

    durante_detalle = {};
    emit vista.solicitar_ver_detalle(4242);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    // An id without a customer gives a message and opens no detail, so the count of titles stays
    // at one.
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No encontrado");
    EXPECT_EQ(m.guion.mostrados[0].texto, "El cliente 4242 no existe");
    EXPECT_EQ(titulos.size(), 1);

    vista.busqueda_input->setFocus();
    c->enfocar_busqueda();
    // focusWidget() gives the child last asked to take focus within its window, so it answers here
    // although the view is never shown.
    EXPECT_EQ(vista.focusWidget(), vista.busqueda_input);
}

}  // namespace
}  // namespace varnel
