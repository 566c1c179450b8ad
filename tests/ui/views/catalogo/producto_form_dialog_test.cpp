#include "ui/views/catalogo/producto_form_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "ui/views/catalogo/catalogo_ui_fixture.h"
#include "ui/views/catalogo/seleccion_productos_menu_dialog.h"
#include "ui/widgets/campo_monto.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// Types over whatever the field holds, as a user who selects it all first; an empty text erases it.
void teclear(QLineEdit* campo, const QString& texto) {
    // Typing replaces the selected text, so no separate erase is needed. With an empty text there
    // would be no key to do that, hence the Backspace.
    campo->selectAll();
    if (texto.isEmpty()) {
        QTest::keyClick(campo, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(campo, texto);
    }
}

// Lists the entries in the order of the combo, so comparing with a list also checks their order
// and that nothing else is offered.
QStringList textos(const QComboBox* c) {
    QStringList t;
    for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
    return t;
}

class ProductoFormTest : public pruebas::CatalogoUiTest {
protected:
    // No product opens the form for a new one, and a null `quien` means the administrator. The
    // extras are moved in, callback included, so whatever a callback captures by reference must
    // outlive the form.
    std::unique_ptr<ProductoFormDialog> abrir(std::optional<Producto> p = std::nullopt, ExtrasProductoForm extras = {},
                                              const Usuario* quien = nullptr) {
        return std::make_unique<ProductoFormDialog>(std::move(p), catalogo, proveedor_service, quien ? *quien : admin,
                                                    nullptr, std::move(extras));
    }

    // Presses OK; answers the boxes shown meanwhile.
    std::vector<MensajesGuionados::Mostrado> aceptar(ProductoFormDialog& f) {
        // Remembers how many boxes were recorded before the press and returns copies of those
        // added since. An empty result means that the form raised no objection, not that it
        // closed.
        const std::size_t antes = guion.mostrados.size();
        // The label may carry a mnemonic mark, "&OK", depending on the platform style, so both
        // spellings are tried.
        QTest::mouseClick(boton(f, "OK") ? boton(f, "OK") : boton(f, "&OK"), Qt::LeftButton);
        return {guion.mostrados.begin() + long(antes), guion.mostrados.end()};
    }
};

TEST_F(ProductoFormTest, NuevoProductoArrancaConLosValoresDeAlta) {
    proveedor("Distribuidora Sur");
    proveedor("Viejo Proveedor", false);
    auto f = abrir(std::nullopt, {.codigo_sugerido = QStringLiteral("15")});
    EXPECT_EQ(f->windowTitle(), "Nuevo producto");
    EXPECT_EQ(f->campo_codigo()->text(), "15");
    EXPECT_EQ(f->campo_costo()->text(), "$ 0,00");
    EXPECT_TRUE(f->campo_precio()->text().isEmpty());
    EXPECT_EQ(f->campo_alicuota()->currentText(), "21.00");
    EXPECT_EQ(textos(f->campo_alicuota()), (QStringList{"0", "2.50", "5.00", "10.50", "21.00", "27.00"}));
    EXPECT_EQ(f->campo_unidad()->currentText(), "unidad");
    EXPECT_TRUE(f->check_disponible_mozos()->isChecked());
    EXPECT_EQ(f->campo_stock()->text(), "0");
    // There is no stock to adjust yet, so the field for the reason does not exist in a new form;
    // callers must expect null.
    EXPECT_EQ(f->campo_motivo(), nullptr);
    EXPECT_EQ(f->campo_tope()->text(), "0.00");
    EXPECT_EQ(f->badge()->text(), "NUEVO");
    EXPECT_EQ(f->nombre_preview()->text(), "Nombre del producto");
    EXPECT_EQ(f->monto_preview()->text(), "$ 0,00");
    EXPECT_EQ(f->chips()[0]->text(), "SIN RUBRO");
    EXPECT_EQ(f->chips()[3]->text(), "UNIDAD");
    EXPECT_FALSE(f->campo_unidades_por_bulto()->isEnabled());
    // The form is never shown here, so `isVisible()` would be false for everything; `isVisibleTo`
    // tells whether the block would appear along with the form.
    EXPECT_FALSE(f->bloque_menu()->isVisibleTo(f.get()));
    // Inactive suppliers are listed too, unlike inactive rubros, which the form for editing leaves
    // out.
    EXPECT_EQ(textos(f->campo_proveedor()), (QStringList{"— Sin asignar —", "Distribuidora Sur", "Viejo Proveedor"}));
    EXPECT_EQ(textos(f->campo_destino()), (QStringList{"Automático (según la familia)", "No imprimir comanda"}));
    EXPECT_EQ(f->campo_descripcion()->placeholderText(), "Descripción detallada del producto (opcional)");
}

TEST_F(ProductoFormTest, SinPermisoParaProveedoresElFormularioAbreIgual) {
    proveedor("Distribuidora Sur");
    // Without the permission to list suppliers the combo keeps just its unassigned entry. The
    // refusal is swallowed: neither a message nor a failure to open.
    auto f = abrir(std::nullopt, {}, &sin_permiso);
    EXPECT_EQ(textos(f->campo_proveedor()), (QStringList{"— Sin asignar —"}));
    EXPECT_TRUE(guion.mostrados.empty());
}

// Cost, margin and price in both directions and the VAT line, as typed by the user.
TEST_F(ProductoFormTest, CostoRentabilidadPrecioYLineaDeIva) {
    // The order gives the numbers printed in the trace: "0=100 1=40 " means a cost of 100, then a
    // margin of 40.
    enum Campo { COSTO, MARGEN, PRECIO, IVA };
    struct Paso {
        Campo campo;
        const char* texto;
    };
    struct Caso {
        std::vector<Paso> pasos;
        const char* precio;  // the field's amount
        const char* margen;
        const char* linea_iva;
    };
    // A new form starts at 21 % VAT, so 140 / 1.21 = 115.70 net and 24.30 of tax. A margin worked
    // out from the price gets two decimals ("50.00"), while a typed one stays as typed ("40"). A
    // later change of cost keeps the margin and moves the price: 120 × 1.5 = 180. With a cost of 0
    // or none no margin can be derived, so that field is left alone. 33.33 × 1.125 keeps its full
    // 37.49625, and only the VAT line rounds.
    const Caso casos[] = {
        {{{COSTO, "100"}, {MARGEN, "40"}}, "140", "40", "Neto: $ 115,70 · IVA incluido: $ 24,30"},
        {{{COSTO, "100"}, {MARGEN, "40"}, {PRECIO, "150"}}, "150", "50.00", "Neto: $ 123,97 · IVA incluido: $ 26,03"},
        {{{COSTO, "100"}, {MARGEN, "40"}, {PRECIO, "150"}, {COSTO, "120"}}, "180", "50.00",
         "Neto: $ 148,76 · IVA incluido: $ 31,24"},
        {{{COSTO, "100"}, {PRECIO, "80"}}, "80", "-20.00", "Neto: $ 66,12 · IVA incluido: $ 13,88"},
        {{{COSTO, "3"}, {PRECIO, "10"}}, "10", "233.33", "Neto: $ 8,26 · IVA incluido: $ 1,74"},
        {{{COSTO, "0"}, {PRECIO, "500"}}, "500", "", "Neto: $ 413,22 · IVA incluido: $ 86,78"},
        {{{COSTO, ""}, {MARGEN, "30"}, {PRECIO, "500"}}, "500", "30", "Neto: $ 413,22 · IVA incluido: $ 86,78"},
        {{{COSTO, "0"}, {MARGEN, "30"}}, "0", "30", "Neto: $ 0,00 · IVA incluido: $ 0,00"},
        {{{COSTO, "33.33"}, {MARGEN, "12.5"}}, "37.49625", "12.5", "Neto: $ 30,99 · IVA incluido: $ 6,51"},
        {{{PRECIO, "1890"}}, "1890", "", "Neto: $ 1.561,98 · IVA incluido: $ 328,02"},
        {{{PRECIO, "1890"}, {IVA, "0"}}, "1890", "", "Neto: $ 1.890,00 · IVA incluido: $ 0,00"},
        {{{PRECIO, "1890"}, {IVA, "10.50"}}, "1890", "", "Neto: $ 1.710,41 · IVA incluido: $ 179,59"},
    };
    for (const Caso& c : casos) {
        // A new form for each case, as the result depends on the order of the steps and on what
        // the fields held before.
        auto f = abrir();
        std::string pasos;
        for (const Paso& p : c.pasos) {
            pasos += std::to_string(p.campo) + "=" + p.texto + " ";
            switch (p.campo) {
                case COSTO: teclear(f->campo_costo(), p.texto); break;
                case MARGEN: teclear(f->campo_rentabilidad(), p.texto); break;
                case PRECIO: teclear(f->campo_precio(), p.texto); break;
                case IVA: f->campo_alicuota()->setCurrentText(p.texto); break;
            }
        }
        SCOPED_TRACE(pasos);
        // A computed price of 0, as with cost 0 and margin 30, still counts as a value, not as an
        // empty field.
        EXPECT_FALSE(f->campo_precio()->esta_vacio());
        EXPECT_EQ(f->campo_precio()->valor(), Decimal(c.precio));
        EXPECT_EQ(f->campo_rentabilidad()->text(), c.margen);
        EXPECT_EQ(f->linea_iva()->text(), QString::fromUtf8(c.linea_iva));
        EXPECT_EQ(f->datos().precio_venta, Decimal(c.precio));
    }
}

TEST_F(ProductoFormTest, LosControlesDeAceptarVanEnOrdenYUnGuardadoFallidoNoCierra) {
    // These are captured by reference and declared before the form, so they outlive it. The
    // callback takes its copy of the data during the press, which is what the checks at the end
    // look at.
    int llamadas = 0;
    bool respuesta = false;
    DatosProducto guardado;
    Decimal stock;
    auto f = abrir(std::nullopt, {.guardar = [&](ProductoFormDialog& form) {
                                      ++llamadas;
                                      guardado = form.datos();
                                      stock = form.stock_inicial();
                                      return respuesta;
                                  }});
    f->show();
    // Each press must bring up exactly one warning, with the form still open and nothing saved. As
    // the test mends one fault at a time, the sequence of calls fixes the order in which the form
    // checks its fields.
    const auto aviso = [&](const char* titulo, const char* texto) {
        const auto vistos = aceptar(*f);
        ASSERT_EQ(vistos.size(), 1u) << texto;
        EXPECT_EQ(vistos[0].tipo, Tipo::ADVERTENCIA);
        EXPECT_EQ(vistos[0].titulo, QString::fromUtf8(titulo));
        EXPECT_EQ(vistos[0].texto, QString::fromUtf8(texto));
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(llamadas, 0);
    };
    teclear(f->campo_codigo(), "77");
    teclear(f->campo_nombre(), "   ");
    aviso("Datos incompletos", "Código interno y nombre son obligatorios");
    teclear(f->campo_nombre(), " Yerba 1kg ");
    aviso("Datos incompletos", "El precio de venta es obligatorio");
    teclear(f->campo_precio(), "2500");
    // Set by program, which a line edit's validator does not stop, so the check made on OK is the
    // one at work.
    f->campo_tope()->setText("100,5");
    aviso("Datos inválidos", "El tope de descuento debe estar entre 0 y 100");
    f->campo_tope()->clear();
    // Blanks and a capital letter do not keep the unit from being recognised as "bulto": the units
    // field becomes enabled and required. `datos()` later gives "Bulto", trimmed but with its
    // capital.
    f->campo_unidad()->setCurrentText(" Bulto ");
    EXPECT_TRUE(f->campo_unidades_por_bulto()->isEnabled());
    aviso("Datos incompletos",
          "Indicá cuántas unidades trae cada bulto — el stock se descuenta en unidades sueltas al vender/comprar por bulto.");
    // A lone point can be typed on the way to a decimal such as ".5", but by itself is no number,
    // so it is rejected on OK.
    teclear(f->campo_unidades_por_bulto(), ".");
    aviso("Datos inválidos", "«Unidades por bulto» no es un número válido");
    teclear(f->campo_unidades_por_bulto(), "12");
    teclear(f->campo_stock(), ".");
    aviso("Datos inválidos", "«Stock inicial» no es un número válido");
    teclear(f->campo_stock(), "30.5");
    teclear(f->campo_stock_minimo(), ".");
    aviso("Datos inválidos", "«Stock mínimo» no es un número válido");
    teclear(f->campo_stock_minimo(), "");

    // All checks pass now, but the callback answers false. The form stays open, adds no box of its
    // own and keeps the texts as typed, blanks included; the trimming is done only in the data
    // handed over.
    EXPECT_TRUE(aceptar(*f).empty());
    EXPECT_EQ(llamadas, 1);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->campo_nombre()->text(), " Yerba 1kg ");
    EXPECT_EQ(f->campo_stock()->text(), "30.5");
    EXPECT_EQ(guardado.codigo_interno, "77");
    EXPECT_EQ(guardado.nombre, "Yerba 1kg");
    EXPECT_EQ(guardado.unidad_medida, "Bulto");
    EXPECT_EQ(guardado.unidades_por_bulto, Decimal(12));
    // The discount limit and the minimum stock were both left empty, which is valid and read as 0,
    // unlike the sale price.
    EXPECT_EQ(guardado.tope_descuento, Decimal(0));
    EXPECT_EQ(guardado.stock_minimo, Decimal(0));
    EXPECT_EQ(stock, Decimal("30.5"));

    respuesta = true;
    // Leaving "bulto" disables the units field and drops its 12 from the data, so a product sold
    // by kg carries no units per bundle.
    f->campo_unidad()->setCurrentText("kg");
    EXPECT_FALSE(f->campo_unidades_por_bulto()->isEnabled());
    EXPECT_TRUE(aceptar(*f).empty());
    EXPECT_EQ(llamadas, 2);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(guardado.unidades_por_bulto, std::nullopt);
    EXPECT_EQ(guardado.unidad_medida, "kg");
}

