/*
 * Tests the product repository over a temporary database: saving and rereading a product, the
 * searches and listings, and stock. Saving with no id inserts and returns the stored row, while
 * saving with an id updates it and leaves the stock alone, which is moved with mover_stock
 * instead. Constraint failures in guardar roll the whole context back, so a test that goes on
 * after one must first commit what it still needs. SQL on the same context checks or alters what
 * the repository does not show.
 */
#include "infrastructure/repositories/sql_producto_repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"
#include "support/filas_minimas.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using pruebas::producto_nuevo;

std::vector<std::string> nombres(const std::vector<Producto>& productos) {
    std::vector<std::string> n;
    for (const auto& p : productos) n.push_back(p.nombre);
    return n;
}

class SqlProductoRepositoryTest : public ::testing::Test {
protected:
  SqlProductoRepositoryTest() : ctx(base.contexto()), repo(*ctx) {}

  Producto guardar(std::string codigo, std::string nombre) {
      return repo.guardar(producto_nuevo(std::move(codigo), std::move(nombre)));
    }

    // Stored text of a column, "NULL" when absent.
    std::string columna(const char* sql, int64_t id) {
        // The statement has to take the id as its single parameter and select the wanted column
        // first. The null check comes before the read, so an empty text and a null give different
        // results.
        auto s = ctx->preparar(sql);
        s.vincular(1, id);
        EXPECT_TRUE(s.siguiente());
        return s.es_nulo(0) ? "NULL" : s.texto(0);
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlProductoRepository repo;
};

TEST_F(SqlProductoRepositoryTest, GuardarInsertaTodoYDevuelveLoLeido) {
    SqlRubroRepository rubros(*ctx);
    SqlMarcaRepository marcas(*ctx);
    const auto rubro = rubros.guardar(Rubro{std::nullopt, "Lácteos", std::nullopt, "1", true, std::nullopt});
    const auto marca = marcas.guardar(Marca{std::nullopt, "La Serenísima", std::nullopt, true});

    Producto p = producto_nuevo("A-1", "Queso cremoso");
    // Amounts are given with fewer decimals than the columns keep, so the checks after the save
    // can tell the stored value from the argument: 10.5 returns as 10.50 and 12.5 units of stock
    // as 12.500.
    p.precio_venta = Dinero("1234.5");
    p.precio_costo = Dinero("800.1");
    p.alicuota_iva = Decimal("10.5");
    p.codigo_barras = "7790001";
    p.codigo_barras_3 = "7790003";
    p.unidad_medida = "bulto";
    p.unidades_por_bulto = Decimal("12");
    p.es_pesable = true;
    p.es_favorito = true;
    p.stock_actual = Decimal("12.5");
    p.stock_minimo = Decimal("0.1");
    p.disponible_mozos = false;
    p.descripcion = "Horma";
    p.es_combo = true;
    p.excluido_de_promociones = true;
    p.rubro_id = rubro.id;
    p.marca_id = marca.id;
    p.comanda_destino = ComandaDestino::NO_IMPRIMIR;
    p.tope_descuento = Decimal("15");

    const Producto g = repo.guardar(p);
    ASSERT_TRUE(g.id);
    EXPECT_FALSE(p.id);  // the caller's record is left as it was
    EXPECT_EQ(g.codigo_interno, "A-1");
    EXPECT_EQ(g.precio_venta, Dinero("1234.50"));
    EXPECT_EQ(g.precio_costo, Dinero("800.10"));
    EXPECT_EQ(g.alicuota_iva.to_string(), "10.50");
    EXPECT_EQ(g.codigo_barras, "7790001");
    EXPECT_EQ(g.codigo_barras_2, std::nullopt);
    EXPECT_EQ(g.codigo_barras_3, "7790003");
    EXPECT_EQ(g.unidades_por_bulto->to_string(), "12.000");
    EXPECT_EQ(g.stock_actual.to_string(), "12.500");
    EXPECT_EQ(g.stock_minimo.to_string(), "0.100");
    EXPECT_TRUE(g.es_pesable && g.es_favorito && g.es_combo && g.excluido_de_promociones);
    EXPECT_FALSE(g.disponible_mozos);
    EXPECT_EQ(g.descripcion, "Horma");
    EXPECT_EQ(g.rubro_id, rubro.id);
    EXPECT_EQ(g.marca_id, marca.id);
    EXPECT_EQ(g.comanda_destino, ComandaDestino::NO_IMPRIMIR);
    EXPECT_EQ(g.tope_descuento.to_string(), "15.00");
    EXPECT_EQ(g.cantidad_en_stock(Decimal(2)), Decimal(24));
    EXPECT_EQ(columna("SELECT creado_en FROM productos WHERE id = ?", *g.id),
              "2024-03-15 12:00:00.000000");

    // The stored defaults of a bare product.
    const Producto minimo = guardar("2", "Pan");
    EXPECT_EQ(minimo.alicuota_iva.to_string(), "21.00");
    EXPECT_EQ(minimo.unidad_medida, "unidad");
    EXPECT_EQ(minimo.comanda_destino, ComandaDestino::AUTOMATICO);
    EXPECT_TRUE(minimo.activo && minimo.disponible_mozos);
    EXPECT_EQ(minimo.precio_costo, Dinero::cero());
}

TEST_F(SqlProductoRepositoryTest, CodigosEnBlancoSeGuardanComoNuloYConviven) {
    Producto a = producto_nuevo("1", "Sin código A");
    a.codigo_barras = "";
    a.codigo_barras_2 = "   ";
    a.descripcion = " ";
    Producto b = producto_nuevo("2", "Sin código B");
    b.codigo_barras = "";
    b.codigo_barras_3 = "";
    // Both products have an empty first barcode. Kept as text the two values would be the same; a
    // SQL unique constraint does not treat nulls as equal, so several products can go without a
    // barcode.
    const auto ga = repo.guardar(a);
    const auto gb = repo.guardar(b);
    EXPECT_EQ(ga.codigo_barras, std::nullopt);
    EXPECT_EQ(ga.codigo_barras_2, std::nullopt);
    EXPECT_EQ(ga.descripcion, std::nullopt);
    EXPECT_EQ(columna("SELECT codigo_barras FROM productos WHERE id = ?", *gb.id), "NULL");
    EXPECT_EQ(columna("SELECT codigo_barras_3 FROM productos WHERE id = ?", *gb.id), "NULL");
    EXPECT_EQ(repo.buscar_por_codigo_barras(""), std::nullopt);
}

TEST_F(SqlProductoRepositoryTest, GuardarNuncaEscribeElStockDespuesDeInsertar) {
    Producto p = producto_nuevo("1", "Yerba");
    p.stock_actual = Decimal(7);
    Producto g = repo.guardar(p);
    // This value is ignored: 99 is set together with a new name, the name is updated and the stock
    // stays at the 7 it was inserted with. A record loaded before a stock move can therefore be
    // saved without undoing the move.
    g.stock_actual = Decimal(99);
    g.nombre = "Yerba suave";
    const Producto actualizado = repo.guardar(g);
    EXPECT_EQ(actualizado.nombre, "Yerba suave");
    EXPECT_EQ(actualizado.stock_actual, Decimal(7));
    EXPECT_EQ(repo.obtener_stock(*g.id), Decimal(7));
}

TEST_F(SqlProductoRepositoryTest, GuardarUnIdInexistenteEsUnErrorComun) {
    Producto p = producto_nuevo("1", "Fantasma");
    p.id = 999;
    // Handlers are tried in order, so the domain error has to be caught first; if it derives from
    // std::runtime_error, the general handler would otherwise take it and hide the difference.
    try {
        repo.guardar(p);
        FAIL() << "debía fallar";
    } catch (const DomainError&) {
        FAIL() << "no es un error de dominio";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Producto 999 no existe");
    }
    EXPECT_TRUE(repo.listar_todos().empty());
}

TEST_F(SqlProductoRepositoryTest, UnaViolacionDeshaceTodoElContextoConElMensajeDelProducto) {
    Producto con_barras = producto_nuevo("1", "Leche");
    con_barras.codigo_barras_2 = "779";
    repo.guardar(con_barras);
    // Each failure below rolls back all uncommitted work, so without this commit the first case
    // would delete the product that the others are to clash with.
    ctx->commit();

    struct Caso {
        const char* que;
        Producto producto;
        const char* mensaje;
    };
    Producto barras_repetido = producto_nuevo("2", "Otra leche");
    // The message quotes codigo_barras when there is one and codigo_interno otherwise: the
    // repeated value here is 779 in the second barcode, but the text names X1.
    barras_repetido.codigo_barras = "X1";
    barras_repetido.codigo_barras_2 = "779";
    Producto interno_repetido = producto_nuevo("1", "Leche larga vida");
    Producto rubro_inexistente = producto_nuevo("3", "Manteca");
    rubro_inexistente.rubro_id = 4242;
    const Caso casos[] = {
        {"barras", barras_repetido, "Ya existe un producto con el código de barras o interno 'X1'"},
        {"interno", interno_repetido, "Ya existe un producto con el código de barras o interno '1'"},
        {"referencia", rubro_inexistente,
         "Ya existe un producto con el código de barras o interno '3'"},
    };
    SqlMarcaRepository marcas(*ctx);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        marcas.guardar(Marca{std::nullopt, std::string("Marca ") + c.que, std::nullopt, true});
        try {
            repo.guardar(c.producto);
            FAIL() << "debía fallar";
        } catch (const RegistroDuplicadoError& e) {
            EXPECT_EQ(e.mensaje(), c.mensaje);
        }
        // The repository has already closed the transaction itself, so the caller has nothing to
        // roll back and can go on with the next case.
        EXPECT_FALSE(ctx->en_transaccion());
        EXPECT_TRUE(marcas.listar_todos().empty());  // the earlier staged write is gone too
        EXPECT_EQ(repo.listar_todos().size(), 1u);
    }
}

