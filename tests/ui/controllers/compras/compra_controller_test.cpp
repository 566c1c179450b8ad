/*
 * Exercises the purchases screen from list to stock and spreadsheet. Purchases are created through
 * the real service, shown by the controller in the view, and then confirmed, annulled, edited or
 * exported with the view's buttons. Questions and reason prompts take answers queued beforehand in
 * the message script, and the form, the summary and the file picker are replaced by hooks. Reading
 * the messages also empties them, so each check covers what happened since the last one. The
 * exported workbook is unzipped and its XML inspected directly, so values, types and formats are
 * checked as stored.
 */
#include "ui/controllers/compras/compra_controller.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "domain/permisos/permisos.h"
#include "infrastructure/repositories/sql_compra_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "services/autorizacion.h"
#include "services/compra_service.h"
#include "services/stock_service.h"
#include "support/base_usuarios.h"
#include "support/carpeta_temporal.h"
#include "support/datos_catalogo.h"
#include "support/libro_xlsx.h"
#include "support/mensajes_guionados.h"
#include "ui/views/compras/compra_form_dialog.h"
#include "ui/views/compras/compra_resumen_dialog.h"
#include "ui/views/compras/compras_view.h"

namespace varnel {
namespace {

using namespace std::chrono;

using pruebas::entrada_zip;
using pruebas::xml;

// BaseUsuarios is a base and not a member so that its database context and permission data exist
// before the repositories and services declared below are built on them.
class CompraControllerTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    CompraControllerTest() {
        using namespace permisos;
        // The four purchase permissions are all that this user holds, so the flows below show them
        // to be enough, including for the stock changes made on confirming.
        admin = agregar_usuario("admin", agregar_rol("Admin", {COMPRAS_VER, COMPRAS_CREAR, COMPRAS_CONFIRMAR,
                                                               COMPRAS_ANULAR}).id);
        // Members are already built when the constructor body runs, which makes the repository
        // usable here. The saved copy is kept for its id.
        yerba = productos.guardar(pruebas::producto_nuevo("1", "Yerba"));
        ctx->commit();
    }

    Proveedor proveedor(const std::string& nombre, bool activo = true) {
        Proveedor p;
        p.razon_social = nombre;
        p.activo = activo;
        Proveedor guardado = proveedores.guardar(p);
        ctx->commit();
        return guardado;
    }

    // Builds a draft with one line. With a product it is 2 x 1234.5 = 2469, plus 21 of tax, 2490
    // in total. Without one it is a freight line of 100 that has a description in place of the
    // product, so it never touches stock. The tax is an amount, not a rate.
    Compra compra(const Proveedor& p, const std::string& nro, year_month_day fecha, bool con_producto = true) {
        DatosCompra d;
        d.proveedor_id = *p.id;
        d.nro_comprobante = nro;
        d.tipo_comprobante = "Factura A";
        d.fecha = fecha;
        if (con_producto)
            d.items.push_back(ItemCompra{yerba.id, Decimal(2), Decimal("1234.5"), std::nullopt});
        else
            d.items.push_back(ItemCompra{std::nullopt, Decimal(1), Decimal(100), std::string("Flete")});
        d.impuestos = Decimal("21");
        return servicio.crear(admin, d);
    }

    std::unique_ptr<CompraController> controlador() {
        auto c = std::make_unique<CompraController>(vista, servicio, proveedores, productos, admin);
        // The summary's heading is copied as text while the dialog exists, because the test looks
        // at it after the dialog has closed.
        c->ejecutar_resumen = [this](CompraResumenDialog& d) { resumenes.push_back(d.cabecera()->text()); };
        return c;
    }

    // Reads one column from top to bottom, so a comparison checks the filter and the order
    // together.
    QStringList columna(int c) const {
        QStringList r;
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) r << vista.tabla()->item(f, c)->text();
        return r;
    }

    // Selects by receipt number because positions change with each filter or reload. A number that
    // is not listed leaves the selection as it was.
    void seleccionar(const QString& nro) {
        for (int f = 0; f < vista.tabla()->rowCount(); ++f)
            if (vista.tabla()->item(f, 0)->text() == nro) vista.tabla()->selectRow(f);
    }

    // Returns the messages and clears them, so it can be called once per action; a second call
    // gives an empty list until something new is shown.
    std::vector<std::pair<QString, QString>> mostrados() {
        std::vector<std::pair<QString, QString>> r;
        for (const auto& x : m.guion.mostrados) r.emplace_back(x.titulo, x.texto);
        m.guion.mostrados.clear();
        return r;
    }

