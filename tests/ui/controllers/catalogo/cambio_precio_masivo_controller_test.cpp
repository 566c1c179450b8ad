/*
 * Drives the bulk price-change page through its widgets and checks the tables, counters, totals
 * and boxes it shows, along with what ends up stored. A test saves its products first and then
 * calls construir, which builds the view, puts the controller on top of it and enters the page.
 * From there typed values, radio buttons, chips and menu entries set the criteria, and results are
 * read back as display texts. The controller's ejecutar_* hooks replace the modal dialogs, boxes
 * are collected by the inherited script and read through cajas(), and leido fetches a product
 * again to tell a save from a repaint.
 */
#include "ui/controllers/catalogo/cambio_precio_masivo_controller.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "ui/controllers/catalogo/precios_ui_fixture.h"
#include "ui/views/catalogo/cambio_precio_masivo_view.h"
#include "ui/views/catalogo/editar_precio_producto_dialog.h"
#include "ui/views/catalogo/historial_cambios_masivos_dialog.h"
#include "ui/views/catalogo/precios_masivos_preview_dialog.h"
#include "ui/widgets/filtro_multiple_boton.h"

namespace varnel {
namespace {

class CambioPrecioMasivoControllerTest : public pruebas::PreciosUiTest {
protected:
    // Can be called again inside a test to change the user: the new view starts from its defaults,
    // while the preview counter, the stored data and the recorded boxes carry over.
    void construir(const Usuario& quien) {
        vista = std::make_unique<CambioPrecioMasivoView>();
        vista->resize(1300, 900);
        controlador = std::make_unique<CambioPrecioMasivoController>(*vista, precio_masivo, catalogo, proveedor_service,
                                                                     caja_service, usuarios, producto_service,
                                                                     productos, quien, 3);
        // Stands in for running the preview modally. It keeps the row count while the dialog still
        // exists and answers with confirmar_preview, read at click time, so a test can accept one
        // click and cancel another.
        controlador->ejecutar_preview = [this](PreciosMasivosPreviewDialog& d) {
            ++previews;
            filas_preview = d.tabla()->rowCount();
            return confirmar_preview;
        };
        controlador->restablecer();  // the page's entry
    }

    // Rows come in the order displayed, so a comparison also checks the sorting. The cells of
    // column c must hold an item, as item() gives null for an unset one.
    static QStringList columna(const QTableWidget* t, int c) {
        QStringList r;
        for (int f = 0; f < t->rowCount(); ++f) r << t->item(f, c)->text();
        return r;
    }

    // Position 0 is the products affected, 2 those that fall and 3 those left unchanged: three
    // products lowered by 5 % read 3, 0, 3, 0.
    QStringList conteos() const {
        QStringList r;
        for (int i = 0; i < 4; ++i) r << vista->conteo(i)->text();
        return r;
    }

    // Position 0 sums the current prices, 1 the new ones, and 2 is the difference with its
    // percentage.
    QStringList totales() const {
        QStringList r;
        for (int i = 0; i < 3; ++i) r << vista->total(i)->text();
        return r;
    }

    // Types as a user would, so the field passes through empty and, for "10", through "1" before
    // it holds the final value. The page has to cope with those partial values.
    void escribir_valor(const QString& texto) {
        vista->valor()->selectAll();
        QTest::keyClick(vista->valor(), Qt::Key_Backspace);
        QTest::keyClicks(vista->valor(), texto);
    }

    // Emitting aboutToShow first lets the page update the entries as it would when the menu opens,
    // so isEnabled() is current. The result is null when no entry has exactly that text; the tests
    // use it without checking, so they must name an existing entry.
    QAction* entrada(const QString& texto) const {
        emit vista->menu_filtros()->aboutToShow();
        for (QAction* a : vista->menu_filtros()->actions())
            if (a->text() == texto) return a;
        return nullptr;
    }

