/*
 * Drives the order page of a table through its setters, signals and real widgets, with no
 * controller behind it. The fixture owns a hand-moved clock that the page reads through a
 * callback, so the double Enter is timed without waiting, while the blinking of the unsent-items
 * label runs in real time and is awaited. Tests push data in, send keys and clicks, then read
 * signal spies and widget state. Cart lines go in oldest first and are shown newest first, so rows
 * and the positions carried by signals count from opposite ends. Visibility is mostly read with
 * isHidden, which reports a widget's own flag.
 */
#include "ui/views/mesas/pagina_comanda.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "ui/views/mesas/carrito_comanda_modelo.h"
#include "ui/views/ventas/celdas_carrito.h"
#include "ui/widgets/sugerencias_productos.h"

namespace varnel {
namespace {

using Reloj = std::chrono::steady_clock;

// The fields derive from i, so a test can tell which product came back: producto(1) has the code
// P1, the name "Producto 1" and the price 1001, which the suggestion list shows as "$ 1.001,00".
Producto producto(int i) {
    Producto p;
    p.id = i;
    p.codigo_interno = "P" + std::to_string(i);
    p.nombre = "Producto " + std::to_string(i);
    p.precio_venta = Dinero(1000 + i);
    return p;
}

// Numbering starts at 1 while list rows start at 0, so row r holds product r + 1: choosing row 7
// must give "Producto 8".
std::vector<Producto> productos(int n) {
    std::vector<Producto> r;
    for (int i = 1; i <= n; ++i) r.push_back(producto(i));
    return r;
}

// Quantity, amounts and time are text that is already formatted; the page shows them without
// calculating. Two fields stay empty here, and tests that need a note or an origin assign them on
// the returned value.
LineaComandaVista linea(const QString& nombre, const QString& cantidad = QStringLiteral("1")) {
    return {cantidad, nombre, {}, QStringLiteral("$ 100,00"), QStringLiteral("$ 100,00"), QStringLiteral("21:05"), {}};
}

class PaginaComandaTest : public ::testing::Test {
protected:
    // The page gets a callback instead of the real clock. The lambda reads ahora through this, so
    // moving the member later is enough to make time pass for the page.
    PaginaComandaTest() : pagina(nullptr, [this] { return ahora; }, 2) {
        pagina.resize(1200, 800);
        pagina.show();
        // Focus only works inside an active window. Without this step and the short wait that lets
        // its events run, the setFocus calls and hasFocus checks of the tests would not hold.
        QApplication::setActiveWindow(&pagina);
        QTest::qWait(5);
    }

    // Sends the key press straight to the widget, whether or not it has the focus, and without a
    // release. The event is built by hand because the auto-repeat flag, which marks a key held
    // down, has to be set for one of the tests.
    void enter(QWidget* w, bool repetida = false) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), repetida);
        QApplication::sendEvent(w, &e);
    }
    // Moves only the fake clock. Nothing sleeps and no Qt timer advances, so this suits the Enter
    // window but not the blinking, which needs a real wait.
    void esperar_ms(int ms) { ahora += std::chrono::milliseconds(ms); }

    // The row is counted from the top as shown, so the oldest line is in the last row. Callers
    // cast the result to the stepper type and check it for null before use.
    QWidget* stepper_de_fila(int fila) {
        return pagina.tabla()->indexWidget(pagina.modelo()->index(fila, CarritoComandaModelo::COL_CANTIDAD));
    }

    // Must stay declared before pagina: members are built in declaration order and destroyed in
    // reverse, so the clock is valid for the page's whole life, constructor included. The starting
    // value is arbitrary, since the tests only depend on differences.
    Reloj::time_point ahora{std::chrono::seconds(1000)};
    _PaginaComanda pagina;
};

