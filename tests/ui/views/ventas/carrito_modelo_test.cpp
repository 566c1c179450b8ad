/*
 * Checks that the cart redraws no more than a change requires. The model tests compare the row
 * signals of an update with the rows that differ, where row 0 is the newest line. The screen tests
 * refresh a whole sale view and compare widget pointers, to see that rows keep their widgets and
 * that emptied rows hand theirs on. The last test compares a delegate that remembers its sizes
 * with the plain Qt one.
 */
#include "ui/views/ventas/carrito_modelo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMovie>
#include <QStandardItemModel>
#include <QTableView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/views/ventas/celdas_carrito.h"
#include "ui/views/ventas/venta_view.h"
#include "ui/widgets/tabla_carrito.h"

namespace varnel {
namespace {

// Two lines made with the same code and quantity are equal in every field, which is what lets a
// case say that a line did not change. The price texts stay at 100 whatever the quantity is.
LineaCarritoVista linea(const char* codigo, const char* cantidad = "1") {
    const QString c = QString::fromUtf8(codigo);
    return {QString::fromUtf8(cantidad), c, QStringLiteral("Nombre ") + c, QStringLiteral("$ 100,00"),
            QStringLiteral("$ 100,00")};
}

// The rows each signal of the model named, in order: "+first-last", "-first-last", "~first-last".
struct Anuncios {
    // The spies listen from here on, so build this after the model has its starting lines, or the
    // first load is counted too.
    explicit Anuncios(CarritoModelo& m)
        : insertadas(&m, &QAbstractItemModel::rowsInserted),
          quitadas(&m, &QAbstractItemModel::rowsRemoved),
          cambiadas(&m, &QAbstractItemModel::dataChanged),
          reinicios(&m, &QAbstractItemModel::modelReset) {}

    // Groups the signals by kind, not by time: insertions, then removals, then changes, each group
    // in the order it was emitted. An expected list therefore says nothing by its own order about
    // whether a change came before an insertion.
    std::vector<std::string> todos() const {
        std::vector<std::string> r;
        for (const auto& a : insertadas) r.push_back("+" + std::to_string(a[1].toInt()) + "-" + std::to_string(a[2].toInt()));
        for (const auto& a : quitadas) r.push_back("-" + std::to_string(a[1].toInt()) + "-" + std::to_string(a[2].toInt()));
        for (const auto& a : cambiadas) {
            r.push_back("~" + std::to_string(a[0].toModelIndex().row()) + "-" + std::to_string(a[1].toModelIndex().row()));
        }
        // Several resets still give one entry. No case expects it, so a model that reloads itself
        // instead of naming its rows fails.
        if (!reinicios.isEmpty()) r.push_back("reinicio");
        return r;
    }

