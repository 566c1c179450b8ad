/*
 * Tests the sales screen as a passive view: the tests push in state through its setters and check
 * the widgets, then act as the user and check the signals it emits. The view asks and never
 * carries out a request itself, so a deleted line or closed tab stays until the next refresh. Cart
 * rows run opposite to cart lines, and signals carry the line index, not the row. Helpers and data
 * at the top are shared; each VentaViewTest case gets a new, shown and active view.
 */
#include "ui/views/ventas/venta_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImage>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QPushButton>

#include "ui/views/ventas/boton_producto_rapido.h"
#include "ui/views/ventas/celdas_carrito.h"
#include "ui/widgets/tabla_carrito.h"

namespace varnel {
namespace {

// The number fixes every field: producto(3) has id 3, code P3 and price 1003. The name can be
// replaced, and an empty one falls back to the numbered default.
Producto producto(int n, const std::string& nombre = {}) {
    Producto p;
    p.id = n;
    p.codigo_interno = "P" + std::to_string(n);
    p.nombre = nombre.empty() ? "Producto " + std::to_string(n) : nombre;
    p.precio_venta = Dinero(Decimal(1000 + n));
    p.stock_actual = Decimal("12.500");
    return p;
}

// Ids run from 1, so the product at index i has id i + 1; later checks on row against id rely on
// it.
std::vector<Producto> productos(int n) {
    std::vector<Producto> r;
    for (int i = 1; i <= n; ++i) r.push_back(producto(i));
    return r;
}

LineaCarritoVista linea(const QString& codigo, const QString& cantidad = QStringLiteral("1")) {
    return {cantidad, codigo, QStringLiteral("Nombre ") + codigo, QStringLiteral("$ 100,00"), QStringLiteral("$ 100,00")};
}

const std::vector<LineaCarritoVista> ABC = {linea("A"), linea("B"), linea("C")};

class VentaViewTest : public ::testing::Test {
protected:
    // Focus checks need an active window, since hasFocus() is false in an inactive one. EXPECT is
    // used because a fatal ASSERT returns from the function, which a constructor does not allow.
    VentaViewTest() {
        v.resize(1280, 800);
        v.show();
        QApplication::setActiveWindow(&v);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
    }

    // Takes a table row, not a line index. The result is null if the cell holds some other widget
    // or none.
    _StepperCantidad* stepper(int fila) {
        return qobject_cast<_StepperCantidad*>(v.carrito_tabla->widget_celda(fila, VentaView::COL_CANTIDAD));
    }
    // The button sits inside a container widget in the cell, so it is looked up as a child.
    QPushButton* eliminar(int fila) {
        return v.carrito_tabla->widget_celda(fila, VentaView::COL_ELIMINAR)->findChild<QPushButton*>();
    }
    QModelIndex celda(int fila, int columna) const { return v.carrito_tabla->model()->index(fila, columna); }
    QString ayuda(int fila, int columna) const { return celda(fila, columna).data(Qt::ToolTipRole).toString(); }
    // Sends the key straight to the search field, which is where the arrows, Enter, Esc and Ctrl+E
    // are handled while the suggestion list is up.
    void teclear(int tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) { QTest::keyClick(v.busqueda_input, static_cast<Qt::Key>(tecla), mod); }

    VentaView v;
};

TEST_F(VentaViewTest, RecienConstruidaEstaDeshabilitadaConSuAvisoYTotalEnCero) {
    // A new view starts as if no register were open, and everything that sells is off until
    // set_habilitada(true).
    EXPECT_FALSE(v.habilitada());
    EXPECT_FALSE(v.busqueda_input->isEnabled());
    EXPECT_FALSE(v.boton_cobrar()->isEnabled());
    EXPECT_FALSE(v.barra_pestanas()->isEnabled());
    EXPECT_FALSE(v.panel_rapido()->isEnabled());
    EXPECT_TRUE(v.etiqueta_aviso()->isVisible());
    EXPECT_EQ(v.etiqueta_aviso()->text(), QStringLiteral("Abrí la caja (módulo Caja) para poder vender."));
    EXPECT_EQ(v.etiqueta_cliente()->text(), QStringLiteral("Consumidor Final"));
    EXPECT_FALSE(v.etiqueta_documento()->isVisible());
    // The total is rich text with the cents as a superscript; the tests below compare that markup,
    // not the plain amount.
    EXPECT_EQ(v.etiqueta_total()->text(), QStringLiteral("$ 0<sup>,00</sup>"));
    EXPECT_EQ(v.etiqueta_items()->text(), QStringLiteral("0 ítems"));
    EXPECT_EQ(v.barra_pestanas()->count(), 0);
    EXPECT_FALSE(v.boton_editar_producto()->isVisible());
    EXPECT_FALSE(v.boton_promociones()->isVisible());
    EXPECT_EQ(v.columna_derecha()->width(), 355);
    // The hidden tax column counts among the seven, so column indexes stay the same whether it
    // shows or not.
    EXPECT_EQ(v.carrito_tabla->columnas(), 7);
    EXPECT_TRUE(v.carrito_tabla->isColumnHidden(VentaView::COL_IMPUESTOS));
    EXPECT_EQ(v.carrito_tabla->columnWidth(VentaView::COL_CANTIDAD), 130);
    EXPECT_EQ(v.carrito_tabla->columnWidth(VentaView::COL_ELIMINAR), 40);
    EXPECT_EQ(v.carrito_tabla->verticalHeader()->defaultSectionSize(), 44);
    EXPECT_EQ(v.boton_cobrar()->objectName(), QStringLiteral("BotonExito"));
    EXPECT_EQ(v.boton_descuento()->objectName(), QStringLiteral("BotonDescuento"));
    EXPECT_EQ(v.boton_descuento_linea()->objectName(), QStringLiteral("BotonDescuento"));
    EXPECT_EQ(v.tarjeta_totales()->property("card").toString(), QStringLiteral("true"));
    // Buttons that stay enabled without a register.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             v.boton_editar_cliente(), v.boton_nueva_pestana(), v.boton_efectivo(), v.boton_tarjeta(),
             v.boton_transferencia(), v.boton_descuento(), v.boton_descuento_linea(), v.boton_promociones()}) {
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    }
}

