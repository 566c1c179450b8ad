/*
 * Exercises the purchase form from the keyboard and checks what it shows and the data it would
 * hand over for saving. The fixture stores seven products in a temporary database and keeps four
 * suppliers in memory; each test opens a form on them, adds lines through the product, quantity
 * and price fields, and reads totals, focus and table cells. Scripted message boxes answer the
 * questions and record each title and text, so the tests can check which warnings appeared and in
 * what order. The supplier chosen decides the document types on offer, whether lines are products
 * or free concepts, and whether stock can be affected.
 */
#include "ui/views/compras/compra_form_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "infrastructure/repositories/sql_producto_repository.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"
#include "support/mensajes_guionados.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// Builds a supplier in memory with a fixed id; it is not stored, since the form receives the
// suppliers as a vector. By default it sells goods and has no CUIT.
Proveedor proveedor(int64_t id, std::string nombre, CondicionIva condicion, std::string tipo = "productos",
                    std::optional<std::string> cuit = std::nullopt) {
    Proveedor p;
    p.id = id;
    p.razon_social = std::move(nombre);
    p.condicion_iva = condicion;
    p.tipo = std::move(tipo);
    p.cuit = std::move(cuit);
    return p;
}

QStringList textos(const QComboBox* combo) {
    QStringList r;
    for (int i = 0; i < combo->count(); ++i) r << combo->itemText(i);
    return r;
}

// Ctrl+A selects the old content so that the first key replaces it. An empty text sends no keys,
// so the field keeps what it held, merely selected.
void escribir(QWidget* campo, const QString& texto) {
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(campo, texto);
}

class CompraFormDialogTest : public ::testing::Test {
protected:
    CompraFormDialogTest() {
        // Seven products share the name "Yerba", more than the five rows the suggestion list
        // shows. The first one alone has a barcode, and all cost 250, which the price checks rely
        // on.
        for (int i = 1; i <= 7; ++i) {
            Producto p = pruebas::producto_nuevo(std::to_string(i), "Yerba " + std::to_string(i));
            p.precio_costo = Dinero("250");
            if (i == 1) p.codigo_barras = "7790001";
            productos.guardar(p);
        }
        ctx->commit();
    }

    std::unique_ptr<CompraFormDialog> abrir(std::optional<Compra> compra = std::nullopt) {
        auto form = std::make_unique<CompraFormDialog>(proveedores, productos, nullptr, compra);
        // The form must be shown before the tests look at it, because visibility checks on it and
        // its children fail while the window is hidden.
        form->show();
        return form;
    }

    // Adds a line by keys: product text and Enter, quantity and Enter, price and Enter.
    static void agregar(CompraFormDialog& form, const QString& producto, const QString& cantidad, const QString& precio) {
        escribir(form.producto_input(), producto);
        // While suggestions are open, Enter picks the highlighted one. Escape closes them first,
        // so Enter looks up the typed text itself.
        if (form.sugerencias()->isVisible()) QTest::keyClick(form.producto_input(), Qt::Key_Escape);
        QTest::keyClick(form.producto_input(), Qt::Key_Return);
        escribir(form.cantidad_input(), cantidad);
        QTest::keyClick(form.cantidad_input(), Qt::Key_Return);
        escribir(form.precio_input(), precio);
        QTest::keyClick(form.precio_input(), Qt::Key_Return);
    }

    // Takes the position in the combo, counted from 0, while supplier ids start at 1: index 2
    // selects the supplier with id 3.
    static void elegir_proveedor(CompraFormDialog& form, int indice) { form.proveedor_combo()->setCurrentIndex(indice); }

    MensajesGuionadosInstalados m;
    // Declaration order matters: the context is made from the database and the repository refers
    // to the context, so each must be built after, and destroyed before, the one it depends on.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    SqlProductoRepository productos{*ctx};
    // The first two differ in neither type nor VAT condition, the third sells services, and the
    // fourth sells goods under another VAT condition. Moving between them covers each kind of
    // change, so the order is part of the tests.
    std::vector<Proveedor> proveedores{
        proveedor(1, "Mayorista RI", CondicionIva::RESPONSABLE_INSCRIPTO, "productos", "20123456786"),
        proveedor(2, "Otro RI", CondicionIva::RESPONSABLE_INSCRIPTO),
        proveedor(3, "Fletes Exento", CondicionIva::EXENTO, "servicios"),
        proveedor(4, "Mono", CondicionIva::MONOTRIBUTISTA),
    };
};

