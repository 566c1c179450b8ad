/*
 * Drives the product page through its real view, controller and services, and checks both what the
 * page shows and what was stored. A test first stores its data with guardar, then calls construir
 * for the user it plays, because the page reads its options and rows while it is built. Input
 * arrives as key strokes, clicks or signals of the view; dialogs are replaced by functions set on
 * the controller, and messages, questions and file names go through the script kept in guion. The
 * configuration is shared with the controller, so a test can change it while the page is alive.
 */
#include "ui/controllers/catalogo/producto_controller.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "infrastructure/importacion/excel_productos_reader.h"
#include "infrastructure/importacion/excel_productos_writer.h"
#include "services/importador_productos_service.h"
#include "support/carpeta_temporal.h"
#include "ui/views/catalogo/administrar_catalogo_dialog.h"
#include "ui/views/catalogo/catalogo_ui_fixture.h"
#include "ui/views/catalogo/producto_form_dialog.h"
#include "ui/views/catalogo/productos_view.h"
#include "ui/widgets/campo_monto.h"
#include "ui/widgets/lista_perezosa.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// Adds to the catalogue fixture the Excel import chain, a temporary folder for its files and one
// page at a time. Calling construir again replaces the page, which is how a test passes from one
// user to another over the same data.
class ProductoControllerTest : public pruebas::CatalogoUiTest {
protected:
    // Turns the waiter column on before any page exists; with this setting off the page hides
    // COLUMNA_MOZOS, and the tests that tick it need it.
    ProductoControllerTest() { config->mesas->habilitado = true; }

    // Stored and committed with its stock and classification.
    Producto guardar(const std::string& codigo, const std::string& nombre, const char* stock,
                     std::optional<int64_t> rubro = std::nullopt, std::optional<int64_t> marca = std::nullopt,
                     std::optional<int64_t> prov = std::nullopt, bool activo = true) {
        Producto p = pruebas::producto_nuevo(codigo, nombre);
        p.stock_actual = Decimal(stock);
        p.rubro_id = rubro;
        p.marca_id = marca;
        p.proveedor_id = prov;
        p.activo = activo;
        Producto g = productos.guardar(p);
        ctx->commit();
        return g;
    }

    // Builds the page for one user. The view comes first because the controller takes it by
    // reference, and everything the page must list from the start has to be stored before this
    // call.
    void construir(const Usuario& quien) {
        vista = std::make_unique<ProductosView>();
        vista->resize(1200, 700);
        controlador = std::make_unique<ProductoController>(
            *vista, DependenciasProductos{producto_service, productos, catalogo, proveedor_service, importador, config}, quien);
    }

    QModelIndex celda(int fila, int columna) const { return vista->modelo()->index(fila, columna); }
    QString texto(int fila, int columna) const { return celda(fila, columna).data().toString(); }
    // Reads the tick through the model's check role, so it tells what the page would paint and not
    // what the database holds.
    Qt::CheckState marca(int fila) const {
        return Qt::CheckState(celda(fila, ProductosView::COLUMNA_MOZOS).data(Qt::CheckStateRole).toInt());
    }
    // Writes the tick through the model, the same road an edit in the table takes, so the view's
    // availability request follows from it.
    void marcar(int fila, Qt::CheckState estado) {
        vista->modelo()->setData(celda(fila, ProductosView::COLUMNA_MOZOS), estado, Qt::CheckStateRole);
    }

    // Lists only the rows the model has loaded so far; on a long list the rest is missing until
    // the model says it is complete.
    QStringList codigos() const {
        QStringList c;
        for (int f = 0; f < vista->modelo()->rowCount(); ++f) c << texto(f, 0);
        return c;
    }

    int fila_de(const QString& codigo) const { return int(codigos().indexOf(codigo)); }

    // Takes the pixel at the middle of the 10 by 10 icon, where the dot has its full colour; near
    // the edge, smoothing would blend it with the background.
    QColor punto(int fila) const {
        return qvariant_cast<QIcon>(celda(fila, 4).data(Qt::DecorationRole)).pixmap(10, 10).toImage().pixelColor(5, 5);
    }