TEST_F(VentaViewTest, HabilitarYDeshabilitarTocanSoloLoSuyoYDeshabilitarOcultaSugerencias) {
    v.set_habilitada(true);
    EXPECT_TRUE(v.busqueda_input->isEnabled());
    EXPECT_TRUE(v.boton_cobrar()->isEnabled());
    EXPECT_TRUE(v.barra_pestanas()->isEnabled());
    EXPECT_TRUE(v.panel_rapido()->isEnabled());
    EXPECT_FALSE(v.etiqueta_aviso()->isVisible());

    // Disabling must also drop the suggestions: the list is a window of its own and would
    // otherwise stay up over a disabled screen.
    v.mostrar_sugerencias(productos(3));
    ASSERT_TRUE(v.lista_sugerencias()->isVisible());
    v.set_habilitada(false);
    EXPECT_FALSE(v.lista_sugerencias()->isVisible());
    // Hiding clears the stored products too, so no later key can confirm a product from a list
    // that is gone.
    EXPECT_TRUE(v.sugeridos().empty());
    EXPECT_TRUE(v.etiqueta_aviso()->isVisible());
}

TEST_F(VentaViewTest, LosBotonesDePagoPidenElCobroConSuPalabra) {
    v.set_habilitada(true);
    QSignalSpy cobro(&v, &VentaView::solicitar_cobro);
    v.boton_efectivo()->click();
    v.boton_tarjeta()->click();
    v.boton_transferencia()->click();
    v.boton_cobrar()->click();
    ASSERT_EQ(cobro.size(), 4);
    EXPECT_EQ(cobro[0][0].toString(), QStringLiteral("efectivo"));
    EXPECT_EQ(cobro[1][0].toString(), QStringLiteral("tarjeta"));
    EXPECT_EQ(cobro[2][0].toString(), QStringLiteral("transferencia"));
    // The general charge button sends an empty word: no payment method was picked.
    EXPECT_EQ(cobro[3][0].toString(), QString());
}

TEST_F(VentaViewTest, ReconstruirPestanasNoEmiteYCadaCierrePideSuPosicion) {
    v.set_habilitada(true);
    QSignalSpy seleccion(&v, &VentaView::pestana_seleccionada);
    QSignalSpy cierre(&v, &VentaView::solicitar_cerrar_pestana);
    // Rebuilding adds tabs and moves the current index, which by default makes a tab bar emit
    // currentChanged. None of it may reach pestana_seleccionada, or a refresh would look like the
    // user switching sales.
    v.refrescar_pestanas({QStringLiteral("Venta 1"), QStringLiteral("Juan Pérez"), QStringLiteral("Venta 3")}, 1);
    EXPECT_EQ(seleccion.size(), 0);
    ASSERT_EQ(v.barra_pestanas()->count(), 3);
    EXPECT_EQ(v.barra_pestanas()->currentIndex(), 1);
    // Going from last to first shows that each button reports its own position. The first click
    // removes no tab, so index 0 is still valid for the second.
    for (int i : {2, 0}) {
        auto* boton = qobject_cast<QPushButton*>(v.barra_pestanas()->tabButton(i, QTabBar::RightSide));
        ASSERT_NE(boton, nullptr);
        EXPECT_EQ(boton->objectName(), QStringLiteral("BotonCerrarPestana"));
        EXPECT_EQ(boton->toolTip(), QStringLiteral("Cerrar venta"));
        EXPECT_EQ(boton->size(), QSize(20, 20));
        boton->click();
    }
    ASSERT_EQ(cierre.size(), 2);
    EXPECT_EQ(cierre[0][0].toInt(), 2);
    EXPECT_EQ(cierre[1][0].toInt(), 0);

    // An index change outside a refresh counts as the user's choice and is emitted once.
    v.barra_pestanas()->setCurrentIndex(2);
    ASSERT_EQ(seleccion.size(), 1);
    EXPECT_EQ(seleccion[0][0].toInt(), 2);

    // An active index out of range leaves the first tab current; nothing is emitted.
    v.refrescar_pestanas({QStringLiteral("Venta 1"), QStringLiteral("Venta 2")}, 7);
    EXPECT_EQ(v.barra_pestanas()->currentIndex(), 0);
    v.refrescar_pestanas({}, 0);
    EXPECT_EQ(v.barra_pestanas()->currentIndex(), -1);
    // Still the single selection from above: neither the out-of-range refresh nor the empty one
    // added another.
    EXPECT_EQ(seleccion.size(), 1);
}

