/*
 * Checks the sales, register, menu and IVA reports of ReporteService against sales stored in a
 * real database, with days cut in the Buenos Aires zone. ReporteServiceTest loads products with
 * known prices and costs; vender stores a sale at a chosen instant by moving the clock, and the
 * reports are then asked for periods of local days. Most expected figures are worked out by hand
 * from those products, while the last test compares the summarised reports with the sales read in
 * full. Clock and sale numbers are shared within a test, so the order of calls matters.
 */
#include "services/reporte_service.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "caja_fixture.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_factura_repository.h"

namespace varnel {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// totales_por_medio_de_pago takes sales and payment methods straight from memory, so a status and
// payments are enough and nothing is stored.
Venta pagada(std::vector<Pago> pagos) {
    Venta v;
    v.estado = EstadoVenta::CONFIRMADA;
    v.pagos = std::move(pagos);
    return v;
}

TEST(ReporteServiceTotalesPorMedioDePago,
     SumaPorTipoEnElOrdenEnQueAparecenYOmiteFormasDesconocidas) {
    const std::vector<FormaPago> formas{{.id = 1, .nombre = "Efectivo", .tipo = "efectivo"},
                                        {.id = 2, .nombre = "Visa", .tipo = "tarjeta"},
                                        {.id = 3, .nombre = "Caja chica", .tipo = "efectivo"}};
    // Both cash methods fall under one type: 100.50 + 9.50 = 110, listed first because the first
    // sale was paid in cash. Method 9 is not among formas, so its 999 appears in no total.
    const std::vector<Venta> ventas{
        pagada({{.forma_pago_id = 1, .monto = Dinero("100.50")}}),
        pagada({{.forma_pago_id = 2, .monto = Dinero("40")},
                {.forma_pago_id = 9, .monto = Dinero("999")},
                {.forma_pago_id = 3, .monto = Dinero("9.50")}}),
    };
    const auto totales = ReporteService::totales_por_medio_de_pago(ventas, formas);
    const std::vector<std::pair<std::string, Dinero>> esperado{{"efectivo", Dinero("110")},
                                                               {"tarjeta", Dinero("40")}};
    EXPECT_EQ(totales, esperado);
    EXPECT_TRUE(ReporteService::totales_por_medio_de_pago({}, formas).empty());
}

// Buenos Aires is UTC-3 all year: local midnight of a day is 03:00 UTC.
std::string texto(year_month_day d) {
    return std::to_string(int(d.year())) + "-" + std::to_string(unsigned(d.month())) + "-" +
           std::to_string(unsigned(d.day()));
}

// Amounts, counts and averages of both periods, to compare them at once.
std::string texto(const ResultadoPeriodo& r) {
    // cuantizar(2) gives each amount two decimals, so 300 and 300.00 print alike and an average
    // with a long fraction is compared as rounded.
    return r.monto.monto().cuantizar(2).to_string() + "/" + std::to_string(r.cantidad) + "/" +
           r.promedio.monto().cuantizar(2).to_string() + " vs " +
           r.monto_anterior.monto().cuantizar(2).to_string() + "/" +
           std::to_string(r.cantidad_anterior) + "/" +
           r.promedio_anterior.monto().cuantizar(2).to_string();
}

// Adds the three hours of the zone: 10 May at 23:59 local becomes 11 May at 02:59 UTC. A late sale
// therefore has another date in UTC, which the tests of period limits rely on.
InstanteUtc local(year_month_day dia, microseconds hora) { return sys_days{dia} + hora + 3h; }

// Stored sales, registers, customers and invoices on a real data base in the Buenos Aires zone.
class ReporteServiceTest : public pruebas::CajaTest {
  protected:
    ReporteServiceTest() {
        // The zone is set outside the fixture object, so the destructor puts a default-constructed
        // QTimeZone back. It has to be in place before a report turns local days into instants.
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        // Changing these rows changes the expected figures of the tests below. Product 2 has cost
        // 0 and a lower-case name, which the menu report uses to test missing costs and sorting;
        // product 3 is the only menu.
        producto(1, "Café", "100.00", "40.00");
        producto(2, "medialuna", "50.00", "0");
        producto(3, "Menú ejecutivo", "1000.00", "0", true);
        producto(4, "Agua", "200.00", "80.00");
        producto(5, "Té", "80.00", "10.00");
        ctx->commit();
        sin_permisos = usuario("nadie", "Vacío");
    }
    ~ReporteServiceTest() override { fijar_zona_local(QTimeZone()); }

    // Hides the base method to add a role without permissions. The role is inserted on each call
    // that names it, and the constructor makes the only such call.
    Usuario usuario(const std::string& username, const std::string& rol) {
        if (rol == "Vacío") {
            ctx->preparar("INSERT INTO roles (nombre) VALUES (?)").vincular_todos(rol).ejecutar();
            ctx->commit();
        }
        return CajaTest::usuario(username, rol);
    }

    // Inserts the row directly to fix its id, which the tests use as a constant. It does not
    // commit: the constructor and the tests that add products do so themselves.
    void producto(int64_t id, const char* nombre, const char* precio, const char* costo,
                  bool menu = false) {
        ctx->preparar(
               "INSERT INTO productos (id, codigo_interno, nombre, precio_venta, precio_costo, "
               "alicuota_iva, es_menu)"
               " VALUES (?, ?, ?, ?, ?, 21, ?)")
            .vincular_todos(id, std::to_string(id), std::string(nombre), Decimal(precio),
                            Decimal(costo), menu)
            .ejecutar();
    }

    VentaDetalle linea(int64_t producto_id, const char* cantidad = "1", bool en_menu = false,
                       const char* descuento_pct = "0") {
        // The product must be stored already, since the optional is dereferenced at once.
        const Producto p = *productos.obtener_por_id(producto_id);
        return VentaDetalle{.producto = p,
                            .cantidad = Decimal(cantidad),
                            .precio_unitario = p.precio_venta,
                            .alicuota_iva = p.alicuota_iva,
                            .descuento_pct = Decimal(descuento_pct),
                            .incluido_en_menu = en_menu};
    }

