// The price list read a slice at a time gives the rows, texts and order that the grid gave when
// it held every product and sorted, filtered and searched them in memory.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "infrastructure/persistence/claves_lista_precios.h"
#include "ui/busqueda.h"
#include "ui/controllers/catalogo/precios_masivos_controller.h"
#include "ui/controllers/catalogo/precios_ui_fixture.h"
#include "ui/views/catalogo/precios_masivos_view.h"
#include "ui/widgets/celda_tabla.h"
#include "ui/widgets/lista_perezosa.h"

namespace varnel {
namespace {

struct Clic {
    // Counts from 0 in the grid's order: code, name, cost, sale price, margin.
    int columna;
    Qt::SortOrder sentido;
};

// One scenario, played both on the reference grid of como_antes and on the lazy page. Labels
// ticked in one list are alternatives, the three lists must all pass, and an empty list leaves
// that filter off. "Sin asignar" stands for a product without that reference.
struct Caso {
    const char* busqueda;
    std::vector<const char*> familias;  // option texts ticked
    std::vector<const char*> marcas;
    std::vector<const char*> proveedores;
    std::vector<Clic> clics;
    bool recargar_al_final = false;  // F5 after the clicks: the refill sorts by the last header only
};

// Fills a catalogue rich in ties and gives two readings of it, como_antes for the expected rows
// and ahora for the page's. Both return one string per row with the five cells joined by " | ", so
// the lists compare directly.
class PreciosPerezosaTest : public pruebas::PreciosUiTest {
protected:
    // Each property is picked from a short array by the loop index, so the data is the same on
    // every run and the totals in the tests can be worked out by hand.
    void SetUp() override {
        const Rubro bebidas = catalogo.crear_rubro(admin, "Bebidas");
        const Rubro aguas = catalogo.crear_rubro(admin, "Aguas", bebidas.id);
        const Marca arcor = catalogo.crear_marca(admin, "Arcor");
        const Marca ledesma = catalogo.crear_marca(admin, "Ledesma");
        const Proveedor sur = proveedor("Sur");
        const Proveedor norte = proveedor("Norte");
        const std::optional<int64_t> rubros[] = {bebidas.id, aguas.id, std::nullopt};
        const std::optional<int64_t> marcas[] = {arcor.id, std::nullopt, ledesma.id, std::nullopt};
        const std::optional<int64_t> proveedores[] = {std::nullopt, sur.id, norte.id};
        const char* nombres[] = {"Agua 2L", "agua mineral", "ÁGUA con gas", "Ñandú", "ñoquis", "Zapallo", "zapallo",
                                 "Yerba İnca", "Café", "CAFE", "Arroz", "arroz integral", "Sal fina", "Fideos 500g",
                                 "Pesas 5 \u212A"};  // the Kelvin sign lower-cases to "k"
        // Equal margins from other prices (150/100 and 300/200), no margin (cost 0), negative ones.
        const char* costos[] = {"0", "100", "200", "1234.50", "1235.50", "999.99", "0.01", "100", "333.33"};
        const char* ventas[] = {"150", "300", "950", "1300", "1299.60", "1500000.00", "0", "150", "999.99", "1890"};
        // Every code holds a number: leading zeros, thousands dots and a decimal comma tie or not.
        for (int i = 0; i < 180; ++i) {
            // Later rules act on what earlier ones left: 3 gives "03", 38 gives "A-038", while 45
            // first becomes "045" and is then replaced whole by "4,5x".
            std::string codigo = std::to_string(i);
            if (i % 7 == 3) codigo = "0" + codigo;
            if (i % 11 == 5) codigo = "A-" + codigo;
            if (i % 13 == 6) codigo = std::to_string(i / 10) + "," + std::to_string(i % 10) + "x";
            if (i == 40) codigo = "1.234";
            if (i == 41) codigo = "1234";
            // There are 15 names and the suffix depends on i % 3 and i % 5, so the full name
            // repeats every 15 products. Each one is shared by 12 products, which leaves long ties
            // when sorting by name.
            Producto p = pruebas::producto_nuevo(codigo, nombres[i % std::size(nombres)] +
                                                            (i % 3 == 0 ? std::string() : " " + std::to_string(i % 5)));
            // 9 costs against 10 sale prices share no common factor, so the 180 products go
            // through all 90 pairs twice. Product 1 gets 100 and 150, product 83 gets 200 and 300:
            // different prices with the same margin.
            p.precio_costo = Dinero(costos[i % std::size(costos)]);
            p.precio_venta = Dinero(ventas[(i * 7) % std::size(ventas)]);
            p.rubro_id = rubros[i % 3];
            p.marca_id = marcas[(i / 3) % 4];
            p.proveedor_id = proveedores[(i / 2) % 3];
            // Leaves out 9, 26, 43 and so on up to 179, which is 11 of the 180. The 169 that
            // remain are the figure the counter checks rely on, so changing the loop or this
            // condition changes those too.
            p.activo = i % 17 != 9;
            productos.guardar(p);
        }
        ctx->commit();
    }