    MensajesGuionadosInstalados m;
    // Members are built in the order written: the repositories and the authoriser have to come
    // before the stock service, and that before the purchase service, since each is passed to the
    // ones after it.
    SqlProductoRepository productos{*ctx};
    SqlProveedorRepository proveedores{*ctx};
    SqlCompraRepository compras{*ctx};
    SqlStockMovimientoRepository movimientos{*ctx};
    Autorizador autorizador{autorizacion};
    StockService stock{productos, movimientos, autorizador, uow};
    CompraService servicio{compras, productos, stock, autorizador, uow, auditoria};
    ComprasView vista;
    Usuario admin;
    Producto yerba;
    QStringList resumenes;
};

TEST_F(CompraControllerTest, FiltrosBusquedaYFlujosDeEstado) {
    const Proveedor sur = proveedor("Lácteos del Sur");
    // An inactive supplier with a purchase must still be offered in the filter, or that purchase
    // could not be found by supplier.
    const Proveedor norte = proveedor("almacén Norte", false);
    compra(sur, "0001-0042", year{2026} / 3 / 14);
    compra(norte, "0002-0007", year{2026} / 3 / 15);
    compra(sur, "0003-0001", year{2026} / 2 / 1, false);
    auto c = controlador();
    // Newest date first, not the order of creation or the receipt number.
    EXPECT_EQ(columna(0), (QStringList{"0002-0007", "0001-0042", "0003-0001"}));
    EXPECT_EQ(columna(2), (QStringList{"15/03/2026", "14/03/2026", "01/02/2026"}));
    EXPECT_EQ(columna(3).front(), "$ 2.490,00");
    EXPECT_EQ(vista.contador()->text(), "3 COMPRA(S)");
    // Supplier filter: the suppliers with purchases, by name ignoring case.
    QStringList opciones;
    for (QAction* a : vista.filtro_proveedor()->menu_opciones()->actions()) opciones << a->text();
    // By character code "L" (76) would come before "a" (97), so this order shows that case is
    // ignored.
    EXPECT_EQ(opciones, (QStringList{"almacén Norte", "Lácteos del Sur"}));

    // The words may match in different columns: "sur" in the supplier and "0042" in the number.
    // The same supplier's other purchase lacks the second word and drops out.
    QTest::keyClicks(vista.busqueda_input, "sur 0042");
    EXPECT_EQ(columna(0), QStringList{"0001-0042"});
    QTest::keyClick(vista.busqueda_input, Qt::Key_Escape);
    EXPECT_EQ(vista.contador()->text(), "3 COMPRA(S)");

    vista.filtrar_fechas()->setChecked(true);
    vista.desde()->setDate(QDate(2026, 3, 14));
    // The same day at both ends still finds that day's purchase, so both limits are inclusive.
    vista.hasta()->setDate(QDate(2026, 3, 14));
    EXPECT_EQ(columna(0), QStringList{"0001-0042"});
    vista.filtrar_fechas()->setChecked(false);

    // Confirm, then again; annul; delete a confirmed one.
    QTest::keyClicks(vista.busqueda_input, "0042");
    seleccionar("0001-0042");
    vista.boton_confirmar()->click();
    EXPECT_EQ(mostrados(), (std::vector<std::pair<QString, QString>>{{"Compra confirmada", "Se actualizó el stock."}}));
    EXPECT_EQ(vista.contador()->text(), "3 COMPRA(S)");  // reloaded without the search text
    EXPECT_EQ(productos.obtener_stock(*yerba.id), Decimal(2));
    // The list was reloaded after confirming, so the row is selected again before the next action.
    seleccionar("0001-0042");
    vista.boton_confirmar()->click();
    EXPECT_EQ(mostrados(), (std::vector<std::pair<QString, QString>>{
                               {"No se pudo confirmar la compra", "Solo se puede confirmar una compra en borrador"}}));
    // The answer has to be queued before the click, because the question is asked and answered
    // within it.
    m.guion.responder_pregunta(true);
    vista.boton_eliminar()->click();
    // The state is checked after the user agrees, so the question appears first and the refusal
    // second.
    EXPECT_EQ(mostrados(), (std::vector<std::pair<QString, QString>>{
                               {"Eliminar compra", "Se elimina esta compra en borrador. No se puede deshacer.\n\n¿Continuar?"},
                               {"No se pudo eliminar la compra",
                                "Solo se puede eliminar una compra en borrador; una confirmada se anula"}}));
    // A reason made of spaces counts as none, even when the prompt is accepted: the purchase is
    // not annulled and no error is shown.
    m.guion.responder_motivo(QStringLiteral("   "), true);
    vista.boton_anular()->click();
    EXPECT_EQ(mostrados().size(), 1u);  // only the input: nothing else happens
    m.guion.responder_motivo(QStringLiteral("Devuelta"), true);
    vista.boton_anular()->click();
    // The prompt itself is also recorded, so the result is the last message and not the sole one.
    EXPECT_EQ(mostrados().back(), (std::pair<QString, QString>{"Compra anulada", "Se revirtió el stock ingresado."}));
    // Confirming added 2 units and annulling takes the same 2 away.
    EXPECT_EQ(productos.obtener_stock(*yerba.id), Decimal(0));

    // Services only: no stock.
    seleccionar("0003-0001");
    vista.boton_confirmar()->click();
    EXPECT_EQ(mostrados(), (std::vector<std::pair<QString, QString>>{{"Compra confirmada", "La compra no afecta el stock."}}));

    // State filter (a filter change searches with the text still in the field).
    QTest::keyClick(vista.busqueda_input, Qt::Key_Escape);
    // Triggering an action toggles its mark, so calls add up: the second one leaves both states
    // marked.
    const auto marcar = [&](const QString& estado) {
        for (QAction* a : vista.filtro_estado()->menu_opciones()->actions())
            if (a->text() == estado) a->trigger();
    };
    marcar("Anulada");
    EXPECT_EQ(columna(4), QStringList{"Anulada"});
    marcar("Confirmada");
    // Both marked states are listed, still newest first: the annulled purchase of 14 March, then
    // the confirmed one of 1 February. The draft of 15 March is left out.
    EXPECT_EQ(columna(4).join("|").toStdString(), "Anulada|Confirmada");
    EXPECT_TRUE(vista.filtro_estado()->text().contains("(2)")) << vista.filtro_estado()->text().toStdString();
}