TEST_F(PaginaComandaTest, ModosDeBloqueo) {
    // The button for included items is hidden while there is no menu summary, so one is set first.
    // Otherwise the incluido column could not tell a lock mode from a missing menu.
    pagina.establecer_resumen_menu(ResumenMenuMesa{"2", "$ 10,00", "$ 8,00", "$ 2,00", false});
    struct Caso {
        const char* modo;
        const char* aviso;  // none: hidden
        bool reabrir;
        bool buscar;
        bool carrito;
        bool cambiar_cliente;
        bool acciones;  // annul, move, close
        bool descuento;
        bool descuento_linea;
        bool incluido;
        const char* cobrar;
        const char* dividir;
    };
    // The unlocked mode appears first and last. The final row comes right after the partial
    // payment, the mode that takes most away, and so proves that everything hidden or disabled is
    // restored.
    const Caso casos[] = {
        {"", nullptr, false, true, true, true, true, true, true, true, "Cobrar (F12)", "Dividir cuenta (F7)"},
        {"cerrada", "Mesa cerrada — lista para cobrar", true, false, false, true, false, true, false, false,
         "Cobrar (F12)", "Dividir cuenta (F7)"},
        {"parcial", "Cuenta en pago — saldo pendiente $ 1.500,00", false, false, false, false, false, false, false,
         false, "Cobrar saldo (F12)", "Seguir dividiendo (F7)"},
        {"", nullptr, false, true, true, true, true, true, true, true, "Cobrar (F12)", "Dividir cuenta (F7)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        // Opens the suggestion list before each change of mode. Without it, the check that the
        // list ends up hidden would pass even if set_bloqueo did nothing to it.
        pagina.mostrar_resultados(productos(2));
        // The pending balance is passed in every mode, but only the "parcial" notice shows it. The
        // closed notice is a fixed text and the unlocked mode has no notice.
        pagina.set_bloqueo(QString::fromUtf8(c.modo), QStringLiteral("$ 1.500,00"));
        EXPECT_EQ(pagina.aviso_bloqueo()->isHidden(), c.aviso == nullptr);
        if (c.aviso) {
            EXPECT_EQ(pagina.aviso_bloqueo()->text(), QString::fromUtf8(c.aviso));
        }
        EXPECT_EQ(!pagina.boton_reabrir()->isHidden(), c.reabrir);
        EXPECT_EQ(!pagina.campo_busqueda()->isHidden(), c.buscar);
        // The field must be disabled as well as hidden when locked, and both must be undone on
        // unlocking; checking one flag alone would miss a half-restored field.
        EXPECT_EQ(pagina.campo_busqueda()->isEnabled(), c.buscar);
        EXPECT_TRUE(pagina.lista_sugerencias()->isHidden());
        EXPECT_EQ(pagina.tabla()->isEnabled(), c.carrito);
        EXPECT_EQ(pagina.boton_cambiar_cliente()->isEnabled(), c.cambiar_cliente);
        for (QPushButton* b : {pagina.boton_anular(), pagina.boton_trasladar(), pagina.boton_cerrar()}) {
            EXPECT_EQ(!b->isHidden(), c.acciones) << b->text().toStdString();
        }
        EXPECT_EQ(!pagina.boton_descuento()->isHidden(), c.descuento);
        EXPECT_EQ(!pagina.boton_descuento_linea()->isHidden(), c.descuento_linea);
        EXPECT_EQ(!pagina.boton_incluido()->isHidden(), c.incluido);
        EXPECT_EQ(pagina.boton_cobrar()->text(), QString::fromUtf8(c.cobrar));
        EXPECT_EQ(pagina.boton_dividir()->text(), QString::fromUtf8(c.dividir));
        // Untouched by the mode.
        for (QPushButton* b : {pagina.boton_volver(), pagina.boton_cambiar_mozo(), pagina.boton_guardar_nota(),
                               pagina.boton_enviar(), pagina.boton_reimprimir()}) {
            EXPECT_FALSE(b->isHidden());
            EXPECT_TRUE(b->isEnabled());
        }
    }
    // The list was hidden, not forgotten: Enter in the field still takes its current row.
    QSignalSpy elegido(&pagina, &_PaginaComanda::producto_elegido);
    // The last pass left the page unlocked with an empty field and a hidden list. Enter still
    // chooses row 0, unlike after ocultar_resultados, where the same key starts a search.
    QTest::keyClick(pagina.campo_busqueda(), Qt::Key_Return);
    ASSERT_EQ(elegido.count(), 1);
    EXPECT_EQ(elegido.at(0).at(0).value<Producto>().nombre, "Producto 1");
}

// Two Enters on an empty search field make a pair if they are close enough. The gaps used here pin
// the limit: 700 ms still counts and 800 ms does not.
TEST_F(PaginaComandaTest, DobleEnterDentroDeLaVentanaEnviaYVuelve) {
    QSignalSpy doble(&pagina, &_PaginaComanda::solicitar_enviar_y_volver);
    QLineEdit* campo = pagina.campo_busqueda();
    enter(campo);
    esperar_ms(500);
    enter(campo);
    EXPECT_EQ(doble.count(), 1);

    doble.clear();
    // A gap of 5000 ms is far outside the window, so an Enter left over from the previous block
    // cannot pair with the first one of the next.
    esperar_ms(5000);
    enter(campo);
    esperar_ms(500);
    enter(campo);
    esperar_ms(500);
    enter(campo);  // starts a new pair
    // Three Enters 500 ms apart give one signal, not two: the second completes the pair and uses
    // up the first, so the third has no partner yet.
    EXPECT_EQ(doble.count(), 1);

    doble.clear();
    esperar_ms(5000);
    enter(campo);
    esperar_ms(800);
    enter(campo);
    // At 800 ms the second Enter is too late to complete the pair, but it becomes the pending one
    // itself. That is why the next Enter, 700 ms after it and 1500 ms after the first, does
    // complete a pair.
    EXPECT_EQ(doble.count(), 0);
    esperar_ms(700);  // exactly at the edge of the window
    enter(campo);
    EXPECT_EQ(doble.count(), 1);

    // An Enter that searches forgets the pending one.
    doble.clear();
    esperar_ms(5000);
    enter(campo);
    campo->setText(QStringLiteral("coca"));
    enter(campo);
    campo->clear();
    esperar_ms(100);
    enter(campo);
    // The first and last empty Enters are only 100 ms apart on the fake clock, well inside the
    // window. The count stays at 0 only because the search between them dropped the pending Enter.
    EXPECT_EQ(doble.count(), 0);
}

TEST_F(PaginaComandaTest, EnterFueraDelBuscador) {
    // A line is needed for two reasons: the charge button is disabled while the cart is empty and
    // could not take the focus, and the stepper used further down exists only for a row.
    pagina.refrescar_carrito({linea(QStringLiteral("A"))}, QStringLiteral("$ 100,00"));
    QSignalSpy doble(&pagina, &_PaginaComanda::solicitar_enviar_y_volver);
    QSignalSpy cantidad(&pagina, &_PaginaComanda::cantidad_editada);

    // On a button and on the grid: empty Enters.
    pagina.boton_cobrar()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), pagina.boton_cobrar());
    enter(pagina.boton_cobrar());
    esperar_ms(300);
    pagina.tabla()->setFocus();
    enter(pagina.tabla());
    // The two halves of the pair come from different widgets, a button and then the grid, 300 ms
    // apart. The pending Enter therefore belongs to the page and not to the widget that received
    // it.
    EXPECT_EQ(doble.count(), 1);

    // Held down on a button: the repeats do not count.
    doble.clear();
    esperar_ms(5000);
    pagina.boton_cobrar()->setFocus();
    enter(pagina.boton_cobrar());
    esperar_ms(100);
    // The repeats arrive 100 ms apart, inside the window, so only their auto-repeat flag keeps
    // them from completing a pair with the first press. Otherwise, holding the key down would send
    // the order and leave the table.
    enter(pagina.boton_cobrar(), true);
    esperar_ms(100);
    enter(pagina.boton_cobrar(), true);
    EXPECT_EQ(doble.count(), 0);

    // The table note and the quantity cell keep Enter for themselves.
    esperar_ms(5000);
    pagina.editor_nota()->setFocus();
    enter(pagina.editor_nota());
    esperar_ms(100);
    enter(pagina.editor_nota());
    EXPECT_EQ(doble.count(), 0);
    // Both Enters reached the editor as line breaks, which shows that the page let them through
    // instead of swallowing them without a signal.
    EXPECT_EQ(pagina.editor_nota()->toPlainText(), QStringLiteral("\n\n"));
    auto* stepper = qobject_cast<_StepperCantidad*>(stepper_de_fila(0));
    ASSERT_NE(stepper, nullptr);
    stepper->campo()->setFocus();
    stepper->campo()->setText(QStringLiteral("3"));
    enter(stepper->campo());
    esperar_ms(100);
    enter(stepper->campo());
    EXPECT_EQ(doble.count(), 0);
    // At least one, because this test does not settle whether the second Enter reports the same
    // quantity again. Only the first report is checked: position 0 and the text "3".
    ASSERT_GE(cantidad.count(), 1);
    EXPECT_EQ(cantidad.at(0).at(0).toInt(), 0);
    EXPECT_EQ(cantidad.at(0).at(1).toString(), QStringLiteral("3"));
}