    ExcelProductosReader lector;
    ExcelProductosWriter escritor;
    ImportadorProductosService importador{productos, rubros, marcas, proveedores, lector, escritor, autorizador, uow};
    pruebas::CarpetaTemporal carpeta;
    // Shared and not copied, so a limit changed by a test after construir is the one the
    // controller reads at its next refresh.
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    // Declared before the controller, so it is destroyed after it and the controller's reference
    // stays valid to the end.
    std::unique_ptr<ProductosView> vista;
    std::unique_ptr<ProductoController> controlador;
};

// The five stocks cover each band and the gap between two of them: 9 is low, 10 is to be checked,
// 50 is optimal, while 9.5 falls between the low limit and the next one and -2 is negative, so
// both stay unclassified and grey.
TEST_F(ProductoControllerTest, FiltrosCombinadosYBandasDeStock) {
    const Rubro almacen = catalogo.crear_rubro(admin, "Almacén");
    const Rubro fideos = catalogo.crear_rubro(admin, "Fideos", almacen.id);
    const Marca arcor = catalogo.crear_marca(admin, "Arcor");
    const Proveedor sur = proveedor("Distribuidora Sur");
    proveedor("Baja SA", false);
    guardar("1", "Yerba", "9", almacen.id, arcor.id, sur.id);
    guardar("2", "Tallarines", "10", fideos.id);
    guardar("3", "Sal", "50", std::nullopt, arcor.id);
    guardar("4", "Azúcar", "9.5");
    guardar("5", "Aceite", "-2", almacen.id, std::nullopt, sur.id, false);
    construir(admin);

    EXPECT_EQ(codigos(), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(vista->total()->text(), "5 productos");
    // The last entry is no filter value but the command that opens the administration dialog.
    EXPECT_EQ(etiquetas(vista->filtro_rubro()), (QStringList{"Sin asignar", "Almacén", "Fideos", "ABM Rubro"}));
    // An inactive supplier is still offered, since products may go on pointing to it.
    EXPECT_EQ(etiquetas(vista->filtro_proveedor()), (QStringList{"Sin asignar", "Distribuidora Sur", "Baja SA"}));
    EXPECT_EQ(etiquetas(vista->filtro_estado()), (QStringList{"Bajo", "A revisar", "Óptimo", "Sin clasificar"}));
    EXPECT_EQ(punto(0), QColor("#dc2626"));
    EXPECT_EQ(punto(1), QColor("#eab308"));
    EXPECT_EQ(punto(2), QColor("#16a34a"));
    EXPECT_EQ(punto(3), QColor("#94a3b8"));
    EXPECT_EQ(punto(4), QColor("#94a3b8"));
    QTableView* t = vista->tabla();
    EXPECT_EQ(texto(3, 4), "9.50");
    EXPECT_EQ(texto(0, 3), "$ 100,00");
    EXPECT_EQ(texto(0, 2), "UNI");
    EXPECT_EQ(texto(4, 5), "Inactivo");
    // An inactive product is greyed over its first six columns, not only in the one that names its
    // state.
    for (int c = 0; c < 6; ++c) EXPECT_EQ(qvariant_cast<QColor>(celda(4, c).data(Qt::ForegroundRole)), QColor("#94a3b8")) << c;
    EXPECT_FALSE(t->isColumnHidden(ProductosView::COLUMNA_MOZOS));
    EXPECT_EQ(marca(0), Qt::Checked);

    struct Caso {
        QStringList rubros, marcas, proveedores, estados;
        QStringList esperados;
    };
    // Values ticked in one filter are alternatives, while different filters must all hold. In the
    // first case products 3 and 4 have no category and 1 and 5 are in "Almacén"; product 2 stays
    // out because its category is only a child of "Almacén". In the fourth, 2 and 4 are the ones
    // with neither brand nor supplier.
    const Caso casos[] = {
        {{"Sin asignar", "Almacén"}, {}, {}, {}, {"1", "3", "4", "5"}},
        {{"Fideos"}, {}, {}, {}, {"2"}},
        {{}, {"Arcor"}, {}, {"Bajo", "Óptimo"}, {"1", "3"}},
        {{}, {"Sin asignar"}, {"Sin asignar"}, {}, {"2", "4"}},
        {{}, {}, {"Distribuidora Sur"}, {"Sin clasificar"}, {"5"}},
        {{"Almacén"}, {}, {}, {"A revisar"}, {}},
    };
    for (const Caso& c : casos) {
        // Without this reset the ticks of the previous case would narrow this one as well.
        vista->restablecer_busqueda_y_filtros();
        tildar(vista->filtro_rubro(), c.rubros);
        tildar(vista->filtro_marca(), c.marcas);
        tildar(vista->filtro_proveedor(), c.proveedores);
        tildar(vista->filtro_estado(), c.estados);
        EXPECT_EQ(codigos(), c.esperados) << c.rubros.join(",").toStdString() << "|" << c.estados.join(",").toStdString();
        EXPECT_EQ(controlador->productos_mostrados().size(), std::size_t(c.esperados.size()));
    }
    // Rests on the last case of the table: "Almacén" holds stocks 9 and -2, neither of which is in
    // the "A revisar" band. Together with the check after it, this covers the zero and singular
    // forms of the total.
    EXPECT_EQ(vista->total()->text(), "0 productos");
    vista->restablecer_busqueda_y_filtros();
    tildar(vista->filtro_rubro(), {"Fideos"});
    EXPECT_EQ(vista->total()->text(), "1 producto");

    // The bands and the waiter column are read again at every refresh.
    config->stock->bajo_hasta = 4;
    config->stock->revisar_desde = 5;
    config->mesas->habilitado = false;
    controlador->restablecer();
    // Under the new limits a stock of 9 is above 4 and at least 5, so it is no longer low; limits
    // kept from construction would still paint it red.
    EXPECT_EQ(punto(0), QColor("#eab308"));
    EXPECT_TRUE(t->isColumnHidden(ProductosView::COLUMNA_MOZOS));
    EXPECT_TRUE(guion.mostrados.empty());
}

// Searches that answer more rows than the first slice show those at once and the rest as the
// list is scrolled or idles; the rows listed in the end, and their order, are those of the whole
// search with the filters applied, from one letter to several words.
TEST_F(ProductoControllerTest, LaListaPerezosaDaLasFilasYElOrdenDeLaBusquedaEntera) {
    const Rubro bebidas = catalogo.crear_rubro(admin, "Bebidas");
    // Thirteen names over thirty rounds give 390 products, far more than the first slice. They mix
    // case, accents, very short words and the characters % and _, each of which could make two
    // ways of searching disagree.
    const char* const nombres[] = {"Agua", "agua con gas", "Leche 100% entera", "Leche_descremada", "Dulce de leche",
                                   "Limón", "LIMON", "Ñoquis", "Té de campo", "te", "a", "A_b", "De la casa"};
    int i = 0;
    for (int vuelta = 0; vuelta < 30; ++vuelta)
        for (const char* n : nombres) {
            // The number after the name repeats every seven rounds, so rounds 0, 7, 14, 21 and 28
            // store the same name five times. Rows equal by name put the order of ties to the test
            // too.
            Producto p = pruebas::producto_nuevo("C" + std::to_string(++i), std::string(n) + " " + std::to_string(vuelta % 7));
            p.stock_actual = Decimal(i % 60);
            if (i % 3 == 0) p.rubro_id = bebidas.id;
            // A barcode equal to the query "a" adds an exact match to a search that also finds
            // many names.
            if (i == 77) p.codigo_barras = "a";
            productos.guardar(p);
        }
    ctx->commit();
    construir(admin);
    EXPECT_EQ(vista->modelo()->rowCount(), int(ModeloListaPerezosa::PRIMER_TRAMO));  // every product, lazily
    EXPECT_FALSE(vista->modelo()->completa());

    // "%", "_", "100%" and "le_he" hold the wildcards of SQL's LIKE, "de leche 3" gives its words
    // in another order than the name, "C77" is a whole code, and "zz" occurs in no stored name,
    // which covers the empty result.
    const char* const consultas[] = {"",     "a",   "A",       "de",        "leche", "leche de", "de leche 3", "100%",
                                     "le_he", "%",  "_",       "limón",     "ñ",     "C77",      "agua con gas 1",
                                     "té de campo 6", "zz"};
    for (bool con_filtro : {false, true}) {
        vista->restablecer_busqueda_y_filtros();
        if (con_filtro) {
            tildar(vista->filtro_rubro(), {"Bebidas"});
            tildar(vista->filtro_estado(), {"Bajo", "Óptimo"});
        }
        for (const char* q : consultas) {
            SCOPED_TRACE(std::string(q) + (con_filtro ? " (con filtro)" : ""));
            vista->busqueda_input->setText(q);
            // Setting the text by program does not emit textEdited as typing does, so the search
            // is asked for by hand, with the text trimmed.
            emit vista->buscar(QString(q).trimmed());
            // Scrolled to the end and left idle until every id is known.
            for (int vueltas = 0; !vista->modelo()->completa() && vueltas < 1000; ++vueltas) {
                // Each turn asks for more rows by scrolling and lets pending idle work run. The
                // limit of 1000 turns makes a list that never completes fail at the assertion
                // below and not hang the test.
                vista->tabla()->scrollToBottom();
                QCoreApplication::processEvents();
            }
            ASSERT_TRUE(vista->modelo()->completa());
            QStringList esperados;
            // The expected rows come from the service's whole search, filtered here one by one, so
            // the lazy path is compared with a separate calculation of both content and order.
            for (const Producto& p : producto_service.buscar_para_catalogo(admin, QString(q).trimmed().toStdString())) {
                const bool en_rubro = p.rubro_id == bebidas.id;
                const auto banda = config->stock->clasificar(p.stock_actual);
                if (con_filtro && !(en_rubro && (banda == "bajo" || banda == "optimo"))) continue;
                esperados << QString::fromStdString(p.codigo_interno);
            }
            EXPECT_EQ(codigos(), esperados);
            EXPECT_EQ(vista->total()->text(), QString::number(esperados.size()) +
                                                  (esperados.size() == 1 ? " producto" : " productos"));
            EXPECT_EQ(controlador->productos_mostrados().size(), std::size_t(esperados.size()));
        }
    }
}

// Product 2 matches "yer" but its stock of 60 is not low, so the filter must keep it out both
// while the text is there and after Escape has cleared it.
TEST_F(ProductoControllerTest, BusquedaEnCadaTeclaYEscapeConservaFiltros) {
    guardar("1", "Yerba Playadito", "1");
    guardar("2", "Yerba Rosamonte", "60");
    guardar("3", "Sal fina", "1");
    construir(admin);
    tildar(vista->filtro_estado(), {"Bajo"});
    vista->show();
    // Focus and the key strokes that depend on it are reliable only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(vista.get()));
    vista->busqueda_input->setFocus();
    QTest::keyClicks(vista->busqueda_input, "yer");
    EXPECT_EQ(codigos(), (QStringList{"1"}));
    QTest::keyClick(vista->busqueda_input, Qt::Key_Down);
    EXPECT_EQ(vista->tabla()->currentIndex().row(), 0);
    QTest::keyClick(vista->busqueda_input, Qt::Key_Escape);
    EXPECT_TRUE(vista->busqueda_input->text().isEmpty());
    EXPECT_EQ(codigos(), (QStringList{"1", "3"}));
    QTest::keyClick(vista->busqueda_input, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), vista->tabla());
}