// Figures that their columns cannot hold (a price of 38 digits, as a paste past the validator
// gives): the previews stay readable and OK names the field and its maximum.
TEST_F(ProductoFormTest, CifrasQueSusColumnasNoGuardanSeRechazanAlAceptar) {
    int llamadas = 0;
    auto f = abrir(std::nullopt, {.guardar = [&](ProductoFormDialog&) {
                                      ++llamadas;
                                      return true;
                                  }});
    f->show();
    teclear(f->campo_codigo(), "77");
    teclear(f->campo_nombre(), "Yerba");
    f->campo_precio()->setFocus();
    // The VAT line gives way to the limit while typing, before OK is pressed. The box then names
    // the field as well.
    teclear(f->campo_precio(), "99999999999999999999999999999999999999");
    EXPECT_EQ(f->linea_iva()->text(), "El precio supera el máximo de $ 9.999.999.999,99");
    auto vistos = aceptar(*f);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].texto, "«Precio final» supera el máximo de $ 9.999.999.999,99");
    teclear(f->campo_precio(), "2500");
    // One step past the limit, 999999999.999. That figure itself is accepted further down, so the
    // maximum is inclusive.
    teclear(f->campo_stock(), "1000000000");
    vistos = aceptar(*f);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].texto, "«Stock inicial» supera el máximo de 999999999.999");
    EXPECT_EQ(llamadas, 0);
    teclear(f->campo_stock(), "999999999.999");
    EXPECT_TRUE(aceptar(*f).empty());
    EXPECT_EQ(llamadas, 1);
}