TEST_F(PaginaComandaTest, SugerenciasComoMaximoOchoYEnter) {
    QSignalSpy elegido(&pagina, &_PaginaComanda::producto_elegido);
    QSignalSpy buscar(&pagina, &_PaginaComanda::buscar_producto);
    QSignalSpy editado(&pagina, &_PaginaComanda::texto_busqueda_cambiado);
    QLineEdit* campo = pagina.campo_busqueda();
    campo->setFocus();
    QTest::keyClicks(campo, QStringLiteral("3*pro"));
    // One signal for each character typed, five for "3*pro". The same count is checked again after
    // the field is cleared by code, to show that no sixth one was sent.
    EXPECT_EQ(editado.count(), 5);
    EXPECT_EQ(editado.last().at(0).toString(), QStringLiteral("3*pro"));

    pagina.mostrar_resultados(productos(10));
    SugerenciasProductos* lista = pagina.lista_sugerencias();
    EXPECT_FALSE(lista->isHidden());
    // Ten products go in and eight rows come out. The surplus is dropped, not scrolled to, and the
    // first row is already current so that Enter works at once.
    ASSERT_EQ(lista->rowCount(), 8);
    EXPECT_EQ(lista->currentRow(), 0);
    EXPECT_EQ(lista->item(0, 0)->text(), QStringLiteral("P1"));
    EXPECT_EQ(lista->item(0, 1)->text(), QStringLiteral("Producto 1"));
    EXPECT_EQ(lista->item(0, 2)->text(), QStringLiteral("$ 1.001,00"));
    EXPECT_LE(lista->height(), 150);
    EXPECT_TRUE(pagina.buscador_tiene_contenido());

    QTest::keyClick(campo, Qt::Key_Down);
    QTest::keyClick(campo, Qt::Key_Down);
    EXPECT_EQ(lista->currentRow(), 2);
    // From row 2, five presses land exactly on row 7, the last of the eight, so the next press
    // tests the end of the list and nothing else.
    for (int i = 0; i < 5; ++i) QTest::keyClick(campo, Qt::Key_Down);
    EXPECT_EQ(lista->currentRow(), 7);
    QTest::keyClick(campo, Qt::Key_Down);  // stops at the last
    EXPECT_EQ(lista->currentRow(), 7);
    QTest::keyClick(campo, Qt::Key_Down, Qt::ShiftModifier);  // wraps with a modifier
    EXPECT_EQ(lista->currentRow(), 0);
    // From row 0, Up with a modifier wraps backwards to row 7. Keys go to the search field
    // throughout: it keeps the focus and moves the list's current row on the user's behalf.
    QTest::keyClick(campo, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(lista->currentRow(), 7);
    QTest::keyClick(campo, Qt::Key_Return);
    ASSERT_EQ(elegido.count(), 1);
    EXPECT_EQ(elegido.at(0).at(0).value<Producto>().nombre, "Producto 8");
    EXPECT_EQ(campo->text(), QStringLiteral("3*pro"));  // the controller reads the prefix

    pagina.ocultar_resultados();
    EXPECT_TRUE(lista->isHidden());
    // With the list put away by ocultar_resultados, Enter no longer chooses a product. It asks for
    // a search with the whole text, prefix "3*" included.
    QTest::keyClick(campo, Qt::Key_Return);
    ASSERT_EQ(buscar.count(), 1);
    EXPECT_EQ(buscar.at(0).at(0).toString(), QStringLiteral("3*pro"));

    pagina.mostrar_resultados(productos(3));
    pagina.limpiar_busqueda();
    EXPECT_TRUE(campo->text().isEmpty());
    EXPECT_TRUE(lista->isHidden());
    EXPECT_FALSE(pagina.buscador_tiene_contenido());
    EXPECT_EQ(editado.count(), 5);  // clearing by program is no user edit
    EXPECT_TRUE(campo->hasFocus());
    // Clearing drops the results as well as the text. If the three products were still remembered,
    // this Enter would choose one; if the empty text were searched, buscar would grow. Both counts
    // stay at 1.
    QTest::keyClick(campo, Qt::Key_Return);
    EXPECT_EQ(elegido.count(), 1);
    EXPECT_EQ(buscar.count(), 1);
}

TEST_F(PaginaComandaTest, CarritoConLaLineaMasNuevaArriba) {
    QSignalSpy quitar(&pagina, &_PaginaComanda::solicitar_quitar_item);
    QSignalSpy nota(&pagina, &_PaginaComanda::solicitar_editar_nota);
    QSignalSpy trasladar(&pagina, &_PaginaComanda::solicitar_trasladar_item);
    QSignalSpy descuento(&pagina, &_PaginaComanda::solicitar_descuento_linea);
    QSignalSpy cantidad(&pagina, &_PaginaComanda::cantidad_editada);
    EXPECT_FALSE(pagina.boton_cobrar()->isEnabled());
    // Given as A, B, C from oldest to newest. With n lines, the row shown is n - 1 - position, so
    // C at position 2 is in row 0 and A at position 0 is in row 2.
    pagina.refrescar_carrito({linea(QStringLiteral("A")), linea(QStringLiteral("B"), QStringLiteral("2")),
                              linea(QStringLiteral("C"))},
                             QStringLiteral("$ 400,00"));
    QTableView* tabla = pagina.tabla();
    auto* m = pagina.modelo();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("C"));
    EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("B"));
    EXPECT_EQ(m->index(2, 0).data().toString(), QStringLiteral("A"));
    EXPECT_EQ(pagina.etiqueta_total()->text(), QStringLiteral("$ 400,00"));
    for (QPushButton* b : {pagina.boton_cobrar(), pagina.boton_anular(), pagina.boton_trasladar(), pagina.boton_cerrar()}) {
        EXPECT_TRUE(b->isEnabled());
    }
    QStringList titulos;
    for (int c = 0; c < m->columnCount(); ++c) titulos << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos, (QStringList{"Producto", "Cant.", "P. Unit.", "Subtotal", "Hora", "F6", "F4", "⇄"}));
    EXPECT_EQ(tabla->columnWidth(CarritoComandaModelo::COL_CANTIDAD), 130);
    EXPECT_EQ(tabla->columnWidth(CarritoComandaModelo::COL_HORA), 68);
    EXPECT_EQ(tabla->columnWidth(CarritoComandaModelo::COL_QUITAR), 40);
    EXPECT_EQ(tabla->rowHeight(0), 36);
    // The amounts fit their columns in their own letter.
    EXPECT_GT(tabla->columnWidth(CarritoComandaModelo::COL_SUBTOTAL),
              QFontMetrics(_fuente_mono(15, true)).horizontalAdvance(QStringLiteral("$ 100,00")));

    // Nothing selected: F4 and F6 say nothing, Ctrl+L says -1.
    pagina.quitar_item_seleccionado();
    pagina.editar_nota_seleccionada();
    pagina.descuento_linea_seleccionada();
    EXPECT_EQ(quitar.count() + nota.count(), 0);
    ASSERT_EQ(descuento.count(), 1);
    EXPECT_EQ(descuento.at(0).at(0).toInt(), -1);

    tabla->selectRow(0);
    pagina.quitar_item_seleccionado();
    ASSERT_EQ(quitar.count(), 1);
    // Row 0 of three lines is reported as position 2. A receiver that indexes its own oldest-first
    // list with this number reaches C; the raw row would have reached A.
    EXPECT_EQ(quitar.at(0).at(0).toInt(), 2);
    tabla->selectRow(2);
    pagina.editar_nota_seleccionada();
    ASSERT_EQ(nota.count(), 1);
    EXPECT_EQ(nota.at(0).at(0).toInt(), 0);

    // The cell buttons speak of the line's position too.
    const auto clic = [&](int fila, int columna) {
        const QRect celda = tabla->visualRect(m->index(fila, columna));
        QTest::mouseClick(tabla->viewport(), Qt::LeftButton, {}, celda.center());
    };
    clic(0, CarritoComandaModelo::COL_QUITAR);
    clic(1, CarritoComandaModelo::COL_NOTA);
    clic(2, CarritoComandaModelo::COL_TRASLADAR);
    ASSERT_EQ(quitar.count(), 2);
    EXPECT_EQ(quitar.at(1).at(0).toInt(), 2);
    EXPECT_EQ(nota.at(1).at(0).toInt(), 1);
    ASSERT_EQ(trasladar.count(), 1);
    EXPECT_EQ(trasladar.at(0).at(0).toInt(), 0);

    // The steppers: "+" of the oldest line, a quantity typed in the middle one.
    auto* stepper_a = qobject_cast<_StepperCantidad*>(stepper_de_fila(2));
    ASSERT_NE(stepper_a, nullptr);
    EXPECT_EQ(stepper_a->texto(), QStringLiteral("1"));
    // The stepper reports the resulting quantity, not the step: pressing "+" on "1" gives "2",
    // together with position 0 although the widget sits in row 2.
    QTest::mouseClick(stepper_a->boton_mas(), Qt::LeftButton);
    ASSERT_EQ(cantidad.count(), 1);
    EXPECT_EQ(cantidad.at(0).at(0).toInt(), 0);
    EXPECT_EQ(cantidad.at(0).at(1).toString(), QStringLiteral("2"));

    // A new line goes on top; the rows below keep their widgets and after the refresh nothing
    // is selected.
    tabla->selectRow(1);
    auto* stepper_b = stepper_de_fila(1);
    pagina.refrescar_carrito({linea(QStringLiteral("A")), linea(QStringLiteral("B"), QStringLiteral("2")),
                              linea(QStringLiteral("C")), linea(QStringLiteral("D"))},
                             QStringLiteral("$ 500,00"));
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("D"));
    // The same widgets, one row lower: with four lines, A moves to row 3 and B to row 2. Keeping
    // them matters because a rebuilt stepper would lose what is being typed in it.
    EXPECT_EQ(stepper_de_fila(3), stepper_a);
    EXPECT_EQ(stepper_de_fila(2), stepper_b);
    // Row 1 was selected before the refresh. Had the selection stayed on that row, it would now
    // mean C instead of B, and a key such as F4 would act on the wrong line.
    EXPECT_EQ(pagina.linea_seleccionada(), -1);
    EXPECT_FALSE(tabla->selectionModel()->hasSelection());

    // Removing the middle line shifts the newer lines' texts into place.
    pagina.refrescar_carrito({linea(QStringLiteral("A")), linea(QStringLiteral("C")), linea(QStringLiteral("D"))},
                             QStringLiteral("$ 300,00"));
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("D"));
    EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("C"));
    // Position 1 held B with quantity "2" and now holds C with "1". A stepper kept for that
    // position without refreshing its text would still read "2".
    EXPECT_EQ(qobject_cast<_StepperCantidad*>(stepper_de_fila(1))->texto(), QStringLiteral("1"));

    pagina.refrescar_carrito({}, QStringLiteral("$ 0,00"));
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_FALSE(pagina.boton_cobrar()->isEnabled());
}