TEST_F(VentaViewTest, ClienteYPromociones) {
    // Customer names are free text, so tags and ampersands must appear as typed rather than be
    // read as markup.
    v.mostrar_cliente(QStringLiteral("<b>Pérez</b> & Cía"), QStringLiteral("CUIT 20123456786"));
    EXPECT_EQ(v.etiqueta_cliente()->text(), QStringLiteral("<b>Pérez</b> & Cía"));
    EXPECT_EQ(v.etiqueta_cliente()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(v.etiqueta_documento()->isVisible());
    // No document means the label is hidden, not left showing the previous customer's number.
    v.mostrar_cliente(QStringLiteral("Consumidor Final"), std::nullopt);
    EXPECT_FALSE(v.etiqueta_documento()->isVisible());

    v.establecer_promociones(3, QStringLiteral("Promo 2x1 -$ 500,00"));
    EXPECT_TRUE(v.boton_promociones()->isVisible());
    EXPECT_EQ(v.boton_promociones()->text(), QStringLiteral("🏷️ Promociones (3)"));
    EXPECT_TRUE(v.etiqueta_promo_aplicada()->isVisible());
    EXPECT_EQ(v.etiqueta_promo_aplicada()->text(), QStringLiteral("Promo 2x1 -$ 500,00"));
    // Zero candidates hide the button, and a missing text hides the applied promotion; the two are
    // separate inputs.
    v.establecer_promociones(0, std::nullopt);
    EXPECT_FALSE(v.boton_promociones()->isVisible());
    EXPECT_FALSE(v.etiqueta_promo_aplicada()->isVisible());
}

TEST_F(VentaViewTest, LaFilaRMuestraLaLineaNMenos1MenosRYLasSenalesLlevanLaLinea) {
    v.refrescar_carrito(ABC, QStringLiteral("$ 300,00"));
    ASSERT_EQ(v.carrito_tabla->filas(), 3);
    for (int fila = 0; fila < 3; ++fila) {
        EXPECT_EQ(celda(fila, VentaView::COL_CODIGO).data().toString(), ABC[2 - fila].codigo);
    }
    // With no current row the index is -1, which callers must check before using it on the cart.
    EXPECT_EQ(v.indice_item_seleccionado(), -1);
    v.carrito_tabla->setCurrentIndex(celda(0, VentaView::COL_PRODUCTO));
    EXPECT_EQ(v.indice_item_seleccionado(), 2);

    QSignalSpy eliminadas(&v, &VentaView::solicitar_eliminar_item);
    QSignalSpy cantidades(&v, &VentaView::cantidad_editada);
    QSignalSpy subtotales(&v, &VentaView::solicitar_editar_subtotal);
    eliminar(2)->click();
    stepper(0)->boton_mas()->click();
    emit v.carrito_tabla->doubleClicked(celda(1, VentaView::COL_SUBTOTAL));
    emit v.carrito_tabla->doubleClicked(celda(1, VentaView::COL_PRODUCTO));
    ASSERT_EQ(eliminadas.size(), 1);
    EXPECT_EQ(eliminadas[0][0].toInt(), 0);
    ASSERT_EQ(cantidades.size(), 1);
    EXPECT_EQ(cantidades[0][0].toInt(), 2);
    EXPECT_EQ(cantidades[0][1].toString(), QStringLiteral("2"));
    ASSERT_EQ(subtotales.size(), 1);
    EXPECT_EQ(subtotales[0][0].toInt(), 1);
}

TEST(StepperCantidad, PasosYEdicion) {
    // emitido is empty when the step must emit nothing. mas chooses the plus button, otherwise
    // minus is clicked.
    struct Caso {
        const char* cantidad;
        bool mas;
        std::optional<const char*> emitido;
    };
    // A step down is dropped unless the result is above zero: 1 - 1 = 0 and 0.5 - 1 = -0.5 emit
    // nothing, while 1.250 - 1 = 0.250 does and keeps its decimals. Unreadable or empty text
    // counts as 0, so plus gives 1. A decimal comma and outer spaces are accepted, and the value
    // goes out with a point.
    const Caso casos[] = {
        {"1", false, std::nullopt}, {"0.5", false, std::nullopt}, {"abc", true, "1"}, {"", true, "1"},
        {"2,5", true, "3.5"},       {"1.250", false, "0.250"},    {"1", true, "2"},  {" 3 ", false, "2"},
    };
    for (const Caso& c : casos) {
        // The stepper emits the new quantity and leaves its field alone; the cart decides and
        // sends the value back with a refresh.
        _StepperCantidad s(QString::fromUtf8(c.cantidad));
        QSignalSpy cambiada(&s, &_StepperCantidad::cambiada);
        (c.mas ? s.boton_mas() : s.boton_menos())->click();
        if (c.emitido) {
            ASSERT_EQ(cambiada.size(), 1) << c.cantidad;
            EXPECT_EQ(cambiada[0][0].toString(), QString::fromUtf8(*c.emitido)) << c.cantidad;
        } else {
            EXPECT_EQ(cambiada.size(), 0) << c.cantidad;
        }
        EXPECT_EQ(s.texto(), QString::fromUtf8(c.cantidad)) << "the field waits for the refresh";
    }

    _StepperCantidad s(QStringLiteral("1"));
    EXPECT_EQ(s.boton_menos()->text(), QString(QChar(0x2212)));
    EXPECT_EQ(s.boton_menos()->objectName(), QStringLiteral("BotonPasoCantidad"));
    EXPECT_EQ(s.boton_menos()->toolTip(), QStringLiteral("Restar 1"));
    EXPECT_EQ(s.boton_mas()->toolTip(), QStringLiteral("Sumar 1"));
    EXPECT_EQ(s.campo()->width(), 56);
    QSignalSpy cambiada(&s, &_StepperCantidad::cambiada);
    // Setting the text from code is a refresh, not an edit. Emitting here would feed the cart's
    // own value back to it.
    s.establecer(QStringLiteral("4"));
    EXPECT_EQ(cambiada.size(), 0);
    s.show();
    s.campo()->setFocus();
    // The cursor stands after the 4, so typing 5 gives 45.
    QTest::keyClicks(s.campo(), QStringLiteral("5"));
    QTest::keyClick(s.campo(), Qt::Key_Return);
    ASSERT_EQ(cambiada.size(), 1);
    EXPECT_EQ(cambiada[0][0].toString(), QStringLiteral("45"));
    // A line edit reports the end of editing on Return and again on losing focus, so the same
    // value must not be sent twice.
    s.campo()->clearFocus();
    EXPECT_EQ(cambiada.size(), 1) << "leaving without a change emits nothing";

    s.establecer_editable(false);
    EXPECT_TRUE(s.campo()->isReadOnly());
    EXPECT_FALSE(s.boton_mas()->isEnabled());
    EXPECT_FALSE(s.boton_menos()->isEnabled());
}

TEST_F(VentaViewTest, ElPieCuentaItemsKilosYUnidades) {
    // The optional texts are empty when that label must be hidden, which is the case for a zero
    // amount.
    struct Caso {
        size_t lineas;
        const char* kg;
        const char* unidades;
        const char* items;
        std::optional<const char*> texto_kg;
        std::optional<const char*> texto_unidades;
    };
    const Caso casos[] = {
        {0, "0", "0", "0 ítems", std::nullopt, std::nullopt},
        {1, "0", "1", "1 ítem", std::nullopt, " · 1 un."},
        {3, "1.250", "4", "3 ítems", " · 1.250 kg", " · 4 un."},
        {2, "0.500", "0", "2 ítems", " · 0.500 kg", std::nullopt},
    };
    for (const Caso& c : casos) {
        // Takes the first lineas entries of ABC, so the count is at most 3.
        std::vector<LineaCarritoVista> items(ABC.begin(), ABC.begin() + static_cast<ptrdiff_t>(c.lineas));
        v.refrescar_carrito(items, QStringLiteral("$ 1.234,56"), QString::fromUtf8(c.kg), QString::fromUtf8(c.unidades));
        // Items are cart lines, not quantities: three lines with 1.250 kg and 4 units count as 3,
        // and one line takes the singular.
        EXPECT_EQ(v.etiqueta_items()->text(), QString::fromUtf8(c.items));
        EXPECT_EQ(v.etiqueta_kg()->isVisible(), c.texto_kg.has_value()) << c.items;
        if (c.texto_kg) {
            EXPECT_EQ(v.etiqueta_kg()->text(), QString::fromUtf8(*c.texto_kg));
        }
        EXPECT_EQ(v.etiqueta_unidades()->isVisible(), c.texto_unidades.has_value()) << c.items;
        if (c.texto_unidades) {
            EXPECT_EQ(v.etiqueta_unidades()->text(), QString::fromUtf8(*c.texto_unidades));
        }
    }
    EXPECT_EQ(v.etiqueta_total()->text(), QStringLiteral("$ 1.234<sup>,56</sup>"));
    // Kilos and units are left at their defaults here; the point is that an empty cart clears the
    // rows.
    v.refrescar_carrito({}, QStringLiteral("$ 0,00"));
    EXPECT_EQ(v.carrito_tabla->filas(), 0);
    EXPECT_EQ(v.etiqueta_total()->text(), QStringLiteral("$ 0<sup>,00</sup>"));
    // Text without cents gets no superscript, and its angle brackets are escaped because the label
    // shows rich text.
    v.refrescar_carrito({}, QStringLiteral("<Sin total>"));
    EXPECT_EQ(v.etiqueta_total()->text(), QStringLiteral("&lt;Sin total&gt;"));
}

TEST_F(VentaViewTest, ElTotalMuestraLosCentavosElevadosYMasChicos) {
    QLabel* total = v.etiqueta_total();
    QFont fuente = total->font();
    // The sizes below derive from this 30 px font: the cents are expected at 20 px, two thirds of
    // it.
    fuente.setPixelSize(30);
    total->setFont(fuente);
    // The ink of the label's image left and right of column `corte`: its top and bottom rows.
    const auto tinta = [total](int desde, int hasta) {
        QImage img(total->size(), QImage::Format_ARGB32);
        img.fill(Qt::white);
        total->render(&img);
        // Starting values for a region with no ink: the bottom stays at -1, which the ASSERT_GE
        // checks below turn into a failure. Columns run from desde up to but not including hasta,
        // cut to the image.
        int arriba = img.height(), abajo = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = std::max(0, desde); x < std::min(img.width(), hasta); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    arriba = std::min(arriba, y);
                    abajo = std::max(abajo, y);
                }
        return std::pair{arriba, abajo};
    };
    const QSize antes = total->sizeHint();
    v.refrescar_carrito(ABC, QStringLiteral("$ 1.234,56"));
    const QSize con_miles = total->sizeHint();
    EXPECT_GT(con_miles.width(), antes.width()) << "the hint follows the text";
    EXPECT_GE(con_miles.height(), QFontMetrics(fuente).height());
    // The label is given exactly its hinted size, so the text fills the contents and the cut
    // computed next falls between units and cents.
    total->resize(con_miles);
    QFont chica = fuente;
    chica.setPixelSize(20);
    // The first column of the cents, counted back from the right edge. With right() at 199 and an
    // advance of 40 for ",56", the cut is column 160.
    const int corte = total->contentsRect().right() + 1 - QFontMetrics(chica).horizontalAdvance(QStringLiteral(",56"));
    const auto [arriba_entero, abajo_entero] = tinta(0, corte);
    const auto [arriba_centavos, abajo_centavos] = tinta(corte + 1, total->width());
    ASSERT_GE(abajo_entero, 0);
    ASSERT_GE(abajo_centavos, 0);
    // Rows grow downwards, so a smaller number is higher: with the whole figures ending at row 30,
    // the cents must end at row 24 or above.
    EXPECT_LT(abajo_centavos, abajo_entero - 5) << "raised";
    EXPECT_LT(abajo_centavos - arriba_centavos, abajo_entero - arriba_entero) << "smaller";
    EXPECT_LE(std::abs(arriba_centavos - arriba_entero), 3) << "level with the figures' tops";

    // Without cents the text is drawn as it comes, all in one size.
    v.refrescar_carrito({}, QStringLiteral("Sin total"));
    total->resize(total->sizeHint());
    // The expected width is the text's advance in the large font plus the margins and frame on
    // both sides; a part drawn in the smaller size would make it narrower.
    EXPECT_EQ(total->sizeHint().width(), QFontMetrics(fuente).horizontalAdvance(QStringLiteral("Sin total")) +
                                             total->contentsMargins().left() + total->contentsMargins().right() +
                                             2 * (total->frameWidth() + total->margin()));
}