    // Triggers the menu action as a user's click would. A label that matches no option does
    // nothing here, so a misspelt one shows up only as a difference in the rows.
    static void tildar(FiltroMultipleBoton* filtro, const char* etiqueta) {
        for (QAction* a : filtro->menu_opciones()->actions())
            if (a->text() == QString::fromUtf8(etiqueta)) a->trigger();
    }

    // The grid as it was: every candidate in one QTableWidget, sorted by the header clicks in
    // turn and its rows hidden by the search and the filters. Its visible rows' texts, in order.
    std::vector<std::string> como_antes(const Caso& caso) {
        const auto candidatos = precio_masivo.listar_candidatos(gerente, FiltrosPrecio{});
        const auto nombres_rubro = nombres(catalogo.listar_rubros());
        const auto nombres_marca = nombres(catalogo.listar_marcas());
        const auto nombres_prov = nombres(proveedor_service.listar(gerente));
        QTableWidget g(0, 5);
        std::vector<Clic> clics = caso.clics;
        // A refill forgets the earlier headers, so the reference sorts by the last click alone.
        if (caso.recargar_al_final && !clics.empty()) clics = {clics.back()};
        // The rows must exist before setItem is called, and sorting stays off while they are
        // filled: with it on, a row could move between two of its cells being set.
        g.setRowCount(int(candidatos.size()));
        // Indexed by position in candidatos, not by the row shown. The pointers stay good because
        // candidatos is not changed after this.
        std::vector<const Producto*> por_fila;
        for (int f = 0; f < int(candidatos.size()); ++f) {
            const Producto& p = candidatos[std::size_t(f)];
            const Decimal costo = p.precio_costo.monto();
            const Decimal venta = p.precio_venta.monto();
            const auto margen = margen_sobre_costo(costo, venta);
            auto* codigo = new CeldaTabla(QString::fromStdString(p.codigo_interno));
            // Sorting moves the items, so the code cell carries the candidate's index along. The
            // filters below need it to get back to the product, whose references are not in any
            // cell.
            codigo->setData(Qt::UserRole, QVariant::fromValue<qint64>(f));
            g.setItem(f, 0, codigo);
            g.setItem(f, 1, new CeldaTabla(QString::fromStdString(p.nombre), true));
            g.setItem(f, 2, new CeldaTabla(texto_precio_entero(costo), costo));
            g.setItem(f, 3, new CeldaTabla(texto_precio_entero(venta), venta));
            g.setItem(f, 4, new CeldaTabla(texto_margen(margen), margen));
            por_fila.push_back(&p);
        }
        // Enabling sorting sorts at once by the header's current section. With the indicator on -1
        // no column is chosen, and the rows keep the candidates' order until the first click.
        g.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        g.setSortingEnabled(true);
        // QTableWidget sorts stably, so each click keeps the previous order among equal cells.
        // With cost and then margin ascending, product 1 (100/150) comes before product 83
        // (200/300): their margins tie and the earlier click decides.
        for (const Clic& c : clics) g.sortByColumn(c.columna, c.sentido);
        auto pasa = [](const std::vector<const char*>& tildados, const std::optional<int64_t>& ref,
                       const std::map<int64_t, std::string>& nombres) {
            if (tildados.empty()) return true;
            for (const char* t : tildados) {
                // The comparison picks the branch: "Sin asignar" accepts only a null reference,
                // any other label needs a reference whose name is exactly that. A product of
                // "Aguas" therefore does not pass with just "Bebidas" ticked, though that is its
                // parent.
                if (std::string(t) == "Sin asignar" ? !ref : ref && nombres.at(*ref) == t) return true;
            }
            return false;
        };
        // Only the ends are trimmed. The inner spaces of "  a   o " reach coincide_busqueda as
        // they are.
        const QString consulta = QString::fromUtf8(caso.busqueda).trimmed().toLower();
        std::vector<std::string> r;
        for (int f = 0; f < g.rowCount(); ++f) {
            const Producto& p = *por_fila[std::size_t(g.item(f, 0)->data(Qt::UserRole).toLongLong())];
            if (!coincide_busqueda(consulta, {g.item(f, 0)->text(), g.item(f, 1)->text()})) continue;
            if (!pasa(caso.familias, p.rubro_id, nombres_rubro) || !pasa(caso.marcas, p.marca_id, nombres_marca) ||
                !pasa(caso.proveedores, p.proveedor_id, nombres_prov))
                continue;
            QStringList fila;
            for (int c = 0; c < 5; ++c) fila << g.item(f, c)->text();
            r.push_back(fila.join(" | ").toStdString());
        }
        return r;
    }