    QSignalSpy insertadas, quitadas, cambiadas, reinicios;
};

// Each case loads one cart, listens, loads another, and then checks both the rows announced and
// the final contents. The second check matters because a model could announce the right rows and
// still hold the wrong lines.
TEST(CarritoModelo, CadaCambioAnunciaSoloLasFilasQueToca) {
    const auto A = linea("A"), B = linea("B"), C = linea("C"), D = linea("D");
    auto B2 = linea("B", "2");
    struct Caso {
        const char* nombre;
        std::vector<LineaCarritoVista> antes;
        std::vector<LineaCarritoVista> despues;
        std::vector<QStringList> promos_despues;
        std::vector<std::string> anunciado;  // rows: row r holds line n - 1 - r
    };
    const Caso casos[] = {
        {"a scan adds the new top row", {A, B}, {A, B, C}, {}, {"+0-0"}},
        {"the first line of a cart", {}, {A}, {}, {"+0-0"}},
        {"a removal in the middle", {A, B, C}, {A, C}, {}, {"-1-1"}},
        {"the first line removed", {A, B, C}, {B, C}, {}, {"-2-2"}},
        {"the newest line removed", {A, B, C}, {A, B}, {}, {"-0-0"}},
        {"a quantity changed", {A, B, C}, {A, B2, C}, {}, {"~1-1"}},
        {"the same lines again", {A, B, C}, {A, B, C}, {}, {}},
        {"a promotion reaching one line", {A, B, C}, {A, B, C}, {{}, {QStringLiteral("2x1")}}, {"~1-1"}},
        {"the cart emptied", {A, B}, {}, {}, {"-0-1"}},
        {"another tab's cart", {A, B}, {C, D, A}, {}, {"+0-0", "~1-1", "~0-0"}},
    };
    for (const Caso& c : casos) {
        CarritoModelo m;
        m.actualizar(c.antes, {});
        Anuncios anuncios(m);
        m.actualizar(c.despues, c.promos_despues);
        EXPECT_EQ(anuncios.todos(), c.anunciado) << c.nombre;
        // Must stop the test on a mismatch: with more rows than lines, the unsigned subtraction
        // below would wrap and index out of range.
        ASSERT_EQ(m.rowCount(), static_cast<int>(c.despues.size())) << c.nombre;
        for (int fila = 0; fila < m.rowCount(); ++fila) {
            const auto& esperada = c.despues[c.despues.size() - 1 - static_cast<std::size_t>(fila)];
            EXPECT_EQ(m.index(fila, CarritoModelo::COL_CODIGO).data().toString(), esperada.codigo) << c.nombre;
            EXPECT_EQ(m.index(fila, CarritoModelo::COL_CANTIDAD).data(Qt::EditRole).toString(), esperada.cantidad)
                << c.nombre;
        }
    }
}

TEST(CarritoModelo, LosImpuestosDeUnaLineaAnuncianSuFilaUnaVez) {
    CarritoModelo m;
    m.actualizar({linea("A"), linea("B"), linea("C")}, {});
    Anuncios anuncios(m);
    for (int vez = 0; vez < 2; ++vez) m.fijar_impuestos(0, QStringLiteral("$ 82,64"), QStringLiteral("IVA 21%: $ 17,36"));
    ASSERT_EQ(anuncios.cambiadas.size(), 1);
    // One signal spans the tax column through the subtotal column, since the subtotal's tooltip is
    // built from the same texts.
    EXPECT_EQ(anuncios.cambiadas[0][0].toModelIndex(), m.index(2, CarritoModelo::COL_IMPUESTOS));
    EXPECT_EQ(anuncios.cambiadas[0][1].toModelIndex(), m.index(2, CarritoModelo::COL_SUBTOTAL));
    EXPECT_EQ(m.index(2, CarritoModelo::COL_SUBTOTAL).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Neto: $ 82,64\nIVA 21%: $ 17,36\n\nDoble clic para fijar el subtotal y recalcular la cantidad"));

    // A line that changes loses its tax texts until they are given again.
    m.actualizar({linea("A", "3"), linea("B"), linea("C")}, {});
    // Only the fixed hint is left, without the blank line that separated it from the taxes.
    EXPECT_EQ(m.index(2, CarritoModelo::COL_SUBTOTAL).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Doble clic para fijar el subtotal y recalcular la cantidad"));
    // The net amount has to be an invalid QVariant, so a reader of this role can tell "not given"
    // from an empty text.
    EXPECT_FALSE(m.index(2, CarritoModelo::COL_IMPUESTOS).data(CarritoModelo::ROL_NETO).isValid());
}

class CarritoEnPantalla : public ::testing::Test {
protected:
    CarritoEnPantalla() {
        v.resize(1280, 800);
        v.show();
        QApplication::setActiveWindow(&v);
        // ASSERT macros cannot be used in a constructor, so a window that fails to activate is
        // recorded as a failure and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
    }
    // Returns the bare pointers, quantity cell first and removal cell second, so comparing two
    // results compares the identity of the widgets and not what they show.
    std::vector<QWidget*> widgets_de_fila(int fila) const {
        return {v.carrito_tabla->widget_celda(fila, VentaView::COL_CANTIDAD),
                v.carrito_tabla->widget_celda(fila, VentaView::COL_ELIMINAR)};
    }
    VentaView v;
};

TEST_F(CarritoEnPantalla, UnEscaneoCreaSoloLosWidgetsDeSuFilaYLaAnimacionNoSeReinicia) {
    std::vector<LineaCarritoVista> lineas = {linea("A"), linea("B")};
    v.refrescar_carrito(lineas, QStringLiteral("$ 200,00"));
    // With two lines, A is on row 1 and B on row 0. Each later insertion pushes them one row down.
    const auto fila_a = widgets_de_fila(1);
    const auto fila_b = widgets_de_fila(0);
    ASSERT_NE(fila_a[0], nullptr);
    ASSERT_NE(fila_a[1], nullptr);
    auto* animacion = v.carrito_tabla->findChild<QMovie*>();
    ASSERT_NE(animacion, nullptr);
    // Starts once the cart has lines, so whatever the picture did while the cart was empty is not
    // counted.
    QSignalSpy estados(animacion, &QMovie::stateChanged);

    lineas.push_back(linea("C"));
    v.refrescar_carrito(lineas, QStringLiteral("$ 300,00"));
    lineas[2].cantidad = QStringLiteral("2");
    v.refrescar_carrito(lineas, QStringLiteral("$ 400,00"));
    EXPECT_EQ(widgets_de_fila(2), fila_a) << "the rows already there keep their widgets";
    EXPECT_EQ(widgets_de_fila(1), fila_b);
    // The search covers hidden children too, so three steppers for three lines also means that
    // none was made and put aside.
    EXPECT_EQ(v.carrito_tabla->findChildren<_StepperCantidad*>().size(), 3);
    EXPECT_EQ(qobject_cast<_StepperCantidad*>(widgets_de_fila(0)[0])->texto(), QStringLiteral("2"));
    EXPECT_EQ(estados.size(), 0) << "no start and stop of the empty-cart picture on a refresh";

    // The widgets of a row speak of the line they show, also after rows above them came.
    QSignalSpy eliminadas(&v, &VentaView::solicitar_eliminar_item);
    qobject_cast<QPushButton*>(fila_a[1]->findChild<QPushButton*>())->click();
    ASSERT_EQ(eliminadas.size(), 1);
    EXPECT_EQ(eliminadas[0][0].toInt(), 0);

    v.refrescar_carrito({}, QStringLiteral("$ 0,00"));
    EXPECT_TRUE(v.carrito_tabla->animacion_activa());
    // Emptying the cart starts the picture with exactly one change of state, the first since the
    // spy began.
    EXPECT_EQ(estados.size(), 1);
}

TEST_F(CarritoEnPantalla, LosWidgetsDeUnCarritoCobradoSirvenAlSiguienteYHablanDeSuNuevaLinea) {
    v.establecer_permisos_edicion(true, true);
    v.refrescar_carrito({linea("A", "3"), linea("B", "5")}, QStringLiteral("$ 800,00"));
    // Both steppers are kept because the test does not fix which of them the next cart gets.
    const std::vector<QWidget*> viejos = {widgets_de_fila(0)[0], widgets_de_fila(1)[0]};
    auto* precio_viejo = qobject_cast<QLineEdit*>(v.carrito_tabla->widget_celda(0, VentaView::COL_PRECIO));
    ASSERT_NE(precio_viejo, nullptr);
    precio_viejo->setText(QStringLiteral("tipeado sin confirmar"));
    // Has to follow setText, which clears the modified flag. Together they leave the field as if
    // someone had typed and walked away.
    precio_viejo->setModified(true);
    v.refrescar_carrito({}, QStringLiteral("$ 0,00"));

    // Quantity editing off now: the reused widgets take the new line's texts and the new rule.
    v.establecer_permisos_edicion(false, true);
    // The permission changed while no row existed, so the rule has to be applied when a kept
    // widget is taken up again, not just when permissions are set.
    v.refrescar_carrito({linea("C", "2")}, QStringLiteral("$ 200,00"));
    auto* stepper = qobject_cast<_StepperCantidad*>(widgets_de_fila(0)[0]);
    ASSERT_NE(stepper, nullptr);
    EXPECT_NE(std::find(viejos.begin(), viejos.end(), stepper), viejos.end()) << "no new stepper for the new row";
    EXPECT_TRUE(stepper->isVisible());
    EXPECT_EQ(stepper->texto(), QStringLiteral("2"));
    EXPECT_TRUE(stepper->campo()->isReadOnly());
    EXPECT_FALSE(stepper->boton_mas()->isEnabled());
    auto* precio = qobject_cast<QLineEdit*>(v.carrito_tabla->widget_celda(0, VentaView::COL_PRECIO));
    ASSERT_NE(precio, nullptr);
    EXPECT_EQ(precio->text(), QStringLiteral("$ 100,00"));
    EXPECT_FALSE(precio->isModified());
    int visibles = 0;
    for (auto* s : v.carrito_tabla->findChildren<_StepperCantidad*>()) visibles += s->isVisible() ? 1 : 0;
    EXPECT_EQ(visibles, 1) << "the widgets kept for reuse stay hidden";

    // They speak of the row they stand on now, and only of it.
    v.establecer_permisos_edicion(true, true);
    // C moves to row 1 and D takes row 0, so row and line differ for both and a mix-up of the two
    // shows.
    v.refrescar_carrito({linea("C", "2"), linea("D")}, QStringLiteral("$ 300,00"));
    QSignalSpy cantidades(&v, &VentaView::cantidad_editada);
    QSignalSpy eliminadas(&v, &VentaView::solicitar_eliminar_item);
    qobject_cast<_StepperCantidad*>(widgets_de_fila(1)[0])->boton_mas()->click();
    widgets_de_fila(0)[1]->findChild<QPushButton*>()->click();
    ASSERT_EQ(cantidades.size(), 1);
    EXPECT_EQ(cantidades[0][0].toInt(), 0);
    EXPECT_EQ(cantidades[0][1].toString(), QStringLiteral("3"));
    ASSERT_EQ(eliminadas.size(), 1);
    EXPECT_EQ(eliminadas[0][0].toInt(), 1);
}

// The remembered sizes are those the plain painter measures, for every text, width and font,
// and a new look of the view measures again.
TEST(DelegadoMedidaRecordada, MideComoElPintorComunYVuelveAMedirConOtroEstilo) {
    QTableView vista;
    QStandardItemModel modelo(3, 1);
    modelo.setItem(0, 0, new QStandardItem(QStringLiteral("corto")));
    modelo.setItem(1, 0, new QStandardItem(QStringLiteral("un texto bastante más largo que parte en renglones")));
    modelo.setItem(2, 0, new QStandardItem(QStringLiteral("corto")));
    // Same text as row 0 in another font, so sizes remembered by text alone would give this row
    // the wrong one.
    modelo.item(2, 0)->setFont(_fuente_mono(16, true));
    vista.setModel(&modelo);
    auto* recordada = new DelegadoMedidaRecordada(&vista);
    QStyledItemDelegate comun;
    vista.setItemDelegate(recordada);
    vista.show();
    // Asks both delegates with equal options. The width travels in the rectangle and wrapping
    // makes the height depend on it; the widget is set so that the view's style, and later its
    // style sheet, takes part in the measure.
    const auto medir = [&](const QStyledItemDelegate& d, int fila, int ancho) {
        QStyleOptionViewItem opcion;
        opcion.initFrom(&vista);
        opcion.widget = &vista;
        opcion.features |= QStyleOptionViewItem::WrapText;
        opcion.rect = QRect(0, 0, ancho, 30);
        return d.sizeHint(opcion, modelo.index(fila, 0));
    };
    // The first round can fill the memory and the second can answer from it; both must agree with
    // the plain delegate.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        for (int fila = 0; fila < 3; ++fila) {
            for (int ancho : {60, 400}) {
                EXPECT_EQ(medir(*recordada, fila, ancho), medir(comun, fila, ancho)) << fila << " " << ancho;
            }
        }
    }
    const QSize antes = medir(*recordada, 0, 400);
    vista.setStyleSheet(QStringLiteral("QTableView::item { padding: 20px; }"));
    EXPECT_EQ(medir(*recordada, 0, 400), medir(comun, 0, 400));
    // Proves that the padding really changed the height, so the comparison above was made against
    // a new size and not the old one.
    EXPECT_GT(medir(*recordada, 0, 400).height(), antes.height());
}

}  // namespace
}  // namespace varnel