TEST_F(CompraFormDialogTest, TiposIvaSugeridoYTotales) {
    auto form = abrir();
    EXPECT_EQ(form->windowTitle(), "Nueva compra");
    EXPECT_EQ(form->focusWidget(), form->proveedor_combo());
    EXPECT_EQ(textos(form->tipo_combo()),
              (QStringList{"Factura A", "Factura B", "Nota de crédito A", "Nota de débito A", "Remito", "Otro"}));
    EXPECT_EQ(form->tipo_combo()->currentText(), "Factura A");
    EXPECT_EQ(form->info_proveedor()->text(), "Productos · CUIT 20123456786");
    EXPECT_TRUE(form->afectar_stock()->isChecked());

    // The text is a barcode, and the lookup finds "Yerba 1" by it. The line is worth 4 × 250 =
    // 1000.
    agregar(*form, "7790001", "4", "250");
    ASSERT_EQ(form->tabla()->rowCount(), 1);
    EXPECT_EQ(form->tabla()->item(0, 1)->text(), "Yerba 1");
    EXPECT_EQ(form->tabla()->item(0, 3)->text(), "$ 1.000,00");
    EXPECT_EQ(form->focusWidget(), form->producto_input());
    // The suggested VAT is taken after the discount: 1000 − 100 = 900, 21 % of that is 189, and
    // the total is 1089.
    escribir(form->descuento_input(), "100");
    EXPECT_EQ(form->iva_input()->text(), "189.00");
    EXPECT_EQ(form->total()->text(), "$ 1.089,00");
    form->tipo_combo()->setCurrentIndex(1);  // Factura B
    // The suggestion follows the document type: for this one it is 0, leaving the net 900 as the
    // total.
    EXPECT_EQ(form->iva_input()->text(), "0");
    EXPECT_EQ(form->total()->text(), "$ 900,00");

    // Two goods suppliers: lines and the chosen type stay, no question.
    elegir_proveedor(*form, 1);
    EXPECT_EQ(form->tipo_combo()->currentText(), "Factura B");
    EXPECT_EQ(form->tabla()->rowCount(), 1);
    elegir_proveedor(*form, 3);  // monotributista offers no "Factura B"
    EXPECT_EQ(form->tipo_combo()->currentText(), "Factura C");
    EXPECT_TRUE(m.guion.mostrados.empty());

    // A typed VAT is never overwritten.
    form->tipo_combo()->setCurrentIndex(1);  // Factura A
    EXPECT_EQ(form->iva_input()->text(), "189.00");
    escribir(form->iva_input(), "150");
    agregar(*form, "2", "1", "");  // the empty price takes the cost price
    EXPECT_EQ(form->tabla()->item(1, 2)->text(), "$ 250,00");
    form->tipo_combo()->setCurrentIndex(0);
    EXPECT_EQ(form->iva_input()->text(), "150");
    // Lines of 1000 and 250, less the discount of 100, plus the typed VAT of 150, make 1300. A
    // recalculated VAT would give another total.
    EXPECT_EQ(form->total()->text(), "$ 1.300,00");
}

