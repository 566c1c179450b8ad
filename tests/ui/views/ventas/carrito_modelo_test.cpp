#include "ui/views/ventas/carrito_modelo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/views/ventas/celdas_carrito.h"
#include "ui/views/ventas/venta_view.h"
#include "ui/widgets/tabla_carrito.h"

namespace varnel {
namespace {

LineaCarritoVista linea(const char* codigo, const char* cantidad = "1") {
    const QString c = QString::fromUtf8(codigo);
    return {QString::fromUtf8(cantidad), c, QStringLiteral("Nombre ") + c, QStringLiteral("$ 100,00"),
            QStringLiteral("$ 100,00")};
}

// The rows each signal of the model named, in order: "+first-last", "-first-last", "~first-last".
struct Anuncios {
    explicit Anuncios(CarritoModelo& m)
        : insertadas(&m, &QAbstractItemModel::rowsInserted),
          quitadas(&m, &QAbstractItemModel::rowsRemoved),
          cambiadas(&m, &QAbstractItemModel::dataChanged),
          reinicios(&m, &QAbstractItemModel::modelReset) {}

    std::vector<std::string> todos() const {
        std::vector<std::string> r;
        for (const auto& a : insertadas) r.push_back("+" + std::to_string(a[1].toInt()) + "-" + std::to_string(a[2].toInt()));
        for (const auto& a : quitadas) r.push_back("-" + std::to_string(a[1].toInt()) + "-" + std::to_string(a[2].toInt()));
        for (const auto& a : cambiadas) {
            r.push_back("~" + std::to_string(a[0].toModelIndex().row()) + "-" + std::to_string(a[1].toModelIndex().row()));
        }
        if (!reinicios.isEmpty()) r.push_back("reinicio");
        return r;
    }

    QSignalSpy insertadas, quitadas, cambiadas, reinicios;
};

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
    EXPECT_EQ(anuncios.cambiadas[0][0].toModelIndex(), m.index(2, CarritoModelo::COL_IMPUESTOS));
    EXPECT_EQ(anuncios.cambiadas[0][1].toModelIndex(), m.index(2, CarritoModelo::COL_SUBTOTAL));
    EXPECT_EQ(m.index(2, CarritoModelo::COL_SUBTOTAL).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Neto: $ 82,64\nIVA 21%: $ 17,36\n\nDoble clic para fijar el subtotal y recalcular la cantidad"));

    // A line that changes loses its tax texts until they are given again.
    m.actualizar({linea("A", "3"), linea("B"), linea("C")}, {});
    EXPECT_EQ(m.index(2, CarritoModelo::COL_SUBTOTAL).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Doble clic para fijar el subtotal y recalcular la cantidad"));
    EXPECT_FALSE(m.index(2, CarritoModelo::COL_IMPUESTOS).data(CarritoModelo::ROL_NETO).isValid());
}

class CarritoEnPantalla : public ::testing::Test {
protected:
    CarritoEnPantalla() {
        v.resize(1280, 800);
        v.show();
        QApplication::setActiveWindow(&v);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
    }
    std::vector<QWidget*> widgets_de_fila(int fila) const {
        return {v.carrito_tabla->widget_celda(fila, VentaView::COL_CANTIDAD),
                v.carrito_tabla->widget_celda(fila, VentaView::COL_ELIMINAR)};
    }
    VentaView v;
};

TEST_F(CarritoEnPantalla, UnEscaneoCreaSoloLosWidgetsDeSuFilaYLaAnimacionNoSeReinicia) {
    std::vector<LineaCarritoVista> lineas = {linea("A"), linea("B")};
    v.refrescar_carrito(lineas, QStringLiteral("$ 200,00"));
    const auto fila_a = widgets_de_fila(1);
    const auto fila_b = widgets_de_fila(0);
    ASSERT_NE(fila_a[0], nullptr);
    ASSERT_NE(fila_a[1], nullptr);
    auto* animacion = v.carrito_tabla->findChild<QMovie*>();
    ASSERT_NE(animacion, nullptr);
    QSignalSpy estados(animacion, &QMovie::stateChanged);

    lineas.push_back(linea("C"));
    v.refrescar_carrito(lineas, QStringLiteral("$ 300,00"));
    lineas[2].cantidad = QStringLiteral("2");
    v.refrescar_carrito(lineas, QStringLiteral("$ 400,00"));
    EXPECT_EQ(widgets_de_fila(2), fila_a) << "the rows already there keep their widgets";
    EXPECT_EQ(widgets_de_fila(1), fila_b);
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
    EXPECT_EQ(estados.size(), 1);
}

}  // namespace
}  // namespace varnel
