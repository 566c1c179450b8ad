/*
 * Drives the product catalogue view without a database: each test builds the view, acts on its
 * widgets and reads back signals, model cells or selection. File dialogs are answered from a
 * scripted message layer installed before the view, so a click on export, import or template
 * download uses the next queued reply and records what was asked. The other tests check fixed
 * captions, object names and columns, then how filters, search and row selection behave on a
 * filled list.
 */
#include "ui/views/catalogo/productos_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "support/mensajes_guionados.h"
#include "ui/widgets/lista_perezosa.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

TEST(ProductosView, DisposicionYGanchosDeEstilo) {
    ProductosView v;
    QStringList columnas;
    for (int c = 0; c < v.modelo()->columnCount(); ++c) columnas << v.modelo()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(columnas, (QStringList{"Código", "Nombre", "Unidad", "Precio", "Stock", "Estado", "Pedir (mozos)"}));
    EXPECT_TRUE(v.tabla()->isColumnHidden(ProductosView::COLUMNA_MOZOS));
    EXPECT_EQ(v.tabla()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(v.boton_nuevo()->objectName(), "BotonPrimario");
    EXPECT_EQ(v.boton_baja()->objectName(), "BotonPeligro");
    EXPECT_EQ(v.boton_importar()->objectName(), "BotonImportarExcel");
    EXPECT_EQ(v.boton_exportar()->objectName(), "BotonExportarExcel");
    EXPECT_EQ(v.total()->objectName(), "TotalFiltros");
    EXPECT_EQ(v.total()->text(), "0 productos");
    EXPECT_EQ(v.busqueda_input->placeholderText(), "Buscar producto, código o código de barras...");
    EXPECT_EQ(v.boton_importar()->menu()->actions().value(0)->text(), "Descargar plantilla");
}

TEST(ProductosView, LosArchivosSeEligenPorLaCapaDeMensajesYLlevanXlsx) {
    MensajesGuionadosInstalados m;
    ProductosView v;
    QSignalSpy plantilla(&v, &ProductosView::solicitar_descargar_plantilla);
    QSignalSpy exportar(&v, &ProductosView::solicitar_exportar_excel);
    QSignalSpy importar(&v, &ProductosView::solicitar_importar_excel);

    // Replies are used in queue order, one per click. The first path has no extension and comes
    // back as "/tmp/lista.xlsx"; the second already ends in ".XLSX" and keeps its case; the empty
    // reply stands for a cancelled dialog and emits nothing. Three clicks therefore give two
    // signals.
    m.guion.responder_archivo(QStringLiteral("/tmp/lista"));
    m.guion.responder_archivo(QStringLiteral("/tmp/LISTA.XLSX"));
    m.guion.responder_archivo(std::nullopt);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(v.boton_exportar(), Qt::LeftButton);
    ASSERT_EQ(exportar.size(), 2);
    EXPECT_EQ(exportar[0][0].toString(), "/tmp/lista.xlsx");
    EXPECT_EQ(exportar[1][0].toString(), "/tmp/LISTA.XLSX");
    EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::ARCHIVO_GUARDAR);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Exportar productos a Excel");
    EXPECT_EQ(m.guion.mostrados[0].extra, "productos.xlsx");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Excel (*.xlsx)");

    m.guion.responder_archivo(QStringLiteral("/tmp/plantilla.Xlsx"));
    v.boton_importar()->menu()->actions().value(0)->trigger();
    ASSERT_EQ(plantilla.size(), 1);
    EXPECT_EQ(plantilla[0][0].toString(), "/tmp/plantilla.Xlsx");
    EXPECT_EQ(m.guion.mostrados.back().titulo, "Descargar plantilla de importación");
    EXPECT_EQ(m.guion.mostrados.back().extra, "plantilla_productos.xlsx");

    // The first click is cancelled and the second gets a path, so two clicks yield a single import
    // signal. The final check on the script proves that each queued reply was used.
    m.guion.responder_archivo(std::nullopt);
    m.guion.responder_archivo(QStringLiteral("/tmp/stock.xlsx"));
    v.boton_importar()->click();
    v.boton_importar()->click();
    ASSERT_EQ(importar.size(), 1);
    EXPECT_EQ(importar[0][0].toString(), "/tmp/stock.xlsx");
    EXPECT_EQ(m.guion.mostrados.back().tipo, Tipo::ARCHIVO_ABRIR);
    EXPECT_EQ(m.guion.mostrados.back().titulo, "Importar productos desde Excel");
    EXPECT_TRUE(m.guion.guion_agotado());
}

TEST(ProductosView, RestablecerNoEmiteYSeleccionarCentraLaFila) {
    ProductosView v;
    v.establecer_opciones_filtros({{QVariant(), "Sin asignar"}, {QVariant::fromValue<qlonglong>(4), "Bebidas"}}, {}, {});
    // Index 0 is the entry with the null value, so index 1 picks "Bebidas" with id 4. Together
    // with the search text set below, it gives the reset something to clear.
    v.filtro_rubro()->menu_opciones()->actions().value(1)->trigger();
    std::vector<FilaProducto> filas;
    // Ids run from 1 while rows run from 0, so id 150 sits in row 149. Even ids carry the true
    // flag, which is why row 1 (id 2) reads "KG" in the unit column.
    for (int i = 1; i <= 200; ++i)
        filas.push_back({i, QString::number(i), QStringLiteral("P%1").arg(i), i % 2 == 0, "$ 1,00", Decimal(i), "1.00"});
    v.refrescar(filas, {0, 9}, {10, 49}, {50, 999999});
    v.busqueda_input->setText("algo");
    // The spies start only after the filter and the text were set, so they count just what the
    // reset itself emits.
    QSignalSpy filtros(&v, &ProductosView::filtros_cambiados);
    QSignalSpy buscar(&v, &ProductosView::buscar);
    v.restablecer_busqueda_y_filtros();
    EXPECT_TRUE(v.busqueda_input->text().isEmpty());
    EXPECT_TRUE(v.filtros_seleccionados().rubros.isEmpty());
    EXPECT_EQ(filtros.size() + buscar.size(), 0);
    EXPECT_EQ(v.modelo()->index(1, 2).data().toString(), "KG");
    EXPECT_TRUE(v.seleccionar_producto(150));
    EXPECT_EQ(v.tabla()->currentIndex().row(), 149);
    EXPECT_EQ(v.id_seleccionado(), 150);
    EXPECT_FALSE(v.seleccionar_producto(999));
}

}  // namespace
}  // namespace varnel
