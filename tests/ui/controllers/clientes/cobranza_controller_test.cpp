/*
 * Checks the screen that lists customers and takes their payments, using real services over the
 * test database. A test prepares customers and sales on account, builds the controller, then
 * searches or presses the register button. The collection dialog is not run modally: a hook notes
 * its title and hands it to the test, which fills it in as a user would. Results are read from the
 * table, the recording printer and the message script.
 */
#include "ui/controllers/clientes/cobranza_controller.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "services/cuentas_corrientes_fixture.h"
#include "support/impresora_grabadora.h"
#include "support/mensajes_guionados.h"
#include "ui/views/clientes/cobranza_dialog.h"
#include "ui/views/clientes/cobranzas_view.h"

namespace varnel {
namespace {

class CobranzaControllerTest : public pruebas::CuentasCorrientesTest {
protected:
    std::unique_ptr<CobranzaController> controlador() {
        // The user is fixed to the cashier, while the test data may be created by the
        // administrator.
        auto c = std::make_unique<CobranzaController>(vista, cobranza_service, clientes, cuenta_service,
                                                      forma_pago_service, caja_service, impresora, cajero);
        c->ejecutar_cobranza = [this](CobranzaDialog& d) {
            titulos.push_back(d.windowTitle());
            // An unset durante lets the dialog close at once, leaving just its title as proof that
            // it was opened.
            if (durante) durante(d);
        };
        return c;
    }
    // Joins the four columns of each row into one text, so a single comparison covers content and
    // row order.
    QStringList filas() const {
        QStringList r;
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) {
            QStringList celdas;
            for (int col = 0; col < 4; ++col) celdas << vista.tabla()->item(f, col)->text();
            r << celdas.join(" | ");
        }
        return r;
    }
    Cliente guardar(Cliente c) {
        // The stored copy is returned because it carries the id that venta and the services need;
        // the commit closes the write before the controller reads.
        Cliente g = clientes.guardar(c);
        ctx->commit();
        return g;
    }

    MensajesGuionadosInstalados m;
    pruebas::ImpresoraGrabadora impresora;
    CobranzasView vista;
    QStringList titulos;
    std::function<void(CobranzaDialog&)> durante;
};

TEST_F(CobranzaControllerTest, BuscaPorCodigoNombresYDocumentoConLosInactivosSoloSiHayTexto) {
    Cliente ana;
    ana.razon_social = "Ana Gómez";
    ana.codigo = "17";
    ana.nombre_fantasia = "Almacén Sol";
    ana.nro_doc = "30111222";
    ana = guardar(ana);
    Cliente baja;
    baja.razon_social = "Baja Sol";
    baja.activo = false;
    baja = guardar(baja);
    venta(ana, {{a_cuenta, "1234.56"}});
    auto c = controlador();

    // The inactive customer is absent while the search field is empty. The document shows DNI
    // although the test sets no type.
    EXPECT_EQ(filas(), QStringList{"17 | Ana Gómez | DNI 30111222 | $ 1.234,56"});
    // A whole tax id fits its column, past the cell's padding.
    EXPECT_GE(vista.tabla()->columnWidth(2),
              vista.tabla()->fontMetrics().horizontalAdvance(QStringLiteral("CUIT 20-30123456-7")) + 16);
    // "sol" finds two: Ana through her trade name "Almacén Sol", and the inactive "Baja Sol"
    // through her legal name. "3011" shows that a part of the document is enough, and "almacén"
    // that case is ignored.
    const std::pair<const char*, int> busquedas[] = {{"17", 1}, {"almacén", 1}, {"3011", 1}, {"sol", 2}, {"zzz", 0}};
    for (const auto& [texto, cantidad] : busquedas) {
        SCOPED_TRACE(texto);
        vista.busqueda_input->setText(texto);  // every edit searches
        EXPECT_EQ(filas().size(), cantidad);
    }
    vista.busqueda_input->setText("baja");
    // Missing code and document become dashes, and a customer without movements shows a zero
    // balance.
    EXPECT_EQ(filas(), QStringList{"- | Baja Sol | - | $ 0,00"});
}

TEST_F(CobranzaControllerTest, RegistrarAbreElDialogoConLaCajaAbiertaYRefrescaAlCerrar) {
    const Cliente ana = cliente("Ana");
    venta(ana, {{a_cuenta, "500.00"}});
    // A cash payment needs an open register, so it is opened before the dialog is used.
    caja_service.abrir_caja(Dinero("0"), admin);
    auto c = controlador();
    durante = [&](CobranzaDialog& d) {
        d.forma_combo()->setCurrentIndex(d.forma_combo()->findText("Efectivo"));
        QTest::keyClicks(d.monto_input(), "200");
        // Return in the amount field comes before the confirm click, the same order a user follows
        // at the keyboard.
        QTest::keyClick(d.monto_input(), Qt::Key_Return);
        d.boton_confirmar()->click();  // the register read at the click takes the cash
    };
    vista.tabla()->selectRow(0);
    vista.boton_registrar()->click();
    EXPECT_EQ(titulos, QStringList{"Registrar cobranza — Ana"});
    EXPECT_EQ(impresora.cobranzas.size(), 1u);
    // 500.00 sold on account less 200 collected leaves 300; the table shows it without an explicit
    // reload, so closing the dialog refreshes the list.
    EXPECT_EQ(vista.tabla()->item(0, 3)->text(), "$ 300,00");

    // The hook is emptied so that a dialog opened by mistake would add a title and not register
    // another payment.
    durante = {};
    emit vista.solicitar_registrar(4242);
    ASSERT_EQ(m.guion.mostrados.size(), 2u);  // the collection's information, then this
    EXPECT_EQ(m.guion.mostrados[1].titulo, "No encontrado");
    EXPECT_EQ(m.guion.mostrados[1].texto, "El cliente 4242 no existe");
    EXPECT_EQ(titulos.size(), 1);

    vista.tabla()->clearSelection();
    // Clearing the selection leaves the current cell in place, so both are reset to reach the
    // state with no customer chosen; the button then opens nothing.
    vista.tabla()->setCurrentItem(nullptr);
    vista.boton_registrar()->click();
    EXPECT_EQ(titulos.size(), 1);
}

}  // namespace
}  // namespace varnel