TEST_F(SqlProductoRepositoryTest, ListaDeMenuSoloSeGuardaParaUnMenuConLista) {
    struct Caso {
        bool es_menu;
        std::vector<int64_t> ids;
        const char* guardado;
    };
    // The list is stored as comma-separated text. An empty list becomes NULL, and so does a list
    // on a product that is not a menu, whose ids then read back as an empty vector.
    const Caso casos[] = {{true, {3, 7, 12}, "3,7,12"}, {true, {}, "NULL"}, {false, {7}, "NULL"}};
    int n = 0;
    for (const auto& c : casos) {
        const std::string numero = std::to_string(++n);
        Producto p = producto_nuevo(numero, "Menú " + numero);
        p.es_menu = c.es_menu;
        p.menu_productos_ids = c.ids;
        const auto g = repo.guardar(p);
        EXPECT_EQ(columna("SELECT menu_productos FROM productos WHERE id = ?", *g.id), c.guardado);
        EXPECT_EQ(g.menu_productos_ids, c.es_menu ? c.ids : std::vector<int64_t>{});
    }
    // Written by older code or by hand: blanks and empty pieces are dropped; NULL reads as 0.
    const auto p = guardar("9", "Menú viejo");
    // Written with SQL because guardar would not produce such text. Cut at the commas it gives '
    // 4', '', '5 ' and '', which leaves 4 and 5 after trimming and dropping the empty pieces.
    ctx->preparar("UPDATE productos SET es_menu = 1, menu_productos = ' 4,,5 ,' WHERE id = ?")
        .vincular(1, *p.id)
        .ejecutar();
    EXPECT_EQ(repo.obtener_por_id(*p.id)->menu_productos_ids, (std::vector<int64_t>{4, 5}));
}