TEST_F(VentaViewTest, SinEditarCantidadLasCeldasSonDeSoloLecturaYElDobleClicNoPide) {
    // Set before the refresh, since the cells and tooltips of the cart are checked as that refresh
    // builds them.
    v.establecer_permisos_edicion(false, false);
    v.refrescar_carrito(ABC, QStringLiteral("$ 300,00"));
    EXPECT_TRUE(stepper(0)->campo()->isReadOnly());
    EXPECT_FALSE(stepper(0)->boton_mas()->isEnabled());
    EXPECT_EQ(ayuda(0, VentaView::COL_SUBTOTAL), QString());
    v.mostrar_impuestos_linea(2, QStringLiteral("$ 82,64"), QStringLiteral("IVA 21%: $ 17,36"));
    EXPECT_EQ(ayuda(0, VentaView::COL_SUBTOTAL), QStringLiteral("Neto: $ 82,64\nIVA 21%: $ 17,36"));
    EXPECT_TRUE(v.carrito_tabla->isColumnHidden(VentaView::COL_IMPUESTOS)) << "tax column off";
    QSignalSpy subtotales(&v, &VentaView::solicitar_editar_subtotal);
    emit v.carrito_tabla->doubleClicked(celda(0, VentaView::COL_SUBTOTAL));
    EXPECT_EQ(subtotales.size(), 0);
}