TEST_F(ProductoControllerTest, UnProductoNuevoOcultoPorLosFiltrosLimpiaYQuedaSeleccionado) {
    const Rubro bebidas = catalogo.crear_rubro(admin, "Bebidas");
    guardar("1", "Agua", "100", bebidas.id);
    construir(admin);
    tildar(vista->filtro_rubro(), {"Bebidas"});
    QTest::keyClicks(vista->busqueda_input, "agua");
    ASSERT_EQ(codigos(), (QStringList{"1"}));

    int vueltas = 0;
    // Stands in for the modal loop: the controller hands over the real form, this function fills
    // it and presses its button, and the returned value tells whether it was accepted.
    controlador->ejecutar_formulario = [&](ProductoFormDialog& f) {
        ++vueltas;
        EXPECT_EQ(f.campo_codigo()->text(), "2");
        EXPECT_EQ(f.lista_menu()->count(), 1);
        // The code is taken: the service refuses, the form stays with what was typed.
        f.campo_codigo()->setText("1");
        f.campo_nombre()->setText("Fernet");
        f.campo_precio()->establecer_valor(Decimal(9000));
        f.campo_stock()->setText("4");
        // The button's text may carry the mnemonic mark or not, so both spellings are tried.
        QTest::mouseClick(pruebas::CatalogoUiTest::boton(f, "OK") ? boton(f, "OK") : boton(f, "&OK"), Qt::LeftButton);
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.campo_nombre()->text(), "Fernet");
        f.campo_codigo()->setText("2");
        QTest::mouseClick(boton(f, "OK") ? boton(f, "OK") : boton(f, "&OK"), Qt::LeftButton);
        return f.result() == QDialog::Accepted;
    };
    QTest::mouseClick(vista->boton_nuevo(), Qt::LeftButton);
    // The refusal and the second attempt happen in one opening of the form; the controller did not
    // close it and open another.
    EXPECT_EQ(vueltas, 1);
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No se pudo crear el producto");
    EXPECT_FALSE(guion.mostrados[0].texto.isEmpty());
    const auto creado = productos.obtener_por_codigo_interno("2");
    ASSERT_TRUE(creado);
    EXPECT_EQ(creado->nombre, "Fernet");
    EXPECT_EQ(creado->stock_actual, Decimal(4));
    // "Fernet" has no category and does not match "agua", so both the text and the tick had to go
    // before the new row could be listed and selected.
    EXPECT_TRUE(vista->busqueda_input->text().isEmpty());
    EXPECT_TRUE(vista->filtros_seleccionados().rubros.isEmpty());
    EXPECT_EQ(codigos(), (QStringList{"1", "2"}));
    EXPECT_EQ(vista->id_seleccionado(), creado->id);
}