TEST_F(ProductoFormTest, EditarPideMotivoSoloSiCambiaElStock) {
    Producto p = producto("12", "Harina", "12");
    struct Caso {
        const char* stock;
        const char* ajuste;
        bool pide_motivo;
    };
    // The adjustment is the typed stock minus the 12 on record: 10 gives -2, and -3.5 gives -15.5,
    // so a negative stock is allowed. "12.000" is the same amount and asks for nothing. An empty
    // field counts as 0, hence -12, but a lone "-" is no number: the adjustment reads 0 and yet OK
    // refuses it.
    const Caso casos[] = {{"12", "0", false}, {"12.000", "0", false}, {"10", "-2", true}, {"", "-12", true},
                          {"-", "0", false}, {"-3.5", "-15.5", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.stock);
        // Read afresh on each pass, so every form starts from the stored stock and not from what
        // an earlier case typed.
        auto f = abrir(productos.obtener_por_id(*p.id));
        ASSERT_NE(f->campo_motivo(), nullptr);
        teclear(f->campo_stock(), c.stock);
        EXPECT_EQ(f->ajuste_stock(), Decimal(c.ajuste));
        const auto vistos = aceptar(*f);
        if (c.pide_motivo) {
            ASSERT_EQ(vistos.size(), 1u);
            EXPECT_EQ(vistos[0].titulo, "Falta el motivo");
            EXPECT_EQ(vistos[0].texto, "Indicá el motivo del ajuste de stock");
            // The reason is all that was missing: the same stock passes on the second press.
            teclear(f->campo_motivo(), "Rotura");
            EXPECT_TRUE(aceptar(*f).empty());
            EXPECT_EQ(f->motivo_ajuste(), "Rotura");
        } else if (std::string(c.stock) == "-") {
            ASSERT_EQ(vistos.size(), 1u);
            EXPECT_EQ(vistos[0].texto, "«Stock actual» no es un número válido");
            // This form was refused, so the check for an accepted result below does not apply to
            // it.
            continue;
        } else {
            EXPECT_TRUE(vistos.empty());
        }
        EXPECT_EQ(f->result(), QDialog::Accepted);
    }
}