    // Maps ids to the labels the filters show. It has to be a template: the requires test picks
    // razon_social or nombre by the record's type, and the branch not taken may name a member that
    // type lacks. Every record must already have its id.
    template <class Registros>
    static std::map<int64_t, std::string> nombres(const Registros& registros) {
        std::map<int64_t, std::string> r;
        for (const auto& x : registros) {
            if constexpr (requires { x.razon_social; }) r[*x.id] = x.razon_social;
            else r[*x.id] = x.nombre;
        }
        return r;
    }

    // The lazy page's rows shown, in order, every id read.
    std::vector<std::string> ahora(PreciosMasivosView& v) {
        std::vector<std::string> r;
        // Asked for before the row count, because the model's rowCount() may cover only the first
        // slice until the remaining ids are read. The check below confirms that both now agree.
        const auto ids = v.ids_visibles();
        QAbstractItemModel* m = v.grilla()->model();
        EXPECT_EQ(int(ids.size()), m->rowCount());
        for (int f = 0; f < m->rowCount(); ++f) {
            QStringList fila;
            for (int c = 0; c < 5; ++c) fila << m->index(f, c).data().toString();
            r.push_back(fila.join(" | ").toStdString());
        }
        return r;
    }

    // One configuration for all the controllers a test creates; gtest builds a new fixture, and so
    // a new one, for each test.
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
};

TEST_F(PreciosPerezosaTest, LasMismasFilasEnElMismoOrdenQueLaGrillaCompleta) {
    const Qt::SortOrder A = Qt::AscendingOrder;
    const Qt::SortOrder D = Qt::DescendingOrder;
    // Both sides run the same inputs, so no expected rows are written out. The cases cover case
    // and accents in the search, blanks around and between words, a search with no match ("zz"),
    // ticks in one or several filters, and chains of headers.
    const Caso casos[] = {
        {"", {}, {}, {}, {}},
        {"a", {}, {}, {}, {}},
        {"AG", {}, {}, {}, {{3, A}}},
        {"agua 2", {}, {}, {}, {{4, D}}},
        {"  a   o ", {}, {}, {}, {{2, A}}},
        {"ñ", {}, {}, {}, {{1, A}}},
        {"Ñan", {}, {}, {}, {{0, D}}},
        {"á", {}, {}, {}, {}},
        {"k", {}, {}, {}, {}},
        {"yerba i", {}, {}, {}, {{1, A}}},
        {"inca", {}, {}, {}, {}},
        {"i̇", {}, {}, {}, {}},
        {"12", {}, {}, {}, {{0, A}}},
        {"cafe", {}, {}, {}, {{1, D}}},
        {"zz", {}, {}, {}, {{3, A}}},
        {"", {}, {"Sin asignar"}, {}, {{4, A}}},
        {"", {"Bebidas", "Sin asignar"}, {}, {}, {{2, D}}},
        {"", {"Aguas"}, {"Arcor", "Ledesma"}, {"Sur"}, {{3, D}}},
        {"a", {}, {}, {"Sin asignar", "Norte"}, {{0, A}}},
        // Earlier headers break the ties of the later ones, until a refill.
        {"", {}, {}, {}, {{2, A}, {4, A}}},
        {"", {}, {}, {}, {{1, A}, {3, D}, {4, D}}},
        {"a", {}, {}, {}, {{0, D}, {2, A}, {0, A}}},
        {"", {}, {}, {}, {{1, D}, {3, A}}, true},
        {"", {}, {}, {}, {{4, D}, {1, A}, {2, D}}},
    };
    for (const Caso& caso : casos) {
        const std::string nombre = std::string("«") + caso.busqueda + "» " + std::to_string(caso.clics.size()) + " clics";
        // A new view and controller for each case, so that no header, tick or search text is left
        // over from the one before.
        PreciosMasivosView vista;
        PreciosMasivosController controlador(vista, precio_masivo, catalogo, producto_service, productos, historial,
                                             proveedor_service, gerente, config);
        controlador.restablecer();
        // The headers are clicked before searching and ticking, so the order chosen has to survive
        // every later change of the search and the filters.
        for (const Clic& c : caso.clics) vista.grilla()->sortByColumn(c.columna, c.sentido);
        vista.busqueda()->setText(QString::fromUtf8(caso.busqueda));
        for (const char* t : caso.familias) tildar(vista.filtro_familia(), t);
        for (const char* t : caso.marcas) tildar(vista.filtro_marca(), t);
        for (const char* t : caso.proveedores) tildar(vista.filtro_proveedor(), t);
        if (caso.recargar_al_final) controlador.recargar();
        const auto esperadas = como_antes(caso);
        const auto obtenidas = ahora(vista);
        EXPECT_EQ(obtenidas.size(), esperadas.size()) << nombre;
        // Bounded by the shorter list, since the size check above does not stop the test. Only the
        // first difference is reported: one row out of place usually shifts all those after it.
        for (std::size_t i = 0; i < std::min(obtenidas.size(), esperadas.size()); ++i)
            if (obtenidas[i] != esperadas[i]) {
                ADD_FAILURE() << nombre << ": row " << i << " is " << obtenidas[i] << ", was " << esperadas[i];
                break;
            }
        // The counter gives the active products of the whole catalogue, not the rows shown, so it
        // reads the same in every case, even for "zz".
        EXPECT_EQ(vista.contador()->text(), "169 producto(s)") << nombre;
    }
}

TEST_F(PreciosPerezosaTest, LosTramosDeCualquierTamanoDanLaMismaRespuesta) {
    using C = ConsultaListaPrecios::Columna;
    ConsultaListaPrecios sin_orden;
    ConsultaListaPrecios por_margen{.palabras = {"a"}, .orden = {{C::MARGEN, true}, {C::NOMBRE, false}}};
    ConsultaListaPrecios filtrada{.palabras = {"ñ"}, .marcas = {std::nullopt}, .orden = {{C::VENTA, false}}};
    for (const ConsultaListaPrecios* c : {&sin_orden, &por_margen, &filtrada}) {
        // A size far above the 180 products brings the whole list in one call, as the reference
        // for the smaller slices.
        std::vector<int64_t> de_una_vez = precio_masivo.paginar_lista_precios(gerente, *c)->siguientes(100000);
        // With size 1 a boundary falls between every two neighbours, tied ones included, where a
        // wrong resume point would skip or repeat an id. With 64, a list of 169 ids would come as
        // 64, 64 and 41.
        for (std::size_t tramo : {1u, 2u, 7u, 64u}) {
            auto listado = precio_masivo.paginar_lista_precios(gerente, *c);
            std::vector<int64_t> ids;
            // The listing keeps its own position between calls and an empty slice marks the end,
            // so each size starts with a new one.
            for (std::vector<int64_t> r; !(r = listado->siguientes(tramo)).empty();) {
                EXPECT_LE(r.size(), tramo);
                ids.insert(ids.end(), r.begin(), r.end());
            }
            EXPECT_EQ(ids, de_una_vez) << tramo;
        }
        // Two empty lists would also be equal; this makes sure each query really compared
        // something.
        EXPECT_FALSE(de_una_vez.empty());
    }
    // The permission is checked when the listing is created, before any slice is asked for.
    EXPECT_THROW(precio_masivo.paginar_lista_precios(sin_permiso, sin_orden), PermisoDenegadoError);
    // The counter's slices add up to the active products, whatever their size.
    for (std::size_t tramo : {1u, 2u, 7u, 169u, 180u, 1000u}) {
        std::size_t activos = 0;
        // Starts at the lowest possible value so that no id is left behind; each partial count
        // then says where the next one begins, or null when done.
        std::optional<int64_t> desde = INT64_MIN;
        // The limit on turns makes a position that never advances fail the check below instead of
        // hanging the test. Even size 1 needs far fewer than 1000 turns for 180 products.
        for (int vueltas = 0; desde && vueltas < 1000; ++vueltas) {
            const auto parcial = precio_masivo.contar_lista_precios(gerente, *desde, tramo);
            activos += parcial.activos;
            desde = parcial.siguiente;
        }
        EXPECT_FALSE(desde) << tramo;
        EXPECT_EQ(activos, 169u) << tramo;
    }
}

TEST_F(PreciosPerezosaTest, LaEntradaLeeUnTramoYNoElCatalogo) {
    // Adds 600 active products to the 169, hence the 769 further down.
    for (int i = 0; i < 600; ++i) productos.guardar(pruebas::producto_nuevo("X" + std::to_string(i), "Extra"));
    ctx->commit();
    PreciosMasivosView vista;
    // The grid needs a real size and to be shown, because painting is what makes it ask for the
    // rows of its pages.
    vista.resize(1000, 600);
    vista.show();
    PreciosMasivosController controlador(vista, precio_masivo, catalogo, producto_service, productos, historial,
                                         proveedor_service, gerente, config);
    // The rows every statement hands back while the page is entered and painted.
    int filas = 0;
    sqlite3* db = ctx->conexion().getHandle();
    // SQLite calls back once per row returned by any statement on this connection, so reads made
    // outside the price list query count too.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_ROW,
        [](unsigned, void* n, void*, void*) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &filas);
    controlador.restablecer();
    // repaint() paints before returning, unlike update(), so the reads it causes fall inside the
    // trace.
    vista.grilla()->viewport()->repaint();
    // Must be switched off before the function ends: the callback writes to the local filas, and
    // the connection is the fixture's and outlives it.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    EXPECT_EQ(vista.grilla()->model()->rowCount(), int(ModeloListaPerezosa::PRIMER_TRAMO));
    // One slice of ids and the rows of the pages painted, not 769 products.
    EXPECT_LE(filas, int(ModeloListaPerezosa::PRIMER_TRAMO) + 2 * ModeloListaPerezosa::FILAS_POR_PAGINA + 40);
    vista.grilla()->sortByColumn(4, Qt::DescendingOrder);
    // A new order goes back to a single slice, even by margin, which is worked out from two
    // prices.
    EXPECT_EQ(vista.grilla()->model()->rowCount(), int(ModeloListaPerezosa::PRIMER_TRAMO));
    EXPECT_EQ(vista.contador()->text(), "769 producto(s)");