TEST_F(PaginaComandaTest, CeldaDeProductoConMarcasYAlturaDeFila) {
    LineaComandaVista l = linea(QStringLiteral("Milanesa <grande>  (-10%)"));
    l.nota = QStringLiteral("sin sal");
    LineaComandaVista con_marcas = linea(QStringLiteral("Agua"));
    con_marcas.nota = QStringLiteral("<img src=\"x\"> & <b>");
    l.origen = QStringLiteral("Mesa 4");
    // The last two arguments run parallel to the lines by position, and here they only have an
    // entry for the first. The line without an entry simply gets no promotion or menu text.
    pagina.refrescar_carrito({l, con_marcas}, QStringLiteral("$ 200,00"),
                             {{QStringLiteral("2x1"), QStringLiteral("Happy hour")}},
                             {QStringLiteral("Incluido en menú · valor $ 100,00")});
    auto* m = pagina.modelo();
    const QModelIndex celda = m->index(1, CarritoComandaModelo::COL_PRODUCTO);
    // Six lines: the name, the menu text, the two promotions, the origin and the note. The first
    // line given is the oldest of two, hence row 1.
    EXPECT_EQ(celda.data(CarritoComandaModelo::ROL_LINEAS).toInt(), 6);
    const QString html = celda.data().toString();
    // The angle brackets of the product name are escaped because the cell is drawn as HTML; the
    // double space and the discount suffix pass through unchanged.
    EXPECT_TRUE(html.startsWith(QStringLiteral("Milanesa &lt;grande&gt;  (-10%)<br>")));
    EXPECT_TRUE(html.contains(QStringLiteral("#c2410c")));
    EXPECT_TRUE(html.contains(QStringLiteral("🍽 Incluido en menú · valor $ 100,00")));
    EXPECT_TRUE(html.contains(QStringLiteral("🏷 Promo: Happy hour")));
    EXPECT_TRUE(html.contains(QStringLiteral("↩ de Mesa 4")));
    EXPECT_TRUE(html.contains(QStringLiteral("#94a3b8; font-size:11px;\">sin sal")));
    EXPECT_GE(pagina.tabla()->rowHeight(1), 24 + 5 * 20 + 6);
    EXPECT_GE(pagina.tabla()->rowHeight(0), 24 + 20 + 6);  // name and note
    EXPECT_EQ(m->index(1, CarritoComandaModelo::COL_NOTA).data(Qt::ToolTipRole).toString(),
              QStringLiteral("<qt>Nota del ítem (F6): sin sal</qt>"));
    // Markup typed in a note (on a phone, say) is shown as typed, in the cell and its tooltip.
    EXPECT_EQ(m->index(0, CarritoComandaModelo::COL_NOTA).data(Qt::ToolTipRole).toString(),
              QStringLiteral("<qt>Nota del ítem (F6): &lt;img src=&quot;x&quot;&gt; &amp; &lt;b&gt;</qt>"));
    EXPECT_TRUE(m->index(0, CarritoComandaModelo::COL_PRODUCTO).data().toString().contains(
        QStringLiteral("&lt;img src=&quot;x&quot;&gt; &amp; &lt;b&gt;")));
    EXPECT_EQ(m->index(0, CarritoComandaModelo::COL_HORA).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Hora en que se cargó este ítem"));
}

TEST_F(PaginaComandaTest, PendientesParpadeanCuandoCambiaLaCuenta) {
    QLabel* etiqueta = pagina.etiqueta_pendientes();
    _Parpadeo* p = pagina.parpadeo_pendientes();
    // Any change of the count blinks, downwards too, as 3 to 1 shows; repeating 2 does not. Each
    // step depends on the count left by the one before, so their order matters.
    const std::pair<int, bool> pasos[] = {{2, true}, {2, false}, {3, true}, {1, true}};
    for (const auto& [cuenta, parpadea] : pasos) {
        SCOPED_TRACE(cuenta);
        pagina.actualizar_pendientes_comanda(cuenta);
        EXPECT_EQ(p->activo(), parpadea);
        EXPECT_FALSE(etiqueta->isHidden());
        EXPECT_EQ(pagina.boton_enviar()->property("pendiente").toString(), QStringLiteral("true"));
        // Waits for the blink to end by itself before the next step; otherwise the repeated 2
        // could find the first blink still running and look as if it had started one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p->activo(); }, 2000));
    }
    EXPECT_EQ(etiqueta->text(), QStringLiteral("● 1 ítem sin enviar"));
    pagina.actualizar_pendientes_comanda(3);
    EXPECT_EQ(etiqueta->text(), QStringLiteral("● 3 ítems sin enviar"));
    // Zero hides the label and also ends the blink that the change to 3 has just started, so no
    // timer keeps painting a hidden label.
    pagina.actualizar_pendientes_comanda(0);
    EXPECT_TRUE(etiqueta->isHidden());
    EXPECT_FALSE(p->activo());
    EXPECT_EQ(pagina.boton_enviar()->property("pendiente").toString(), QStringLiteral("false"));
    pagina.actualizar_pendientes_comanda(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->activo(); }, 2000));
    // Opening a table forgets the last count. Without that, a new table with the same 2 unsent
    // items would look unchanged and would not blink.
    pagina.al_abrir_mesa();
    EXPECT_TRUE(etiqueta->isHidden());
    pagina.actualizar_pendientes_comanda(2);  // a new table: new
    EXPECT_TRUE(p->activo());
    pagina.detener_parpadeo();
    EXPECT_FALSE(p->activo());
}

