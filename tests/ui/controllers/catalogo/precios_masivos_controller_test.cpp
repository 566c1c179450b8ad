/*
 * Exercises the price list page: how the grid formats, colours, sorts and filters products, and
 * what exporting, quick editing and label printing do with the rows shown. The usual path is to
 * save products, call construir, which enters the page and fills the grid, and then type, tick or
 * emit the view's signals. The columna helper reads only the visible rows in display order, the
 * same selection and order that export and labels must follow. Dialogs are answered by ejecutar_*
 * hooks or by the scripted replies, print jobs land in an in-memory style queue object, and
 * database reads confirm what was saved.
 */
#include "ui/controllers/catalogo/precios_masivos_controller.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QFont>
#include <QTableView>
#include <QTest>

#include "domain/exceptions/errores.h"
#include "support/carpeta_temporal.h"
#include "support/decodificador_escpos.h"
#include "support/impresora_archivo.h"
#include "support/libro_xlsx.h"
#include "ui/controllers/catalogo/precios_ui_fixture.h"
#include "ui/impresion_etiquetas_gondola.h"
#include "ui/views/catalogo/editar_precio_producto_dialog.h"
#include "ui/views/catalogo/imprimir_etiquetas_dialog.h"
#include "ui/views/catalogo/precios_masivos_view.h"
#include "ui/widgets/lista_perezosa.h"

namespace varnel {
namespace {

class PreciosMasivosControllerTest : public pruebas::PreciosUiTest {
protected:
    // Whatever the test needs to find on entry, products and printer settings included, is set up
    // before this call, because restablecer does the first load.
    void construir(const Usuario& quien) {
        vista = std::make_unique<PreciosMasivosView>();
        vista->resize(1200, 700);
        controlador = std::make_unique<PreciosMasivosController>(*vista, precio_masivo, catalogo, producto_service,
                                                                 productos, historial, proveedor_service, quien, config);
        controlador->restablecer();  // the page's entry
    }

    // Indexes refer to the grid's own model, where a filtered-out product still has its row;
    // filters hide rows and do not remove them.
    QModelIndex celda(int f, int c) const { return vista->grilla()->model()->index(f, c); }
    QString texto(int f, int c) const { return celda(f, c).data().toString(); }
    int filas() const { return vista->grilla()->model()->rowCount(); }

    // Column texts of the rows shown, in display order.
    QStringList columna(int c) const {
        QStringList r;
        for (const int64_t id : vista->ids_visibles()) r << texto(*vista->modelo()->fila_de(id), c);
        return r;
    }

    // A label that is not in the menu is passed over silently, so the assertion that follows has
    // to prove that the tick took effect.
    static void tildar(FiltroMultipleBoton* filtro, const QString& etiqueta) {
        for (QAction* a : filtro->menu_opciones()->actions())
            if (a->text() == etiqueta) a->trigger();
    }

    // Searches hidden rows too and gives -1 for an unknown code, which must be checked before
    // building an index from it.
    int fila_de(const QString& codigo) const {
        for (int f = 0; f < filas(); ++f)
            if (texto(f, 0) == codigo) return f;
        return -1;
    }

