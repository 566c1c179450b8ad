/*
 * Drives the stock page, with its movement form, stock list and physical count, through the real
 * view, controller and services, and compares the screen with what was stored. A page is made in
 * two steps: crear builds it without reading anything, and entrar fills it on the first entry;
 * construir does both. Products and movements a test wants listed must therefore exist before the
 * entry, or be followed by a reload. Dialogs are answered by functions set on the controller and
 * by the script in guion, which also records each message in order. Refusals are checked by
 * comparing the committed catalogue before and after the action.
 */
#include "ui/controllers/catalogo/stock_controller.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <set>

#include "support/sentencias_durante.h"
#include "ui/views/catalogo/catalogo_ui_fixture.h"
#include "ui/views/catalogo/historial_movimientos_stock_dialog.h"
#include "ui/views/catalogo/stock_view.h"
#include "ui/widgets/sugerencias_productos.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// What a stored product differs in from the plain one.
struct Datos {
    std::optional<int64_t> rubro = std::nullopt;
    std::optional<int64_t> proveedor = std::nullopt;
    // The stored spelling; the page shows it with a capital, as "Unidad" or "Kg".
    std::string unidad = "unidad";
    // A weighable product shows its quantities with three decimals in the lists, the others as
    // whole numbers.
    bool pesable = false;
    // Text, like the stock given to guardar, so that the decimal is built exactly and not through
    // a binary fraction.
    const char* minimo = "0";
    std::optional<std::string> barras = std::nullopt;
};

// Keeps one page at a time and the helpers that act on it as a user would. The column helpers come
// in two forms because the movements are a widget with its own items, while the stock and count
// lists are views over a model that may still be loading.
class StockControllerTest : public pruebas::CatalogoUiTest {
protected:

    Producto guardar(const std::string& codigo, const std::string& nombre, const char* stock, const Datos& d = {}) {
        Producto p = pruebas::producto_nuevo(codigo, nombre);
        p.stock_actual = Decimal(stock);
        p.rubro_id = d.rubro;
        p.proveedor_id = d.proveedor;
        p.unidad_medida = d.unidad;
        p.es_pesable = d.pesable;
        p.stock_minimo = Decimal(d.minimo);
        p.codigo_barras = d.barras;
        Producto g = productos.guardar(p);
        ctx->commit();
        return g;
    }

    // The page as the window builds it, before its first entry.
    void crear(const Usuario& quien, StockController::EstadoCompartido estado = {},
               StockController::SincronizarStock sincronizar = {}) {
        // The controller holds a reference to the view, so it goes first; replacing the view
        // before it would leave that reference pointing at a destroyed page.
        controlador.reset();
        vista = std::make_unique<StockView>();
        vista->resize(1200, 800);
        controlador = std::make_unique<StockController>(*vista, stock, producto_service, productos, catalogo,
                                                        proveedor_service, quien, std::move(estado),
                                                        std::move(sincronizar));
    }

    // The page after its first entry.
    void construir(const Usuario& quien, StockController::EstadoCompartido estado = {},
                   StockController::SincronizarStock sincronizar = {}) {
        crear(quien, std::move(estado), std::move(sincronizar));
        controlador->entrar();
    }

    static QStringList columna(const QTableWidget* t, int c, bool solo_visibles = false) {
        QStringList textos;
        // A cell without an item gives an empty text and not a gap, so the positions in the result
        // stay those of the rows that were taken.
        for (int f = 0; f < t->rowCount(); ++f)
            if (!solo_visibles || !t->isRowHidden(f)) textos << (t->item(f, c) ? t->item(f, c)->text() : QString());
        return textos;
    }

    static QStringList columna(const QTableView* t, int c) {
        QStringList textos;
        // Counts the rows loaded so far. For a list longer than a screen the result is complete
        // only after the idle turns have brought the rest.
        for (int f = 0; f < t->model()->rowCount(); ++f) textos << t->model()->index(f, c).data().toString();
        return textos;
    }
    static QVariant dato(const QTableView* t, int f, int c, int rol = Qt::DisplayRole) {
        return t->model()->index(f, c).data(rol);
    }
    static int filas(const QTableView* t) { return t->model()->rowCount(); }
    // A double click on a row of "Existencias".
    void doble_clic_existencias(int fila) {
        // Emits the view's signal directly, so the row needs to be neither visible nor scrolled
        // into place.
        emit vista->tabla_existencias()->doubleClicked(vista->tabla_existencias()->model()->index(fila, 1));
    }

    // Chooses the product by Enter on its code in the movement form.
    void elegir(const QString& codigo) {
        // The field takes an internal code, a barcode or a name, and the tests use it with each of
        // them.
        vista->movimiento_producto_input->setText(codigo);
        QTest::keyClick(vista->movimiento_producto_input, Qt::Key_Return);
    }

    // Fills the form in the order its fields depend on each other, then presses the button. It
    // checks nothing, so the same helper serves accepted and refused movements; the product must
    // have been chosen before.
    void registrar(const QString& direccion, const QString& cantidad, const QString& motivo, const QString& obs = {}) {
        // The direction comes first because changing it replaces the list of motives. Chosen
        // before it, a motive such as "Merma" would be lost on the way to "ingreso", whose list
        // lacks it.
        vista->movimiento_tipo_combo->setCurrentIndex(vista->movimiento_tipo_combo->findData(direccion));
        vista->movimiento_cantidad_input->setText(cantidad);
        vista->movimiento_motivo_combo->setCurrentText(motivo);
        vista->movimiento_observacion_input->setText(obs);
        QTest::mouseClick(vista->boton_registrar(), Qt::LeftButton);
    }

    // Each movement a second after the one before, so that "newest first" is one order.
    void despues() { base.reloj().avanzar(std::chrono::seconds(1)); }

    QStringList titulos() const {
        QStringList t;
        for (const auto& m : guion.mostrados) t << m.titulo + ": " + m.texto;
        return t;
    }

    // Gives the row of a code in the stock list, or -1 when no loaded row has it.
    int filas_existencias_de(const QString& codigo) const {
        return int(columna(vista->tabla_existencias(), 0).indexOf(codigo));
    }

    // Declared before the controller so that it outlives it when the test ends.
    std::unique_ptr<StockView> vista;
    std::unique_ptr<StockController> controlador;
};