TEST_F(SqlProductoRepositoryTest, BusquedasPorCodigoExactasYConInactivos) {
    Producto a = producto_nuevo("APF", "Aceite");
    a.codigo_barras_3 = "7791";
    // Being inactive does not hide the product from lookups by id, barcode or internal code, nor
    // from the sale search.
    a.activo = false;
    const auto ga = repo.guardar(a);
    Producto b = producto_nuevo("2", "Arroz");
    b.codigo_barras = "7792";
    const auto gb = repo.guardar(b);

    EXPECT_EQ(repo.buscar_por_codigo_barras("7791")->id, ga.id);
    EXPECT_EQ(repo.buscar_por_codigo_barras("7792")->id, gb.id);
    EXPECT_EQ(repo.buscar_por_codigo_barras("779"), std::nullopt);
    EXPECT_EQ(repo.obtener_por_codigo_interno("APF")->id, ga.id);
    // The direct lookup tells upper from lower case, while buscar_para_venta just below accepts
    // apf and aPf for APF.
    EXPECT_EQ(repo.obtener_por_codigo_interno("apf"), std::nullopt);
    EXPECT_EQ(repo.obtener_por_id(*ga.id)->activo, false);
    EXPECT_EQ(repo.obtener_por_id(12345), std::nullopt);
    EXPECT_EQ(nombres(repo.buscar_para_venta("apf")), std::vector<std::string>{"Aceite"});
    EXPECT_EQ(nombres(repo.buscar_para_venta("aPf")), std::vector<std::string>{"Aceite"});
    EXPECT_TRUE(repo.buscar_para_venta("apg").empty());
    EXPECT_EQ(nombres(repo.buscar_para_venta("7791")), std::vector<std::string>{"Aceite"});
}

