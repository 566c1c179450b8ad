/*
 * Drives the client picker through its widgets and checks the rows it lists, how the search box
 * filters them and which client it hands back. The tests seed data through the shared fixture,
 * build the dialog on its service and a user, then send keys, clicks or signals and read the rows
 * back as text. Creation is tested by replacing the dialog's form runner with a lambda that fills
 * in and saves the form. The chosen client is an optional that the caller reads after the dialog
 * closes.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "support/mensaje_de.h"
#include "ui/views/clientes/cliente_form_dialog.h"
#include "ui/views/clientes/clientes_fixture.h"
#include "ui/views/clientes/seleccionar_cliente_dialog.h"

namespace varnel {
namespace {

class SeleccionarClienteDialogTest : public pruebas::ClientesUiTest {
protected:
    // Reads the rows top to bottom as displayed, so one comparison checks order, filter and row
    // text together.
    static QStringList filas(const SeleccionarClienteDialog& d) {
        QStringList r;
        for (int i = 0; i < d.lista()->count(); ++i) r << d.lista()->item(i)->text();
        return r;
    }
};

TEST_F(SeleccionarClienteDialogTest, OrdenYFiltroPorRazonSocial) {
    agregar_cliente("alfa minúscula", "10");
    agregar_cliente("Zeta", "11", true, "30111222");
    agregar_cliente("Beta inactiva", "12", false);
    SeleccionarClienteDialog d(servicio, encargado);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Seleccionar cliente");
    EXPECT_GE(d.minimumWidth(), 360);
    EXPECT_GE(d.minimumHeight(), 420);
    EXPECT_EQ(d.busqueda_input()->placeholderText(), "Buscar cliente...");
    // The order is case-sensitive: "Zeta" comes before "alfa minúscula" because capitals sort
    // first. The inactive client is left out.
    EXPECT_EQ(filas(d), (QStringList{"Consumidor Final", "Eventual (No fiscal)", "Zeta — DNI 30111222",
                                     "alfa minúscula"}));
    EXPECT_EQ(d.lista()->currentRow(), 0);

    // Matching ignores case, unlike the order: "ZE" finds "Zeta".
    QTest::keyClicks(d.busqueda_input(), "ZE");
    EXPECT_EQ(filas(d), QStringList{"Zeta — DNI 30111222"});
    EXPECT_EQ(d.lista()->currentRow(), 0);
    QTest::keyClick(d.busqueda_input(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d.busqueda_input(), "3011");  // the document is not searched
    EXPECT_TRUE(filas(d).isEmpty());
    // With no row left, OK still accepts the dialog, so a caller has to test the optional and not
    // just the result.
    QTest::mouseClick(d.boton_ok(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.cliente_seleccionado(), std::nullopt);
}

TEST_F(SeleccionarClienteDialogTest, ElPredeterminadoInactivoNoSeOfreceYFlechasMuevenLaFila) {
    const int64_t beta = agregar_cliente("Beta", "12").id.value();
    servicio.marcar_predeterminado(encargado, beta);
    {
        // The inner block destroys this dialog before the client is deactivated; the next one
        // reads the list afresh.
        SeleccionarClienteDialog d(servicio, encargado);
        EXPECT_EQ(filas(d).first(), "Beta");
        d.show();
        // The key goes to the search box, yet the list moves from row 0 to row 1.
        QTest::keyClick(d.busqueda_input(), Qt::Key_Down);
        EXPECT_EQ(d.lista()->currentRow(), 1);
        emit d.lista()->itemDoubleClicked(d.lista()->currentItem());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.cliente_seleccionado()->razon_social, "Consumidor Final");
    }
    servicio.dar_de_baja(encargado, beta);
    SeleccionarClienteDialog d(servicio, encargado);
    EXPECT_EQ(filas(d), (QStringList{"Consumidor Final", "Eventual (No fiscal)"}));
    d.show();
    d.reject();
    EXPECT_EQ(d.cliente_seleccionado(), std::nullopt);
}

TEST_F(SeleccionarClienteDialogTest, CrearDesdeElSelector) {
    agregar_cliente("Zeta", "11");
    SeleccionarClienteDialog d(servicio, encargado);
    d.show();
    QTest::keyClicks(d.busqueda_input(), "zeta");
    d.ejecutar_formulario = [](ClienteFormDialog& f) {
        EXPECT_TRUE(f.codigo_input()->text().isEmpty());
        EXPECT_FALSE(f.boton_buscar()->isEnabled());
        f.show();
        // Code 11 already belongs to "Zeta", so saving fails, the form is not accepted and the
        // runner returns false. The picker must then keep its filter and rows.
        f.codigo_input()->setText("11");
        f.razon_social_input()->setText("Mitad");
        f.condicion_iva_combo()->setCurrentIndex(3);
        QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
        return f.result() == QDialog::Accepted;
    };
    QTest::mouseClick(d.boton_nuevo(), Qt::LeftButton);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No se pudo crear el cliente");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Ya existe un cliente con el código '11'");
    EXPECT_EQ(filas(d), QStringList{"Zeta"});
    EXPECT_EQ(d.busqueda_input()->text(), "zeta");

    d.ejecutar_formulario = [](ClienteFormDialog& f) {
        f.show();
        f.codigo_input()->setText("40");
        f.razon_social_input()->setText("Mitad");
        f.condicion_iva_combo()->setCurrentIndex(3);
        QTest::mouseClick(f.boton_guardar(), Qt::LeftButton);
        return f.result() == QDialog::Accepted;
    };
    QTest::mouseClick(d.boton_nuevo(), Qt::LeftButton);
    // The filter has to be cleared here, as "zeta" would hide the new "Mitad", which becomes the
    // current row.
    EXPECT_TRUE(d.busqueda_input()->text().isEmpty());
    EXPECT_EQ(filas(d), (QStringList{"Consumidor Final", "Eventual (No fiscal)", "Mitad", "Zeta"}));
    EXPECT_EQ(d.lista()->currentRow(), 2);
    EXPECT_TRUE(d.isVisible());
    // Being the current row is not yet a choice: the optional stays empty until OK is pressed.
    EXPECT_EQ(d.cliente_seleccionado(), std::nullopt);
    QTest::mouseClick(d.boton_ok(), Qt::LeftButton);
    ASSERT_TRUE(d.cliente_seleccionado().has_value());
    EXPECT_EQ(d.cliente_seleccionado()->id, id_de("Mitad"));
}

TEST_F(SeleccionarClienteDialogTest, SinPermisoNoSeConstruye) {
    const Usuario ajeno = agregar_usuario("ajeno", agregar_rol("Sin clientes", {permisos::VENTAS_COBRAR}).id);
    // The constructor itself throws, so a user without the view permission never gets a dialog
    // object.
    EXPECT_EQ(test::mensaje_de<PermisoDenegadoError>([&] { SeleccionarClienteDialog d(servicio, ajeno); }),
              Autorizador::mensaje_rechazo(permisos::CLIENTES_VER));
}

}  // namespace
}  // namespace varnel