// Going from 5 to -1 is an adjustment of -6, which the service refuses as a whole: the new name
// typed in the same form is not stored either.
TEST_F(ProductoControllerTest, EditarConStockNegativoSeRechazaYElFormularioQuedaAbierto) {
    const Producto p = guardar("1", "Harina", "5");
    construir(admin);
    const std::string antes = catalogo_confirmado();
    std::vector<QString> vistos;
    controlador->ejecutar_formulario = [&](ProductoFormDialog& f) {
        f.campo_stock()->setText("-1");
        f.campo_motivo()->setText("Conteo");
        f.campo_nombre()->setText("Harina 000");
        QTest::mouseClick(boton(f, "OK") ? boton(f, "OK") : boton(f, "&OK"), Qt::LeftButton);
        // Copied while the form is still open, which shows that the warning appears over it and
        // not after it closes.
        for (const auto& m : guion.mostrados) vistos.push_back(m.titulo + ": " + m.texto);
        EXPECT_EQ(f.campo_nombre()->text(), "Harina 000");
        return f.result() == QDialog::Accepted;
    };
    vista->tabla()->selectRow(0);
    QTest::mouseClick(vista->boton_editar(), Qt::LeftButton);
    EXPECT_EQ(vistos, (std::vector<QString>{"No se pudo actualizar el producto: El ajuste dejaría el stock en negativo"}));
    EXPECT_EQ(catalogo_confirmado(), antes);

    // A valid correction is stored as one manual movement with its motive.
    controlador->ejecutar_formulario = [&](ProductoFormDialog& f) {
        f.campo_stock()->setText("8");
        // The stock is typed first because ajuste_stock is worked out from it. The first run goes
        // from 5 to 8 and gives a motive; the second finds 8 already stored, so the difference is
        // zero and the empty motive is accepted.
        f.campo_motivo()->setText(f.ajuste_stock().es_cero() ? "" : "Conteo");
        QTest::mouseClick(boton(f, "OK") ? boton(f, "OK") : boton(f, "&OK"), Qt::LeftButton);
        return f.result() == QDialog::Accepted;
    };
    EXPECT_TRUE(controlador->editar_producto(*p.id, vista.get()));
    EXPECT_EQ(stock_de(*p.id), Decimal(8));
    EXPECT_TRUE(controlador->editar_producto(*p.id, vista.get()));  // unchanged stock: no motive asked
    guion.mostrados.clear();
    EXPECT_FALSE(controlador->editar_producto(999, vista.get()));
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No encontrado");
    EXPECT_EQ(guion.mostrados[0].texto, "El producto 999 no existe");
}