TEST_F(CompraControllerTest, SinProveedoresActivosNoAbreElFormularioYElResumenEscapa) {
    const Proveedor raro = proveedor("<b>Raro</b>", false);
    compra(raro, "A&1", year{2026} / 1 / 5);
    auto c = controlador();
    int formularios = 0;
    // Replacing the hook with a counter shows whether the form was reached at all, apart from the
    // message.
    c->ejecutar_formulario = [&](CompraFormDialog&) {
        ++formularios;
        return false;
    };
    vista.boton_nueva()->click();
    EXPECT_EQ(formularios, 0);
    EXPECT_EQ(mostrados(), (std::vector<std::pair<QString, QString>>{
                               {"Sin proveedores", "Cargá al menos un proveedor antes de registrar una compra"}}));

    // Editing a draft of an inactive supplier opens the form on it.
    seleccionar("A&1");
    QString elegido;
    c->ejecutar_formulario = [&](CompraFormDialog& f) {
        // The chosen supplier is read inside the hook, while the form is still alive; returning
        // false leaves the draft unchanged.
        elegido = f.proveedor_combo()->currentText();
        return false;
    };
    vista.boton_editar()->click();
    // The combo box shows plain text, so the name appears there as written, whereas the HTML
    // summary has to escape it.
    EXPECT_EQ(elegido, "<b>Raro</b>");

    emit vista.solicitar_ver(*compras.listar_recientes().front().id);
    ASSERT_EQ(resumenes.size(), 1u);
    // The outer bold tag belongs to the heading and the inner one to the supplier's name, which
    // must come out as characters. The ampersand in "A&1" is escaped in the same way.
    EXPECT_TRUE(resumenes[0].startsWith("<b>&lt;b&gt;Raro&lt;/b&gt;</b><br/>Factura A A&amp;1 · 05/01/2026 · Borrador"))
        << resumenes[0].toStdString();
    // The function that builds the document's HTML is called directly, as it escapes the name
    // separately from the heading.
    const QString html = html_resumen_compra(compras.listar_recientes().front(), "<b>Raro</b>");
    EXPECT_TRUE(html.contains("&lt;b&gt;Raro&lt;/b&gt;"));
    EXPECT_FALSE(html.contains("<b>Raro</b>"));
}

