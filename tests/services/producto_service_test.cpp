/*
 * Checks how products are created, updated, retired and listed through producto_service, using the
 * database context and users of the shared fixture. Most tests take the data built by datos,
 * change the fields under study, call the service and compare the returned product with the
 * tables. Row counts of stock_movimientos and historial_precios show whether a call left a trace.
 * Refused calls go through rechazo, which names the expected error type and gives back its text.
 */
#include "services/producto_service.h"

#include "servicios_catalogo_fixture.h"

namespace varnel::pruebas {
namespace {

class ProductoServiceTest : public ServiciosCatalogoTest {
protected:
    // The price comes as text so that Decimal gets every digit, as in 10.005, where the third
    // decimal decides the rounding. Fields not set here are assigned by the test that needs them.
    static DatosProducto datos(const std::string& codigo, const std::string& nombre, const char* precio = "100") {
        DatosProducto d;
        d.codigo_interno = codigo;
        d.nombre = nombre;
        d.precio_venta = Decimal(precio);
        d.alicuota_iva = Decimal("21.00");
        return d;
    }

    // The table name is joined into the text because SQL parameters stand for values, not
    // identifiers. COUNT(*) without grouping yields exactly one row even for an empty table, so
    // the result of siguiente is not looked at.
    int filas(const char* tabla) {
        auto s = ctx->preparar(std::string("SELECT COUNT(*) FROM ") + tabla);
        s.siguiente();
        return static_cast<int>(s.entero(0));
    }
};

TEST_F(ProductoServiceTest, ValidacionesDeAlicuotaYTope) {
    struct Caso {
        const char* alicuota;
        const char* tope;
        const char* error;  // nullptr: accepted
    };
    // Rates match by value, not by how they are written: 21 with a bad cap draws only the cap's
    // message. Both ends of the discount range are allowed, 0 and 100, while 100.01 and -1 fall
    // outside.
    const Caso casos[] = {
        {"21.00", "0", nullptr},
        {"10.5", "100", nullptr},
        {"0", "0", nullptr},
        {"22", "0", "Seleccioná una alícuota de IVA válida."},
        {"21", "100.01", "El tope de descuento debe estar entre 0 y 100"},
        {"21", "-1", "El tope de descuento debe estar entre 0 y 100"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.alicuota) + " / " + c.tope);
        // A new internal code for each case keeps the accepted products from being refused as
        // duplicates.
        DatosProducto d = datos(std::to_string(++n), "Pan");
        d.alicuota_iva = Decimal(c.alicuota);
        d.tope_descuento = Decimal(c.tope);
        if (!c.error) {
            EXPECT_NO_THROW(producto_service.crear(d, Decimal(0), admin));
            continue;
        }
        // Invalid data is reported before the permission, even to a cashier.
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] { producto_service.crear(d, Decimal(0), cajero); }), c.error);
        // The update needs a stored target, and the E prefix keeps its code apart from the
        // numbered ones. An admin makes the call, so only the data can cause the refusal.
        const Producto existente = producto("E" + std::to_string(n), "Existente");
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] { producto_service.actualizar(*existente.id, d, admin); }),
                  c.error);
    }
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { producto_service.crear(datos("X", "Pan"), Decimal(0), cajero); }),
              "Tu usuario no tiene permiso para dar de alta productos.");
}