TEST_F(ProductoFormTest, EditarConClasificacionInactivaYValoresFueraDeLista) {
    const Rubro bebidas = catalogo.crear_rubro(admin, "Bebidas");
    const Rubro viejo = catalogo.crear_rubro(admin, "Viejo", std::nullopt, std::nullopt, false);
    const Marca marca = catalogo.crear_marca(admin, "Marca baja", std::nullopt, false);
    Comandera apagada = comanderas.guardar(pruebas::comandera_nueva("1", "Parrilla", false));
    Comandera cocina = comanderas.guardar(pruebas::comandera_nueva("2", "Cocina"));
    // The printers were saved straight through the repository, outside any service, so the test
    // commits them itself.
    ctx->commit();
    Producto p = producto("5", "Vino");
    // These changes stay in memory: the form works on the product it is given, so rare
    // combinations can be tried without storing them.
    p.rubro_id = viejo.id;
    p.marca_id = marca.id;
    p.comanda_destino = ComandaDestino::ESPECIFICA;
    p.comandera_id = apagada.id;
    p.alicuota_iva = Decimal("3");
    p.unidad_medida = "caja";
    p.tope_descuento = Decimal("7.5");
    p.codigo_barras_3 = "779000";
    auto f = abrir(p);
    EXPECT_EQ(f->windowTitle(), "Editar producto");
    EXPECT_EQ(f->badge()->text(), "EDITANDO");
    // The inactive rubro is not offered, so the product that points to it opens on the unassigned
    // entry. The brand and the printer behave alike, the printer falling back to the automatic
    // destination.
    EXPECT_EQ(textos(f->campo_rubro()), (QStringList{"— Sin asignar —", "Bebidas"}));
    EXPECT_EQ(f->campo_rubro()->currentIndex(), 0);
    EXPECT_EQ(f->campo_marca()->currentIndex(), 0);
    EXPECT_EQ(f->campo_destino()->currentText(), "Automático (según la familia)");
    EXPECT_EQ(textos(f->campo_destino()).last(), "Comandera: Cocina");
    // A rate of 3 is not in the list and becomes 21.00, whereas the unknown unit "caja" is kept as
    // it came.
    EXPECT_EQ(f->campo_alicuota()->currentText(), "21.00");
    EXPECT_EQ(f->campo_unidad()->currentText(), "caja");
    EXPECT_EQ(f->campo_tope()->text(), "7.50");
    EXPECT_EQ(f->chips()[1]->text(), "SIN FAMILIA");
    // Read before touching anything: what the form could not show comes back as unset, not as the
    // old ids. The third barcode, which the test never touches, passes through unchanged.
    const DatosProducto d = f->datos();
    EXPECT_EQ(d.rubro_id, std::nullopt);
    EXPECT_EQ(d.marca_id, std::nullopt);
    EXPECT_EQ(d.comanda_destino, ComandaDestino::AUTOMATICO);
    EXPECT_EQ(d.comandera_id, std::nullopt);
    EXPECT_EQ(d.codigo_barras_3, "779000");

    f->campo_rubro()->setCurrentText("Bebidas");
    // The entry stands for two values at once, the specific destination and the id of that
    // printer.
    f->campo_destino()->setCurrentText("Comandera: Cocina");
    EXPECT_EQ(f->chips()[0]->text(), "BEBIDAS");
    EXPECT_EQ(f->datos().rubro_id, bebidas.id);
    EXPECT_EQ(f->datos().comanda_destino, ComandaDestino::ESPECIFICA);
    EXPECT_EQ(f->datos().comandera_id, cocina.id);
    p.comanda_destino = ComandaDestino::NO_IMPRIMIR;
    p.comandera_id.reset();
    // A rate of 0 is a real entry of the list. It must not be taken for a missing rate, which
    // would show 21.00.
    p.alicuota_iva = Decimal(0);
    auto g = abrir(p);
    EXPECT_EQ(g->campo_destino()->currentText(), "No imprimir comanda");
    EXPECT_EQ(g->campo_alicuota()->currentText(), "0");
}