TEST_F(CompraControllerTest, ExportaLasVisiblesYSeLeeDeVuelta) {
    pruebas::CarpetaTemporal carpeta;
    auto c = controlador();
    QString ruta;
    // ruta is captured by reference, so assigning it later changes what the picker returns without
    // setting the hook again.
    c->elegir_archivo_exportacion = [&] { return ruta; };
    vista.boton_exportar()->click();
    EXPECT_EQ(mostrados(), (std::vector<std::pair<QString, QString>>{{"Exportar compras", "No hay compras para exportar."}}));

    const Proveedor sur = proveedor("Lácteos del Sur");
    compra(sur, "0001-0042", year{2026} / 3 / 14);
    compra(sur, "0001-0043", year{2026} / 3 / 15, false);
    // These purchases went straight to the service, and the export takes the rows on display, so
    // the list has to be reloaded first.
    c->recargar();
    // The chosen name has no extension; the file is expected with ".xlsx" added.
    ruta = QString::fromStdString((carpeta / "compras de marzo").string());
    vista.boton_exportar()->click();
    EXPECT_EQ(mostrados(), (std::vector<std::pair<QString, QString>>{{"Exportación completa", "Se exportaron 2 compra(s)."}}));
    const auto archivo = carpeta / "compras de marzo.xlsx";
    ASSERT_TRUE(std::filesystem::exists(archivo));
    // The workbook is written under a ".parcial" name and renamed at the end, so none of that name
    // may remain.
    EXPECT_FALSE(std::filesystem::exists(carpeta / "compras de marzo.xlsx.parcial"));

    const auto libro = xml(entrada_zip(archivo, "xl/workbook.xml"));
    EXPECT_STREQ(libro.select_node("//sheet").node().attribute("name").value(), "Compras");
    // Text cells in a workbook hold an index into this shared table, not the text, which is why
    // the checks go through textos.
    const auto compartidos = xml(entrada_zip(archivo, "xl/sharedStrings.xml"));
    std::vector<std::string> textos;
    for (const auto& n : compartidos.select_nodes("//si/t")) textos.emplace_back(n.node().text().get());
    const auto hoja = xml(entrada_zip(archivo, "xl/worksheets/sheet1.xml"));
    const auto estilos = xml(entrada_zip(archivo, "xl/styles.xml"));
    // The number format of a cell's style.
    const auto formato = [&](const pugi::xml_node& celda) -> std::string {
        // A cell's s attribute is a position in cellXfs, whose entry names a number format id, and
        // that id leads to the format code. Built-in formats have no entry in numFmts, so for
        // those the id itself is returned as text.
        const int s = celda.attribute("s").as_int();
        const auto xf = estilos.select_nodes("//cellXfs/xf")[static_cast<std::size_t>(s)].node();
        const int id = xf.attribute("numFmtId").as_int();
        for (const auto& f : estilos.select_nodes("//numFmts/numFmt"))
            if (f.node().attribute("numFmtId").as_int() == id) return f.node().attribute("formatCode").value();
        return std::to_string(id);
    };
    const auto negrita = [&](const pugi::xml_node& celda) {
        const int s = celda.attribute("s").as_int();
        const auto xf = estilos.select_nodes("//cellXfs/xf")[static_cast<std::size_t>(s)].node();
        // Bold follows a similar path, from the style to a font position; the font is bold when it
        // has a "b" element.
        const auto fuente = estilos.select_nodes("//fonts/font")[xf.attribute("fontId").as_uint()].node();
        return static_cast<bool>(fuente.child("b"));
    };
    std::vector<std::vector<pugi::xml_node>> filas;
    for (const auto& r : hoja.select_nodes("//sheetData/row")) {
        filas.emplace_back();
        // Cells are stored by position, so index n is column n as long as a row leaves no cell
        // out.
        for (const auto& celda : r.node().children("c")) filas.back().push_back(celda);
    }
    // One header row and two purchases; the later checks index these rows, so the test stops here
    // if the count differs.
    ASSERT_EQ(filas.size(), 3u);
    std::vector<std::string> encabezados;
    for (const auto& celda : filas[0]) {
        encabezados.push_back(textos.at(celda.child("v").text().as_uint()));
        EXPECT_TRUE(negrita(celda));
    }
    EXPECT_EQ(encabezados, (std::vector<std::string>{"Fecha", "Tipo de comprobante", "Nro. comprobante", "Proveedor",
                                                     "Estado", "Afecta stock", "Subtotal", "Descuentos", "Impuestos",
                                                     "Total"}));
    // Listed newest first: the service purchase, then the goods one.
    const auto& servicio_fila = filas[1];
    // Columns follow the headings above: 0 is the date, 3 the supplier, 5 whether stock is
    // affected, 6 the subtotal and 9 the total.
    const auto& bienes = filas[2];
    EXPECT_EQ(formato(bienes[0]), "dd/mm/yyyy");
    // Spreadsheet dates count days: 1 January 2026 is 46023, and 31 + 28 + 13 days more give
    // 46095. Stored this way the date can be sorted and filtered, which text would not allow.
    EXPECT_STREQ(bienes[0].child("v").text().get(), "46095");  // 2026-03-14
    EXPECT_EQ(textos.at(bienes[3].child("v").text().as_uint()), "Lácteos del Sur");
    EXPECT_EQ(textos.at(bienes[4].child("v").text().as_uint()), "Borrador");
    EXPECT_EQ(textos.at(bienes[5].child("v").text().as_uint()), "Sí");
    EXPECT_EQ(textos.at(servicio_fila[5].child("v").text().as_uint()), "No");
    EXPECT_EQ(bienes[6].attribute("t").as_string(), std::string());  // a number, not text
    // 2 x 1234.5 is 2469, and with 21 of tax the total is 2490. The freight line has no product,
    // so its purchase says "No" to stock.
    EXPECT_DOUBLE_EQ(bienes[6].child("v").text().as_double(), 2469.0);
    EXPECT_DOUBLE_EQ(bienes[9].child("v").text().as_double(), 2490.0);
    EXPECT_EQ(formato(bienes[9]), "#,##0.00");

    const auto panel = hoja.select_node("//pane").node();
    // With A2 as the first cell of the scrolling part, row 1 stays in sight as the header.
    EXPECT_STREQ(panel.attribute("topLeftCell").value(), "A2");
    EXPECT_STREQ(panel.attribute("state").value(), "frozen");
    std::vector<int> anchos;
    for (const auto& col : hoja.select_nodes("//cols/col")) anchos.push_back(static_cast<int>(col.node().attribute("width").as_double()));
    // Header or longest value plus 2: "2026-03-14", "Tipo de comprobante", "Nro. comprobante", "Lácteos del Sur",
    // "Borrador", "Afecta stock", "Subtotal", "Descuentos", "Impuestos", "Total" / "2490.00".
    EXPECT_EQ(anchos, (std::vector<int>{12, 21, 18, 17, 10, 14, 10, 12, 11, 9}));
}