    pruebas::CarpetaTemporal carpeta;
    // Shared with the controller, so a test can fill in the printer settings through this pointer.
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    // The view comes before the controller so that it is destroyed after it.
    std::unique_ptr<PreciosMasivosView> vista;
    std::unique_ptr<PreciosMasivosController> controlador;
};

TEST_F(PreciosMasivosControllerTest, GrillaConMargenesFiltrosQueSoloOcultanYExportacionDeLoVisible) {
    const Rubro almacen = catalogo.crear_rubro(admin, "Almacén");
    const Rubro fideos = catalogo.crear_rubro(admin, "Fideos", almacen.id);
    const Marca arcor = catalogo.crear_marca(admin, "Arcor");
    const Proveedor sur = proveedor("Sur");
    // 1234.50 here and 1235.50 further down are exact halves that show the rounding rule: to the
    // even unit, giving 1.234 and 1.236.
    guardar("10", "Agua 2L", "1234.50", "950", almacen.id, arcor.id, sur.id);
    // The margin is 29.96 %, which reads "30,0%" but is still under 30.
    guardar("9", "Yerba", "1000", "1299.60", std::nullopt, arcor.id);
    guardar("11", "Sal", "1000", "1300", fideos.id);
    guardar("2", "Arroz", "0", "1200");
    guardar("3", "Fideos", "1235.50", "1890");
    construir(gerente);

    QTableView* g = vista->grilla();
    ASSERT_EQ(filas(), 5);
    EXPECT_EQ(vista->contador()->text(), "5 producto(s)");
    struct Fila {
        const char* codigo;
        const char* costo;
        const char* venta;
        const char* margen;
        const char* color;  // nullptr: no colour, not bold
    };
    // The colour follows the exact margin, not its text: 29.96 % is red and 30 % is green, though
    // both read "30,0%". For code 10, (950 - 1234.50) / 1234.50 gives -23.0 %. A cost of 0 has no
    // margin, so it shows a dash without colour or bold.
    const Fila esperadas[] = {
        {"10", "$ 1.234", "$ 950", "-23,0%", "#dc2626"}, {"9", "$ 1.000", "$ 1.300", "30,0%", "#dc2626"},
        {"11", "$ 1.000", "$ 1.300", "30,0%", "#16a34a"}, {"2", "$ 0", "$ 1.200", "—", nullptr},
        {"3", "$ 1.236", "$ 1.890", "53,0%", "#16a34a"},
    };
    for (const Fila& e : esperadas) {
        const int f = fila_de(e.codigo);
        // Stops the test here, since a row of -1 would make the cell reads below meaningless.
        ASSERT_GE(f, 0) << e.codigo;
        EXPECT_EQ(texto(f, 2), e.costo) << e.codigo;
        EXPECT_EQ(texto(f, 3), e.venta) << e.codigo;
        EXPECT_EQ(celda(f, 3).data(Qt::ForegroundRole).value<QColor>(), QColor("#16a34a")) << e.codigo;
        EXPECT_TRUE(celda(f, 3).data(Qt::FontRole).value<QFont>().bold()) << e.codigo;
        EXPECT_EQ(texto(f, 4), e.margen) << e.codigo;
        EXPECT_EQ(celda(f, 4).data(Qt::FontRole).value<QFont>().bold(), e.color != nullptr) << e.codigo;
        if (e.color) {
            EXPECT_EQ(celda(f, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(e.color)) << e.codigo;
        }
        // Making the row current is what updates the last-change label; these products have no
        // recorded price change, so it shows a dash.
        g->setCurrentIndex(celda(f, 1));
        EXPECT_EQ(vista->ultima_actualizacion()->text(), "Última actualización: —");
    }

    g->sortByColumn(3, Qt::AscendingOrder);
    // Sorted by amount: as text, "$ 950" would come after "$ 1.200".
    EXPECT_EQ(columna(3), (QStringList{"$ 950", "$ 1.200", "$ 1.300", "$ 1.300", "$ 1.890"}));
    g->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(columna(1), (QStringList{"Agua 2L", "Arroz", "Fideos", "Sal", "Yerba"}));

    tildar(vista->filtro_marca(), "Sin asignar");
    // Codes 2, 3 and 11 have no brand, and the sort by description still holds: Arroz, Fideos,
    // Sal.
    EXPECT_EQ(columna(0), (QStringList{"2", "3", "11"}));
    const auto visibles = vista->ids_visibles();
    g->sortByColumn(2, Qt::DescendingOrder);
    auto resorted = vista->ids_visibles();
    // Compared as sets because only the order may change: sorting must not bring hidden rows back.
    EXPECT_EQ(std::set<int64_t>(resorted.begin(), resorted.end()), std::set<int64_t>(visibles.begin(), visibles.end()));
    EXPECT_EQ(columna(0), (QStringList{"3", "11", "2"}));
    // The counter tells the products loaded, not the three left visible by the filter.
    EXPECT_EQ(vista->contador()->text(), "5 producto(s)");
    vista->restablecer();
    tildar(vista->filtro_familia(), "Almacén");
    // The family must match exactly: code 11 is in Fideos, a child of Almacén, and stays hidden.
    // The bulk-change page, in contrast, takes the whole tree.
    EXPECT_EQ(columna(0), (QStringList{"10"}));
    vista->restablecer();
    tildar(vista->filtro_proveedor(), "Sur");
    tildar(vista->filtro_proveedor(), "Sin asignar");
    // Ticks within one filter add up: one product from Sur plus the four without supplier.
    EXPECT_EQ(columna(0).size(), 5);

    // Export with a search typed: only the rows shown, in screen order, with their texts.
    vista->restablecer();
    g->sortByColumn(3, Qt::DescendingOrder);
    QTest::keyClicks(vista->busqueda(), "o");
    // Only Fideos and Arroz have an "o" in their description. The brand Arcor and the family
    // Fideos contain one too, yet codes 10, 9 and 11 stay hidden, so the search does not look
    // there.
    EXPECT_EQ(columna(0), (QStringList{"3", "2"}));
    // The answer must be queued before the export asks for a file. It has no extension, and the
    // file written gets ".xlsx".
    guion.responder_archivo(QString::fromStdString((carpeta / "precios").string()));
    emit vista->solicitar_exportar();
    const auto archivo = carpeta / "precios.xlsx";
    // Two entries, the file dialog at 0 and the result box at 1, so each further export adds two.
    ASSERT_EQ(cajas().size(), 2u);
    EXPECT_EQ(cajas()[1], (std::pair<QString, QString>{"Exportado", "Lista de precios exportada a " +
                                                                        QString::fromStdString(archivo.string())}));
    EXPECT_EQ(guion.mostrados[0].extra, "lista_de_precios.xlsx");
    EXPECT_EQ(pruebas::nombre_primera_hoja(archivo), "Lista de precios");
    using F = std::vector<std::string>;
    // The sheet holds the same rounded texts as the grid, not the stored amounts: 1235.50 is
    // exported as "$ 1.236".
    EXPECT_EQ(pruebas::textos_primera_hoja(archivo),
              (std::vector<F>{{"Código", "Descripción", "Precio Costo", "Precio Venta", "Margen"},
                              {"3", "Fideos", "$ 1.236", "$ 1.890", "53,0%"},
                              {"2", "Arroz", "$ 0", "$ 1.200", "—"}}));

    // A path that cannot be written: the warning, with the system's text.
    guion.responder_archivo(QString::fromStdString((carpeta / "no" / "existe.xlsx").string()));
    emit vista->solicitar_exportar();
    ASSERT_EQ(cajas().size(), 4u);
    EXPECT_EQ(cajas()[3].first, "No se pudo exportar");
    EXPECT_TRUE(cajas()[3].second.contains("existe.xlsx"));
}

TEST_F(PreciosMasivosControllerTest, NadaSeLeeHastaLaPrimeraEntrada) {
    const Marca arcor = catalogo.crear_marca(admin, "Arcor");
    guardar("1", "Sal", "10", "20", std::nullopt, arcor.id);
    // Built by hand because construir would already enter the page.
    vista = std::make_unique<PreciosMasivosView>();
    controlador = std::make_unique<PreciosMasivosController>(*vista, precio_masivo, catalogo, producto_service,
                                                             productos, historial, proveedor_service, gerente, config);
    // The product is stored by now, so 0 rows means that the constructor did not load the grid.
    EXPECT_EQ(filas(), 0);
    EXPECT_EQ(vista->filtro_marca()->menu_opciones()->actions().size(), 1);  // "Sin asignar"
    controlador->restablecer();
    EXPECT_EQ(columna(0), (QStringList{"1"}));
    EXPECT_EQ(vista->filtro_marca()->menu_opciones()->actions().size(), 2);
}

TEST_F(PreciosMasivosControllerTest, LaEdicionRapidaCambiaSoloLosDosPreciosYRefrescaLaGrilla) {
    const Comandera cocina = comanderas.guardar(pruebas::comandera_nueva("C1", "Cocina"));
    ctx->commit();
    const Producto sal = guardar("1", "Sal", "10", "20");
    // The fields that the quick edit does not offer get recognisable values, so a save that
    // rebuilt the product from the dialog alone would lose them and fail below.
    Producto menu = pruebas::producto_nuevo("2", "Menú del día");
    menu.precio_costo = Dinero("100");
    menu.precio_venta = Dinero("150");
    menu.codigo_barras = "779001";
    menu.codigo_barras_2 = "779002";
    menu.codigo_barras_3 = "779003";
    menu.unidad_medida = "bulto";
    menu.unidades_por_bulto = Decimal("12.000");
    menu.es_menu = true;
    menu.menu_productos_ids = {*sal.id};
    menu.comanda_destino = ComandaDestino::ESPECIFICA;
    menu.comandera_id = cocina.id;
    menu.tope_descuento = Decimal("15.00");
    menu.stock_minimo = Decimal("2.000");
    menu.descripcion = "Plato y postre";
    menu.disponible_mozos = false;
    menu.stock_actual = Decimal(5);
    menu = productos.guardar(menu);
    ctx->commit();
    construir(gerente);
    QTest::keyClicks(vista->busqueda(), "men");
    ASSERT_EQ(columna(0), (QStringList{"2"}));

    controlador->ejecutar_editar = [](EditarPrecioProductoDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Editar precio — 2");
        EXPECT_EQ(d.campo_costo()->text(), "100.00");
        // (150 - 100) / 100 = 50 %, worked out from the stored prices when the dialog opens.
        EXPECT_EQ(d.campo_margen()->text(), "50.00");
        d.campo_venta()->selectAll();
        QTest::keyClicks(d.campo_venta(), "180");
        return true;
    };
    emit vista->solicitar_editar_precio(*menu.id);
    EXPECT_TRUE(cajas().empty());
    const Producto r = leido(menu);
    EXPECT_EQ(r.precio_venta, Dinero("180"));
    EXPECT_EQ(r.precio_costo, Dinero("100"));
    EXPECT_EQ(r.codigo_barras_2, "779002");
    EXPECT_EQ(r.codigo_barras_3, "779003");
    EXPECT_EQ(r.unidad_medida, "bulto");
    // Saved as 12.000 and compared with 12: the amounts are equal by value whatever their number
    // of decimals.
    EXPECT_EQ(r.unidades_por_bulto, Decimal(12));
    EXPECT_TRUE(r.es_menu);
    EXPECT_EQ(r.menu_productos_ids, std::vector<int64_t>{*sal.id});
    EXPECT_EQ(r.comanda_destino, ComandaDestino::ESPECIFICA);
    EXPECT_EQ(r.comandera_id, cocina.id);
    EXPECT_EQ(r.tope_descuento, Decimal(15));
    EXPECT_EQ(r.stock_minimo, Decimal(2));
    EXPECT_EQ(r.descripcion, "Plato y postre");
    EXPECT_FALSE(r.disponible_mozos);
    EXPECT_EQ(stock_de(*menu.id), Decimal(5));
    // The history records just the price that changed: a sale entry and none for the cost, which
    // was confirmed with the same 100.
    EXPECT_EQ(filas_confirmadas({"historial_precios"}).find("costo"), std::string::npos);
    EXPECT_NE(filas_confirmadas({"historial_precios"}).find("venta"), std::string::npos);
    // Refilled: the search stays, the new price and a last-change time show, no row is current.
    EXPECT_EQ(columna(0), (QStringList{"2"}));
    EXPECT_EQ(columna(3), (QStringList{"$ 180"}));
    // The refill leaves no current row, so there is nothing to edit until the user picks one
    // again.
    EXPECT_FALSE(vista->boton_editar()->isEnabled());
    vista->grilla()->setCurrentIndex(celda(fila_de("2"), 1));
    EXPECT_TRUE(vista->boton_editar()->isEnabled());
    EXPECT_TRUE(vista->ultima_actualizacion()->text().startsWith("Última actualización: "));
    EXPECT_FALSE(vista->ultima_actualizacion()->text().endsWith("—"));

    // Cancelled: nothing saved; product gone: "No encontrado" and a refill.
    controlador->ejecutar_editar = [](EditarPrecioProductoDialog& d) {
        // The text typed must be discarded, because the hook's false stands for closing the dialog
        // without accepting.
        QTest::keyClicks(d.campo_venta(), "9");
        return false;
    };
    vista->boton_editar()->click();
    EXPECT_EQ(leido(menu).precio_venta, Dinero("180"));
    // No product has this id; it plays the part of a row whose product is gone by the time of
    // editing.
    emit vista->solicitar_editar_precio(999);
    ASSERT_EQ(cajas().size(), 1u);
    EXPECT_EQ(cajas()[0], (std::pair<QString, QString>{"No encontrado", "El producto 999 no existe"}));
}

TEST_F(PreciosMasivosControllerTest, RechazosEnElContadorYEnLaEdicion) {
    const Producto sal = guardar("1", "Sal", "10", "20");
    // With a supplier stored, a filter that offers only "Sin asignar" later on can be put down to
    // the missing permission and not to an empty table.
    proveedor("Sur");
    // The mass-change user may list but not edit one price: the refusal, nothing saved.
    construir(masivo);
    controlador->ejecutar_editar = [](EditarPrecioProductoDialog& d) {
        d.campo_venta()->setText("25");
        return true;
    };
    // The refusal comes on saving: this user gets as far as accepting the dialog, and the price of
    // 20 remains.
    emit vista->solicitar_editar_precio(*sal.id);
    ASSERT_EQ(cajas().size(), 1u);
    EXPECT_EQ(cajas()[0].first, "No se pudo actualizar el precio");
    EXPECT_EQ(cajas()[0].second, QString::fromStdString(Autorizador::mensaje_rechazo(permisos::PRODUCTOS_EDITAR_PRECIO)));
    EXPECT_EQ(leido(sal).precio_venta, Dinero("20"));

    // Without the mass-change permission: the counter shows the refusal; without "productos.ver"
    // the supplier filter keeps only "Sin asignar" and F5 lets the refusal through.
    guion.mostrados.clear();
    construir(sin_permiso);
    EXPECT_EQ(filas(), 0);
    EXPECT_EQ(vista->contador()->text(),
              QString::fromStdString(Autorizador::mensaje_rechazo(permisos::PRODUCTOS_MODIFICAR_PRECIOS_MASIVO)));
    QStringList proveedores;
    for (QAction* a : vista->filtro_proveedor()->menu_opciones()->actions()) proveedores << a->text();
    EXPECT_EQ(proveedores, (QStringList{"Sin asignar"}));
    EXPECT_TRUE(cajas().empty());
    // Entering the page turns the refusal into the counter text, whereas recargar lets the
    // exception out to its caller.
    EXPECT_THROW(controlador->recargar(), PermisoDenegadoError);
}

TEST_F(PreciosMasivosControllerTest, EtiquetasDeLosProductosVisiblesEnHojaOEnRollo) {
    const Marca arcor = catalogo.crear_marca(admin, "Arcor");
    Producto yerba = guardar("1", "Yerba Mate", "100", "455", std::nullopt, arcor.id);
    yerba.codigo_barras = "7790001000017";
    yerba.unidad_medida = "bulto";
    yerba.unidades_por_bulto = Decimal(30);
    productos.guardar(yerba);
    ctx->commit();
    guardar("2", "Yerba Suave", "100", "300", std::nullopt, arcor.id);
    guardar("3", "Yerba Otra", "100", "300");
    guardar("4", "Sal", "100", "300", std::nullopt, arcor.id);
    // Set before construir; the label dialog later proposes this printer by default.
    config->hardware->impresora.puerto = "Rollo";
    config->hardware->impresora.codepage = "cp850";
    construir(gerente);
    // Stands in for the system's print queue with two known printers. The controller gets a bare
    // pointer to it, so it must stay alive for as long as the test prints.
    pruebas::ImpresoraArchivo cola(carpeta.ruta(), {"Rollo", "Ticket"});
    controlador->cola_impresion = &cola;

    // A filter that hides every row: no dialog.
    int dialogos = 0;
    // The hook captures this by reference, so each step swaps the choices without installing the
    // hook again. It is still empty during the first step, where calling it would throw
    // std::bad_function_call.
    std::function<void(ImprimirEtiquetasDialog&)> elegir;
    controlador->ejecutar_imprimir_etiquetas = [&](ImprimirEtiquetasDialog& d) {
        ++dialogos;
        elegir(d);
        return true;
    };
    QTest::keyClicks(vista->busqueda(), "zzz");
    emit vista->solicitar_imprimir_etiquetas();
    EXPECT_EQ(dialogos, 0);
    ASSERT_EQ(cajas().size(), 1u);
    EXPECT_EQ(cajas()[0], (std::pair<QString, QString>{"Sin productos", "No hay productos para imprimir con los filtros actuales"}));

    // A search and a brand: two labels, in screen order, three copies each on 58 mm.
    vista->busqueda()->clear();
    QTest::keyClicks(vista->busqueda(), "yerba");
    tildar(vista->filtro_marca(), "Arcor");
    vista->grilla()->sortByColumn(1, Qt::DescendingOrder);
    // The search leaves codes 1, 2 and 3, and the brand removes 3. By descending description Yerba
    // Suave comes before Yerba Mate.
    ASSERT_EQ(columna(0), (QStringList{"2", "1"}));
    elegir = [](ImprimirEtiquetasDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Imprimir etiquetas de góndola");
        EXPECT_TRUE(d.opcion_a4()->isChecked());
        // The printer and cut controls belong to the roll formats, so they stay disabled while A4,
        // the default, is chosen.
        EXPECT_FALSE(d.impresora()->isEnabled());
        EXPECT_FALSE(d.cortar()->isEnabled());
        EXPECT_EQ(d.impresora()->currentText(), "Rollo");
        EXPECT_EQ(d.impresora()->count(), 2);
        EXPECT_EQ(d.campo_copias()->value(), 1);
        EXPECT_TRUE(d.codigo_barras()->isChecked());
        d.opcion_58mm()->setChecked(true);
        EXPECT_TRUE(d.impresora()->isEnabled());
        EXPECT_EQ(d.formato(), ImprimirEtiquetasDialog::FORMATO_58MM);
        EXPECT_EQ(d.ancho_caracteres(), 32);
        // The blanks around the name are trimmed before use: the job and the message both say
        // "Rollo".
        d.impresora()->setEditText("  Rollo ");
        d.campo_copias()->setValue(3);
    };
    emit vista->solicitar_imprimir_etiquetas();
    ASSERT_EQ(cajas().size(), 2u);
    // Two products by three copies make 6 labels, sent together as one job.
    EXPECT_EQ(cajas()[1], (std::pair<QString, QString>{"Etiquetas enviadas", "6 etiqueta(s) enviada(s) a Rollo"}));
    ASSERT_EQ(cola.cantidad_trabajos(), 1u);
    EXPECT_EQ(cola.trabajos()[0].impresora, "Rollo");
    const auto impreso = pruebas::decodificar_escpos(cola.ultimo_trabajo());
    // One cut per label, copies included.
    EXPECT_EQ(impreso.cortes(), 6);
    std::vector<std::string> nombres;
    // rfind from position 0 is a starts-with test; it picks the name line of each label. The
    // copies of a product must come together, not alternate with the other one.
    for (const std::string& t : impreso.textos())
        if (t.rfind("Yerba", 0) == 0) nombres.push_back(t);
    EXPECT_EQ(nombres, (std::vector<std::string>{"Yerba Suave", "Yerba Suave", "Yerba Suave", "Yerba Mate", "Yerba Mate",
                                                 "Yerba Mate"}));

    // A blank printer name, an unknown one: the boxes, nothing printed.
    for (const char* nombre : {"   ", "Otra"}) {
        // The name is captured by value because the function stored in elegir outlives the loop
        // variable.
        elegir = [nombre](ImprimirEtiquetasDialog& d) {
            d.opcion_80mm()->setChecked(true);
            d.impresora()->setEditText(nombre);
        };
        emit vista->solicitar_imprimir_etiquetas();
    }
    ASSERT_EQ(cajas().size(), 4u);
    EXPECT_EQ(cajas()[2], (std::pair<QString, QString>{"Falta la impresora", "Elegí la impresora térmica de etiquetas"}));
    EXPECT_EQ(cajas()[3].first, "No se pudo imprimir");
    // The job count has not moved since the first print, so neither name reached the queue.
    EXPECT_EQ(cola.cantidad_trabajos(), 1u);

    // A4: the preview, whatever the printer and cut choices.
    int vistas = 0;
    // The hook is shared outside this fixture, so the old one is kept and put back before the
    // assertions, and later tests do not inherit a lambda that refers to a dead counter.
    const auto anterior = ejecutar_vista_previa_etiquetas();
    ejecutar_vista_previa_etiquetas() = [&](QPrintPreviewDialog&) { ++vistas; };
    // No format is picked, so A4 applies again: the 80 mm choice of the previous dialogs is not
    // remembered. An empty printer name is accepted here because A4 goes to the preview.
    elegir = [](ImprimirEtiquetasDialog& d) {
        d.impresora()->setEditText("");
        d.cortar()->setChecked(false);
    };
    emit vista->solicitar_imprimir_etiquetas();
    ejecutar_vista_previa_etiquetas() = anterior;
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(cajas().size(), 4u);
    EXPECT_EQ(cola.cantidad_trabajos(), 1u);
}

}  // namespace
}  // namespace varnel