TEST_F(SqlProductoRepositoryTest, BusquedaPonderadaOrdenaPorPesoYNombre) {
    Producto a = producto_nuevo("10", "Galletitas");
    a.codigo_barras_2 = "yerba";
    repo.guardar(a);
    for (auto [codigo, nombre] : {std::pair{"11", "Mate con yerba"}, {"12", "yerba suave"},
                                  {"13", "Yerba"}, {"14", "Rallado de queso x 1 kg"},
                                  {"15", "Zapallo"}, {"16", "arroz"}, {"17", "YERBA"}}) {
        guardar(codigo, nombre);
    }
    Producto inactivo = producto_nuevo("18", "Yerba inactiva");
    inactivo.activo = false;
    repo.guardar(inactivo);

    using V = std::vector<std::string>;
    // An exact barcode match ends the sale search with that one product, though five other names
    // contain the word; the catalogue search below lists them all.
    EXPECT_EQ(nombres(repo.buscar_para_venta("yerba")), V{"Galletitas"});
    // The code match comes first, then names equal to the text, names that start with it and names
    // that merely contain it, all regardless of case. Within a group upper case sorts before lower
    // case, which puts YERBA before Yerba and Yerba inactiva before yerba suave.
    EXPECT_EQ(nombres(repo.buscar_para_catalogo("  yerba ")),
              (V{"Galletitas", "YERBA", "Yerba", "Yerba inactiva", "yerba suave", "Mate con yerba"}));
    EXPECT_EQ(nombres(repo.buscar_para_venta("Yerba s")), V{"yerba suave"});
    EXPECT_EQ(nombres(repo.buscar_para_venta("queso rallado")), V{"Rallado de queso x 1 kg"});
    // The letter is found inside all four names and starts none, so only the name order remains;
    // arroz comes last because lower case sorts after upper case.
    EXPECT_EQ(nombres(repo.buscar_para_catalogo("o")),
              (V{"Mate con yerba", "Rallado de queso x 1 kg", "Zapallo", "arroz"}));
    EXPECT_EQ(nombres(repo.buscar_para_venta("inactiva")), V{"Yerba inactiva"});
    EXPECT_EQ(nombres(repo.buscar_para_venta("12")), V{"yerba suave"});
    EXPECT_TRUE(repo.buscar_para_venta("   ").empty());
    EXPECT_TRUE(repo.buscar_para_catalogo("").empty());
    // The two bytes are U+00A0 in UTF-8, which must be trimmed like an ordinary space and leave
    // nothing to search.
    EXPECT_TRUE(repo.buscar_para_catalogo("\xc2\xa0").empty());  // a no-break space only
    EXPECT_TRUE(repo.buscar_para_catalogo("kiwi").empty());
}