TEST_F(ProductoControllerTest, DisponibilidadRechazadaMuestraElValorGuardado) {
    guardar("1", "Pizza", "5");
    construir(cajero);
    QSignalSpy pedidos(vista.get(), &ProductosView::solicitar_disponibilidad_mozos);
    marcar(0, Qt::Unchecked);
    ASSERT_EQ(pedidos.size(), 1);
    // Lets the event loop turn once before looking, so that work queued by the tick is done by
    // then.
    QCoreApplication::processEvents();
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No se pudo cambiar la disponibilidad");
    // The refused tick is put back, so the table agrees with the stored value again.
    EXPECT_EQ(marca(0), Qt::Checked);

    construir(admin);
    marcar(0, Qt::Unchecked);
    QCoreApplication::processEvents();
    EXPECT_FALSE(productos.obtener_por_id(1)->disponible_mozos);
    EXPECT_EQ(marca(0), Qt::Unchecked);
}

// A missing permission is silent while the page is built and reported only when the user asks for
// a reload. The supplier filter keeps just its fixed entry, although a supplier exists.
TEST_F(ProductoControllerTest, SinPermisoLaPaginaSeConstruyeVaciaYSinMensajes) {
    guardar("1", "Pizza", "5");
    proveedor("Distribuidora Sur");
    construir(sin_permiso);
    EXPECT_EQ(vista->modelo()->rowCount(), 0);
    EXPECT_EQ(etiquetas(vista->filtro_proveedor()), (QStringList{"Sin asignar"}));
    EXPECT_TRUE(guion.mostrados.empty());
    controlador->recargar();
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "Sin permiso");
}