TEST_F(ProductoFormTest, ContenidoDelMenuConSuResumenYLaSeleccionAmpliada) {
    Producto p = producto("9", "Menú ejecutivo");
    p.es_menu = true;
    // 404 is not among the options given to the form, so it is left out of the summary and of the
    // data: one product, not two.
    p.menu_productos_ids = {2, 404};
    auto f = abrir(p, {.opciones_menu = std::vector<OpcionProductoMenu>{{2, "Agua", "2", "Bebidas", Decimal(900)},
                                                                       {3, "Flan", "3", "Postres", Decimal(1500)},
                                                                       {4, "Bife", "4", "Parrilla", Decimal(9000)}}});
    f->show();
    EXPECT_TRUE(f->bloque_menu()->isVisible());
    EXPECT_EQ(f->resumen_menu()->text(), "1 producto incluido · 1 familia");
    EXPECT_EQ(f->datos().menu_productos_ids, (std::vector<int64_t>{2}));

    QListWidget* lista = f->lista_menu();
    // Row 2 is "Bife", id 4. Clicking the viewport at the centre of the row toggles its mark as a
    // user would, which adds a second product and a second family.
    const QRect fila = lista->visualItemRect(lista->item(2));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, fila.center());
    EXPECT_EQ(f->resumen_menu()->text(), "2 productos incluidos · 2 familias");
    // The filter only hides rows. "Agua" disappears here and is still among the chosen ids {2, 4}
    // checked further down.
    QTest::keyClicks(f->filtro_menu(), "fl");
    EXPECT_TRUE(lista->item(0)->isHidden());
    EXPECT_FALSE(lista->item(1)->isHidden());

    teclear(f->campo_nombre(), "  Menu del dia ");
    teclear(f->campo_precio(), "15000");
    QString titulo;
    std::optional<Decimal> precio;
    std::vector<int64_t> al_abrir;
    // Takes the place of running the selection dialog modally; the return value says whether it
    // was accepted. False is a cancel, so the marks remain {2, 4}. The dialog opens with the name
    // and the marks that the form has at that moment, the name trimmed.
    f->ejecutar_seleccion = [&](SeleccionProductosMenuDialog& d) {
        titulo = d.findChild<QLabel*>()->text();
        al_abrir = d.ids_seleccionados();
        return false;
    };
    QTest::mouseClick(f->boton_ampliar(), Qt::LeftButton);
    EXPECT_EQ(titulo, "Menú: Menu del dia");
    EXPECT_EQ(al_abrir, (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(f->datos().menu_productos_ids, (std::vector<int64_t>{2, 4}));
    // Accepted this time, so the emptied selection goes back to the form. For a menu an empty list
    // is valid and means that everything ordered at the table is included, as the summary says.
    f->ejecutar_seleccion = [&](SeleccionProductosMenuDialog& d) {
        EXPECT_TRUE(d.texto_resumen().startsWith("Precio del menú por persona: <b>$ 15.000,00</b>"));
        for (auto* b : d.findChildren<QPushButton*>())
            if (b->text() == "Quitar todos") QTest::mouseClick(b, Qt::LeftButton);
        return true;
    };
    QTest::mouseClick(f->boton_ampliar(), Qt::LeftButton);
    EXPECT_TRUE(f->datos().menu_productos_ids.empty());
    EXPECT_EQ(f->resumen_menu()->text(), "Sin productos marcados: se incluye todo lo que se cargue en la mesa.");

    // The filter is still on, so the row clicked has to be one it shows: "Flan", id 3.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(1)).center());
    // Unticking the menu empties the ids in `datos()` but not the marks in the list, so ticking it
    // again brings back {3}.
    f->check_menu()->setChecked(false);
    EXPECT_FALSE(f->bloque_menu()->isVisible());
    EXPECT_FALSE(f->datos().es_menu);
    EXPECT_TRUE(f->datos().menu_productos_ids.empty());
    f->check_menu()->setChecked(true);
    EXPECT_EQ(f->datos().menu_productos_ids, (std::vector<int64_t>{3}));
}

TEST_F(ProductoFormTest, EnterEnCodigoDeBarrasPasaAlSiguienteYCancelarPregunta) {
    auto f = abrir();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->campo_codigo_barras()->setFocus();
    QTest::keyClicks(f->campo_codigo_barras(), "7790001");
    // Barcode readers commonly send Enter after the digits, and in a dialog Enter normally presses
    // the default button. Here it must only move the focus; the main key and the keypad key are
    // each tried once.
    QTest::keyClick(f->campo_codigo_barras(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->campo_codigo_barras_2());
    QTest::keyClick(f->campo_codigo_barras_2(), Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), f->campo_costo());
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(guion.mostrados.empty());

    // The answer has to be queued before the click, because the question opens while the click is
    // being handled. "No" keeps the form open.
    guion.responder_pregunta(false);
    QTest::mouseClick(boton(*f, "Cancel") ? boton(*f, "Cancel") : boton(*f, "&Cancel"), Qt::LeftButton);
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "Cancelar");
    EXPECT_EQ(guion.mostrados[0].texto, "Se van a perder los datos cargados en el formulario. ¿Continuar?");
    EXPECT_TRUE(f->isVisible());
    // Escape closes the form without asking: the count stays at the one box that the Cancel button
    // caused.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(guion.mostrados.size(), 1u);
}

}  // namespace
}  // namespace varnel