TEST_F(PaginaComandaTest, ContadorDeItems) {
    // Only "1" is singular, so "1.5" takes the plural. Zero and empty text both hide the counter.
    const std::pair<const char*, const char*> casos[] = {
        {"1", "· 1 ítem"}, {"1.5", "· 1.5 ítems"}, {"3", "· 3 ítems"}, {"0", nullptr}, {"", nullptr}};
    for (const auto& [texto, muestra] : casos) {
        SCOPED_TRACE(texto);
        pagina.establecer_contador_items(QString::fromLatin1(texto));
        EXPECT_EQ(pagina.contador_items()->isHidden(), muestra == nullptr);
        if (muestra) {
            EXPECT_EQ(pagina.contador_items()->text(), QString::fromUtf8(muestra));
        }
    }
    pagina.establecer_contador_items(QStringLiteral("2"));
    pagina.al_abrir_mesa();
    EXPECT_TRUE(pagina.contador_items()->isHidden());
}

TEST_F(PaginaComandaTest, FranjaDeMenusAvisosClienteYPromociones) {
    _FranjaResumenMenu* franja = pagina.franja_menu();
    EXPECT_TRUE(franja->isHidden());
    // The amounts arrive formatted and the flag alone decides the sign and colour of the third
    // block. Here 12.500 was consumed against menus worth 10.000, so the flag is true and 2.500 is
    // shown in red with a minus.
    pagina.establecer_resumen_menu(ResumenMenuMesa{"2", "$ 10.000,00", "$ 12.500,00", "$ 2.500,00", true});
    EXPECT_FALSE(franja->isHidden());
    EXPECT_FALSE(pagina.boton_incluido()->isHidden());
    EXPECT_EQ(franja->valor(0)->text(), QStringLiteral("2 · $ 10.000,00"));
    EXPECT_EQ(franja->valor(1)->text(), QStringLiteral("$ 12.500,00"));
    EXPECT_EQ(franja->valor(2)->text(), QStringLiteral("− $ 2.500,00"));
    EXPECT_TRUE(franja->bloque(2)->styleSheet().contains(QStringLiteral("#ef4444")));
    pagina.establecer_resumen_menu(ResumenMenuMesa{"2", "$ 10.000,00", "$ 9.000,00", "$ 1.000,00", false});
    EXPECT_EQ(franja->valor(2)->text(), QStringLiteral("+ $ 1.000,00"));
    EXPECT_TRUE(franja->bloque(2)->styleSheet().contains(QStringLiteral("#22c55e")));
    // No summary hides the strip and the button for included items together, since the button
    // makes sense only while the table has menus.
    pagina.establecer_resumen_menu(std::nullopt);
    EXPECT_TRUE(franja->isHidden());
    EXPECT_TRUE(pagina.boton_incluido()->isHidden());

    QSignalSpy reintentar(&pagina, &_PaginaComanda::solicitar_reintentar_comandas);
    pagina.mostrar_error_comanda({QStringLiteral("Cocina"), QStringLiteral("Barra")});
    EXPECT_EQ(pagina.aviso_error_comanda()->text(),
              QStringLiteral("⚠ No se pudo imprimir la comanda en: Cocina, Barra. Quedó pendiente."));
    EXPECT_FALSE(pagina.boton_reintentar()->isHidden());
    QTest::mouseClick(pagina.boton_reintentar(), Qt::LeftButton);
    EXPECT_EQ(reintentar.count(), 1);
    // An empty list of failed printers is how the notice is withdrawn; the retry button goes with
    // it.
    pagina.mostrar_error_comanda({});
    EXPECT_TRUE(pagina.aviso_error_comanda()->isHidden());
    EXPECT_TRUE(pagina.boton_reintentar()->isHidden());

    EXPECT_EQ(pagina.etiqueta_cliente()->text(), QStringLiteral("Consumidor Final"));
    pagina.mostrar_cliente(QStringLiteral("Ana Pérez"), QStringLiteral("DNI 30111222 · Factura B"));
    EXPECT_EQ(pagina.etiqueta_cliente()->text(), QStringLiteral("Ana Pérez"));
    EXPECT_FALSE(pagina.etiqueta_detalle_cliente()->isHidden());
    // The detail line is hidden when there is no detail, so the data of the previous customer
    // cannot stay on screen beside the default name.
    pagina.mostrar_cliente(QStringLiteral("Consumidor Final"), std::nullopt);
    EXPECT_TRUE(pagina.etiqueta_detalle_cliente()->isHidden());

    pagina.establecer_promociones(2, QStringLiteral("🏷 2x1"));
    EXPECT_EQ(pagina.boton_promociones()->text(), QStringLiteral("🏷️ Promociones (2)"));
    EXPECT_FALSE(pagina.boton_promociones()->isHidden());
    EXPECT_FALSE(pagina.etiqueta_promocion_aplicada()->isHidden());
    pagina.establecer_promociones(0, std::nullopt);
    EXPECT_TRUE(pagina.boton_promociones()->isHidden());
    EXPECT_TRUE(pagina.etiqueta_promocion_aplicada()->isHidden());

    QSignalSpy guardar(&pagina, &_PaginaComanda::solicitar_guardar_nota_mesa);
    pagina.mostrar_nota_mesa(QStringLiteral("cumpleaños\nmesa larga"));
    // The note travels only when the button is pressed and is read from the editor at that moment,
    // with its line break intact.
    QTest::mouseClick(pagina.boton_guardar_nota(), Qt::LeftButton);
    ASSERT_EQ(guardar.count(), 1);
    EXPECT_EQ(guardar.at(0).at(0).toString(), QStringLiteral("cumpleaños\nmesa larga"));
    pagina.mostrar_nota_mesa(std::nullopt);
    EXPECT_TRUE(pagina.editor_nota()->toPlainText().isEmpty());
}

}  // namespace
}  // namespace varnel