    // Declared before the controller built on it: members are destroyed in reverse order, so the
    // controller goes while its view still exists.
    std::unique_ptr<CambioPrecioMasivoView> vista;
    std::unique_ptr<CambioPrecioMasivoController> controlador;
    int previews = 0;
    // -1 tells "no preview has run" from a preview without rows.
    int filas_preview = -1;
    bool confirmar_preview = true;
};

TEST_F(CambioPrecioMasivoControllerTest, EscribirRecalculaConResumenInformacionYEstadoVacio) {
    const Rubro almacen = catalogo.crear_rubro(admin, "Almacén");
    const Rubro fideos = catalogo.crear_rubro(admin, "Fideos", almacen.id);
    const Marca arcor = catalogo.crear_marca(admin, "Arcor");
    guardar("1", "Yerba", "100", "150", almacen.id, arcor.id);
    // A 5 % cut takes 100 to 95, exactly the cost, which is the edge of the "inferior o igual"
    // warning.
    guardar("2", "Tallarines", "95", "100", fideos.id);
    // A cost of 0 stays 0 under a percentage, so this product drops out when costs are compared.
    guardar("3", "Sal", "0", "50");
    construir(gerente);

    EXPECT_EQ(vista->subtitulo()->text(), "Punto de venta 3");
    EXPECT_EQ(vista->contexto()->text(), "Usuario: Nombre de gerente   |   caja cerrada");
    EXPECT_EQ(columna(vista->tabla_afectados(), 0), (QStringList{"1", "2", "3"}));
    // The family column shows the root: Tallarines is in Fideos, whose parent is Almacén. A
    // product without family gets a dash.
    EXPECT_EQ(columna(vista->tabla_afectados(), 2), (QStringList{"Almacén", "Almacén", "—"}));
    EXPECT_EQ(columna(vista->tabla_afectados(), 4), (QStringList{"$ 150,00", "$ 100,00", "$ 50,00"}));
    EXPECT_EQ(vista->tabla_preview()->rowCount(), 0);
    // The value is still 0, so the three products match the criteria but none would change; that
    // is why the preview is empty and the apply button disabled.
    EXPECT_EQ(conteos(), (QStringList{"3", "0", "0", "3"}));
    EXPECT_FALSE(vista->boton_aplicar()->isEnabled());
    EXPECT_EQ(vista->afectados_label()->text(), "Mostrando 3 productos que serán afectados");
    EXPECT_EQ(vista->informacion(), (QStringList{"Configurá los criterios para ver el impacto del cambio."}));

    // -5 % rises nothing: every product falls, one to its cost (warning), one with cost 0 (none).
    escribir_valor("-5");
    EXPECT_EQ(columna(vista->tabla_preview(), 0), (QStringList{"Yerba", "Tallarines", "Sal"}));
    EXPECT_EQ(columna(vista->tabla_preview(), 2), (QStringList{"$ 142,50", "$ 95,00", "$ 47,50"}));
    EXPECT_EQ(columna(vista->tabla_preview(), 3), (QStringList{"- $ 7,50", "- $ 5,00", "- $ 2,50"}));
    EXPECT_EQ(columna(vista->tabla_preview(), 4), (QStringList{"- 5,00%", "- 5,00%", "- 5,00%"}));
    EXPECT_EQ(vista->tabla_preview()->item(0, 2)->foreground().color(), QColor("#16a34a"));
    EXPECT_EQ(conteos(), (QStringList{"3", "0", "3", "0"}));
    // 142.50 + 95 + 47.50 = 285, which is 15 less than 300, and 15 / 300 is 5 %.
    EXPECT_EQ(totales(), (QStringList{"$ 300,00", "$ 285,00", "$ -15,00  (-5,00%)"}));
    // The one product warned about is Tallarines, at 95 against a cost of 95. Yerba keeps 142.50
    // over a cost of 100.
    EXPECT_EQ(vista->informacion(),
              (QStringList{"El cambio se aplicará únicamente a los 3 productos que cambian de precio.",
                           "1 producto quedaría con precio de venta inferior o igual a su costo.",
                           "Los precios de la lista «Lista General» serán modificados."}));
    EXPECT_TRUE(vista->boton_aplicar()->isEnabled());

    // Costs compared: no warning, the cost as the compared price.
    vista->radio_costo()->setChecked(true);
    escribir_valor("10,5");
    EXPECT_EQ(columna(vista->tabla_preview(), 0), (QStringList{"Yerba", "Tallarines"}));
    // 100 × 1.105 = 110.50, and 95 × 1.105 = 104.975, rounded to 104.98.
    EXPECT_EQ(columna(vista->tabla_preview(), 2), (QStringList{"$ 110,50", "$ 104,98"}));
    EXPECT_EQ(vista->informacion().size(), 2);
    // The costs go from 195 to 215.48, and 20.48 / 195 is 10.50 % once rounded. Sal is part of the
    // sum with its 0.
    EXPECT_EQ(totales()[2], "+$ 20,48  (+10,50%)");

    // Both prices on a product with sale 0 and cost 100: listed in the preview, counted unchanged.
    vista->radio_ambos()->setChecked(true);
    // Saved with the page already open, so it shows up through the recalculation that the next
    // criteria changes set off.
    guardar("4", "Salvado", "100", "0");
    vista->busqueda()->setText("salvado");
    escribir_valor("10");
    EXPECT_EQ(columna(vista->tabla_preview(), 0), (QStringList{"Salvado"}));
    // With both prices selected the row compares the sale price, and 0 plus 10 % is still 0,
    // although the cost would go from 100 to 110.
    EXPECT_EQ(columna(vista->tabla_preview(), 3), (QStringList{"+ $ 0,00"}));
    EXPECT_EQ(columna(vista->tabla_preview(), 4), (QStringList{"+ 0,00%"}));
    EXPECT_EQ(conteos(), (QStringList{"1", "0", "0", "1"}));
    EXPECT_FALSE(vista->boton_aplicar()->isEnabled());
    vista->busqueda()->clear();

    // An unreadable value counts as 0.
    escribir_valor("abc");
    EXPECT_EQ(vista->tabla_preview()->rowCount(), 0);

    // "Familia" with nothing ticked: the empty state, no box; ticking a family lists its tree.
    vista->aplicar_a()->setCurrentIndex(1);
    EXPECT_EQ(vista->tabla_afectados()->rowCount(), 0);
    EXPECT_EQ(vista->afectados_label()->text(), "Ningún producto coincide con los criterios actuales");
    EXPECT_EQ(conteos(), (QStringList{"0", "0", "0", "0"}));
    // A base of 0 gives a percentage of 0 instead of a division, and a zero difference carries the
    // plus sign.
    EXPECT_EQ(totales(), (QStringList{"$ 0,00", "$ 0,00", "+$ 0,00  (+0,00%)"}));
    EXPECT_FALSE(vista->boton_aplicar()->isEnabled());
    EXPECT_TRUE(guion.mostrados.empty());
    QStringList familias;
    for (QAction* a : vista->valor_filtro()->menu_opciones()->actions()) familias << a->text();
    // Only the root is offered; Fideos is reached through Almacén.
    EXPECT_EQ(familias, (QStringList{"Almacén"}));
    vista->valor_filtro()->menu_opciones()->actions()[0]->trigger();
    // Tallarines comes in through the child family, while Sal and Salvado have no family and drop
    // out.
    EXPECT_EQ(columna(vista->tabla_afectados(), 0), (QStringList{"1", "2"}));
    // F5 empties the ticks: the empty state again.
    controlador->recargar();
    EXPECT_EQ(vista->tabla_afectados()->rowCount(), 0);
    EXPECT_TRUE(guion.mostrados.empty());
}

TEST_F(CambioPrecioMasivoControllerTest, ChipsUnoPorTipoYOrdenDelUsuarioTrasCadaRecalculo) {
    const Marca arcor = catalogo.crear_marca(admin, "Arcor");
    catalogo.crear_marca(admin, "Baggio");
    guardar("1", "Yerba", "100", "300", std::nullopt, arcor.id);
    guardar("2", "Arroz", "100", "100");
    guardar("3", "Cacao", "100", "200", std::nullopt, arcor.id);
    construir(gerente);

    // Sale prices 300, 200 and 100 give codes 1, 3, 2. That differs from the order of saving, so a
    // refill that lost the user's sort would be noticed.
    vista->tabla_afectados()->sortByColumn(4, Qt::DescendingOrder);
    EXPECT_EQ(columna(vista->tabla_afectados(), 0), (QStringList{"1", "3", "2"}));
    escribir_valor("1");
    EXPECT_EQ(columna(vista->tabla_afectados(), 0), (QStringList{"1", "3", "2"}));

    entrada("Marca")->trigger();
    ASSERT_EQ(vista->chips().size(), 1);
    // A new chip starts on the first brand and filters at once: Yerba and Cacao are Arcor, Arroz
    // has no brand.
    EXPECT_EQ(vista->chips()[0]->lista()->currentText(), "Arcor");
    // The entry stays disabled as long as its chip exists, which is what keeps a type from being
    // added twice.
    EXPECT_FALSE(entrada("Marca")->isEnabled());
    EXPECT_EQ(columna(vista->tabla_afectados(), 0), (QStringList{"1", "3"}));
    // Index 1 is Baggio, a brand that no product here carries.
    vista->chips()[0]->lista()->setCurrentIndex(1);
    EXPECT_EQ(vista->tabla_afectados()->rowCount(), 0);
    entrada("Lista de precios")->trigger();
    ASSERT_EQ(vista->chips().size(), 2);
    EXPECT_EQ(vista->chips()[1]->lista()->currentText(), "Lista General");
    entrada("Con compras recientes")->trigger();
    EXPECT_EQ(vista->chips()[2]->dias()->value(), 30);
    EXPECT_EQ(vista->chips()[2]->dias()->suffix(), " días");
    const FiltrosPrecio f = vista->filtros();
    EXPECT_TRUE(f.solo_con_compras_recientes);
    // The "Lista General" chip is visible but leaves the list id empty, so it does not narrow the
    // criteria.
    EXPECT_FALSE(f.lista_precio_id.has_value());

    vista->chips()[0]->cerrar()->click();
    EXPECT_TRUE(entrada("Marca")->isEnabled());
    EXPECT_EQ(vista->chips().size(), 2);

    vista->limpiar_filtros()->click();
    EXPECT_TRUE(vista->chips().isEmpty());
    EXPECT_EQ(vista->valor()->text(), "0");
    // Clearing drops the chips and sets the value back to 0, but the sort chosen by the user
    // survives.
    EXPECT_EQ(columna(vista->tabla_afectados(), 0), (QStringList{"1", "3", "2"}));
    EXPECT_TRUE(guion.mostrados.empty());
}

TEST_F(CambioPrecioMasivoControllerTest, AplicarConYSinPrevisualizacionYLaEdicionRapida) {
    const Producto yerba = guardar("1", "Yerba", "100", "200");
    const Producto sal = guardar("2", "Sal", "10", "20");
    construir(gerente);

    // Nothing would change: the information box.
    vista->boton_aplicar()->setEnabled(true);
    vista->boton_aplicar()->click();
    ASSERT_EQ(cajas().size(), 1u);
    EXPECT_EQ(cajas()[0], (std::pair<QString, QString>{
                              "Sin cambios", "No hay productos que cumplan los criterios y vayan a cambiar de precio."}));

    escribir_valor("10");
    confirmar_preview = false;
    vista->boton_aplicar()->click();
    // Exactly 1, so the earlier "Sin cambios" click stopped before the preview.
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(filas_preview, 2);
    EXPECT_EQ(leido(yerba).precio_venta, Dinero("200"));

    confirmar_preview = true;
    vista->boton_aplicar()->click();
    // 200 × 1.10 = 220; Sal goes from 20 to 22 in the same batch.
    EXPECT_EQ(leido(yerba).precio_venta, Dinero("220"));
    EXPECT_EQ(cajas().back(), (std::pair<QString, QString>{"Precios actualizados", "Se actualizaron 2 producto(s)."}));
    // The criteria stay: the same change again, on the new prices; unticked, applied at once.
    EXPECT_EQ(vista->valor()->text(), "10");
    // Column 1 holds the current prices, already the updated ones, so the next 10 % leads to 242
    // and 24.20.
    EXPECT_EQ(columna(vista->tabla_preview(), 1), (QStringList{"$ 220,00", "$ 22,00"}));
    vista->previsualizar()->setChecked(false);
    vista->boton_aplicar()->click();
    // Still 2: this last application was saved without asking.
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(leido(yerba).precio_venta, Dinero("242"));
    // Neither the click without changes nor the cancelled preview left a batch behind.
    EXPECT_EQ(precio_masivo.listar_historial_lotes(gerente).size(), 2u);

    // A refused application changes nothing and keeps the criteria.
    const size_t antes = cajas().size();
    construir(sin_permiso);
    vista->boton_aplicar()->setEnabled(true);
    vista->boton_aplicar()->click();
    ASSERT_EQ(cajas().size(), antes + 1);
    EXPECT_EQ(cajas().back().first, "No se pudo calcular la previsualización");

    // The quick edit from a double click on the products table.
    construir(gerente);
    // Only the cost is edited. The sale price must keep the 24.20 left by the two raises instead
    // of following the margin.
    controlador->ejecutar_editar = [](EditarPrecioProductoDialog& d) {
        d.campo_costo()->setText("12");
        return true;
    };
    // The row is looked up by code because it depends on how the table is sorted.
    const int fila = columna(vista->tabla_afectados(), 0).indexOf("2");
    emit vista->tabla_afectados()->cellDoubleClicked(fila, 1);
    EXPECT_EQ(leido(sal).precio_costo, Dinero("12"));
    EXPECT_EQ(leido(sal).precio_venta, Dinero("24.20"));
    EXPECT_EQ(columna(vista->tabla_afectados(), 3), (QStringList{"$ 100,00", "$ 12,00"}));
}

TEST_F(CambioPrecioMasivoControllerTest, DialogosDePrevisualizacionEHistorial) {
    const Producto yerba = guardar("1", "Yerba", "100", "0");
    guardar("2", "Sal", "1000", "1234.5");
    construir(gerente);
    vista->radio_costo()->setChecked(true);
    escribir_valor("10");
    // Built straight from a service result with the page's own criteria, so its contents can be
    // read without running it modally.
    PreciosMasivosPreviewDialog d(precio_masivo.previsualizar(gerente, vista->filtros(), vista->modificacion()));
    EXPECT_EQ(d.windowTitle(), "Previsualización de cambios de precio");
    EXPECT_EQ(d.resumen()->text(), "2 de 2 producto(s) van a cambiar de precio.");
    // Prices here use a decimal point, unlike the decimal comma on the page. Columns 2 and 3 are
    // the sale price before and after, equal because only the cost moves.
    EXPECT_EQ(columna(d.tabla(), 2), (QStringList{"$ 0.00", "$ 1,234.50"}));
    EXPECT_EQ(columna(d.tabla(), 3), (QStringList{"$ 0.00", "$ 1,234.50"}));
    // No percentage can be taken over a sale price of 0, hence the dash.
    EXPECT_EQ(columna(d.tabla(), 4), (QStringList{"—", "+0.00%"}));
    EXPECT_EQ(columna(d.tabla(), 5), (QStringList{"110.00", "1100.00"}));
    EXPECT_EQ(d.tabla()->item(0, 3)->background().color(), QColor("#f0fdf4"));

    // History: none yet; then one batch with a product changed twice, "Venta" first.
    HistorialCambiosMasivosDialog vacio(precio_masivo, gerente, usuarios);
    EXPECT_EQ(vacio.titulo_detalle()->text(), "Todavía no se hicieron cambios masivos de precio.");
    EXPECT_EQ(vacio.lotes()->count(), 0);
    Producto p = leido(yerba);
    // A sale price of 0 would not move under a percentage. At 50 both prices change, 50 to 55 and
    // 100 to 110, so one product yields two entries.
    p.precio_venta = Dinero("50");
    productos.guardar(p);
    ctx->commit();
    ModificacionPrecio ambos;
    ambos.que_precio = QuePrecio::AMBOS;
    ambos.valor = Decimal(10);
    FiltrosPrecio solo_yerba;
    solo_yerba.busqueda = "yerba";
    precio_masivo.aplicar(gerente, solo_yerba, ambos);
    HistorialCambiosMasivosDialog h(precio_masivo, gerente, usuarios);
    ASSERT_EQ(h.lotes()->count(), 1);
    EXPECT_TRUE(h.lotes()->item(0)->text().endsWith("\n2 cambio(s) · Nombre de gerente"));
    EXPECT_EQ(h.titulo_detalle()->text(), "2 cambio(s) en este lote");
    EXPECT_EQ(columna(h.detalle(), 2), (QStringList{"Venta", "Costo"}));
    EXPECT_EQ(columna(h.detalle(), 3), (QStringList{"$ 50,00", "$ 100,00"}));
    EXPECT_EQ(columna(h.detalle(), 4), (QStringList{"$ 55,00", "$ 110,00"}));

    // Made by a user deactivated later: "Usuario #id". A refusal is shown and leaves it empty.
    Usuario g = *usuarios.obtener_por_id(*gerente.id);
    g.activo = false;
    usuarios.guardar(g);
    ctx->commit();
    HistorialCambiosMasivosDialog baja(precio_masivo, gerente, usuarios);
    EXPECT_TRUE(baja.lotes()->item(0)->text().endsWith(QStringLiteral("· Usuario #%1").arg(*gerente.id)));
    HistorialCambiosMasivosDialog rechazado(precio_masivo, sin_permiso, usuarios);
    EXPECT_EQ(rechazado.lotes()->count(), 0);
    EXPECT_EQ(rechazado.detalle()->rowCount(), 0);
    // The first box of this test: opening the empty history and the filled ones showed none.
    ASSERT_EQ(cajas().size(), 1u);
    EXPECT_EQ(cajas()[0].second,
              QString::fromStdString(Autorizador::mensaje_rechazo(permisos::PRODUCTOS_MODIFICAR_PRECIOS_MASIVO)));

    // From the screen: the seam runs it modally.
    int historiales = 0;
    // The counter is captured by reference, so this hook is usable only while the test body runs.
    controlador->ejecutar_historial = [&](HistorialCambiosMasivosDialog& dialogo) {
        ++historiales;
        EXPECT_EQ(dialogo.lotes()->count(), 1);
    };
    vista->boton_historial()->click();
    EXPECT_EQ(historiales, 1);
}

TEST_F(CambioPrecioMasivoControllerTest, EscVuelveUnaVezYEscEnLaBusquedaLaLimpia) {
    guardar("1", "Yerba", "100", "200");
    construir(gerente);
    vista->show();
    QSignalSpy volver(vista.get(), &CambioPrecioMasivoView::solicitar_volver);
    vista->busqueda()->setFocus();
    QTest::keyClicks(vista->busqueda(), "ye");
    // While the field has text it keeps Esc for itself: the text goes and no request to leave is
    // sent.
    QTest::keyClick(vista->busqueda(), Qt::Key_Escape);
    EXPECT_EQ(vista->busqueda()->text(), "");
    EXPECT_EQ(volver.count(), 0);
    QTest::keyClick(vista->busqueda(), Qt::Key_Escape);
    // Exactly one request, so the key is not handled once by the field and again by the page.
    EXPECT_EQ(volver.count(), 1);
}

}  // namespace
}  // namespace varnel