TEST_F(ProductoControllerTest, BajaReactivacionYCargaEnVenta) {
    guardar("1", "Pizza", "5");
    construir(admin);
    QTableView* t = vista->tabla();
    QTest::mouseClick(vista->boton_baja(), Qt::LeftButton);  // nothing selected: nothing happens
    EXPECT_TRUE(productos.obtener_por_id(1)->activo);
    t->selectRow(0);
    QTest::mouseClick(vista->boton_baja(), Qt::LeftButton);
    EXPECT_FALSE(productos.obtener_por_id(1)->activo);
    EXPECT_EQ(texto(0, 5), "Inactivo");
    // Selected again because the row was reloaded after the change, and the test does not count on
    // the selection surviving that.
    t->selectRow(0);
    QTest::mouseClick(vista->boton_reactivar(), Qt::LeftButton);
    EXPECT_EQ(texto(0, 5), "Activo");

    construir(cajero);
    vista->tabla()->selectRow(0);
    QTest::mouseClick(vista->boton_baja(), Qt::LeftButton);
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No se pudo dar de baja");

    QSignalSpy venta(vista.get(), &ProductosView::solicitar_cargar_en_venta);
    emit vista->tabla()->activated(celda(0, 1));
    // Activating the waiter column does not load the product into the sale: of the two activations
    // only the first emits the signal.
    emit vista->tabla()->activated(celda(0, ProductosView::COLUMNA_MOZOS));
    ASSERT_EQ(venta.size(), 1);
    EXPECT_EQ(venta[0][0].toLongLong(), 1);
}