// Follows the page through its three moments: built, entered once and entered again. The codes run
// against the names on purpose, so the expected order can only come from the name.
TEST_F(StockControllerTest, ConstruirNoLeeNadaYSoloLaPrimeraEntradaLlenaLasTresPestanas) {
    const Rubro bebidas = catalogo.crear_rubro(admin, "Bebidas");
    Producto vaso = guardar("2", "Vaso", "5");
    guardar("3", "Queso", "1.25", {.rubro = bebidas.id, .unidad = "kg", .pesable = true});
    guardar("1", "Agua", "0", {.minimo = "2"});
    // Takes "Vaso" from 5 to 6 and leaves one movement, so that the movements tab has something to
    // show.
    stock.ajustar_manual(vaso, Decimal(1), "Carga", admin);

    // No statement at all may run while the page is built; the database is first read on entry.
    EXPECT_TRUE(pruebas::sentencias_durante(*ctx, [&] { crear(admin); }).empty());
    EXPECT_EQ(vista->tabla_movimientos()->rowCount(), 0);
    EXPECT_EQ(filas(vista->tabla_existencias()), 0);
    EXPECT_EQ(filas(vista->tabla_inventario()), 0);

    vista->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(vista.get()));
    controlador->entrar();
    EXPECT_EQ(columna(vista->tabla_movimientos(), 1), QStringList{"Vaso"});
    EXPECT_EQ(columna(vista->tabla_existencias(), 1), (QStringList{"Agua", "Queso", "Vaso"}));
    // Each product follows its own format: "Queso" is weighable and keeps three decimals, the
    // other two are whole.
    EXPECT_EQ(columna(vista->tabla_existencias(), 3), (QStringList{"0", "1.250", "6"}));
    EXPECT_EQ(vista->total_existencias()->text(), "3 productos");
    EXPECT_EQ(columna(vista->tabla_inventario(), 1), (QStringList{"Agua", "Queso", "Vaso"}));
    EXPECT_EQ(etiquetas(vista->filtro_familia()), (QStringList{"Sin asignar", "Bebidas"}));
    EXPECT_EQ(etiquetas(vista->filtro_unidad()), (QStringList{"Kg", "Unidad"}));

    // Later entries keep what the page shows, typed counts included, and read nothing.
    vista->campo_conteo(*vaso.id)->setText("4");
    guardar("4", "Yerba", "1");
    // "Yerba" was stored after the first entry and must not appear, because a second entry is no
    // reload. Reading again here would also rebuild the count and lose the "4" just typed.
    EXPECT_TRUE(pruebas::sentencias_durante(*ctx, [&] { controlador->entrar(); }).empty());
    EXPECT_EQ(columna(vista->tabla_existencias(), 1), (QStringList{"Agua", "Queso", "Vaso"}));
    EXPECT_EQ(vista->conteo_inventario(), (std::vector<std::pair<int64_t, QString>>{{*vaso.id, "4"}}));
    EXPECT_TRUE(guion.mostrados.empty());
}

// On a catalogue longer than a screen the first entry reads a bounded part of it (no statement
// lists every product); the rest of "Existencias" and its counts arrive on idle turns, in order.
TEST_F(StockControllerTest, LaPrimeraEntradaLeeUnTramoYElRestoLlegaDespues) {
    // The stock i % 4 - 1 runs through 0, 1, 2, -1 with a minimum of 1, so each group of four has
    // one product out of stock, one low, one normal and one negative: 1250 of each. Names count
    // down while codes count up, so insertion order cannot pass for name order.
    ctx->ejecutar_script(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
        " INSERT INTO productos (codigo_interno, nombre, precio_venta, stock_actual, stock_minimo)"
        " SELECT 'P' || i, 'Producto ' || (5001 - i), 100, i % 4 - 1, 1 FROM n;");
    ctx->commit();
    crear(admin);
    vista->pestanas()->setCurrentIndex(1);
    vista->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vista.get()));
    const auto sentencias = pruebas::sentencias_durante(*ctx, [&] { controlador->entrar(); });
    EXPECT_LT(sentencias.size(), 40u);
    for (const std::string& s : sentencias) {
        // Looks for a statement on productos with no condition, no limit and no min( in its text,
        // which would be one that walks the whole table to list it.
        EXPECT_FALSE(s.find("FROM productos") != std::string::npos && s.find("WHERE") == std::string::npos &&
                     s.find("LIMIT") == std::string::npos && s.find("min(") == std::string::npos)
            << s;
    }
    EXPECT_LT(filas(vista->tabla_existencias()), 5000);
    EXPECT_LT(filas(vista->tabla_inventario()), 5000);
    // The total is not final on the first entry either; it arrives with the idle turns, like the
    // rows.
    EXPECT_NE(vista->total_existencias()->text(), "5000 productos");

    // Waiting runs the event loop, which gives the page its idle turns. Total and rows are waited
    // for separately because neither implies that the other is finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vista->total_existencias()->text() == "5000 productos"; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return filas(vista->tabla_existencias()) == 5000; }));
    QStringList esperados;
    for (int i = 1; i <= 5000; ++i) esperados << QStringLiteral("Producto %1").arg(i);
    // Compares UTF-8 bytes, so "Producto 10" stands before "Producto 2". A numeric or locale-aware
    // order would not match the list.
    std::sort(esperados.begin(), esperados.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(columna(vista->tabla_existencias(), 1), esperados);
    QStringList contadores;
    for (QLabel* l : vista->indicadores()) contadores << l->text();
    EXPECT_EQ(contadores, (QStringList{"🟢 Stock normal: 1250", "🟡 Stock bajo: 1250", "🔴 Sin stock: 1250",
                                       "⚫ Stock negativo: 1250"}));
    EXPECT_EQ(vista->total_inventario()->text(), "5000 productos");
}