TEST_F(SqlProductoRepositoryTest, BusquedaPorTextoYListas) {
    SqlRubroRepository rubros(*ctx);
    const auto familia = rubros.guardar(Rubro{std::nullopt, "Almacén", std::nullopt, std::nullopt, true, std::nullopt});
    const auto sub = rubros.guardar(Rubro{std::nullopt, "Infusiones", familia.id, std::nullopt, true, std::nullopt});
    Producto a = producto_nuevo("1", "Rallado de queso");
    a.rubro_id = familia.id;
    repo.guardar(a);
    Producto b = producto_nuevo("2", "Té verde");
    b.rubro_id = sub.id;
    repo.guardar(b);
    Producto c = producto_nuevo("3", "Queso azul");
    c.rubro_id = familia.id;
    c.activo = false;
    repo.guardar(c);

    using V = std::vector<std::string>;
    auto ordenados = [](std::vector<Producto> v) {
        auto n = nombres(v);
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(ordenados(repo.buscar_por_texto("QUESO rallado")), V{"Rallado de queso"});
    EXPECT_EQ(ordenados(repo.buscar_por_texto("queso")), (V{"Queso azul", "Rallado de queso"}));
    // A blank text returns all products here, inactive ones included, whereas buscar_para_venta
    // and buscar_para_catalogo return none.
    EXPECT_EQ(repo.buscar_por_texto("  ").size(), 3u);
    EXPECT_EQ(ordenados(repo.listar_activos()), (V{"Rallado de queso", "Té verde"}));
    EXPECT_EQ(repo.listar_todos().size(), 3u);
    // Only products placed directly in the category are listed: the tea belongs to its child
    // category and appears under that one alone.
    EXPECT_EQ(ordenados(repo.listar_activos_por_rubro(*familia.id)), V{"Rallado de queso"});
    EXPECT_EQ(ordenados(repo.listar_activos_por_rubro(*sub.id)), V{"Té verde"});
    // One past the highest code in use, 3, which belongs to an inactive product; counting active
    // ones only would give 3 again.
    EXPECT_EQ(repo.proximo_codigo(), "4");
}

TEST_F(SqlProductoRepositoryTest, PanelRapidoFavoritosLuegoMasVendidos) {
    const int64_t usuario = pruebas::insertar_usuario(*ctx, "ana", "Ana Pérez");
    auto favorito = [&](std::string codigo, std::string nombre, bool activo = true) {
        Producto p = producto_nuevo(std::move(codigo), std::move(nombre));
        p.es_favorito = true;
        p.activo = activo;
        return *repo.guardar(p).id;
    };
    favorito("1", "Café");
    favorito("2", "Agua");
    const int64_t fav_vendido = favorito("3", "Medialuna");
    const int64_t fav_inactivo = favorito("4", "Alfajor", false);
    const int64_t mucho = *guardar("5", "Tostado").id;
    const int64_t poco = *guardar("6", "Jugo").id;
    const int64_t medio = *guardar("7", "Licuado").id;
    guardar("8", "Nunca vendido");
    Producto baja = producto_nuevo("9", "Discontinuado");
    baja.activo = false;
    const int64_t inactivo = *repo.guardar(baja).id;
    // Totals after both sales: Tostado 3 + 2.5 = 5.5, Licuado 4, Jugo 0.5, and Medialuna 50. The
    // two inactive products sell 99 each and must still stay out.
    pruebas::insertar_venta(*ctx, usuario, {{mucho, "3"}, {poco, "0.5"}, {fav_vendido, "50"}});
    pruebas::insertar_venta(*ctx, usuario,
                            {{mucho, "2.5"}, {medio, "4"}, {inactivo, "99"}, {fav_inactivo, "99"}});

    using V = std::vector<std::string>;
    // Favourites come first, by name, and the 50 sold do not move Medialuna up or list it twice.
    // Then come the others by quantity sold; a product without sales is absent even though the
    // limit of 20 leaves room.
    EXPECT_EQ(nombres(repo.listar_para_panel_rapido(20)),
              (V{"Agua", "Café", "Medialuna", "Tostado", "Licuado", "Jugo"}));
    EXPECT_EQ(nombres(repo.listar_para_panel_rapido(4)), (V{"Agua", "Café", "Medialuna", "Tostado"}));
    EXPECT_EQ(nombres(repo.listar_para_panel_rapido(2)), (V{"Agua", "Café"}));

    // The totals follow every change of the lines: a quantity, a product, a removal; a product
    // whose lines all went is no best seller, and equal totals go by product id.
    const auto cambiar = [&](const char* sql, int64_t producto) {
        ctx->preparar(sql).vincular(1, producto).ejecutar();
    };
    cambiar("UPDATE venta_detalle SET cantidad = 40 WHERE producto_id = ?", poco);
    EXPECT_EQ(nombres(repo.listar_para_panel_rapido(20)),
              (V{"Agua", "Café", "Medialuna", "Jugo", "Tostado", "Licuado"}));
    // Moves the only line with quantity 4, Licuado's, to Tostado, which rises to 9.5 but stays
    // behind Jugo's 40; Licuado has no lines left and drops out.
    cambiar("UPDATE venta_detalle SET producto_id = ? WHERE cantidad = 4", mucho);
    EXPECT_EQ(nombres(repo.listar_para_panel_rapido(20)), (V{"Agua", "Café", "Medialuna", "Jugo", "Tostado"}));
    cambiar("DELETE FROM venta_detalle WHERE producto_id = ?", poco);
    EXPECT_EQ(nombres(repo.listar_para_panel_rapido(20)), (V{"Agua", "Café", "Medialuna", "Tostado"}));
    // Tostado now has three lines, its own two and the one moved to it, so 40 in each gives 120,
    // the same as the new Licuado sale.
    cambiar("UPDATE venta_detalle SET cantidad = 40 WHERE producto_id = ?", mucho);
    pruebas::insertar_venta(*ctx, usuario, {{medio, "120"}});
    EXPECT_EQ(nombres(repo.listar_para_panel_rapido(20)), (V{"Agua", "Café", "Medialuna", "Tostado", "Licuado"}))
        << "120 each: the tie goes by id";
}

TEST_F(SqlProductoRepositoryTest, MoverStockEnUnaSentenciaConPisoOpcional) {
    struct Caso {
        const char* stock;
        const char* delta;
        bool permitir_negativo;
        std::optional<const char*> resultado;
        const char* queda;
    };
    // Without permission to go negative, a move may end exactly at zero, as 5 - 5 does, but 4.999
    // - 5 is refused and leaves the stock as it was. The cases with tenths would show binary
    // rounding, since 0.3 - 0.1 has to be 0.200 and 0.3 - 0.3 must not fall below the floor.
    const Caso casos[] = {
        {"5", "-5", false, "0.000", "0.000"},
        {"4.999", "-5", false, std::nullopt, "4.999"},
        {"4", "-5", true, "-1.000", "-1.000"},
        {"0.3", "-0.1", false, "0.200", "0.200"},
        {"0.3", "-0.3", false, "0.000", "0.000"},
        {"0.1", "0.2", true, "0.300", "0.300"},
        {"10", "2.5", false, "12.500", "12.500"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.stock) + " + " + c.delta);
        const std::string numero = std::to_string(++n);
        Producto p = producto_nuevo(numero, "Producto " + numero);
        p.stock_actual = Decimal(c.stock);
        const int64_t id = *repo.guardar(p).id;
        const auto movido = repo.mover_stock(id, Decimal(c.delta), c.permitir_negativo);
        ASSERT_EQ(movido.has_value(), c.resultado.has_value());
        if (movido) {
            EXPECT_EQ(movido->to_string(), *c.resultado);
        }
        EXPECT_EQ(repo.obtener_stock(id).to_string(), c.queda);
        EXPECT_EQ(repo.obtener_por_id(id)->stock_actual.to_string(), c.queda);
    }
    // With the floor in force an unknown product gives the same empty result as a refused move, so
    // the caller cannot tell the two apart; the default call throws instead.
    EXPECT_EQ(repo.mover_stock(777, Decimal(-1), false), std::nullopt);
    EXPECT_THROW(repo.mover_stock(777, Decimal(1)), RegistroInexistente);
    EXPECT_THROW(repo.obtener_stock(777), RegistroInexistente);
}