    // A confirmed sale stored at `cuando`, optionally annulled afterwards.
    int64_t vender(InstanteUtc cuando, std::vector<VentaDetalle> items, bool anulada = false,
                   TipoComprobante tipo = TipoComprobante::TICKET,
                   std::optional<int64_t> cliente = {}, std::optional<int64_t> caja = {},
                   const char* descuento = "0") {
        // The sale is given no date here, so the instant must be on the clock before guardar runs.
        // The clock stays there afterwards, and a register opened or closed next needs it set
        // again.
        base.reloj().fijar(cuando);
        Venta v{.tipo_comprobante = tipo, .punto_venta = 1, .usuario_id = *admin.id};
        // One sequence serves all voucher types and annulled sales too, so the number equals the
        // position of the call within the test.
        v.numero = ++numero_;
        v.caja_id = caja;
        v.cliente_id = cliente;
        v.items = std::move(items);
        v.descuento = Dinero(descuento);
        // Lines and discount must be in place first: the single payment, by method 1, is the total
        // that results from them.
        v.pagos = {Pago{.forma_pago_id = 1, .monto = v.calcular_total()}};
        v.estado = EstadoVenta::CONFIRMADA;
        v = ventas.guardar(v);
        if (anulada) {
            v.anular("error");
            v = ventas.guardar(v);
        }
        ctx->commit();
        return *v.id;
    }

    std::vector<int64_t> ids(const std::vector<Venta>& vs) {
        std::vector<int64_t> r;
        for (const auto& v : vs) r.push_back(*v.id);
        return r;
    }