// Ten products match but the drop-down offers eight, of which six fit in view. The field keeps the
// focus throughout, so the arrow keys typed in it have to be passed on to the list.
TEST_F(StockControllerTest, SugerenciasConSusTeclasSinTomarElFoco) {
    for (int i = 1; i <= 10; ++i) guardar(std::to_string(i), "Yerba " + std::to_string(i), "5");
    construir(admin);
    vista->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(vista.get()));
    QLineEdit* campo = vista->movimiento_producto_input;
    campo->setFocus();
    QTest::keyClicks(campo, "yerba");
    SugerenciasProductos* s = vista->sugerencias();
    ASSERT_TRUE(s->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), campo);
    ASSERT_EQ(s->rowCount(), 8);
    EXPECT_EQ(s->currentRow(), 0);
    // Six rows in view, the rest by scrolling.
    EXPECT_LE(s->visualRect(s->model()->index(5, 0)).bottom(), s->viewport()->height());
    // The seventh row ends below the visible area, which proves that the remaining two are reached
    // by scrolling.
    EXPECT_GT(s->visualRect(s->model()->index(6, 0)).bottom(), s->viewport()->height());
    QTest::keyClick(campo, Qt::Key_Up);
    // Up on the first suggestion wraps round to the last, row 7 of eight, and Down from there
    // comes back to row 0.
    EXPECT_EQ(s->currentRow(), 7);
    QTest::keyClick(campo, Qt::Key_Down);
    EXPECT_EQ(s->currentRow(), 0);
    QTest::keyClick(campo, Qt::Key_Down);
    const QString segundo = s->item(1, 1)->text();
    QTest::keyClick(campo, Qt::Key_Enter);
    EXPECT_EQ(vista->producto_movimiento()->text(), segundo + " (stock: 5.000)");
    EXPECT_TRUE(campo->text().isEmpty());
    EXPECT_FALSE(s->isVisible());
    // The preview appears as soon as a product is chosen, with an empty quantity counted as zero.
    // It writes 5 for a unit product, where the label above it always used three decimals.
    EXPECT_EQ(vista->preview_ajuste()->text(), "Stock actual: 5   →   Ajuste: +0   →   Nuevo stock: 5");

    // Esc empties the field and hides the drop-down, and the page's own Esc does not see it.
    QTest::keyClicks(campo, "yer");
    ASSERT_TRUE(s->isVisible());
    // Qt sends this event to the focused widget before it fires a shortcut. Accepting it claims
    // the key for the field, so Escape arrives there as an ordinary key press.
    QKeyEvent atajo(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(campo, &atajo);
    EXPECT_TRUE(atajo.isAccepted());
    QTest::keyClick(campo, Qt::Key_Escape);
    EXPECT_TRUE(campo->text().isEmpty());
    EXPECT_FALSE(s->isVisible());
    QKeyEvent vacio(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    // An event is created accepted, so the flag is cleared first. With the field already empty it
    // has to stay clear, which leaves Escape to the page.
    vacio.ignore();
    QApplication::sendEvent(campo, &vacio);
    EXPECT_FALSE(vacio.isAccepted());

    // A text without suggestions hides the drop-down; Enter then searches and warns.
    QTest::keyClicks(campo, "zzz");
    EXPECT_FALSE(s->isVisible());
    QTest::keyClick(campo, Qt::Key_Return);
    EXPECT_EQ(titulos(), (QStringList{"No encontrado: No se encontró un producto para 'zzz'"}));
    // After a search without result no product is selected, not even the one chosen earlier, so a
    // movement cannot go to a product the user no longer sees named.
    EXPECT_EQ(vista->producto_movimiento()->text(), "Ningún producto seleccionado");
    EXPECT_TRUE(vista->preview_ajuste()->text().isEmpty());
}

// Chooses products by barcode, code and name in turn, and follows one movement from the preview to
// the stored row, the cleared form and the refilled lists.
TEST_F(StockControllerTest, RegistrarUnaRoturaConObservacionYLimpiarElFormulario) {
    const Producto queso = guardar("10", "Queso", "5.5", {.pesable = true, .barras = "7790001"});
    const Producto vaso = guardar("20", "Vaso", "5");
    construir(admin);
    elegir("7790001");
    EXPECT_EQ(vista->producto_movimiento()->text(), "Queso (stock: 5.500)");
    vista->movimiento_tipo_combo->setCurrentIndex(1);
    vista->movimiento_cantidad_input->setText("1.25");
    // Index 1 is the outgoing direction: the quantity is typed without a sign and the page
    // subtracts it, 5.500 - 1.250 = 4.250.
    EXPECT_EQ(vista->preview_ajuste()->text(), "Stock actual: 5.500   →   Ajuste: -1.250   →   Nuevo stock: 4.250");
    // A lone point is no number, so the preview goes blank and does not keep the last valid
    // result.
    vista->movimiento_cantidad_input->setText(".");
    EXPECT_TRUE(vista->preview_ajuste()->text().isEmpty());

    elegir("20");
    registrar("egreso", "3", "Rotura", "se cayó");
    EXPECT_TRUE(guion.mostrados.empty()) << titulos().join("\n").toStdString();
    const auto movs = stock.listar_movimientos_de_producto(*vaso.id, admin);
    ASSERT_EQ(movs.size(), 1u);
    // The motive decides the type of movement: "Rotura" and "Merma" have their own.
    EXPECT_EQ(movs[0].tipo, TipoMovimientoStock::ROTURA);
    // The quantity is stored positive; the direction lies in the type. Stock goes from 5 to 2.
    EXPECT_EQ(movs[0].cantidad, Decimal(3));
    // The observation is joined to the motive with a dash. Without one, as in the "Merma" movement
    // further down, the motive is stored alone.
    EXPECT_EQ(movs[0].motivo, "Rotura — se cayó");
    EXPECT_EQ(stock_de(*vaso.id), Decimal(2));
    // Cleared, but the direction stays.
    EXPECT_EQ(vista->producto_movimiento()->text(), "Ningún producto seleccionado");
    EXPECT_TRUE(vista->movimiento_cantidad_input->text().isEmpty());
    EXPECT_TRUE(vista->movimiento_observacion_input->text().isEmpty());
    EXPECT_TRUE(vista->preview_ajuste()->text().isEmpty());
    EXPECT_EQ(vista->movimiento_motivo_combo->currentIndex(), 0);
    EXPECT_EQ(vista->movimiento_tipo_combo->currentData().toString(), "egreso");
    // Both lists were refilled.
    EXPECT_EQ(columna(vista->tabla_movimientos(), 1), (QStringList{"Vaso"}));
    EXPECT_EQ(columna(vista->tabla_movimientos(), 2), (QStringList{"Rotura"}));
    EXPECT_EQ(columna(vista->tabla_movimientos(), 3), (QStringList{"3.000"}));
    EXPECT_EQ(dato(vista->tabla_existencias(), filas_existencias_de("20"), 3).toString(), "2");

    elegir("Queso");
    registrar("egreso", "0.5", "Merma");
    const auto merma = stock.listar_movimientos_de_producto(*queso.id, admin);
    ASSERT_EQ(merma.size(), 1u);
    EXPECT_EQ(merma[0].tipo, TipoMovimientoStock::MERMA);
    EXPECT_EQ(merma[0].motivo, "Merma");
    elegir("Vaso");
    registrar("ingreso", "4", "Error de carga");
    // "Error de carga" has no type of its own, so an incoming movement with it is stored as the
    // general positive adjustment.
    EXPECT_EQ(stock.listar_movimientos_de_producto(*vaso.id, admin)[0].tipo, TipoMovimientoStock::AJUSTE_POSITIVO);
}

TEST_F(StockControllerTest, CadaRechazoAvisaNoEscribeNadaYConservaLoEscrito) {
    guardar("20", "Vaso", "5");
    struct Caso {
        bool elegir;
        const Usuario* quien;
        const char* direccion;
        const char* cantidad;
        const char* motivo;
        const char* obs;
        const char* aviso;
    };
    // The cases run from what the page refuses by itself to what the service refuses. Text that is
    // no valid quantity, "." or "-2", stops at the page with its own title; an empty quantity
    // passes as zero and is refused by the service, as is taking 6 from a stock of 5. "Otro" says
    // nothing by itself, so it needs an observation.
    const Caso casos[] = {
        {false, &admin, "ingreso", "3", "Otro", "x", "Ningún producto: Buscá y seleccioná un producto primero"},
        {true, &admin, "ingreso", ".", "Otro", "x", "Cantidad inválida: '.' no es una cantidad válida"},
        {true, &admin, "egreso", "-2", "Merma", "", "Cantidad inválida: '-2' no es una cantidad válida"},
        {true, &admin, "egreso", "2", "Otro", "", "Falta la observación: El motivo \"Otro\" necesita una observación que "
                                                 "explique el ajuste"},
        {true, &admin, "egreso", "", "Merma", "",
         "No se pudo registrar el movimiento: La cantidad del ajuste debe ser distinta de cero"},
        {true, &admin, "egreso", "6", "Merma", "",
         "No se pudo registrar el movimiento: El ajuste dejaría el stock en negativo"},
        {true, &editor, "ingreso", "1", "Error de carga", "",
         "No se pudo registrar el movimiento: Tu usuario no tiene permiso para registrar ajustes manuales de stock."},
    };
    for (const Caso& c : casos) {
        // A new page for each case, so that nothing typed or chosen in the previous one can take
        // part.
        construir(*c.quien);
        guion.mostrados.clear();
        if (c.elegir) elegir("20");
        // Taken after the product is chosen and just before the button, so a difference could only
        // come from the movement.
        const std::string antes = catalogo_confirmado();
        registrar(c.direccion, c.cantidad, c.motivo, c.obs);
        EXPECT_EQ(titulos(), QStringList{c.aviso}) << c.aviso;
        EXPECT_EQ(catalogo_confirmado(), antes);
        // What was typed stays in the form after a refusal, so the user can correct one field and
        // try again.
        EXPECT_EQ(vista->movimiento_cantidad_input->text(), c.cantidad);
        EXPECT_EQ(vista->movimiento_observacion_input->text(), c.obs);
        EXPECT_EQ(vista->movimiento_motivo_combo->currentText(), c.motivo);
        if (c.elegir) {
            EXPECT_EQ(vista->producto_movimiento()->text(), "Vaso (stock: 5.000)");
        }
    }
}

// "Merma" belongs only to the six outgoing motives, so turning to incoming falls back to
// "Corrección de inventario". "Otro" is in both lists and survives the change.
TEST_F(StockControllerTest, CambiarLaDireccionConservaElMotivoSiLaNuevaListaLoTiene) {
    construir(admin);
    QComboBox* motivo = vista->movimiento_motivo_combo;
    vista->movimiento_tipo_combo->setCurrentIndex(1);
    motivo->setCurrentText("Merma");
    vista->movimiento_tipo_combo->setCurrentIndex(0);
    EXPECT_EQ(motivo->currentText(), "Corrección de inventario");
    EXPECT_EQ(motivo->count(), 4);
    motivo->setCurrentText("Otro");
    vista->movimiento_tipo_combo->setCurrentIndex(1);
    EXPECT_EQ(motivo->currentText(), "Otro");
    EXPECT_EQ(motivo->count(), 6);
}

TEST_F(StockControllerTest, ElFiltroDeMovimientosPorCodigoExactoOPorPalabras) {
    const Producto agua = guardar("1", "Agua mineral", "10", {.barras = "7791234"});
    const Producto soda = guardar("2", "Soda", "10");
    // Working copies, because the stored products above are const.
    Producto a = agua;
    Producto s = soda;
    stock.ajustar_manual(a, Decimal(1), "Conteo", admin);
    // The clock is moved between movements; with equal times "newest first" would not settle which
    // of the two "Soda" rows comes first.
    despues();
    stock.ajustar_manual(s, Decimal(-2), "Conteo", admin);
    despues();
    stock.ajustar_manual(s, Decimal(3), "Conteo", admin);
    construir(admin);
    EXPECT_EQ(columna(vista->tabla_movimientos(), 1), (QStringList{"Soda", "Soda", "Agua mineral"}));
    EXPECT_EQ(columna(vista->tabla_movimientos(), 2), (QStringList{"Ajuste (+)", "Ajuste (−)", "Ajuste (+)"}));
    struct Caso {
        const char* texto;
        QStringList productos;
    };
    // An exact code or barcode takes precedence over words. The "2" case shows it: the barcode of
    // "Agua mineral" also contains a 2, yet only the movements of product 2 are listed. Words
    // match in any order and case and by parts, so "so" finds "Soda".
    const Caso casos[] = {
        {"7791234", {"Agua mineral"}},  // the barcode, though the name does not hold it
        {"2", {"Soda", "Soda"}},        // the exact code
        {"MINERAL agua", {"Agua mineral"}},
        {"so", {"Soda", "Soda"}},
        {"leche", {}},
    };
    for (const Caso& c : casos) {
        vista->busqueda_input->setText(c.texto);
        QTest::keyClick(vista->busqueda_input, Qt::Key_Return);
        EXPECT_EQ(columna(vista->tabla_movimientos(), 1), c.productos) << c.texto;
    }
    QTest::keyClick(vista->busqueda_input, Qt::Key_Escape);
    EXPECT_EQ(vista->tabla_movimientos()->rowCount(), 3);
}

TEST_F(StockControllerTest, ExistenciasFiltraYCuentaLosEstadosSinElFiltroDeEstado) {
    const Rubro almacen = catalogo.crear_rubro(admin, "Almacén");
    const Rubro fideos = catalogo.crear_rubro(admin, "Fideos", almacen.id);
    const Proveedor sur = proveedor("Distribuidora Sur");
    proveedor("Baja SA", false);
    guardar("1", "Yerba", "2.5", {.rubro = almacen.id, .proveedor = sur.id, .minimo = "3"});
    guardar("2", "Tallarines", "10", {.rubro = fideos.id});
    guardar("3", "Queso", "1.25", {.unidad = "kg", .pesable = true});
    guardar("4", "Aceite", "0", {.rubro = almacen.id});
    guardar("5", "Azúcar", "-2");
    construir(admin);

    QTableView* t = vista->tabla_existencias();
    EXPECT_EQ(columna(t, 1), (QStringList{"Aceite", "Azúcar", "Queso", "Tallarines", "Yerba"}));
    EXPECT_EQ(columna(t, 2), (QStringList{"Unidad", "Unidad", "Kg", "Unidad", "Unidad"}));
    // "Yerba" has 2.5 but is sold by the unit, so it is shown without decimals as 2. The state is
    // worked out from the stored stock and not from this text.
    EXPECT_EQ(columna(t, 3), (QStringList{"0", "-2", "1.250", "10", "2"}));
    EXPECT_EQ(columna(t, 4), (QStringList{"0", "0", "0.000", "0", "3"}));
    EXPECT_EQ(columna(t, 5), (QStringList{"🔴 Sin stock", "⚫ Stock negativo", "🟢 Normal", "🟢 Normal", "🟡 Stock bajo"}));
    EXPECT_EQ(dato(t, 4, 5, Qt::ForegroundRole).value<QColor>(), QColor("#b45309"));
    EXPECT_TRUE(dato(t, 4, 5, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(vista->total_existencias()->text(), "5 productos");
    EXPECT_EQ(etiquetas(vista->filtro_familia()), (QStringList{"Sin asignar", "Almacén", "Fideos"}));
    EXPECT_EQ(etiquetas(vista->filtro_proveedor()), (QStringList{"Sin asignar", "Distribuidora Sur", "Baja SA"}));
    EXPECT_EQ(etiquetas(vista->filtro_unidad()), (QStringList{"Kg", "Unidad"}));
    EXPECT_EQ(etiquetas(vista->filtro_estado()),
              (QStringList{"🟢 Normal", "🟡 Stock bajo", "🔴 Sin stock", "⚫ Stock negativo"}));

    struct Caso {
        QStringList familias, proveedores, estados, unidades;
        QString busqueda;
        QStringList nombres;
        QStringList contadores;
    };
    const QStringList todos_los_estados{"🟢 Stock normal: 2", "🟡 Stock bajo: 1", "🔴 Sin stock: 1", "⚫ Stock negativo: 1"};
    // The counters obey the other filters and the search but not the state filter, so they keep
    // showing what each state would give. In the first case only normal products are listed and
    // the counters still add up to five; in the fifth, "Queso" counts as normal although the state
    // filter hides it.
    const Caso casos[] = {
        {{}, {}, {"🟢 Normal"}, {}, "", {"Queso", "Tallarines"}, todos_los_estados},
        // A family keeps its own products only, not those of its sub-families.
        {{"Almacén"}, {}, {}, {}, "", {"Aceite", "Yerba"},
         {"🟢 Stock normal: 0", "🟡 Stock bajo: 1", "🔴 Sin stock: 1", "⚫ Stock negativo: 0"}},
        {{}, {"Sin asignar"}, {"🟢 Normal"}, {}, "", {"Queso", "Tallarines"},
         {"🟢 Stock normal: 2", "🟡 Stock bajo: 0", "🔴 Sin stock: 1", "⚫ Stock negativo: 1"}},
        {{}, {}, {}, {"Kg"}, "", {"Queso"},
         {"🟢 Stock normal: 1", "🟡 Stock bajo: 0", "🔴 Sin stock: 0", "⚫ Stock negativo: 0"}},
        {{"Sin asignar"}, {}, {"⚫ Stock negativo", "🔴 Sin stock"}, {}, "", {"Azúcar"},
         {"🟢 Stock normal: 1", "🟡 Stock bajo: 0", "🔴 Sin stock: 0", "⚫ Stock negativo: 1"}},
        {{}, {}, {}, {}, "yer", {"Yerba"},
         {"🟢 Stock normal: 0", "🟡 Stock bajo: 1", "🔴 Sin stock: 0", "⚫ Stock negativo: 0"}},
    };
    for (const Caso& c : casos) {
        // The page is kept from case to case, so each filter and the search are emptied before the
        // next combination.
        for (auto* f : {vista->filtro_familia(), vista->filtro_proveedor(), vista->filtro_estado(), vista->filtro_unidad()})
            f->limpiar();
        vista->existencias_busqueda_input->clear();
        tildar(vista->filtro_familia(), c.familias);
        tildar(vista->filtro_proveedor(), c.proveedores);
        tildar(vista->filtro_estado(), c.estados);
        tildar(vista->filtro_unidad(), c.unidades);
        if (!c.busqueda.isEmpty()) QTest::keyClicks(vista->existencias_busqueda_input, c.busqueda);
        EXPECT_EQ(columna(t, 1), c.nombres) << c.familias.join(",").toStdString() << c.busqueda.toStdString();
        QStringList contadores;
        for (QLabel* l : vista->indicadores()) contadores << l->text();
        EXPECT_EQ(contadores, c.contadores) << c.familias.join(",").toStdString() << c.busqueda.toStdString();
    }
    // Rests on the last case, where the search "yer" leaves one product, and checks the singular
    // form.
    EXPECT_EQ(vista->total_existencias()->text(), "1 producto");
    EXPECT_TRUE(guion.mostrados.empty());
}

// Stock runs 10, 14, 12, 13 through the three movements. Annulling the last one writes an opposite
// movement of -1 and ends at 12, while the original row stays in the history.
TEST_F(StockControllerTest, HistorialAnulaUnMovimientoYSeRefrescaSinFilaElegida) {
    Producto vaso = guardar("20", "Vaso", "10");
    stock.ajustar_manual(vaso, Decimal(4), "Compra suelta", admin);
    despues();
    stock.ajustar_manual(vaso, Decimal(-2), "Merma", admin, TipoMovimientoStock::MERMA);
    // Read before the third adjustment is written, so the newest movement at this point is the
    // "Merma" one.
    const StockMovimiento remoto = stock.listar_movimientos_de_producto(*vaso.id, admin)[0];
    despues();
    stock.ajustar_manual(vaso, Decimal(1), "Error de carga", admin);
    despues();
    {
        // Marks that movement as coming from another terminal, which the services offer no way to
        // do here. The inner block ends the statement before the page is built and reads the same
        // table.
        auto s = ctx->preparar("UPDATE stock_movimientos SET origen = 'remoto' WHERE id = ?");
        s.vincular(1, *remoto.id);
        s.ejecutar();
        ctx->commit();
    }
    construir(admin);
    int abiertos = 0;
    controlador->ejecutar_dialogo = [&](QDialog& d) {
        ++abiertos;
        // A failed assertion only leaves this function, not the test; the checks after the double
        // click still run.
        auto* h = dynamic_cast<HistorialMovimientosStockDialog*>(&d);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->windowTitle(), "Historial de stock — Vaso");
        QTableWidget* t = h->tabla();
        // Newest first: "Error de carga" (+1), the merma (-2, remote), the first adjustment (+4).
        EXPECT_EQ(columna(t, 1), (QStringList{"Ajuste (+)", "Merma", "Ajuste (+)"}));
        EXPECT_EQ(columna(t, 3), (QStringList{"+1", "-2", "+4"}));
        // The stock left after each movement, newest first: 14 - 2 = 12 and 12 + 1 = 13.
        EXPECT_EQ(columna(t, 4), (QStringList{"13", "12", "14"}));
        // Nothing is selected when the dialog opens, so there is nothing to annul yet.
        EXPECT_FALSE(h->boton_anular()->isEnabled());
        t->selectRow(1);
        EXPECT_FALSE(h->boton_anular()->isEnabled());  // from another terminal
        t->selectRow(0);
        ASSERT_TRUE(h->boton_anular()->isEnabled());

        // The first attempt ends at the question and never asks for a motive. The second is
        // confirmed but gets a motive of blanks, which counts as none and ends without a message.
        // Neither may add a row.
        guion.responder_pregunta(false);
        QTest::mouseClick(h->boton_anular(), Qt::LeftButton);
        guion.responder_pregunta(true);
        guion.responder_motivo("   ", true);
        QTest::mouseClick(h->boton_anular(), Qt::LeftButton);
        EXPECT_EQ(t->rowCount(), 3);

        guion.responder_pregunta(true);
        guion.responder_motivo("Cargado dos veces", true);
        QTest::mouseClick(h->boton_anular(), Qt::LeftButton);
        EXPECT_EQ(columna(t, 1), (QStringList{"Anulación de ajuste", "Ajuste (+)", "Merma", "Ajuste (+)"}));
        EXPECT_EQ(columna(t, 2).first(), "Cargado dos veces");
        EXPECT_EQ(columna(t, 3).first(), "-1");
        EXPECT_FALSE(h->boton_anular()->isEnabled());
        // The refreshed table has one row more on top, so a selection kept by position would point
        // at another movement.
        EXPECT_TRUE(t->selectionModel()->selectedRows().isEmpty());
        // The annulled movement and the annulment stay disabled.
        for (int fila : {0, 1}) {
            // Row 0 is now the annulment and row 1 the movement it undid. Annulling either again
            // would count the correction twice.
            t->selectRow(fila);
            EXPECT_FALSE(h->boton_anular()->isEnabled()) << fila;
        }
        // The page behind the dialog is refreshed while the dialog is still open, in both its
        // stock and its movement list.
        EXPECT_EQ(dato(vista->tabla_existencias(), 0, 3).toString(), "12");
        EXPECT_EQ(vista->tabla_movimientos()->item(0, 2)->text(), "Anulación de ajuste");
    };
    doble_clic_existencias(0);
    EXPECT_EQ(abiertos, 1);
    EXPECT_EQ(stock_de(*vaso.id), Decimal(12));
    const auto& q = guion.mostrados;
    // One question for the refused attempt, then a question and a motive for each of the two
    // confirmed ones. The successful annulment adds no message of its own.
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[0].tipo, Tipo::PREGUNTA);
    EXPECT_EQ(q[0].titulo, "Anular movimiento");
    EXPECT_EQ(q[0].texto, "Vas a anular este movimiento de stock — se va a generar un movimiento inverso, el original "
                          "queda en el historial sin modificarse.\n\nEsta acción no se puede deshacer. ¿Continuar?");
    EXPECT_EQ(q[2].tipo, Tipo::MOTIVO);
    EXPECT_EQ(q[2].texto, "Motivo de la anulación:");
    EXPECT_TRUE(guion.guion_agotado());
}

// Stock runs 1, 5, 0. Undoing the +4 would take 4 from the 0 that is left, so it is refused
// although the movement itself was valid when it was made.
TEST_F(StockControllerTest, AnulacionRechazadaAvisaConSuTitulo) {
    Producto vaso = guardar("20", "Vaso", "1");
    stock.ajustar_manual(vaso, Decimal(4), "Carga", admin);
    despues();
    stock.ajustar_manual(vaso, Decimal(-5), "Venta suelta", admin);
    despues();
    struct Caso {
        const Usuario* quien;
        int fila;
        const char* aviso;
    };
    // The second case picks the newest row, the -5, whose annulment would fit the stock; what
    // stops it is the user's permission, reported under a different title.
    const Caso casos[] = {
        {&admin, 1, "No se pudo anular el movimiento: Anular este movimiento dejaría el stock en negativo"},
        {&editor, 0, "Sin permiso: Tu usuario no tiene permiso para anular un movimiento de stock individual."},
    };
    for (const Caso& c : casos) {
        construir(*c.quien);
        guion.mostrados.clear();
        const std::string antes = catalogo_confirmado();
        controlador->ejecutar_dialogo = [&](QDialog& d) {
            // A dialog of another type makes this cast throw, which fails the test.
            auto& h = dynamic_cast<HistorialMovimientosStockDialog&>(d);
            h.tabla()->selectRow(c.fila);
            guion.responder_pregunta(true);
            guion.responder_motivo("Error", true);
            QTest::mouseClick(h.boton_anular(), Qt::LeftButton);
        };
        doble_clic_existencias(0);
        EXPECT_EQ(catalogo_confirmado(), antes);
        // Question, motive and then the warning: the refusal comes from the service, after the
        // user has confirmed.
        ASSERT_EQ(guion.mostrados.size(), 3u);
        EXPECT_EQ(guion.mostrados[2].titulo + ": " + guion.mostrados[2].texto, c.aviso);
    }
}

// Counts 7 of 7, 1.25 of 1 and 3 of 5, so two of the three products differ. The batch must take in
// counts whose rows are hidden and write only for real differences.
TEST_F(StockControllerTest, InventarioConConteosOcultosDiferenciasEnVivoYUnLote) {
    const Rubro bebidas = catalogo.crear_rubro(admin, "Bebidas");
    const Producto queso = guardar("1", "Queso", "1", {.unidad = "kg", .pesable = true});
    const Producto vaso = guardar("2", "Vaso", "5", {.rubro = bebidas.id});
    const Producto agua = guardar("3", "Agua", "7", {.rubro = bebidas.id});
    construir(admin);
    QTableView* t = vista->tabla_inventario();
    EXPECT_EQ(columna(t, 1), (QStringList{"Agua", "Queso", "Vaso"}));
    EXPECT_EQ(columna(t, 3), (QStringList{"7", "1.000", "5"}));
    EXPECT_EQ(vista->total_inventario()->text(), "3 productos");
    EXPECT_TRUE(vista->aviso_deposito_compartido()->isHidden());

    QLineEdit* conteo_queso = vista->campo_conteo(*queso.id);
    QLineEdit* conteo_vaso = vista->campo_conteo(*vaso.id);
    QTest::keyClicks(conteo_vaso, "2.5");
    EXPECT_FALSE(conteo_vaso->text().contains("5"));  // no decimals for a product sold by the unit
    conteo_vaso->clear();
    QTest::keyClicks(conteo_queso, "1.25");
    EXPECT_EQ(dato(t, 1, StockView::COLUMNA_DIFERENCIA).toString(), "+0.250");
    EXPECT_EQ(dato(t, 1, StockView::COLUMNA_DIFERENCIA, Qt::ForegroundRole).value<QColor>(), QColor("#16a34a"));
    QTest::keyClicks(conteo_vaso, "3");
    EXPECT_EQ(dato(t, 2, StockView::COLUMNA_DIFERENCIA).toString(), "-2");
    EXPECT_EQ(dato(t, 2, StockView::COLUMNA_DIFERENCIA, Qt::ForegroundRole).value<QColor>(), QColor("#dc2626"));
    conteo_vaso->clear();
    // An empty count is no count, so its difference is blank. A count equal to the stock does show
    // "0", as the next product proves.
    EXPECT_TRUE(dato(t, 2, StockView::COLUMNA_DIFERENCIA).toString().isEmpty());
    vista->campo_conteo(*agua.id)->setText("7");
    EXPECT_EQ(dato(t, 0, StockView::COLUMNA_DIFERENCIA).toString(), "0");

    // Hidden by the search and by a unit: the counts stay and take part in the batch.
    QTest::keyClicks(conteo_vaso, "3");
    // The field pointers are still used after rows have been hidden, and what they hold is
    // compared further down with the counts kept by the page.
    QTest::keyClicks(vista->inventario_busqueda_input, "que");
    EXPECT_EQ(columna(t, 1), (QStringList{"Queso"}));
    vista->inventario_busqueda_input->clear();
    tildar(vista->filtro_inventario_unidad(), {"Kg"});
    EXPECT_EQ(columna(t, 1), (QStringList{"Queso"}));
    // The total is that of the inventory and not of the rows the filter leaves, unlike the total
    // of the stock list.
    EXPECT_EQ(vista->total_inventario()->text(), "3 productos");
    // Returned in the order of the list, by name, with the counted rows that are hidden at this
    // moment included.
    EXPECT_EQ(vista->conteo_inventario(),
              (std::vector<std::pair<int64_t, QString>>{{*agua.id, "7"}, {*queso.id, "1.25"}, {*vaso.id, "3"}}));

    guion.responder_pregunta(true);
    QTest::mouseClick(vista->boton_generar_ajustes(), Qt::LeftButton);
    ASSERT_EQ(titulos(), (QStringList{
                             "Generar ajustes por inventario: Se van a generar 2 ajuste(s) de stock a partir de las "
                             "diferencias encontradas.\n\nEsta acción no se puede deshacer. ¿Continuar?",
                             "Inventario generado: Se generaron 2 ajuste(s) de stock.",
                         }));
    EXPECT_EQ(stock_de(*queso.id), Decimal("1.25"));
    EXPECT_EQ(stock_de(*vaso.id), Decimal(3));
    // A set, because the two movements of one batch carry no order the test can rely on. The loop
    // also proves that nothing was written for "Agua", whose count matched.
    std::set<std::pair<int64_t, TipoMovimientoStock>> escritos;
    for (const StockMovimiento& m : stock.listar_movimientos_recientes(admin)) {
        escritos.emplace(m.producto_id, m.tipo);
        EXPECT_EQ(m.motivo, "Inventario físico");
    }
    // A surplus and a shortage are stored under different types: "Queso" gains 0.25 as INVENTARIO
    // and "Vaso" loses 2 as AJUSTE_NEGATIVO. Both carry the same motive.
    EXPECT_EQ(escritos, (std::set<std::pair<int64_t, TipoMovimientoStock>>{
                            {*queso.id, TipoMovimientoStock::INVENTARIO}, {*vaso.id, TipoMovimientoStock::AJUSTE_NEGATIVO}}));
    // Rebuilt: counts gone, new system quantities, the lists refilled. The grid holds the rows its
    // filters show.
    EXPECT_TRUE(vista->conteo_inventario().empty());
    // The "Kg" filter survives the rebuild, so only "Queso" is listed until it is cleared.
    EXPECT_EQ(columna(t, 3), (QStringList{"1.250"}));
    vista->filtro_inventario_unidad()->limpiar();
    EXPECT_EQ(columna(t, 3), (QStringList{"7", "1.250", "3"}));
    EXPECT_EQ(vista->tabla_movimientos()->rowCount(), 2);
    EXPECT_EQ(dato(vista->tabla_existencias(), filas_existencias_de("2"), 3).toString(), "3");
}

TEST_F(StockControllerTest, InventarioSeDetieneEnOrdenSinEscribirNada) {
    const Producto vaso = guardar("2", "Vaso", "5");
    const Producto agua = guardar("3", "Agua", "7");
    struct Caso {
        std::vector<std::pair<int64_t, QString>> conteos;
        bool responde;  // the question is asked and answered No
        QString aviso;
    };
    // The checks go from no counts, through unreadable ones and no differences, to the question.
    // In the fourth case "Agua" has a valid difference, but the bad text of "Vaso" stops the whole
    // batch; in the last, "Agua" matches its stock of 7, so one adjustment is announced and not
    // two.
    const Caso casos[] = {
        {{}, false, "Nada para generar: Contá al menos un producto primero"},
        {{{*vaso.id, "5"}}, false, "Sin diferencias: Ninguno de los productos contados difiere del sistema"},
        {{{*vaso.id, "1e"}}, false, "Cantidad inválida: '1e' no es una cantidad válida para Vaso"},
        {{{*agua.id, "4"}, {*vaso.id, "-"}}, false, "Cantidad inválida: '-' no es una cantidad válida para Vaso"},
        {{{*vaso.id, "4"}, {*agua.id, "7"}}, true,
         "Generar ajustes por inventario: Se van a generar 1 ajuste(s) de stock a partir de las diferencias "
         "encontradas.\n\nEsta acción no se puede deshacer. ¿Continuar?"},
    };
    for (const Caso& c : casos) {
        construir(admin);
        guion.mostrados.clear();
        // Text set by program is not held back by an input validator, so even halves of a number
        // such as "1e" and "-" reach the batch.
        for (const auto& [id, texto] : c.conteos) vista->campo_conteo(id)->setText(texto);
        // An answer is queued only where the question is expected; elsewhere it would stay in the
        // script and serve a later case.
        if (c.responde) guion.responder_pregunta(false);
        const std::string antes = catalogo_confirmado();
        QTest::mouseClick(vista->boton_generar_ajustes(), Qt::LeftButton);
        EXPECT_EQ(titulos(), QStringList{c.aviso});
        EXPECT_EQ(catalogo_confirmado(), antes);
        // The counts stay after each stop, which matters because counting again is the slow part
        // of the work.
        EXPECT_EQ(vista->conteo_inventario().size(), c.conteos.size());
    }
    // A refused batch keeps the counts.
    construir(editor);
    guion.mostrados.clear();
    vista->campo_conteo(*vaso.id)->setText("4");
    guion.responder_pregunta(true);
    QTest::mouseClick(vista->boton_generar_ajustes(), Qt::LeftButton);
    // Only the last message is compared, because the question comes before it: the permission is
    // checked when the batch is written.
    EXPECT_EQ(titulos().last(),
              "No se pudo generar el inventario: Tu usuario no tiene permiso para generar ajustes a partir de un inventario físico.");
    EXPECT_EQ(vista->campo_conteo(*vaso.id)->text(), "4");
    EXPECT_EQ(stock_de(*vaso.id), Decimal(5));
}

TEST_F(StockControllerTest, LaSincronizacionPreviaYElIndicadorDeStockCompartido) {
    const Producto vaso = guardar("2", "Vaso", "5");
    struct Caso {
        std::optional<bool> respuesta;
        bool sigue;  // goes on to compare the counts
    };
    // No value lets the batch go on as if there were nothing to exchange, false stops it with a
    // warning, and true goes on after a completed exchange.
    for (const Caso c : {Caso{std::nullopt, true}, Caso{false, false}, Caso{true, true}}) {
        int llamadas = 0;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        // Captures the loop's variables by reference. That holds because the page calls it only on
        // the click within the same round.
        construir(admin, {}, [&] {
            ++llamadas;
            // Noted during the call, since the waiting cursor is set only around the exchange and
            // is gone by the time the test can look again.
            if (QApplication::overrideCursor()) cursor = QApplication::overrideCursor()->shape();
            // Another terminal's sale arrives with the exchange: the batch works from it.
            Producto p = *productos.obtener_por_id(*vaso.id);
            // The stock falls from 5 to 4 while the page still shows 5. Compared with the shown
            // value, the count of 4 would write an adjustment of -1 for a sale already recorded.
            stock.descontar_por_venta(p, Decimal(1), std::nullopt, admin);
            ctx->commit();
            return c.respuesta;
        });
        guion.mostrados.clear();
        vista->campo_conteo(*vaso.id)->setText("4");
        QTest::mouseClick(vista->boton_generar_ajustes(), Qt::LeftButton);
        EXPECT_EQ(llamadas, 1);
        EXPECT_EQ(cursor, Qt::WaitCursor);
        // The waiting cursor is taken away on each of the three outcomes, the stopped one
        // included.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (c.sigue) {
            // After the exchange the count equals the stock: nothing differs.
            EXPECT_EQ(titulos(), QStringList{"Sin diferencias: Ninguno de los productos contados difiere del sistema"});
        } else {
            ASSERT_EQ(guion.mostrados.size(), 1u);
            EXPECT_EQ(guion.mostrados[0].titulo, "Sin sincronizar");
            EXPECT_TRUE(guion.mostrados[0].texto.startsWith("No se pudo sincronizar el stock con las otras cajas"));
        }
        // Puts back the unit sold by the exchange, so the next round starts from 5 again.
        productos.mover_stock(*vaso.id, Decimal(1));
        ctx->commit();
    }

    // The indicator and the shared-depot notice appear with the first reload.
    std::optional<EstadoStockCompartido> estado = EstadoStockCompartido{"Central", true, std::nullopt, true, 0, 0, {}};
    // The function gives back the variable's value at each call, so the test changes the state
    // below and only needs to reload.
    construir(admin, [&] { return estado; });
    // Fixes the present moment, so that "hace 3 s" does not depend on how fast the test runs.
    controlador->ahora_local = [] { return FechaHoraLocal{}; };
    // The page is never shown in this test, so plain visibility would be false for all its parts;
    // this asks whether the label would be visible along with the page.
    EXPECT_FALSE(vista->indicador_compartido()->isVisibleTo(vista.get()));
    controlador->recargar();
    EXPECT_TRUE(vista->indicador_compartido()->isVisibleTo(vista.get()));
    EXPECT_FALSE(vista->aviso_deposito_compartido()->isHidden());
    EXPECT_EQ(vista->indicador_compartido()->text(),
              "Stock compartido con las otras cajas de «Central» · todavía sin actualizar.");
    // The amber colour marks a state that is behind; it goes once atrasado is false.
    EXPECT_TRUE(vista->indicador_compartido()->styleSheet().contains("#d97706"));
    estado->atrasado = false;
    estado->actualizado_en = FechaHoraLocal{} - std::chrono::seconds(3);
    controlador->recargar();
    EXPECT_EQ(vista->indicador_compartido()->text(),
              "Stock compartido con las otras cajas de «Central» · actualizado hace 3 s.");
    EXPECT_FALSE(vista->indicador_compartido()->styleSheet().contains("#d97706"));
    // Without a shared state the page returns to that of a single till: both the indicator and the
    // notice disappear.
    estado.reset();
    controlador->recargar();
    EXPECT_FALSE(vista->indicador_compartido()->isVisibleTo(vista.get()));
    EXPECT_TRUE(vista->aviso_deposito_compartido()->isHidden());
}