TEST_F(CompraControllerTest, UnaExportacionFallidaNoDejaArchivo) {
    pruebas::CarpetaTemporal carpeta;
    const Proveedor sur = proveedor("Sur");
    compra(sur, "1", year{2026} / 3 / 14);
    auto c = controlador();
    // The target is a folder that holds a file: the rename into place fails.
    std::filesystem::create_directories(carpeta / "ocupado.xlsx");
    // The file inside also serves as a witness: its content is read again at the end to show that
    // the failed export left the folder untouched.
    pruebas::escribir_archivo(carpeta / "ocupado.xlsx" / "dentro", "x");
    c->elegir_archivo_exportacion = [&] { return QString::fromStdString((carpeta / "ocupado.xlsx").string()); };
    vista.boton_exportar()->click();
    // Taken once into a variable because the call empties the list and two parts of the message
    // are checked.
    const auto vistos = mostrados();
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].first, "No se pudo exportar");
    EXPECT_TRUE(vistos[0].second.contains("ocupado.xlsx")) << vistos[0].second.toStdString();
    // The partial file had been written before the rename failed, so it has to be removed on that
    // path too.
    EXPECT_FALSE(std::filesystem::exists(carpeta / "ocupado.xlsx.parcial"));
    EXPECT_EQ(pruebas::leer_archivo(carpeta / "ocupado.xlsx" / "dentro"), "x");

    // A folder that does not exist.
    c->elegir_archivo_exportacion = [&] { return QString::fromStdString((carpeta / "no" / "hay.xlsx").string()); };
    vista.boton_exportar()->click();
    EXPECT_EQ(mostrados().at(0).first, "No se pudo exportar");
    // A missing folder is reported and not created, so a mistyped path leaves nothing behind.
    EXPECT_FALSE(std::filesystem::exists(carpeta / "no"));
}

}  // namespace
}  // namespace varnel