    // Members are built in order of declaration, so both repositories have to stand before
    // reportes, which receives them at construction.
    SqlClienteRepository clientes{*ctx};
    SqlFacturaRepository facturas{*ctx};
    ReporteService reportes{{.venta_repo = ventas,
                             .caja_repo = cajas,
                             .cliente_repo = clientes,
                             .factura_repo = facturas,
                             .autorizador = autorizador}};
    Usuario sin_permisos;
    int64_t numero_ = 0;
};

TEST_F(ReporteServiceTest, CadaOperacionExigeSuPermiso) {
    vender(local(2024y / 5 / 10, 12h), {linea(1)});
    const auto d = 2024y / May / 10;
    // The lambdas capture by reference and run in the loop below, while d is still alive. The
    // names let SCOPED_TRACE tell which operation failed to refuse.
    const std::vector<std::pair<std::string, std::function<void()>>> casos{
        {"ventas_por_periodo", [&] { reportes.ventas_por_periodo(sin_permisos, d, d); }},
        {"ventas_por_periodo_todas",
         [&] { reportes.ventas_por_periodo_todas(sin_permisos, d, d); }},
        {"estadisticas_ventas", [&] { reportes.estadisticas_ventas(sin_permisos, d); }},
        {"productos_mas_vendidos", [&] { reportes.productos_mas_vendidos(sin_permisos, d, d); }},
        {"rentabilidad_menus", [&] { reportes.rentabilidad_menus(sin_permisos, d, d); }},
        {"cierre_de_caja", [&] { reportes.cierre_de_caja(sin_permisos, d, d); }},
        {"resumen_de_caja", [&] { reportes.resumen_de_caja(sin_permisos, 1); }},
        {"libro_iva_ventas", [&] { reportes.libro_iva_ventas(sin_permisos, d, d); }},
        {"verificar_exportar", [&] { reportes.verificar_exportar(sin_permisos); }},
        {"ventas_caja_abierta", [&] { reportes.ventas_caja_abierta(sin_permisos); }},
    };
    for (const auto& [nombre, operacion] : casos) {
        SCOPED_TRACE(nombre);
        EXPECT_THROW(operacion(), PermisoDenegadoError);
    }
    EXPECT_NO_THROW(reportes.verificar_exportar(admin));
}

TEST_F(ReporteServiceTest, LosBordesDelPeriodoSonLaMedianocheLocal) {
    // In UTC this is 10 May at 02:59:59, one second before the local day begins, so a report that
    // cut days in UTC would count it on the 10th.
    const int64_t antes = vender(local(2024y / 5 / 9, 23h + 59min + 59s), {linea(1)});
    const int64_t primera = vender(local(2024y / 5 / 10, 0h), {linea(1)});
    const int64_t ultima = vender(local(2024y / 5 / 10, 23h + 59min), {linea(1)});
    const int64_t despues = vender(local(2024y / 5 / 11, 0h), {linea(1)});
    // Stored last but dated at noon: its place between ultima and primera shows that the lists
    // follow the date, not the id.
    const int64_t anulada = vender(local(2024y / 5 / 10, 12h), {linea(1)}, true);

    struct Caso {
        year_month_day desde, hasta;
        std::vector<int64_t> confirmadas, todas;
    };
    // Both end days count in full and the newest sale comes first. A period that ends before it
    // starts, or has no sales, gives an empty list, not an error.
    const Caso casos[] = {
        {2024y / 5 / 10, 2024y / 5 / 10, {ultima, primera}, {ultima, anulada, primera}},
        {2024y / 5 / 9,
         2024y / 5 / 11,
         {despues, ultima, primera, antes},
         {despues, ultima, anulada, primera, antes}},
        {2024y / 5 / 11, 2024y / 5 / 11, {despues}, {despues}},
        {2024y / 5 / 11, 2024y / 5 / 10, {}, {}},  // end before start
        {2024y / 5 / 12, 2024y / 5 / 20, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(texto(c.desde) + " .. " + texto(c.hasta));
        EXPECT_EQ(ids(reportes.ventas_por_periodo(admin, c.desde, c.hasta)), c.confirmadas);
        EXPECT_EQ(ids(reportes.ventas_por_periodo_todas(admin, c.desde, c.hasta)), c.todas);
        EXPECT_EQ(reportes.libro_iva_ventas(admin, c.desde, c.hasta).size(), c.confirmadas.size());
    }
    // Lines and payments come with every sale.
    const auto dia = reportes.ventas_por_periodo(admin, 2024y / 5 / 10, 2024y / 5 / 10);
    for (const auto& v : dia) {
        ASSERT_EQ(v.items.size(), 1u);
        EXPECT_EQ(v.items[0].producto->nombre, "Café");
        ASSERT_EQ(v.pagos.size(), 1u);
        EXPECT_EQ(v.pagos[0].monto, Dinero("100.00"));
    }
}

TEST_F(ReporteServiceTest, EstadisticasComparanPeriodosParcialesConPeriodosCompletos) {
    // 2024: 1 March is a Friday, 4 March a Monday; February has 29 days.
    vender(local(2024y / 1 / 31, 23h + 59min), {linea(1)});  // 100, January
    vender(local(2024y / 2 / 1, 0h), {linea(2)});            // 50
    vender(local(2024y / 2 / 26, 10h), {linea(1, "2")});     // 200, Monday
    vender(local(2024y / 2 / 29, 23h + 59min), {linea(4)});  // 200, Thursday
    vender(local(2024y / 3 / 1, 0h), {linea(2)});            // 50, Friday
    vender(local(2024y / 3 / 1, 9h), {linea(2)}, true);      // annulled: counts nowhere
    vender(local(2024y / 3 / 3, 23h + 59min), {linea(1)});   // 100, Sunday
    vender(local(2024y / 3 / 4, 10h), {linea(1, "3")});      // 300, Monday

    struct Caso {
        year_month_day hoy;
        ResultadoPeriodo dia, semana, mes;
    };
    // crear works out the averages from amount and count, so the cases list only those two for
    // each period.
    const auto r = [](const char* m, int64_t c, const char* ma, int64_t ca) {
        return ResultadoPeriodo::crear(Dinero(m), c, Dinero(ma), ca);
    };
    // The current period runs from its start to hoy, and later sales are ignored: on 1 March those
    // of 3 and 4 March do not count yet. For 4 March the week before adds up to 200 + 200 + 50 +
    // 100 = 550 in 4 sales, and February to 50 + 200 + 200 = 450 in 3.
    const Caso casos[] = {
        // Monday: the week is that day alone against the whole previous week (26 Feb - 3 Mar).
        {2024y / 3 / 4, r("300", 1, "100", 1), r("300", 1, "550", 4), r("450", 3, "450", 3)},
        // First of the month: the month is that day alone against all of February.
        {2024y / 3 / 1, r("50", 1, "200", 1), r("450", 3, "0", 0), r("50", 1, "450", 3)},
        // First of January: December of the previous year, empty.
        {2024y / 1 / 1, r("0", 0, "0", 0), r("0", 0, "0", 0), r("0", 0, "0", 0)},
        // Thursday: Monday 29 January to today against the empty week before.
        {2024y / 2 / 1, r("50", 1, "100", 1), r("150", 2, "0", 0), r("50", 1, "100", 1)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(texto(c.hoy));
        const EstadisticasVentas e = reportes.estadisticas_ventas(admin, c.hoy);
        EXPECT_EQ(texto(e.dia), texto(c.dia));
        EXPECT_EQ(texto(e.semana), texto(c.semana));
        EXPECT_EQ(texto(e.mes), texto(c.mes));
    }
    // Without sales the average is 0 instead of a division by zero, and the percentages are absent
    // because there is no earlier figure to measure against.
    const EstadisticasVentas vacio = reportes.estadisticas_ventas(admin, 2024y / 1 / 1);
    EXPECT_EQ(vacio.dia.promedio, Dinero(0));
    EXPECT_FALSE(vacio.dia.variacion_monto_pct());
    EXPECT_FALSE(vacio.mes.variacion_cantidad_pct());
}

TEST_F(ReporteServiceTest, MasVendidosSumanPorProductoYLoConsumidoEnMenusCuentaACero) {
    vender(local(2024y / 5 / 10, 9h), {linea(4, "2"), linea(1)});
    // Medialuna reaches 2.5 units from the 1.5 sold here at 50, which give the 75.00, and 1 taken
    // within the menu below. A line discount lowers the amount but not the units.
    vender(local(2024y / 5 / 10, 11h), {linea(1, "2", false, "10"), linea(2, "1.5")});
    vender(local(2024y / 5 / 10, 12h),
           {linea(3), linea(2, "1", true)});                    // menu and a consumed line
    vender(local(2024y / 5 / 10, 13h), {linea(4, "9")}, true);  // annulled
    vender(local(2024y / 5 / 11, 0h), {linea(4, "9")});         // next day

    const auto mas = reportes.productos_mas_vendidos(admin, 2024y / 5 / 10, 2024y / 5 / 10);
    struct Fila {
        int64_t id;
        const char* nombre;
        const char* cantidad;
        const char* monto;
    };
    // Met newest first as Menú, medialuna, Café, Agua; listed by quantity.
    const Fila esperado[] = {
        {1, "Café", "3.000", "280.00"},      // 2 x 100 less 10% + 100
        {2, "medialuna", "2.500", "75.00"},  // the consumed unit counts, at 0
        {4, "Agua", "2.000", "400.00"},
        {3, "Menú ejecutivo", "1.000", "1000.00"},
    };
    ASSERT_EQ(mas.size(), std::size(esperado));
    for (std::size_t i = 0; i < mas.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mas[i].producto_id, esperado[i].id);
        EXPECT_EQ(mas[i].producto_nombre, esperado[i].nombre);
        // Compared as text to check the scale too: quantities come with three decimals.
        EXPECT_EQ(mas[i].cantidad_total.to_string(), esperado[i].cantidad);
        EXPECT_EQ(mas[i].monto_total, Dinero(esperado[i].monto));
    }
    EXPECT_TRUE(reportes.productos_mas_vendidos(admin, 2024y / 5 / 11, 2024y / 5 / 10).empty());
}

TEST_F(ReporteServiceTest, MasVendidosConCantidadesIgualesConservanElOrdenEnQueSeEncontraron) {
    // Café is in both sales and leads with 2 units. Keeping the other two, which tie, in the order
    // met calls for a stable sort; std::sort gives no such promise.
    vender(local(2024y / 5 / 10, 9h), {linea(4), linea(1)});
    vender(local(2024y / 5 / 10, 10h), {linea(2), linea(1)});
    // Newest first: medialuna, Café (2), then Agua; medialuna and Agua tie at 1.
    const auto mas = reportes.productos_mas_vendidos(admin, 2024y / 5 / 10, 2024y / 5 / 10);
    ASSERT_EQ(mas.size(), 3u);
    EXPECT_EQ(mas[0].producto_id, 1);
    EXPECT_EQ(mas[1].producto_id, 2);
    EXPECT_EQ(mas[2].producto_id, 4);
}

TEST_F(ReporteServiceTest, MasVendidosRedondeanCadaLineaYDesempatanPorLaPrimeraVezVistaDesdeLoMasNuevo) {
    producto(6, "Alfajor", "10.01", "5.00");
    ctx->commit();
    // 0.5 x 10.01 = 5.005 -> 5.01, less 10% = 4.509 -> 4.51 on each line: three lines make 13.53
    // (rounding their sum instead would give 13.52).
    const auto alfajor = [&] { return linea(6, "0.5", false, "10"); };
    // Together with the 9 units of the day after, this makes Café 18 in the three-day period and
    // nothing in the one-day period. The annulled 9 must not turn that into 27.
    vender(local(2024y / 5 / 9, 23h + 59min + 59s), {linea(1, "9")});  // day before
    vender(local(2024y / 5 / 10, 9h), {alfajor()});
    // The medialuna is marked as part of a menu, so it counts 1 unit at 0.00. Its sale is older
    // than those of Té and Agua, which puts it last of the three that tie.
    vender(local(2024y / 5 / 10, 10h), {alfajor(), linea(2, "1", true)});
    vender(local(2024y / 5 / 10, 12h), {linea(1, "9")}, true);  // annulled
    vender(local(2024y / 5 / 10, 23h + 59min), {linea(4), alfajor()});
    vender(local(2024y / 5 / 10, 23h + 59min), {linea(5)});  // same instant, later id: met first
    vender(local(2024y / 5 / 11, 0h), {linea(1, "9")});      // next day

    struct Fila {
        int64_t id;
        const char* nombre;
        const char* cantidad;
        const char* monto;
    };
    struct Caso {
        year_month_day desde, hasta;
        std::vector<Fila> filas;
    };
    // Ties at 1 keep the order first met walking newest first: Té, Agua, medialuna.
    const Caso casos[] = {
        {2024y / 5 / 10,
         2024y / 5 / 10,
         {{6, "Alfajor", "1.500", "13.53"},
          {5, "Té", "1.000", "80.00"},
          {4, "Agua", "1.000", "200.00"},
          {2, "medialuna", "1.000", "0.00"}}},
        {2024y / 5 / 9,
         2024y / 5 / 11,
         {{1, "Café", "18.000", "1800.00"},
          {6, "Alfajor", "1.500", "13.53"},
          {5, "Té", "1.000", "80.00"},
          {4, "Agua", "1.000", "200.00"},
          {2, "medialuna", "1.000", "0.00"}}},
        {2024y / 5 / 11, 2024y / 5 / 11, {{1, "Café", "9.000", "900.00"}}},
        {2024y / 5 / 12, 2024y / 5 / 12, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(texto(c.desde) + " .. " + texto(c.hasta));
        const auto mas = reportes.productos_mas_vendidos(admin, c.desde, c.hasta);
        ASSERT_EQ(mas.size(), c.filas.size());
        for (std::size_t i = 0; i < mas.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(mas[i].producto_id, c.filas[i].id);
            EXPECT_EQ(mas[i].producto_nombre, c.filas[i].nombre);
            EXPECT_EQ(mas[i].cantidad_total.to_string(), c.filas[i].cantidad);
            EXPECT_EQ(mas[i].monto_total, Dinero(c.filas[i].monto));
        }
    }
}

TEST_F(ReporteServiceTest, MasVendidosLeenCadaLineaALaEscalaDeSuColumnaAunqueSeGuardeDistinto) {
    producto(3000000, "Vino", "10.00", "4.00");  // an id far past the others
    ctx->commit();
    // Product 1 has three lines, 1 + 1 + 2 = 4 units at 100, and product 3000000 two lines of 1 at
    // 10. They alternate, so lines of one product must be gathered even when apart. The update
    // below picks the later of the two single-unit lines of product 1, by MAX(id) and quantity 1,
    // and leaves the line of 2 alone.
    const int64_t id = vender(local(2024y / 5 / 10, 9h),
                              {linea(3000000), linea(1), linea(1), linea(3000000), linea(1, "2")});
    // Stored as reals just off their scale: they read as 1.000 and 100.00 like the first line.
    ctx->preparar(
           "UPDATE venta_detalle SET cantidad = 0.9999999, precio_unitario = 99.999999"
           " WHERE id = (SELECT MAX(id) FROM venta_detalle"
           " WHERE venta_id = ? AND producto_id = 1 AND cantidad = 1)")
        .vincular(1, id)
        .ejecutar();
    ctx->commit();
    const auto mas = reportes.productos_mas_vendidos(admin, 2024y / 5 / 10, 2024y / 5 / 10);
    ASSERT_EQ(mas.size(), 2u);
    EXPECT_EQ(mas[0].producto_id, 1);
    EXPECT_EQ(mas[0].cantidad_total.to_string(), "4.000");
    EXPECT_EQ(mas[0].monto_total, Dinero("400.00"));
    EXPECT_EQ(mas[1].producto_id, 3000000);
    EXPECT_EQ(mas[1].cantidad_total.to_string(), "2.000");
    EXPECT_EQ(mas[1].monto_total, Dinero("20.00"));
}

TEST_F(ReporteServiceTest, CierresListanLaCajaAbiertaPrimeroYLuegoLasCerradasDelPeriodo) {
    // Opening and closing times come from the clock, so it is moved before each call.
    base.reloj().fijar(local(2024y / 5 / 1, 8h));
    Caja a = caja_service.abrir_caja(Dinero("1000"), admin);
    base.reloj().fijar(local(2024y / 5 / 1, 20h));
    caja_service.cerrar_caja(a, Dinero("1000"), admin);
    base.reloj().fijar(local(2024y / 5 / 2, 8h));
    Caja b = caja_service.abrir_caja(Dinero("1000"), admin);
    // 23:59 local is already 3 May in UTC, but the register must still be listed under 2 May.
    base.reloj().fijar(local(2024y / 5 / 2, 23h + 59min));
    caja_service.cerrar_caja(b, Dinero("1000"), admin);
    base.reloj().fijar(local(2024y / 5 / 3, 10h));
    const Caja c = caja_service.abrir_caja(Dinero("500"), admin);

    struct Caso {
        year_month_day desde, hasta;
        std::vector<std::optional<int64_t>> cajas;
    };
    // The open register c heads each list, even for a period that ends before it starts. The
    // closed ones follow, newest first, and only when they belong to the period.
    const Caso casos[] = {
        {2024y / 5 / 1, 2024y / 5 / 2, {c.id(), b.id(), a.id()}},
        {2024y / 5 / 2, 2024y / 5 / 2, {c.id(), b.id()}},
        {2024y / 5 / 3, 2024y / 5 / 9, {c.id()}},
        {2024y / 4 / 1, 2024y / 4 / 2, {c.id()}},  // a past period still shows the open one
        {2024y / 5 / 2, 2024y / 5 / 1, {c.id()}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(texto(caso.desde) + " .. " + texto(caso.hasta));
        std::vector<std::optional<int64_t>> obtenidas;
        for (const Caja& caja : reportes.cierre_de_caja(admin, caso.desde, caso.hasta))
            obtenidas.push_back(caja.id());
        EXPECT_EQ(obtenidas, caso.cajas);
    }
}

TEST_F(ReporteServiceTest,
       ResumenDeCajaSumaLasVentasConfirmadasPorComprobanteYLosMovimientosManuales) {
    base.reloj().fijar(local(2024y / 5 / 2, 8h));
    Caja caja = caja_service.abrir_caja(Dinero("1000"), admin);
    const int64_t id = *caja.id();

    // Right after opening, the expected amount is just the initial 1000. The declared amount and
    // the difference are absent, not zero, until the register is closed.
    const auto abierta = reportes.resumen_de_caja(admin, id);
    ASSERT_TRUE(abierta);
    EXPECT_EQ(abierta->estado, "abierta");
    EXPECT_EQ(abierta->monto_esperado, Dinero("1000"));
    EXPECT_EQ(abierta->total_ventas, Dinero(0));
    EXPECT_TRUE(abierta->ventas_por_comprobante.empty());
    EXPECT_FALSE(abierta->monto_declarado);
    EXPECT_FALSE(abierta->diferencia);

    // Only confirmed sales tied to this register count: 100 in tickets, 200 in factura_b and 200 -
    // 20 = 180 in factura_a, 480 together. The annulled sale and the one without a register, 1000
    // each, must not appear.
    vender(local(2024y / 5 / 2, 9h), {linea(1)}, false, TipoComprobante::TICKET, {}, id);
    vender(local(2024y / 5 / 2, 10h), {linea(4)}, false, TipoComprobante::FACTURA_B, {}, id);
    vender(local(2024y / 5 / 2, 11h), {linea(1, "2")}, false, TipoComprobante::FACTURA_A, {}, id,
           "20");
    vender(local(2024y / 5 / 2, 12h), {linea(4, "5")}, true, TipoComprobante::TICKET, {}, id);
    vender(local(2024y / 5 / 2, 13h), {linea(4, "5")});  // no register
    // vender stores sales through the repository alone, so their 480 is recorded here as a
    // movement of the register. Each call returns the updated register, and the next one has to
    // work on that value.
    caja = caja_service.registrar_movimiento(caja, TipoMovimientoCaja::VENTA, Dinero("480"),
                                             "Ventas", admin);
    ctx->commit();
    caja = caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::INGRESO,
                                                    Dinero("200"), "Cambio", admin);
    caja = caja_service.registrar_movimiento_manual(caja, TipoMovimientoCaja::EGRESO, Dinero("50"),
                                                    "Hielo", admin);
    base.reloj().fijar(local(2024y / 5 / 2, 22h));
    caja_service.cerrar_caja(caja, Dinero("1600"), admin);

    const auto r = reportes.resumen_de_caja(admin, id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->caja_id, id);
    EXPECT_EQ(r->estado, "cerrada");
    EXPECT_EQ(r->fecha_apertura, local(2024y / 5 / 2, 8h));
    EXPECT_EQ(r->fecha_cierre, local(2024y / 5 / 2, 22h));
    EXPECT_EQ(r->saldo_inicial, Dinero("1000"));
    EXPECT_EQ(r->total_ventas, Dinero("480"));
    // The order is not that of the sales: the ticket was sold first and stands last.
    const std::vector<std::pair<std::string, Dinero>> por_comprobante{
        {"factura_a", Dinero("180")}, {"factura_b", Dinero("200")}, {"ticket", Dinero("100")}};
    EXPECT_EQ(r->ventas_por_comprobante, por_comprobante);
    EXPECT_EQ(r->total_ingresos, Dinero("200"));
    EXPECT_EQ(r->total_egresos, Dinero("50"));
    // 1000 + 480 + 200 - 50 = 1630. With 1600 declared the difference is 1600 - 1630 = -30, so a
    // shortage is negative.
    EXPECT_EQ(r->monto_esperado, Dinero("1630"));
    EXPECT_EQ(r->monto_declarado, Dinero("1600"));
    EXPECT_EQ(r->diferencia, Dinero("-30"));

    // An id that matches no register gives an empty optional, not an exception.
    EXPECT_FALSE(reportes.resumen_de_caja(admin, id + 99));
}

TEST_F(ReporteServiceTest, LibroIvaMuestraClienteDocumentoYNumeroAutorizado) {
    // Customer 1 has a document and customer 2 has none, to cover both forms of the document
    // column. A sale without a customer is shown as Consumidor Final.
    ctx->ejecutar_script(
        "INSERT INTO clientes (id, razon_social, tipo_doc, nro_doc) VALUES (1, 'ACME SA', 'CUIT', "
        "'30712345679');"
        "INSERT INTO clientes (id, razon_social) VALUES (2, 'Juan Pérez');");
    ctx->commit();
    const int64_t ticket = vender(local(2024y / 5 / 10, 9h), {linea(1)});
    const int64_t factura_b =
        vender(local(2024y / 5 / 10, 10h), {linea(4)}, false, TipoComprobante::FACTURA_B, 1);
    const int64_t factura_c =
        vender(local(2024y / 5 / 10, 11h), {linea(1)}, false, TipoComprobante::FACTURA_C, 2);
    // This sale gets no invoice record, so the book shows the sale's own number, 4. The last
    // argument is a general discount: 2 x 100 - 21 = 179.
    const int64_t sin_factura = vender(local(2024y / 5 / 10, 12h), {linea(1, "2")}, false,
                                       TipoComprobante::FACTURA_A, 1, {}, "21");
    vender(local(2024y / 5 / 10, 13h), {linea(4)}, true, TipoComprobante::FACTURA_B, 1);
    // vender numbered this sale 2, but its invoice record says 23, and the book must show 23. No
    // other sale in the test has a record.
    Factura f{.venta_id = factura_b,
              .tipo_comprobante = TipoComprobante::FACTURA_B,
              .punto_venta = 1,
              .numero = 23};
    f.autorizar_con_cae("74123456789012", 2024y / May / 20d);
    facturas.guardar(f);
    ctx->commit();

    struct Fila {
        int64_t venta_id;
        TipoComprobante tipo;
        int64_t numero;
        const char* cliente;
        std::optional<std::string> documento;
        const char *neto, *iva, *total;
    };
    // Prices include the 21% IVA, so the net is total / 1.21 and the tax is the rest: 179 / 1.21 =
    // 147.93, leaving 31.07; 200 gives 165.29 and 34.71; 100 gives 82.64 and 17.36. FACTURA_C
    // shows no tax, so its net is the whole 100.
    const Fila esperado[] = {
        {sin_factura, TipoComprobante::FACTURA_A, 4, "ACME SA", "CUIT 30712345679", "147.93",
         "31.07", "179.00"},
        {factura_c, TipoComprobante::FACTURA_C, 3, "Juan Pérez", std::nullopt, "100.00", "0.00",
         "100.00"},
        {factura_b, TipoComprobante::FACTURA_B, 23, "ACME SA", "CUIT 30712345679", "165.29",
         "34.71", "200.00"},
        {ticket, TipoComprobante::TICKET, 1, "Consumidor Final", std::nullopt, "82.64", "17.36",
         "100.00"},
    };
    const auto libro = reportes.libro_iva_ventas(admin, 2024y / 5 / 10, 2024y / 5 / 10);
    ASSERT_EQ(libro.size(), std::size(esperado));
    for (std::size_t i = 0; i < libro.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = esperado[i];
        EXPECT_EQ(libro[i].venta_id, e.venta_id);
        EXPECT_EQ(libro[i].tipo_comprobante, e.tipo);
        EXPECT_EQ(libro[i].numero, e.numero);
        EXPECT_EQ(libro[i].cliente_nombre, e.cliente);
        EXPECT_EQ(libro[i].cliente_documento, e.documento);
        EXPECT_EQ(libro[i].neto, Dinero(e.neto));
        EXPECT_EQ(libro[i].iva, Dinero(e.iva));
        EXPECT_EQ(libro[i].total, Dinero(e.total));
    }
    EXPECT_EQ(libro[0].fecha, local(2024y / 5 / 10, 12h));
}

TEST_F(ReporteServiceTest, RentabilidadDeMenusUsaElDesgloseYElCostoDeHoy) {
    // Two menus with 2 medialunas and 1 Té consumed in them. The general discount of 200 is taken
    // from the menu income and leaves the value of the consumed lines as it is.
    vender(local(2024y / 5 / 10, 12h), {linea(3, "2"), linea(2, "2", true), linea(5, "1", true)},
           false, TipoComprobante::TICKET, {}, {}, "200");
    // The Agua line is sold apart from the menu, so it enters neither the income nor the
    // consumption.
    vender(local(2024y / 5 / 10, 13h), {linea(3), linea(5, "2", true), linea(4)});
    vender(local(2024y / 5 / 10, 14h), {linea(3, "4"), linea(5, "4", true)}, true);  // annulled

    const RentabilidadMenus r = reportes.rentabilidad_menus(admin, 2024y / 5 / 10, 2024y / 5 / 10);
    EXPECT_EQ(r.cantidad_menus.to_string(), "3.000");
    EXPECT_EQ(r.ingreso_menus, Dinero("2800"));  // 2000 less the whole discount, plus 1000
    ASSERT_EQ(r.consumos.size(), 2u);
    EXPECT_EQ(r.consumos[0].producto_nombre, "medialuna");  // names sorted ignoring case
    // Consumption adds up over the sales at the product's own price and cost: medialuna 2 x 50 =
    // 100; Té 1 + 2 = 3 units, 3 x 80 = 240, with a cost of 3 x 10 = 30.
    EXPECT_EQ(r.consumos[0].cantidad.to_string(), "2.000");
    EXPECT_EQ(r.consumos[0].valor_referencia, Dinero("100"));
    EXPECT_EQ(r.consumos[0].costo, Dinero("0"));
    EXPECT_EQ(r.consumos[1].producto_nombre, "Té");
    EXPECT_EQ(r.consumos[1].cantidad.to_string(), "3.000");
    EXPECT_EQ(r.consumos[1].valor_referencia, Dinero("240"));
    EXPECT_EQ(r.consumos[1].costo, Dinero("30"));
    EXPECT_EQ(r.valor_referencia, Dinero("340"));
    EXPECT_EQ(r.costo_estimado, Dinero("30"));
    // A cost of 0 is taken as missing: it adds nothing to the estimated cost, and the product is
    // listed here.
    EXPECT_EQ(r.productos_sin_costo, std::vector<std::string>{"medialuna"});
    EXPECT_EQ(r.margen_bruto(), Dinero("2770"));
    ASSERT_TRUE(r.porcentaje_costo());
    // Cost over menu income: 30 / 2800 is 1.0714%, rounded to 1.07. In the empty period below
    // there is no income to divide by, so the percentage is absent.
    EXPECT_EQ(r.porcentaje_costo()->cuantizar(2).to_string(), "1.07");

    const RentabilidadMenus vacio =
        reportes.rentabilidad_menus(admin, 2024y / 5 / 11, 2024y / 5 / 11);
    EXPECT_EQ(vacio.ingreso_menus, Dinero(0));
    EXPECT_TRUE(vacio.consumos.empty());
    EXPECT_FALSE(vacio.porcentaje_costo());
}

TEST_F(ReporteServiceTest, UnDesgloseRechazadoDetieneSoloLosReportesQueLoUsan) {
    const int64_t id = vender(local(2024y / 5 / 10, 12h), {linea(1)});
    // The discount of 5000 on a sale of 100 is written straight into the table, to get a stored
    // sale whose breakdown is refused. The first two reports need that breakdown and throw for the
    // whole period; the other two do not, and still return their row.
    ctx->preparar("UPDATE ventas SET descuento = 5000 WHERE id = ?").vincular_todos(id).ejecutar();
    ctx->commit();
    const auto d = 2024y / May / 10;
    EXPECT_THROW(reportes.libro_iva_ventas(admin, d, d), DatosInvalidosError);
    EXPECT_THROW(reportes.rentabilidad_menus(admin, d, d), DatosInvalidosError);
    EXPECT_EQ(reportes.ventas_por_periodo(admin, d, d).size(), 1u);
    EXPECT_EQ(reportes.productos_mas_vendidos(admin, d, d).size(), 1u);
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

TEST_F(ReporteServiceTest, VentasDeLaCajaAbiertaConfirmadasMasNuevasPrimeroSinImportarLaFecha) {
    EXPECT_TRUE(reportes.ventas_caja_abierta(admin).empty());  // no register open

    base.reloj().fijar(local(2024y / 5 / 1, 8h));
    Caja vieja = caja_service.abrir_caja(Dinero("100"), admin);
    // Tied to the register closed below, so it must not show up among the sales of the open one.
    const int64_t de_la_vieja = vender(local(2024y / 5 / 1, 9h), {linea(1)}, false, TipoComprobante::TICKET, {},
                                       vieja.id());
    base.reloj().fijar(local(2024y / 5 / 1, 20h));
    caja_service.cerrar_caja(vieja, Dinero("100"), admin);
    base.reloj().fijar(local(2024y / 5 / 2, 8h));
    const Caja abierta = caja_service.abrir_caja(Dinero("100"), admin);
    const int64_t primera = vender(local(2024y / 5 / 2, 9h), {linea(1)}, false, TipoComprobante::TICKET, {},
                                   abierta.id());
    vender(local(2024y / 5 / 2, 10h), {linea(1)}, true, TipoComprobante::TICKET, {}, abierta.id());
    // Sold a day after the opening but on the same register, so it is included. misma_hora has the
    // same instant, and its later id puts it first.
    const int64_t factura = vender(local(2024y / 5 / 3, 11h), {linea(1)}, false, TipoComprobante::FACTURA_B, {},
                                   abierta.id());
    const int64_t misma_hora = vender(local(2024y / 5 / 3, 11h), {linea(1)}, false, TipoComprobante::TICKET, {},
                                      abierta.id());

    const std::vector<Venta> obtenidas = reportes.ventas_caja_abierta(admin);
    EXPECT_EQ(ids(obtenidas), (std::vector<int64_t>{misma_hora, factura, primera}));
    EXPECT_NE(primera, de_la_vieja);

    // The number shown: the invoice record's for a voucher that has one, the sale's otherwise.
    Factura f{.venta_id = factura, .tipo_comprobante = TipoComprobante::FACTURA_B, .punto_venta = 1, .numero = 23};
    f.autorizar_con_cae("74123456789012", 2024y / May / 20d);
    facturas.guardar(f);
    ctx->commit();
    const auto numeros = reportes.numeros_comprobante(obtenidas);
    // The sale itself was numbered 4, and the 23 of the record takes its place. primera has no
    // record and keeps its own number, 2.
    EXPECT_EQ(numeros.at(factura), 23);
    EXPECT_EQ(numeros.at(primera), ventas.obtener_por_id(primera)->numero);
}

// The sales report's figures summed in the data base, against the sales read whole as the report
// read them before: same sales, order, voucher numbers, customers, waiters, payment methods and
// totals, over a day with a promotion, line discounts, menus, quantities stored with more
// decimals than their column, an annulled sale, an invoice with its record and two payment lines.
TEST_F(ReporteServiceTest, ElResumenSumadoEnLaBaseDaLasCifrasDeLasVentasLeidasEnteras) {
    const auto dia = 2024y / 5 / 10;
    ctx->ejecutar_script(
        "INSERT INTO clientes (id, razon_social) VALUES (7, 'ACME SA');"
        "INSERT INTO mozos (id, nombre, codigo_hash) VALUES (3, 'Ana', 'x');");
    ctx->commit();
    base.reloj().fijar(local(dia, 8h));
    const Caja caja = caja_service.abrir_caja(Dinero("100"), admin);
    // A promotion: the sale's general discount.
    vender(local(dia, 9h), {linea(1, "2"), linea(2, "3", false, "12.5")}, false, TipoComprobante::TICKET, {},
           caja.id(), "25.55");
    vender(local(dia, 9h), {linea(3), linea(1, "1", true), linea(5, "2", true)}, false, TipoComprobante::TICKET, 7,
           caja.id());
    // These lines strain the rounding: a quantity of four decimals, a fraction of a unit with an
    // uneven discount, and a discount of 100% that leaves 0. The sale has no register, so only the
    // report by period lists it.
    vender(local(dia, 10h), {linea(4, "1.2345"), linea(5, "0.125", false, "33.33"), linea(2, "7", false, "100")});
    vender(local(dia, 11h), {linea(1)}, true, TipoComprobante::TICKET, {}, caja.id());
    const int64_t factura = vender(local(dia, 12h), {linea(4, "2")}, false, TipoComprobante::FACTURA_B, 7, caja.id());
    // A FACTURA_A without an invoice record, so its number must come from the sale.
    const int64_t sin_registro = vender(local(dia, 13h), {linea(1, "3")}, false, TipoComprobante::FACTURA_A, 7);
    vender(local(dia, 23h + 59min), {linea(5, "1", false, "10")}, false, TipoComprobante::TICKET, {}, caja.id());
    // One sale on each side of the day, at the midnight that ends it and at 23:00 of the day
    // before, both to be left out.
    vender(local(2024y / 5 / 11, 0h), {linea(1)});
    vender(local(2024y / 5 / 9, 23h), {linea(1)});
    Factura f{.venta_id = factura, .tipo_comprobante = TipoComprobante::FACTURA_B, .punto_venta = 1, .numero = 23};
    f.autorizar_con_cae("74123456789012", 2024y / May / 20d);
    facturas.guardar(f);
    // Two payment lines and a waiter on one sale, a line discount written past its column's scale
    // on another.
    ctx->preparar("INSERT INTO venta_pagos (venta_id, forma_pago_id, monto) VALUES (?, 2, 10)")
        .vincular_todos(sin_registro)
        .ejecutar();
    ctx->preparar("UPDATE ventas SET mozo_id = 3 WHERE id = ?").vincular_todos(sin_registro).ejecutar();
    // Hits only the line stored with 33.33; the other discounts are 0, 10, 12.5 and 100. Both ways
    // of reading the sale must treat the extra decimal alike, or their totals could differ.
    ctx->ejecutar_script("UPDATE venta_detalle SET descuento_pct = 33.335 WHERE descuento_pct > 33 AND descuento_pct < 34;");
    ctx->commit();

    // Matches the two lists by position, so their order is checked too. ASSERT_EQ returns from
    // this lambda only: a wrong length ends the comparison while the test goes on. The lambda must
    // return void for that macro to compile.
    auto comparar = [&](const std::vector<Venta>& enteras, const std::vector<VentaResumida>& resumidas) {
        const auto numeros = reportes.numeros_comprobante(enteras);
        ASSERT_EQ(resumidas.size(), enteras.size());
        for (std::size_t i = 0; i < enteras.size(); ++i) {
            const Venta& v = enteras[i];
            const VentaResumida& r = resumidas[i];
            SCOPED_TRACE(*v.id);
            EXPECT_EQ(r.venta_id, *v.id);
            EXPECT_EQ(r.fecha, *v.fecha);
            EXPECT_EQ(r.tipo_comprobante, v.tipo_comprobante);
            EXPECT_EQ(r.numero_comprobante, numeros.at(*v.id));
            EXPECT_EQ(r.cliente_id, v.cliente_id);
            EXPECT_EQ(r.mozo_id, v.mozo_id);
            EXPECT_EQ(r.total, v.calcular_total());
            // The printed form is compared too, so that a different number of decimals would also
            // show.
            EXPECT_EQ(r.total.monto().to_string(), v.calcular_total().monto().to_string());
            std::vector<int64_t> formas;
            for (const Pago& p : v.pagos) formas.push_back(p.forma_pago_id);
            EXPECT_EQ(r.formas_pago_ids, formas);
        }
    };
    const std::vector<Venta> del_dia = reportes.ventas_por_periodo(admin, dia, dia);
    // Seven sales fall on the day and the annulled one is left out. The count also keeps the
    // comparison from passing on two empty lists.
    EXPECT_EQ(del_dia.size(), 6u);
    comparar(del_dia, reportes.resumen_ventas_por_periodo(admin, dia, dia));
    comparar(reportes.ventas_caja_abierta(admin), reportes.resumen_ventas_caja_abierta(admin));
    // Newest first, the sales of 23:59 and 13:00 take places 0 and 1, so the invoice of 12:00 is
    // at 2.
    EXPECT_EQ(reportes.resumen_ventas_por_periodo(admin, dia, dia)[2].numero_comprobante, 23);
    EXPECT_TRUE(reportes.resumen_ventas_por_periodo(admin, 2024y / 5 / 12, 2024y / 5 / 12).empty());
    EXPECT_THROW(reportes.resumen_ventas_por_periodo(sin_permisos, dia, dia), PermisoDenegadoError);
    EXPECT_THROW(reportes.resumen_ventas_caja_abierta(sin_permisos), PermisoDenegadoError);
}

}  // namespace
}  // namespace varnel