TEST_F(StockControllerTest, SinPermisoSeConstruyeVacioEnSilencioYF5AvisaUnaVez) {
    const Rubro bebidas = catalogo.crear_rubro(admin, "Bebidas");
    proveedor("Distribuidora Sur");
    Producto vaso = guardar("2", "Vaso", "5");
    stock.ajustar_manual(vaso, Decimal(1), "Carga", admin);
    construir(sin_permiso);
    EXPECT_TRUE(guion.mostrados.empty());
    EXPECT_EQ(vista->tabla_movimientos()->rowCount(), 0);
    EXPECT_EQ(filas(vista->tabla_existencias()), 0);
    EXPECT_EQ(filas(vista->tabla_inventario()), 0);
    // Categories are listed even for this user, while suppliers keep just their fixed entry and
    // units are empty.
    EXPECT_EQ(etiquetas(vista->filtro_familia()), (QStringList{"Sin asignar", "Bebidas"}));
    EXPECT_EQ(etiquetas(vista->filtro_proveedor()), QStringList{"Sin asignar"});
    EXPECT_TRUE(etiquetas(vista->filtro_unidad()).isEmpty());
    controlador->recargar();
    // Several lists fail to load in one reload, yet the user gets a single message.
    EXPECT_EQ(titulos(), QStringList{"Sin permiso: Tu usuario no tiene permiso para ver catálogo de productos."});
}

TEST_F(StockControllerTest, F5ReconstruyeElInventarioYCtrlFEnfocaElFiltroDeMovimientos) {
    const Producto vaso = guardar("2", "Vaso", "5");
    construir(admin);
    vista->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(vista.get()));
    vista->campo_conteo(*vaso.id)->setText("4");
    vista->busqueda_input->setText("va");
    // Stored after the page was filled, so only a real reload can bring it into the count.
    guardar("3", "Agua", "1");
    controlador->recargar();
    // The reload drops the counts, because the stock they were compared with may have changed, but
    // it keeps the text of the movement filter.
    EXPECT_TRUE(vista->conteo_inventario().empty());
    EXPECT_EQ(columna(vista->tabla_inventario(), 1), (QStringList{"Agua", "Vaso"}));
    EXPECT_EQ(vista->busqueda_input->text(), "va");
    // Starts from the third tab to show that the search shortcut first changes to the movements,
    // where the field can take the focus.
    vista->pestanas()->setCurrentIndex(2);
    controlador->enfocar_busqueda();
    EXPECT_EQ(vista->pestanas()->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), vista->busqueda_input);
    EXPECT_TRUE(guion.mostrados.empty());
}

}  // namespace
}  // namespace varnel