TEST_F(VentaViewTest, ConPreciosEditablesLaColumnaEsFijaYConfirmaConElIndice) {
    v.establecer_permisos_edicion(true, true);
    v.refrescar_carrito({linea("A"), {QStringLiteral("1"), QStringLiteral("B"), QStringLiteral("B"),
                                      QStringLiteral("$ 99.999.999,99"), QStringLiteral("$ 1,00")}},
                        QStringLiteral("$ 1,00"));
    // The width stays at 110 even for a price too long for it, as a fixed section ignores its
    // contents.
    EXPECT_EQ(v.carrito_tabla->columnWidth(VentaView::COL_PRECIO), 110);
    EXPECT_EQ(v.carrito_tabla->horizontalHeader()->sectionResizeMode(VentaView::COL_PRECIO), QHeaderView::Fixed);
    auto* precio = qobject_cast<_CampoPrecioEditable*>(v.carrito_tabla->widget_celda(0, VentaView::COL_PRECIO));
    ASSERT_NE(precio, nullptr);
    EXPECT_EQ(precio->text(), QStringLiteral("$ 99.999.999,99"));
    QSignalSpy precios(&v, &VentaView::precio_editado);
    precio->setFocus();
    // Selecting everything first makes the typed amount replace the old one instead of being added
    // to it.
    precio->selectAll();
    QTest::keyClicks(precio, QStringLiteral("1.500,50"));
    QTest::keyClick(precio, Qt::Key_Enter);
    ASSERT_EQ(precios.size(), 1);
    EXPECT_EQ(precios[0][0].toInt(), 1);
    // The text goes out as typed, separators included; turning it into an amount is left to the
    // receiver.
    EXPECT_EQ(precios[0][1].toString(), QStringLiteral("1.500,50"));
}

TEST_F(VentaViewTest, LasPromocionesDeUnaLineaVanBajoSuNombreYAgrandanLaFila) {
    // Promotions come as one list per line, in line order, and the outer list may be shorter than
    // the cart. A has two, B an empty list and C no entry, so row 2 is the one with texts.
    v.refrescar_carrito(ABC, QStringLiteral("$ 300,00"), QStringLiteral("0"), QStringLiteral("3"),
                        {{QStringLiteral("2x1"), QStringLiteral("Martes")}, {}});
    const auto promos = [this](int fila) {
        return celda(fila, VentaView::COL_PRODUCTO).data(_DelegadoProductoConPromo::ROL_PROMOS).toStringList();
    };
    EXPECT_TRUE(promos(0).isEmpty()) << "C has no entry";
    EXPECT_TRUE(promos(1).isEmpty());
    EXPECT_EQ(promos(2), (QStringList{QStringLiteral("🏷 Promo: 2x1"), QStringLiteral("🏷 Promo: Martes")}));
    EXPECT_EQ(texto_promo_item(QStringLiteral("X")), QString::fromUtf8("\xF0\x9F\x8F\xB7 Promo: X"));
    EXPECT_EQ(QString::fromLatin1(COLOR_PROMO_ITEM), QStringLiteral("#16a34a"));

    auto* delegado = v.carrito_tabla->itemDelegateForColumn(VentaView::COL_PRODUCTO);
    QStyleOptionViewItem opcion;
    // Gives the delegate the table's own font and style, without which the heights measured below
    // would not match the real rows.
    opcion.initFrom(v.carrito_tabla);
    const int sin = delegado->sizeHint(opcion, v.carrito_tabla->model()->index(1, VentaView::COL_PRODUCTO)).height();
    const int con = delegado->sizeHint(opcion, v.carrito_tabla->model()->index(2, VentaView::COL_PRODUCTO)).height();
    const int alto_promo = QFontMetrics(_DelegadoProductoConPromo::fuente_promo(opcion.font)).height();
    // Two promotion lines in the small font plus 4 pixels: at a height of 12 each, the row grows
    // by 28.
    EXPECT_EQ(con - sin, 2 * alto_promo + 4);
    EXPECT_GE(v.carrito_tabla->rowHeight(2), con);
    // A row without promotions keeps the default height of 44.
    EXPECT_EQ(v.carrito_tabla->rowHeight(1), 44);

    // Painting the lines in green (below the name) leaves green pixels in the cell.
    QImage imagen(v.carrito_tabla->viewport()->size(), QImage::Format_ARGB32);
    v.carrito_tabla->viewport()->render(&imagen);
    // This local name hides the fixture's celda(), even within its own initializer, so the index
    // is taken from the model.
    const QRect celda = v.carrito_tabla->visualRect(v.carrito_tabla->model()->index(2, VentaView::COL_PRODUCTO));
    int verdes = 0;
    // The scan covers the lower half of the cell, where the promotion lines lie under the name.
    for (int y = celda.center().y(); y <= celda.bottom(); ++y)
        for (int x = celda.left(); x <= celda.right(); ++x) {
            const QColor c = imagen.pixelColor(x, y);
            // COLOR_PROMO_ITEM is red 22, green 163, blue 74, which passes all three limits; the
            // margins allow for blended edge pixels. Each match adds 1, as true converts to 1.
            verdes += c.green() > 120 && c.red() < 90 && c.blue() < 120;
        }
    EXPECT_GT(verdes, 10);
}

TEST_F(VentaViewTest, LasColumnasTopadasNoPasanDeSuTopeYVuelvenAAjustarse) {
    const QString largo = QStringLiteral("CODIGO-MUY-LARGO-0000000000000000000000");
    v.refrescar_carrito({linea(largo), linea("A")}, QStringLiteral("$ 1,00"));
    // The long code would need more, but the column stops at its cap of 110.
    EXPECT_EQ(v.carrito_tabla->columnWidth(VentaView::COL_CODIGO), 110);
    v.refrescar_carrito({linea("A")}, QStringLiteral("$ 1,00"));
    // A capped column must go back to following its contents on the next refresh, or one long code
    // would leave it wide for good.
    EXPECT_EQ(v.carrito_tabla->horizontalHeader()->sectionResizeMode(VentaView::COL_CODIGO), QHeaderView::ResizeToContents);
    EXPECT_LT(v.carrito_tabla->columnWidth(VentaView::COL_CODIGO), 110);

    LineaCarritoVista cara = linea("A");
    cara.subtotal = QStringLiteral("$ 999.999.999.999.999.999,99");
    v.refrescar_carrito({cara}, QStringLiteral("$ 1,00"));
    // The subtotal has a cap of its own, 190, tested with an amount far wider than that.
    EXPECT_EQ(v.carrito_tabla->columnWidth(VentaView::COL_SUBTOTAL), 190);
}