TEST_F(ProductoServiceTest, CrearGuardaStockInicialSinMovimientoNiHistorial) {
    DatosProducto d = datos("7", "Combo", "10.005");
    // Menu members sent without setting es_menu are dropped; the menu created below sets the flag
    // and keeps its list.
    d.menu_productos_ids = {1, 2};
    d.precio_costo = Decimal("4.444");
    const Producto p = producto_service.crear(d, Decimal(12), admin);
    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(p.stock_actual, Decimal(12));
    EXPECT_TRUE(p.menu_productos_ids.empty());
    // Prices are kept at two decimals with a half rounded up: 10.005 becomes 10.01 and 4.444
    // becomes 4.44.
    EXPECT_EQ(p.precio_venta.monto().to_string(), "10.01");
    EXPECT_EQ(p.precio_costo.monto().to_string(), "4.44");
    EXPECT_TRUE(p.activo);
    EXPECT_EQ(filas("stock_movimientos"), 0);
    EXPECT_EQ(filas("historial_precios"), 0);
    // Code 7 is taken, yet the proposal is 1: the lowest free number, not the highest plus one.
    EXPECT_EQ(producto_service.proximo_codigo(), "1");

    DatosProducto menu = datos("8", "Menú");
    menu.es_menu = true;
    menu.menu_productos_ids = {*p.id};
    EXPECT_EQ(producto_service.crear(menu, Decimal(0), admin).menu_productos_ids, std::vector<int64_t>{*p.id});

    DatosProducto repetido = datos("9", "Otro");
    repetido.codigo_barras = "779123";
    producto_service.crear(repetido, Decimal(0), admin);
    // Only the internal code 9 repeats, since this product sets no barcode, but the message covers
    // both kinds of code.
    DatosProducto choca = datos("9", "Otro más");
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { producto_service.crear(choca, Decimal(0), admin); }),
              "Ya existe un producto con el código de barras o interno '9'");
}

TEST_F(ProductoServiceTest, ActualizarEscribeHistorialPorPrecioCambiado) {
    const Producto p = producto_service.crear(datos("1", "Pan", "100.00"), Decimal(5), admin);
    // 100.004 rounds to the stored 100.00, so the price counts as unchanged and writes no history,
    // while the new name is still saved.
    DatosProducto d = datos("1", "Pan francés", "100.004");
    producto_service.actualizar(*p.id, d, admin);
    EXPECT_EQ(filas("historial_precios"), 0);
    EXPECT_EQ(productos.obtener_por_id(*p.id)->nombre, "Pan francés");

    d.precio_venta = Decimal("120");
    d.precio_costo = Decimal("60");
    // An adjustment of zero equals none: the stock stays at 5 and no movement row appears.
    const Producto r = producto_service.actualizar(*p.id, d, admin, Decimal(0));
    EXPECT_EQ(r.stock_actual, Decimal(5));
    // Ordering by id gives the order of insertion, sale price before cost. The last column reads 1
    // when the row has no lote_id.
    auto s = ctx->preparar(
        "SELECT tipo, precio_anterior, precio_nuevo, origen, usuario_id, lote_id IS NULL FROM historial_precios ORDER BY id");
    std::vector<std::string> filas_hist;
    while (s.siguiente())
        filas_hist.push_back(s.texto(0) + " " + s.decimal(1, 2).to_string() + " " + s.decimal(2, 2).to_string() +
                             " " + s.texto(3) + " " + std::to_string(s.entero(4)) + " " + std::to_string(s.entero(5)));
    const std::string u = std::to_string(*admin.id);
    EXPECT_EQ(filas_hist, (std::vector<std::string>{"venta 100.00 120.00 manual " + u + " 1",
                                                    "costo 0.00 60.00 manual " + u + " 1"}));
    EXPECT_EQ(filas("stock_movimientos"), 0);
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { producto_service.actualizar(999, d, admin); }),
              "El producto 999 no existe");
}

TEST_F(ProductoServiceTest, ActualizarConAjusteGuardaTodoJuntoONada) {
    const Producto p = producto_service.crear(datos("1", "Pan", "100"), Decimal(2), admin);
    DatosProducto d = datos("1", "Pan nuevo", "150");

    // 2 - 3 would leave -1. The new price in d must not be saved either: a leftover row would
    // raise the history count at the end above 2.
    EXPECT_EQ(rechazo<StockInsuficienteError>([&] { producto_service.actualizar(*p.id, d, admin, Decimal(-3)); }),
              "El ajuste dejaría el stock en negativo");

    // Without "stock.ajustar" the fields alone may change; with an adjustment the whole update is refused.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { producto_service.actualizar(*p.id, d, editor, Decimal(1)); }),
              Autorizador::mensaje_rechazo(permisos::STOCK_AJUSTAR));
    EXPECT_EQ(producto_service.actualizar(*p.id, d, editor).nombre, "Pan nuevo");

    // From here a supervisor grants what the editor lacks, so an adjustment goes through, with one
    // elevation counted. Its 2 - 2 leaves 0, the lowest stock allowed.
    supervisor_autoriza();
    d.precio_venta = Decimal(160);
    const Producto r = producto_service.actualizar(*p.id, d, editor, Decimal(-2));
    EXPECT_EQ(elevaciones, 1);
    EXPECT_EQ(r.stock_actual, Decimal(0));
    EXPECT_FALSE(ctx->en_transaccion());
    const auto m = movimientos.listar_por_producto(*p.id);
    // Stops the test before m[0] is read from an empty list. A single row also means that the
    // refused adjustments of -3 and 1 left no movement.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].tipo, TipoMovimientoStock::AJUSTE_NEGATIVO);
    EXPECT_EQ(m[0].motivo, "Ajuste manual desde Productos");
    EXPECT_EQ(filas("historial_precios"), 2);  // 100 -> 150 by the editor, 150 -> 160 with the adjustment
}