TEST_F(CompraFormDialogTest, CambioDeTipoDeProveedorPreguntaYNoRestauraTodo) {
    auto form = abrir();
    form->tipo_combo()->setCurrentIndex(1);
    agregar(*form, "Yerba 3", "2", "10");
    ASSERT_EQ(form->tabla()->rowCount(), 1);

    m.guion.responder_pregunta(false);
    // Refusing has to restore the previous supplier, and that change back must not ask again:
    // exactly one message is expected. The chosen type and the loaded line survive as well.
    elegir_proveedor(*form, 2);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Cambiar de proveedor");
    EXPECT_EQ(m.guion.mostrados[0].texto,
              "Este proveedor es de otro tipo (productos/servicios): se quitan las líneas ya cargadas.\n\n¿Continuar?");
    EXPECT_EQ(form->proveedor_combo()->currentIndex(), 0);
    EXPECT_EQ(form->tipo_combo()->currentText(), "Factura B");
    EXPECT_EQ(form->tabla()->rowCount(), 1);
    EXPECT_EQ(form->tabla()->horizontalHeaderItem(1)->text(), "Producto");
    EXPECT_TRUE(form->afectar_stock()->isEnabled());

    m.guion.responder_pregunta(true);
    // Accepting drops the lines, because product lines make no sense for a services supplier.
    // Types, column title, hint and stock box are all switched along with it.
    elegir_proveedor(*form, 2);
    EXPECT_EQ(form->tabla()->rowCount(), 0);
    EXPECT_EQ(textos(form->tipo_combo()), (QStringList{"Factura B", "Factura C", "Otro"}));
    EXPECT_EQ(form->tabla()->horizontalHeaderItem(1)->text(), "Concepto");
    EXPECT_EQ(form->producto_input()->placeholderText(), "Concepto o descripción (Enter)");
    EXPECT_FALSE(form->afectar_stock()->isChecked());
    EXPECT_FALSE(form->afectar_stock()->isEnabled());
    EXPECT_EQ(form->info_proveedor()->text(), "Servicios · sin CUIT");

    // Services: free concepts, no stock, no product ids.
    escribir(form->nro_input(), " B-77 ");
    // No product is looked up here: the text itself becomes the concept, without its outer blanks,
    // and the product id stays empty.
    agregar(*form, "  Flete al deposito ", "1", "5000");
    const DatosCompra d = form->datos();
    EXPECT_EQ(d.proveedor_id, 3);
    EXPECT_EQ(d.nro_comprobante, "B-77");
    EXPECT_FALSE(d.afecta_stock);
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(d.items[0].producto_id, std::nullopt);
    EXPECT_EQ(d.items[0].concepto, "Flete al deposito");
}

TEST_F(CompraFormDialogTest, EnterNuncaGrabaYF10PreguntaTrasSusAvisos) {
    auto form = abrir();
    QTest::keyClick(form->proveedor_combo(), Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), form->tipo_combo());
    QTest::keyClick(form->tipo_combo(), Qt::Key_Return);
    EXPECT_EQ(form->focusWidget(), form->nro_input());
    // A QDialog normally treats Enter as a click on its default button. Sent to the form itself or
    // to the number field, it must leave this one open.
    QTest::keyClick(form.get(), Qt::Key_Return);
    QTest::keyClick(form->nro_input(), Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());

    const auto f10 = [&] { QTest::keyClick(form->producto_input(), Qt::Key_F10); };
    // The number is still empty, so this first attempt stops at that warning. The second, with a
    // number but no lines, stops at the next one.
    f10();
    escribir(form->nro_input(), "0001-00000001");
    f10();
    agregar(*form, "Yerba 5", "0", "10");  // refused quantity
    // After the refused quantity the product is still pending and the price field still holds 10,
    // so retyping the quantity is enough to add the line.
    escribir(form->cantidad_input(), "2");
    QTest::keyClick(form->cantidad_input(), Qt::Key_Return);
    QTest::keyClick(form->precio_input(), Qt::Key_Return);
    // The subtotal is 2 × 10 = 20. A discount of 21 is refused, while 20, equal to the subtotal,
    // is allowed and brings the total to 0.
    escribir(form->descuento_input(), "21");
    f10();
    escribir(form->descuento_input(), "20");
    // Answering no keeps the form open with its data, so a second F10 asks the same question
    // again.
    m.guion.responder_pregunta(false);
    f10();
    EXPECT_TRUE(form->isVisible());
    m.guion.responder_pregunta(true);
    f10();
    EXPECT_EQ(form->result(), QDialog::Accepted);

    std::vector<std::pair<QString, QString>> vistos;
    for (const auto& x : m.guion.mostrados) vistos.emplace_back(x.titulo, x.texto);
    // Comparing the whole sequence proves that each warning came once, in this order, and that the
    // question to save came after the checks had passed.
    EXPECT_EQ(vistos, (std::vector<std::pair<QString, QString>>{
                          {"Datos incompletos", "El número de comprobante es obligatorio"},
                          {"Sin ítems", "Agregá al menos una línea"},
                          {"Datos inválidos", "Cantidad y precio deben ser mayores a cero"},
                          {"Datos inválidos", "El descuento no puede superar el subtotal"},
                          {"Grabar compra", "Se graba la compra por $ 0,00 como borrador (el stock se actualiza al "
                                            "confirmarla).\n\n¿Grabar?"},
                          {"Grabar compra", "Se graba la compra por $ 0,00 como borrador (el stock se actualiza al "
                                            "confirmarla).\n\n¿Grabar?"},
                      }));
    const DatosCompra d = form->datos();
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(d.items[0].producto_id, 5);
    EXPECT_EQ(d.items[0].cantidad, Decimal(2));
    EXPECT_EQ(d.impuestos, Decimal(0));  // 21 % of a net of 0
    EXPECT_TRUE(d.afecta_stock);
}