TEST_F(SqlProductoRepositoryTest, UnMovimientoQueDesbordaElStockSeRechazaSinEscribir) {
    Producto p = producto_nuevo("1", "Gaseosa");
    p.stock_actual = Decimal(10);
    const int64_t id = *repo.guardar(p).id;
    ctx->commit();
    // From a stock of 10 the first two reach 1000000000 and -1000000000, just outside the limit of
    // 999999999.999 on either side; the other two are far beyond it. Each one fails with either
    // value of the flag, so the range is not a matter of the negative permission.
    for (const char* delta : {"999999990", "-1000000010", "1E+30", "-99999999999999999999999999999999999999"})
        for (bool permitir_negativo : {true, false}) {
            SCOPED_TRACE(std::string(delta) + (permitir_negativo ? " con negativo" : " sin negativo"));
            const std::string mensaje = test::mensaje_de<DatosInvalidosError>(
                [&] { repo.mover_stock(id, Decimal(delta), permitir_negativo); });
            EXPECT_EQ(mensaje, "La cantidad " + Decimal(delta).to_string() + " deja el stock del producto " +
                                   std::to_string(id) + " fuera del rango admitido (hasta 999999999.999).");
            EXPECT_EQ(repo.obtener_stock(id).to_string(), "10.000");
        }
    EXPECT_EQ(repo.mover_stock(id, Decimal("-999999990"), false), std::nullopt);  // only the floor
    EXPECT_EQ(repo.mover_stock(id, Decimal("999999989.999"))->to_string(), "999999999.999");
}