TEST_F(ProductoServiceTest, EdicionRapidaDePreciosConservaElResto) {
    DatosProducto d = datos("1", "Pizza", "100");
    d.codigo_barras = "111";
    d.codigo_barras_3 = "333";
    d.es_favorito = true;
    d.comanda_destino = ComandaDestino::NO_IMPRIMIR;
    d.tope_descuento = Decimal("12.5");
    d.es_menu = true;
    d.menu_productos_ids = {4, 5};
    const Producto p = producto_service.crear(d, Decimal(0), admin);
    d.precio_venta = Decimal(130);
    d.precio_costo = Decimal(70);
    const Producto r = producto_service.actualizar(*p.id, d, admin);
    // The expectation starts from the product as first saved, so the other fields must keep the
    // values they had before the price change.
    Producto esperado = p;
    esperado.precio_venta = Dinero("130");
    esperado.precio_costo = Dinero("70");
    EXPECT_EQ(r.codigo_barras, esperado.codigo_barras);
    EXPECT_EQ(r.codigo_barras_3, esperado.codigo_barras_3);
    EXPECT_EQ(r.es_favorito, esperado.es_favorito);
    EXPECT_EQ(r.menu_productos_ids, esperado.menu_productos_ids);
    EXPECT_EQ(r.comanda_destino, esperado.comanda_destino);
    EXPECT_EQ(r.tope_descuento, esperado.tope_descuento);
    EXPECT_EQ(r.precio_venta.monto(), esperado.precio_venta.monto());
}

TEST_F(ProductoServiceTest, BajaReactivacionDisponibilidadYListados) {
    const Producto a = producto_service.crear(datos("1", "Queso rallado"), Decimal(0), admin);
    const Producto b = producto_service.crear(datos("2", "Queso cremoso"), Decimal(0), admin);
    EXPECT_FALSE(producto_service.dar_de_baja(*a.id, admin).activo);
    EXPECT_FALSE(producto_service.dar_de_baja(*a.id, admin).activo);
    EXPECT_FALSE(producto_service.establecer_disponibilidad_mozos(*b.id, false, admin).disponible_mozos);

    EXPECT_EQ(producto_service.listar(cajero).size(), 1u);               // active only
    EXPECT_EQ(producto_service.listar(cajero, "queso").size(), 2u);      // inactive too
    EXPECT_EQ(producto_service.buscar_para_catalogo(cajero).size(), 2u);
    // Blank text differs from no text: without the argument the catalogue gives both products, the
    // inactive one included, while spaces alone match nothing.
    EXPECT_TRUE(producto_service.buscar_para_catalogo(cajero, "   ").empty());
    EXPECT_EQ(producto_service.buscar_para_catalogo(cajero, "2").at(0).id, b.id);

    EXPECT_TRUE(producto_service.reactivar(*a.id, admin).activo);
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { producto_service.dar_de_baja(77, admin); }),
              "El producto 77 no existe");
    // The product is already active by now and the cashier is still refused, so the permission
    // counts even when nothing would change.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { producto_service.reactivar(*a.id, cajero); }),
              Autorizador::mensaje_rechazo(permisos::PRODUCTOS_EDITAR_PRECIO));
}

}  // namespace
}  // namespace varnel::pruebas