TEST_F(CompraFormDialogTest, SugerenciasYBusquedaSinResultado) {
    auto form = abrir();
    escribir(form->producto_input(), "yerba");
    ASSERT_TRUE(form->sugerencias()->isVisible());
    EXPECT_EQ(form->sugerencias()->rowCount(), 5);
    EXPECT_EQ(form->sugerencias()->currentRow(), 0);
    // Moving wraps round: up from row 0 goes to the last row, 4; two steps down go to 0 and then
    // 1.
    QTest::keyClick(form->producto_input(), Qt::Key_Up);
    EXPECT_EQ(form->sugerencias()->currentRow(), 4);
    QTest::keyClick(form->producto_input(), Qt::Key_Down);
    QTest::keyClick(form->producto_input(), Qt::Key_Down);
    EXPECT_EQ(form->sugerencias()->currentRow(), 1);
    QTest::keyClick(form->producto_input(), Qt::Key_Return);
    EXPECT_FALSE(form->sugerencias()->isVisible());
    EXPECT_EQ(form->encontrado()->text(), "Encontrado: " + form->sugerencias()->item(1, 1)->text());
    // Choosing a product fills in its cost as the suggested price and moves on to the quantity.
    EXPECT_EQ(form->precio_input()->text(), "250.00");
    EXPECT_EQ(form->focusWidget(), form->cantidad_input());

    // Text without matches hides the list and clears the label of the product found before, so
    // Enter cannot reuse that product.
    escribir(form->producto_input(), "zzz");
    EXPECT_FALSE(form->sugerencias()->isVisible());
    EXPECT_TRUE(form->encontrado()->text().isEmpty());
    QTest::keyClick(form->producto_input(), Qt::Key_Return);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "No encontrado");
    EXPECT_EQ(m.guion.mostrados[0].texto, "No se encontró un producto para 'zzz'");
    EXPECT_EQ(form->tabla()->rowCount(), 0);
}

TEST_F(CompraFormDialogTest, EditarConservaElIvaGuardadoYElTipoEscrito) {
    Compra c;
    c.id = 9;
    c.proveedor_id = 2;
    c.nro_comprobante = "X-1";
    // This type is not among those offered for such a supplier in a new purchase; the stored text
    // must still be shown.
    c.tipo_comprobante = "Factura M";
    c.fecha = std::chrono::year{2026} / 2 / 3;
    c.afecta_stock = false;
    c.descuento = Dinero("5");
    // Deliberately not what the form would suggest: 2 × 10 less 5 is 15, and 21 % of it is 3.15.
    // Seeing 7.50 proves that the stored amount was kept.
    c.impuestos = Dinero("7.5");
    CompraDetalle d;
    d.producto = productos.obtener_por_id(3);
    d.cantidad = Decimal("2.000");
    d.precio_unitario = Dinero("10");
    c.items.push_back(d);
    auto form = abrir(c);
    EXPECT_EQ(form->windowTitle(), "Editar compra");
    EXPECT_EQ(form->proveedor_combo()->currentText(), "Otro RI");
    EXPECT_EQ(form->tipo_combo()->currentText(), "Factura M");
    EXPECT_EQ(form->fecha_input()->date(), QDate(2026, 2, 3));
    EXPECT_FALSE(form->afectar_stock()->isChecked());
    EXPECT_EQ(form->tabla()->item(0, 0)->text(), "2.000");
    EXPECT_EQ(form->descuento_input()->text(), "5.00");
    EXPECT_EQ(form->iva_input()->text(), "7.50");
    EXPECT_EQ(form->focusWidget(), form->producto_input());
    // A new type and a new line leave the VAT alone, since a loaded amount counts like a typed
    // one.
    form->tipo_combo()->setCurrentIndex(0);
    agregar(*form, "Yerba 4", "1", "100");
    EXPECT_EQ(form->iva_input()->text(), "7.50");
    EXPECT_TRUE(m.guion.mostrados.empty());
}

}  // namespace
}  // namespace varnel
