/*
 * Checks the stock count tab with 5000 products, where input fields exist only for rows near the
 * visible area. The test types counts in the first and last rows, scrolls and searches so those
 * rows leave the screen, and confirms that the counts are still reported and the field is refilled
 * on return. Clearing the count must then empty the batch, the field and the difference.
 */
#include "ui/views/catalogo/stock_view.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "ui/widgets/lista_perezosa.h"

namespace varnel {
namespace {

// Odd indexes are sold by weight, so row 0 takes whole units and row 4999 takes decimals. Each
// product has a system stock of 5, the base for the differences.
std::vector<FilaInventario> filas(int n) {
    std::vector<FilaInventario> r;
    for (int i = 0; i < n; ++i) {
        FilaInventario f;
        f.producto_id = i + 1;
        f.codigo = QString::number(i + 1);
        f.nombre = QStringLiteral("Producto %1").arg(i + 1, 5, 10, QLatin1Char('0'));
        f.unidad = QStringLiteral("Unidad");
        f.sistema = Decimal(5);
        f.sistema_texto = QStringLiteral("5");
        f.es_pesable = i % 2 == 1;
        f.unidad_medida = QStringLiteral("unidad");
        r.push_back(f);
    }
    return r;
}

QWidget* campo(const QTableView* t, int fila) {
    // Gives null when the row currently has no field, which the tests use to tell that it is off
    // screen.
    return t->indexWidget(t->model()->index(fila, StockView::COLUMNA_CONTADO));
}

QString diferencia(const QTableView* t, int fila) {
    return t->model()->index(fila, StockView::COLUMNA_DIFERENCIA).data().toString();
}

int campos(const QTableView* t) {
    int n = 0;
    for (int r = 0; r < t->model()->rowCount(); ++r) n += campo(t, r) != nullptr;
    return n;
}

// A catalogue-sized count: only the rows on screen carry a field, and a count typed in one stays
// in its row (and in the batch) while the row is scrolled away, hidden by the search or cleared.
TEST(StockViewTest, ElConteoTieneCamposSoloEnLasFilasALaVista) {
    StockView v;
    v.resize(1000, 700);
    v.pestanas()->setCurrentIndex(2);
    v.show();
    // The window must be on screen before filling, since the number of fields depends on which
    // rows are visible.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    v.poblar_inventario(filas(5000));
    QTableView* t = v.tabla_inventario();
    const int a_la_vista = campos(t);
    EXPECT_GT(a_la_vista, 0);
    EXPECT_LT(a_la_vista, 60);

    QLineEdit* primero = qobject_cast<QLineEdit*>(campo(t, 0));
    ASSERT_NE(primero, nullptr);
    QTest::keyClicks(primero, QStringLiteral("7.5"));
    EXPECT_FALSE(primero->text().contains(QLatin1Char('5'))) << "no decimals for a product sold by the unit";
    primero->setText(QStringLiteral("7"));
    // Counted minus system stock: 7 - 5 = +2.
    EXPECT_EQ(diferencia(t, 0), QStringLiteral("+2"));

    // The later ids come in on idle turns; here all at once.
    v.modelo_inventario()->completar();
    t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum());
    EXPECT_EQ(campo(t, 0), nullptr);
    auto* ultimo = qobject_cast<QLineEdit*>(campo(t, 4999));
    ASSERT_NE(ultimo, nullptr);
    QTest::keyClicks(ultimo, QStringLiteral("1.25"));
    // 1.25 - 5 = -3.75, shown with three decimals for a product sold by weight.
    EXPECT_EQ(diferencia(t, 4999), QStringLiteral("-3.750"));
    EXPECT_LT(campos(t), 60);

    // Names are padded to five digits, so this text matches only product 1. Product 5000 is
    // filtered out but must still appear in the batch.
    v.inventario_busqueda_input->setText(QStringLiteral("Producto 00001"));
    EXPECT_EQ(v.conteo_inventario(),
              (std::vector<std::pair<int64_t, QString>>{{1, QStringLiteral("7")}, {5000, QStringLiteral("1.25")}}));
    v.inventario_busqueda_input->clear();
    t->verticalScrollBar()->setValue(0);
    ASSERT_NE(campo(t, 0), nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(campo(t, 0))->text(), QStringLiteral("7"));

    v.limpiar_conteo_inventario();
    EXPECT_TRUE(v.conteo_inventario().empty());
    EXPECT_TRUE(qobject_cast<QLineEdit*>(campo(t, 0))->text().isEmpty());
    EXPECT_TRUE(diferencia(t, 0).isEmpty());
}

}  // namespace
}  // namespace varnel