    // A catalogue past one slice of the count: the counter comes on idle turns, a later refill
    // counts anew.
    ctx->ejecutar_script(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO productos (codigo_interno, nombre, precio_venta, precio_costo, stock_actual, activo, creado_en, "
        "actualizado_en) SELECT 'M' || i, 'Masivo', 10, 5, 0, i % 4 <> 0, '2024-03-15 12:00:00.000000', "
        "'2024-03-15 12:00:00.000000' FROM n");
    ctx->commit();
    controlador.recargar();
    // Called twice with no event turn in between, so the second refill starts while the count of
    // the first is still pending.
    controlador.recargar();
    // No idle turn has run yet, so the label still shows the previous total.
    EXPECT_EQ(vista.contador()->text(), "769 producto(s)");
    // Of the 20000 inserted, those with i divisible by 4 are inactive, leaving 15000; with the
    // earlier 769 that makes 15769. The macro runs the event loop while it waits, which is what
    // lets the count advance.
    QTRY_COMPARE(vista.contador()->text(), QStringLiteral("15769 producto(s)"));
}

// The keys SQL sorts by order every pair of values as the grid's cells compare them.
TEST(ClavesListaPrecios, OrdenanComoLasCeldasDeLaGrilla) {
    // compare() may return any positive or negative number; only its sign can be matched with the
    // -1, 0 or 1 of orden_celda.
    auto signo = [](int c) { return (c > 0) - (c < 0); };
    auto orden_clave = [&](const std::string& a, const std::string& b) { return signo(a.compare(b)); };
    // Uses only the cells' operator<, the one sorting relies on. A pair where neither is less
    // gives 0, and then the keys must be identical.
    auto orden_celda = [](const CeldaTabla& a, const CeldaTabla& b) { return (b < a) - (a < b); };
    // Includes equal values written differently, such as "-0.5" and "-0.50", which must share a
    // key, and negatives where more digits mean less: -12.1 goes before -12.
    const char* decimales[] = {"0", "0.00", "-0.5", "-0.50", "-12", "-12.1", "-1.25", "0.001", "0.01", "0.1",
                               "1", "1.000", "9.99", "10", "12.5", "100", "1234.5", "99999999999.99",
                               "-99999999999.99", "0.0000000000000000000000000001", "3.3333333333333333333333333333"};
    for (const char* a : decimales)
        for (const char* b : decimales)
            EXPECT_EQ(orden_clave(clave_decimal(Decimal(a)), clave_decimal(Decimal(b))),
                      orden_celda(CeldaTabla("", Decimal(a)), CeldaTabla("", Decimal(b))))
                << a << " / " << b;
    // Codes that all hold a number, and names: each compared as its cell.
    const char* codigos[] = {"1", "01", "10", "9", "A-12", "-3", "1.234", "1234", "7,5x", "7,50", "x7", "12a", "0"};
    for (const char* a : codigos)
        for (const char* b : codigos)
            EXPECT_EQ(orden_clave(clave_codigo(a), clave_codigo(b)),
                      orden_celda(CeldaTabla(QString::fromUtf8(a)), CeldaTabla(QString::fromUtf8(b))))
                << a << " / " << b;
    // Names compare as text even when they hold a number, like "agua 2". "ß" and "ss" are equal
    // under full case folding but not when lower-cased, and the emoji takes two units in a QString
    // but four bytes in UTF-8.
    const char* nombres[] = {"agua", "Agua", "AGUA", "ÁGUA", "água", "agua 2", "agua2", "Ñandú", "ñandu", "nandu",
                             "Zapallo", "zapallo", "İnca", "inca", "ß", "ss", "Straße", "Ω", "ω", "😀", "", "a b", "ab"};
    for (const char* a : nombres)
        for (const char* b : nombres)
            EXPECT_EQ(orden_clave(clave_texto(a), clave_texto(b)),
                      orden_celda(CeldaTabla(QString::fromUtf8(a), true), CeldaTabla(QString::fromUtf8(b), true)))
                << a << " / " << b;
    // The margin: none for a cost of 0; otherwise in the order of the margins the cells hold,
    // equal ones (150/100 and 300/200) tied, the closest ones of the largest prices apart.
    EXPECT_FALSE(clave_margen(Decimal("0.00"), Decimal(10)));
    // As fractions, the margins of 9999999999.99/9999999999.98 and 9999999999.98/9999999999.97
    // differ by about 1e-24, so a key with too few digits would tie them. No cost here is 0,
    // because the loop dereferences keys and margins without checking them.
    const std::pair<const char*, const char*> precios[] = {
        {"100", "150"},         {"200", "300"},         {"333.33", "999.99"},      {"333.33", "1000.00"},
        {"0.01", "0"},          {"0.01", "9999999999.99"}, {"9999999999.99", "9999999999.98"},
        {"9999999999.98", "9999999999.97"}, {"1234.50", "950"}, {"3", "1"}, {"7", "7"}, {"-10", "5"}};
    for (const auto& [c1, v1] : precios)
        for (const auto& [c2, v2] : precios) {
            const auto m1 = margen_exacto(Decimal(c1), Decimal(v1));
            const auto m2 = margen_exacto(Decimal(c2), Decimal(v2));
            EXPECT_EQ(orden_clave(*clave_margen(Decimal(c1), Decimal(v1)), *clave_margen(Decimal(c2), Decimal(v2))),
                      (*m1 > *m2) - (*m1 < *m2))
                << c1 << "/" << v1 << " vs " << c2 << "/" << v2;
        }
}

}  // namespace
}  // namespace varnel