TEST_F(SqlProductoRepositoryTest, DosContextosEnDosHilosNoPierdenMovimientos) {
    Producto p = producto_nuevo("1", "Gaseosa");
    p.stock_actual = Decimal(10);
    const int64_t id = *repo.guardar(p).id;
    ctx->commit();
    // Each context holds a copy of the product loaded before any move, then moves on its own
    // thread.
    constexpr int MOVIMIENTOS = 60;
    struct Escritor {
        std::unique_ptr<Contexto> ctx;
        std::unique_ptr<SqlProductoRepository> repo;
        std::optional<Producto> cargado;
    };
    auto escritor = [&] {
        Escritor e{base.contexto(), nullptr, std::nullopt};
        e.repo = std::make_unique<SqlProductoRepository>(*e.ctx);
        e.cargado = e.repo->obtener_por_id(id);
        return e;
    };
    Escritor a = escritor();
    Escritor b = escritor();
    auto mover = [&](Escritor& e, const char* delta) {
        for (int i = 0; i < MOVIMIENTOS; ++i) {
            e.repo->mover_stock(id, Decimal(delta));
            // A commit after each move lets the writes of the two threads interleave, so each move
            // starts from a total that the other thread may just have changed.
            e.ctx->commit();
        }
    };
    std::thread uno(mover, std::ref(a), "-1");
    std::thread otro(mover, std::ref(b), "0.25");
    uno.join();
    otro.join();
    // The loaded copies still say 10 after sixty moves each, so a total computed from them and
    // written back would have lost the other thread's work.
    EXPECT_EQ(a.cargado->stock_actual, Decimal(10));
    EXPECT_EQ(b.cargado->stock_actual, Decimal(10));
    // 10 - 60 + 15
    EXPECT_EQ(repo.obtener_stock(id).to_string(), "-35.000");
}

TEST_F(SqlProductoRepositoryTest, LeerPorIdsDevuelveCadaProductoGuardadoUnaVez) {
    // Past one statement's slice of ids too.
    std::vector<int64_t> guardados;
    for (int i = 0; i < 503; ++i) guardados.push_back(*guardar(std::to_string(i), "Producto " + std::to_string(i)).id);
    const int64_t a = guardados[0], b = guardados[1], inexistente = guardados.back() + 1000;
    // The repeated id sits 503 places after its first use, so it has to be recognised over the
    // whole request and not just within one slice; the unknown id adds nothing.
    std::vector<int64_t> todos_con_repetidos = guardados;
    todos_con_repetidos.push_back(a);
    todos_con_repetidos.push_back(inexistente);
    struct Caso {
        std::vector<int64_t> pedidos;
        std::vector<int64_t> esperados;
    };
    const Caso casos[] = {
        {{}, {}},
        {{inexistente}, {}},
        {{b, a, b, inexistente}, {a, b}},
        {todos_con_repetidos, guardados},
    };
    for (const Caso& caso : casos) {
        std::vector<Producto> leidos = repo.obtener_por_ids(caso.pedidos);
        // Sorted here because the test does not rely on the order in which the products are
        // returned.
        std::sort(leidos.begin(), leidos.end(), [](const Producto& x, const Producto& y) { return *x.id < *y.id; });
        ASSERT_EQ(leidos.size(), caso.esperados.size()) << caso.pedidos.size() << " pedidos";
        for (std::size_t i = 0; i < leidos.size(); ++i) {
            EXPECT_EQ(*leidos[i].id, caso.esperados[i]);
            const Producto uno = *repo.obtener_por_id(caso.esperados[i]);
            EXPECT_EQ(leidos[i].codigo_interno, uno.codigo_interno);
            EXPECT_EQ(leidos[i].nombre, uno.nombre);
            EXPECT_EQ(leidos[i].precio_venta, uno.precio_venta);
            EXPECT_EQ(leidos[i].stock_actual, uno.stock_actual);
        }
    }
}

}  // namespace
}  // namespace varnel