TEST_F(VentaViewTest, ResumenDeImpuestosEnDosCeldasEImpuestosPorLinea) {
    EXPECT_EQ(html_resumen_impuestos(QString()), QString());
    // One line for each form: label and amount become two cells, with the amount right-aligned and
    // unbroken. The invoice note contains a colon but no amount, so it spans both cells. A label
    // with angle brackets is escaped.
    const QString html = html_resumen_impuestos(
        QStringLiteral("Descuento: $ 100,00\nNeto: $ 743,80\nIVA 21% incluido: $ 156,20\nFactura C: no discrimina IVA\n<x>: $ 1"));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>Descuento:</td><td align=\"right\" style=\"white-space:nowrap\">$ 100,00</td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>IVA 21% incluido:</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td colspan=\"2\">Factura C: no discrimina IVA</td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>&lt;x&gt;:</td>")));
    v.mostrar_resumen_impuestos(QStringLiteral("Neto: $ 1,00"));
    EXPECT_TRUE(v.etiqueta_resumen_impuestos()->text().contains(QStringLiteral("Neto:")));
    // An empty summary clears the label instead of leaving an empty table in it.
    v.mostrar_resumen_impuestos(QString());
    EXPECT_EQ(v.etiqueta_resumen_impuestos()->text(), QString());

    // Turning the column on raises the minimum row height to 64, room for the net and tax lines
    // that the default 44 does not give.
    v.establecer_impuestos_por_linea(true);
    EXPECT_FALSE(v.carrito_tabla->isColumnHidden(VentaView::COL_IMPUESTOS));
    EXPECT_EQ(v.carrito_tabla->verticalHeader()->minimumSectionSize(), 64);
    v.refrescar_carrito(ABC, QStringLiteral("$ 300,00"));
    // Called twice on purpose: the tooltip must be composed anew each time, not appended to the
    // last one.
    for (int vez = 0; vez < 2; ++vez) v.mostrar_impuestos_linea(0, QStringLiteral("$ 82,64"), QStringLiteral("IVA 21%: $ 17,36"));
    EXPECT_EQ(ayuda(2, VentaView::COL_IMPUESTOS), QStringLiteral("$ 82,64\nIVA 21%: $ 17,36"));
    auto* delegado = v.carrito_tabla->itemDelegateForColumn(VentaView::COL_IMPUESTOS);
    QStyleOptionViewItem opcion;
    opcion.initFrom(v.carrito_tabla);
    // The delegate paints the taxes, so the column and row sizes depend on this hint rather than
    // on a cell widget.
    const QSize pedido = delegado->sizeHint(opcion, celda(2, VentaView::COL_IMPUESTOS));
    EXPECT_GE(pedido.height(), 64);
    EXPECT_GT(pedido.width(), QFontMetrics(opcion.font).horizontalAdvance(QStringLiteral("IVA 21%: $ 17,36")));
    EXPECT_EQ(v.carrito_tabla->widget_celda(2, VentaView::COL_IMPUESTOS), nullptr) << "painted, no widget";
    // Row heights are applied by this separate call, which comes after the tax texts have been
    // set.
    v.ajustar_filas_carrito();
    EXPECT_GE(v.carrito_tabla->rowHeight(2), 64);
    // The breakdown comes first, then a blank line and the editing hint, which is present because
    // this test leaves editing permitted.
    EXPECT_EQ(ayuda(2, VentaView::COL_SUBTOTAL),
              QStringLiteral("Neto: $ 82,64\nIVA 21%: $ 17,36\n\nDoble clic para fijar el subtotal y recalcular la cantidad"))
        << "a second call does not pile the texts up";
}

// The summary's height for a width follows its text, its width and its font, asked in any order:
// what a fresh label of the same text gives.
TEST_F(VentaViewTest, ElAltoDelResumenSigueASuTextoAnchoYFuente) {
    const QString una = QStringLiteral("Neto: $ 1,00");
    const QString cuatro =
        QStringLiteral("Descuento: $ 100,00\nNeto: $ 743,80\nIVA 21% incluido: $ 156,20\nFactura C: no discrimina IVA");
    QLabel* resumen = v.etiqueta_resumen_impuestos();
    // A label with no history gives the reference height. Object name, format, wrapping and font
    // are copied because each can change the layout; a height remembered from an earlier text or
    // width would differ from it.
    const auto esperado = [&](const QString& texto, int ancho) {
        QLabel fresca;
        fresca.setObjectName(resumen->objectName());
        fresca.setTextFormat(Qt::RichText);
        fresca.setWordWrap(true);
        fresca.setFont(resumen->font());
        fresca.setText(html_resumen_impuestos(texto));
        return fresca.heightForWidth(ancho);
    };
    struct Paso {
        const QString* texto;
        int ancho;
    };
    // The steps repeat a pair, then change the text at the same width and the width with the same
    // text, in both directions. A stored height that forgot one of the two would be wrong at some
    // step.
    const Paso pasos[] = {{&una, 300}, {&una, 300}, {&cuatro, 300}, {&cuatro, 120}, {&una, 120}, {&una, 300}, {&cuatro, 300}};
    for (const Paso& p : pasos) {
        v.mostrar_resumen_impuestos(*p.texto);
        EXPECT_EQ(resumen->heightForWidth(p.ancho), esperado(*p.texto, p.ancho)) << p.texto->count('\n') + 1
                                                                                  << " lines at " << p.ancho;
    }
    // Confirms that the two texts do differ in height at 300, so the comparisons above can tell
    // them apart.
    EXPECT_GT(resumen->heightForWidth(300), esperado(una, 300));
    QFont grande = resumen->font();
    // Text and width stay as they were and just the font doubles, which must be enough to discard
    // the earlier measure.
    grande.setPointSize(grande.pointSize() * 2);
    resumen->setFont(grande);
    EXPECT_EQ(resumen->heightForWidth(300), esperado(cuatro, 300)) << "a new font measures anew";
}