TEST_F(ProductoControllerTest, AbmDeRubroRecargaLasOpcionesYConservaLasTildadas) {
    catalogo.crear_rubro(admin, "Bebidas");
    construir(admin);
    tildar(vista->filtro_rubro(), {"Bebidas"});
    QString tipo;
    controlador->ejecutar_dialogo = [&](QDialog& d) {
        tipo = d.windowTitle();
        catalogo.crear_rubro(admin, "Lácteos");
    };
    // Triggers the administration command at the end of the menu. The function above adds a
    // category as a user would inside the dialog, and the options are read again once it returns.
    vista->filtro_rubro()->menu_opciones()->actions().last()->trigger();
    EXPECT_EQ(tipo, "Administrar rubros");
    EXPECT_EQ(etiquetas(vista->filtro_rubro()), (QStringList{"Sin asignar", "Bebidas", "Lácteos", "ABM Rubro"}));
    EXPECT_EQ(vista->filtros_seleccionados().rubros.size(), 1);
}

TEST_F(ProductoControllerTest, PlantillaExportacionDeLoListadoEImportacionPorLosSelectoresGuionados) {
    using namespace permisos;
    const Usuario jefe = agregar_usuario(
        "jefe", agregar_rol("Jefe", {PRODUCTOS_VER, PRODUCTOS_CREAR, PRODUCTOS_EDITAR_PRECIO, PRODUCTOS_IMPORTAR}).id);
    guardar("1", "Yerba Playadito", "1");
    guardar("2", "Yerba Rosamonte", "60");
    guardar("3", "Sal fina", "1");
    construir(jefe);
    QTest::keyClicks(vista->busqueda_input, "yerba");
    ASSERT_EQ(codigos(), (QStringList{"1", "2"}));
    const auto ruta = [&](const char* nombre) { return QString::fromStdString((carpeta / nombre).string()); };
    const auto ultimo = [&] { return guion.mostrados.back().titulo + ": " + guion.mostrados.back().texto; };

    guion.responder_archivo(ruta("lista"));
    QTest::mouseClick(vista->boton_exportar(), Qt::LeftButton);
    // The name was given without an extension, and the file is written with .xlsx added.
    EXPECT_EQ(ultimo(), "Productos exportados: Listado guardado en " + ruta("lista.xlsx"));
    const auto filas = lector.leer((carpeta / "lista.xlsx").string());
    // The search hides "Sal fina", so the export holds the two listed products and not the whole
    // catalogue.
    ASSERT_EQ(filas.size(), 2u);

    guion.responder_archivo(ruta("plantilla"));
    vista->boton_importar()->menu()->actions().value(0)->trigger();
    EXPECT_EQ(ultimo(), "Plantilla generada: Plantilla guardada en " + ruta("plantilla.xlsx"));

    guion.responder_archivo(ruta("lista.xlsx"));
    vista->boton_importar()->click();
    // The exported file is read back: both codes already exist, so its rows update products and
    // create none.
    EXPECT_EQ(ultimo(), "Importación de productos: Importación finalizada: 0 productos nuevos, 2 actualizados.");
    EXPECT_TRUE(vista->busqueda_input->text().isEmpty());
    EXPECT_EQ(codigos(), (QStringList{"1", "2", "3"}));

    guion.responder_archivo(ruta("no_existe.xlsx"));
    vista->boton_importar()->click();
    EXPECT_EQ(guion.mostrados.back().titulo, "No se pudo importar");

    construir(cajero);
    guion.responder_archivo(ruta("otra"));
    QTest::mouseClick(vista->boton_exportar(), Qt::LeftButton);
    EXPECT_EQ(guion.mostrados.back().titulo, "No se pudo exportar");
    EXPECT_FALSE(std::filesystem::exists(carpeta / "otra.xlsx"));
    // The file name given for the refused export is used up as well, so it was asked for before
    // the refusal.
    EXPECT_TRUE(guion.guion_agotado());
}

}  // namespace
}  // namespace varnel