TEST_F(VentaViewTest, SugerenciasOchoFilasSeisVisiblesFlechasEnCirculo) {
    v.set_habilitada(true);
    v.permitir_editar_productos(true);
    v.busqueda_input->setFocus();
    QTest::keyClicks(v.busqueda_input, QStringLiteral("2*coca"));
    // Ten products are offered and eight are kept; the rest are dropped, not scrolled to.
    v.mostrar_sugerencias(productos(10));
    auto* lista = v.lista_sugerencias();
    ASSERT_TRUE(lista->isVisible());
    // A tooltip window does not take activation, so the cashier can go on typing while the list is
    // shown.
    EXPECT_TRUE(lista->windowFlags().testFlag(Qt::ToolTip));
    EXPECT_EQ(lista->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(v.busqueda_input->hasFocus());
    EXPECT_EQ(lista->rowCount(), 8);
    EXPECT_EQ(lista->currentRow(), 0);
    EXPECT_EQ(lista->item(0, 2)->text(), QStringLiteral("$ 1.001,00"));
    // The stock of 12.500 is shown without its trailing zero.
    EXPECT_EQ(lista->item(0, 3)->text(), QStringLiteral("12.5"));
    // The header, six rows of 30 pixels and 4 more: 184 plus the header, so two of the eight rows
    // need scrolling.
    EXPECT_EQ(lista->height(), lista->horizontalHeader()->height() + 6 * 30 + 4);
    EXPECT_EQ(lista->geometry().topLeft(), v.busqueda_input->mapToGlobal(QPoint(0, v.busqueda_input->height())));
    EXPECT_GE(lista->width(), v.busqueda_input->width());
    EXPECT_TRUE(v.boton_editar_producto()->isEnabled());

    // The arrows go round: up from row 0 lands on 7, down from there returns to 0, and two more
    // steps reach row 2, the product with id 3.
    teclear(Qt::Key_Up);
    EXPECT_EQ(lista->currentRow(), 7);
    teclear(Qt::Key_Down);
    EXPECT_EQ(lista->currentRow(), 0);
    teclear(Qt::Key_Down);
    teclear(Qt::Key_Down);

    std::vector<std::pair<QString, Producto>> confirmados;
    QObject::connect(&v, &VentaView::producto_confirmado, &v,
            [&](const QString& texto, const Producto& p) { confirmados.emplace_back(texto, p); });
    QSignalSpy buscar(&v, &VentaView::buscar_producto);
    teclear(Qt::Key_Return);
    ASSERT_EQ(confirmados.size(), 1u);
    // The text is sent along with the product because it can hold more than a name, such as the
    // quantity in "2*coca".
    EXPECT_EQ(confirmados[0].first, QStringLiteral("2*coca"));
    EXPECT_EQ(confirmados[0].second.id, 3);
    // With a row chosen, Enter confirms it and must not start a search as well.
    EXPECT_EQ(buscar.size(), 0);

    // A click on a row confirms it too.
    const QRect fila = lista->visualRect(lista->model()->index(5, 1));
    // Row 5 holds id 6. The click goes to the list's viewport, and the search field must still
    // have the focus afterwards.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, fila.center());
    ASSERT_EQ(confirmados.size(), 2u);
    EXPECT_EQ(confirmados[1].second.id, 6);
    EXPECT_TRUE(v.busqueda_input->hasFocus());

    // Without a list, Enter searches the trimmed text.
    v.ocultar_sugerencias();
    // With the list gone there is no suggestion to edit, so the button goes off with it.
    EXPECT_FALSE(v.boton_editar_producto()->isEnabled());
    v.busqueda_input->setText(QStringLiteral("  2000123001505 "));
    teclear(Qt::Key_Enter);
    ASSERT_EQ(buscar.size(), 1);
    EXPECT_EQ(buscar[0][0].toString(), QStringLiteral("2000123001505"));
}

TEST_F(VentaViewTest, EdicionDeSugerenciaSoloConElBotonVisible) {
    v.set_habilitada(true);
    v.busqueda_input->setFocus();
    std::vector<Producto> pedidos;
    QObject::connect(&v, &VentaView::solicitar_editar_producto, &v, [&](const Producto& p) { pedidos.push_back(p); });
    v.mostrar_sugerencias(productos(3));
    // The shortcut follows the button's visibility, so a user without permission to edit cannot
    // get round it by keyboard.
    teclear(Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(pedidos.empty()) << "edit button hidden";

    v.permitir_editar_productos(true);
    // The list opens on row 0, so one step down selects id 2.
    teclear(Qt::Key_Down);
    teclear(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].id, 2);
    // If the button took the focus, the search field would lose it, the list would hide and no
    // product would be left to edit.
    QTest::mouseClick(v.boton_editar_producto(), Qt::LeftButton);
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_TRUE(v.lista_sugerencias()->isVisible()) << "the button never takes the focus";
    EXPECT_EQ(v.boton_editar_producto()->focusPolicy(), Qt::NoFocus);

    // Losing the focus hides the list.
    v.carrito_tabla->setFocus();
    EXPECT_FALSE(v.lista_sugerencias()->isVisible());
    EXPECT_TRUE(v.sugeridos().empty());
}

TEST_F(VentaViewTest, EscVaciaLaBusquedaYLimpiarDaElFoco) {
    v.set_habilitada(true);
    v.busqueda_input->setFocus();
    QSignalSpy cambios(&v, &VentaView::texto_busqueda_cambiado);
    QTest::keyClicks(v.busqueda_input, QStringLiteral("ab"));
    // One signal per typed letter.
    EXPECT_EQ(cambios.size(), 2);
    v.mostrar_sugerencias(productos(2));
    teclear(Qt::Key_Escape);
    EXPECT_EQ(v.busqueda_input->text(), QString());
    EXPECT_FALSE(v.lista_sugerencias()->isVisible());
    // Esc empties the field without emitting, so no new search is started for an empty text.
    EXPECT_EQ(cambios.size(), 2) << "clearing is not a typed change";

    // An empty result keeps the list hidden rather than showing a header with no rows.
    v.mostrar_sugerencias({});
    EXPECT_FALSE(v.lista_sugerencias()->isVisible());
    v.busqueda_input->setText(QStringLiteral("x"));
    // Moves the focus away first, so that the check at the end proves limpiar_busqueda() brought
    // it back.
    v.carrito_tabla->setFocus();
    v.limpiar_busqueda();
    EXPECT_EQ(v.busqueda_input->text(), QString());
    EXPECT_TRUE(v.busqueda_input->hasFocus());
}

TEST(PanelRapido, EtiquetasEnDosLineasDeOchentaPixeles) {
    QFont fuente;
    // A font size in pixels keeps the measured widths independent of the screen's resolution.
    fuente.setPixelSize(8);
    const QFontMetrics fm(fuente);
    const auto lineas = [&](const QString& nombre) { return _ajustar_texto_panel_rapido(nombre, fm).split('\n'); };
    const auto ancho_ok = [&](const QStringList& ls) {
        return std::all_of(ls.begin(), ls.end(), [&](const QString& l) { return fm.horizontalAdvance(l) <= 80; });
    };
    const QString larga = QStringLiteral("SUPERCALIFRAGILISTICOESPIALIDOSO");
    // Guards the cases below: they make sense just if this word alone is wider than one line.
    ASSERT_GT(fm.horizontalAdvance(larga), 80);

    // A name of blanks has no words to arrange and is returned unchanged.
    EXPECT_EQ(_ajustar_texto_panel_rapido(QStringLiteral("   "), fm), QStringLiteral("   "));
    EXPECT_EQ(lineas(QStringLiteral("COCA COLA")), QStringList{QStringLiteral("COCA COLA")});

    // A single word that does not fit is cut with an ellipsis on its one line, not split over two.
    const auto una = lineas(larga);
    ASSERT_EQ(una.size(), 1);
    EXPECT_TRUE(una[0].endsWith(QStringLiteral("…")));

    const auto muchas = lineas(QStringLiteral("ALFAJOR TRIPLE DE CHOCOLATE BLANCO CON DULCE DE LECHE Y NUECES"));
    // Too many words: the first line holds whole words and the second takes all the rest, cut with
    // an ellipsis.
    ASSERT_EQ(muchas.size(), 2);
    EXPECT_TRUE(muchas[1].endsWith(QStringLiteral("…")));
    EXPECT_FALSE(muchas[0].endsWith(QStringLiteral("…")));
    EXPECT_TRUE(ancho_ok(muchas));

    // A first word that is too wide is cut on its own line, and the following words still get the
    // second one.
    const auto primera = lineas(larga + QStringLiteral(" DE MANI"));
    ASSERT_EQ(primera.size(), 2);
    EXPECT_TRUE(primera[0].endsWith(QStringLiteral("…")));
    EXPECT_EQ(primera[1], QStringLiteral("DE MANI"));
}

TEST_F(VentaViewTest, PanelRapidoVeinteBotonesEnTresColumnasYSuEstiramiento) {
    v.set_habilitada(true);
    std::vector<Producto> lista = productos(25);
    lista[0].nombre = "alfajor triple de chocolate blanco con dulce de leche";
    v.establecer_productos_rapidos(lista);
    const auto botones = v.botones_rapidos();
    // Of the 25 products, the first 20 get a button.
    ASSERT_EQ(botones.size(), 20u);
    // The grid is the first item of the panel's layout; the parent of any button leads to it.
    auto* grilla = qobject_cast<QGridLayout*>(botones[0]->parentWidget()->layout()->itemAt(0)->layout());
    ASSERT_NE(grilla, nullptr);
    // Twenty buttons in three columns need 7 rows. Button 19 is at row 19 / 3 = 6, column 19 % 3 =
    // 1.
    EXPECT_EQ(grilla->rowCount(), 7);
    int fila = 0, columna = 0, alto = 0, ancho = 0;
    grilla->getItemPosition(grilla->indexOf(botones[19]), &fila, &columna, &alto, &ancho);
    EXPECT_EQ(fila, 6);
    EXPECT_EQ(columna, 1);
    for (auto* b : botones) {
        EXPECT_EQ(b->size(), QSize(104, 46));
        EXPECT_EQ(b->objectName(), QStringLiteral("BotonProductoRapido"));
    }
    // The tooltip keeps the name as stored and adds the price, while the label is upper case and
    // broken into two lines.
    EXPECT_EQ(botones[0]->toolTip(), QStringLiteral("alfajor triple de chocolate blanco con dulce de leche — $ 1.001,00"));
    EXPECT_TRUE(botones[0]->etiqueta().startsWith(QStringLiteral("ALFAJOR")));
    EXPECT_EQ(botones[0]->etiqueta().count('\n'), 1);
    EXPECT_EQ(botones[0]->font().pixelSize(), 8);

    std::vector<int64_t> elegidos;
    QObject::connect(&v, &VentaView::producto_rapido_seleccionado, &v, [&](const Producto& p) { elegidos.push_back(*p.id); });
    // Button 4 stands for the fifth product, id 5.
    botones[4]->click();
    EXPECT_EQ(elegidos, std::vector<int64_t>{5});

    v.set_panel_rapido_visible(false);
    // Hiding a widget just schedules the new layout, so events must run before positions are read.
    QApplication::processEvents();
    EXPECT_FALSE(v.panel_rapido()->isVisible());
    EXPECT_EQ(v.tarjeta_totales()->y(), 0) << "the totals card at the top of the column";
    EXPECT_LT(v.boton_cobrar()->geometry().bottom(), v.columna_derecha()->height() / 2 + 200);
    v.set_panel_rapido_visible(true);
    QApplication::processEvents();
    // With the panel back, the totals card is pushed down by more than 98 pixels, two button rows
    // of 46 being 92.
    EXPECT_GT(v.tarjeta_totales()->y(), 98);

    // The same products again keep their buttons, which add the fresh record; another price or
    // another product builds the panel anew.
    lista[4].stock_actual = Decimal(77);
    v.establecer_productos_rapidos(lista);
    // Compares pointers: the very same button objects must still be there, not equal copies.
    EXPECT_EQ(v.botones_rapidos(), botones);
    EXPECT_EQ(v.botones_rapidos()[4]->producto().stock_actual, Decimal(77));
    // The tooltip shows the price, so this change forces a rebuild. From here on the pointers in
    // botones belong to the former panel and are not used again.
    lista[4].precio_venta = Dinero(Decimal(9));
    v.establecer_productos_rapidos(lista);
    const auto nuevos = v.botones_rapidos();
    ASSERT_EQ(nuevos.size(), 20u);
    EXPECT_EQ(nuevos[4]->toolTip(), QStringLiteral("Producto 5 — $ 9,00"));

    // An empty list removes the buttons instead of keeping the previous ones.
    v.establecer_productos_rapidos({});
    EXPECT_TRUE(v.botones_rapidos().empty());
}

}  // namespace
}  // namespace varnel
