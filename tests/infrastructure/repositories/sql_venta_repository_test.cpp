/*
 * Tests the sale repository on a temporary SQLite database: saving sales and open table orders,
 * state changes, period listings, and reads split over several connections. Most tests use
 * products held in memory, so that a product can be removed or its reads counted, and they move
 * the test clock to date each sale. Records are compared through campos, which turns a sale or
 * product into text. The parallel tests take a repository limited to one connection as reference
 * and require the same result from two to seven. Data must be committed before other connections
 * can read it.
 */
#include "infrastructure/repositories/sql_venta_repository.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/valores_almacenados.h"
#include "infrastructure/sync/pendientes_store.h"
#include "support/base_temporal.h"
#include "support/sentencias_durante.h"

namespace varnel {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Products as the catalogue would return them; a product missing here counts as not stored.
class ProductosEnMemoria : public IProductoRepository {
  public:
    std::map<int64_t, Producto> productos;
    // Counts lookups by id, including those that find nothing.
    int lecturas = 0;

    std::optional<Producto> obtener_por_id(int64_t id) override {
        ++lecturas;
        auto it = productos.find(id);
        if (it == productos.end()) return std::nullopt;
        return it->second;
    }
    // The repository under test needs products by id and nothing else; a call to one of these
    // methods throws and fails the test.
    std::optional<Producto> buscar_por_codigo_barras(const std::string&) override { return no(); }
    std::optional<Producto> obtener_por_codigo_interno(const std::string&) override { return no(); }
    std::string proximo_codigo() override { no(); }
    std::vector<Producto> buscar_por_texto(const std::string&) override { no(); }
    std::vector<Producto> buscar_para_venta(const std::string&) override { no(); }
    std::vector<Producto> buscar_para_catalogo(const std::string&) override { no(); }
    std::vector<Producto> listar_activos() override { no(); }
    std::vector<Producto> listar_todos() override { no(); }
    std::vector<Producto> listar_activos_por_rubro(int64_t) override { no(); }
    std::vector<Producto> listar_para_panel_rapido(int) override { no(); }
    Producto guardar(const Producto&) override { no(); }
    std::optional<Decimal> mover_stock(int64_t, const Decimal&, bool) override { no(); }
    Decimal obtener_stock(int64_t) override { no(); }

  private:
    // Being noreturn, it can stand as the whole body of methods with different return types; the
    // optional return type also lets two of them write "return no()".
    [[noreturn]] static std::optional<Producto> no() { throw std::logic_error("not used"); }
};

// The time is added to midnight UTC of the day, so 1 June with 2h + 30min is 02:30 UTC on 1 June.
InstanteUtc utc(year_month_day dia, microseconds hora) { return sys_days{dia} + hora; }

class SqlVentaRepositoryTest : public ::testing::Test {
  protected:
    pruebas::BaseTemporal base;
    // Default initialisers run in declaration order: the database, then its context, then the
    // products, then the repository that uses the last two.
    std::unique_ptr<Contexto> ctx = base.contexto();
    ProductosEnMemoria productos;
    SqlVentaRepository repo{*ctx, productos};

    void SetUp() override {
        // Period limits are local days, so the expected results hold for this zone, three hours
        // behind UTC.
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        // Rows that the sales refer to, with fixed ids: user 1, customer 1 and payment method 1.
        ctx->ejecutar_script(
            "INSERT INTO roles (id, nombre) VALUES (1, 'Administrador');"
            "INSERT INTO usuarios (id, username, password_hash, nombre_completo, rol_id)"
            " VALUES (1, 'admin', 'x', 'Admin', 1);"
            "INSERT INTO clientes (id, razon_social) VALUES (1, 'ACME SA');"
            "INSERT INTO formas_pago (id, nombre, tipo, creado_en, actualizado_en)"
            " VALUES (1, 'Efectivo', 'efectivo', '2024-01-01 00:00:00', '2024-01-01 00:00:00');");
        agregar_producto(1, "100.00", "21");
        agregar_producto(2, "50.00", "10.5");
        ctx->commit();
    }
    // The zone is set outside the fixture, so it has to be put back or Buenos Aires would carry
    // over into later tests.
    void TearDown() override { fijar_zona_local(QTimeZone()); }

    // Stores the product twice, in the table and in the in-memory repository, with the same id and
    // prices. It does not commit; the caller does.
    void agregar_producto(int64_t id, const char* precio, const char* alicuota) {
        Producto p;
        p.id = id;
        p.codigo_interno = std::to_string(id);
        p.nombre = "Producto " + std::to_string(id);
        p.precio_venta = Dinero(precio);
        p.alicuota_iva = Decimal(alicuota);
        ctx->preparar(
               "INSERT INTO productos (id, codigo_interno, nombre, precio_venta, alicuota_iva)"
               " VALUES (?, ?, ?, ?, ?)")
            .vincular_todos(id, p.codigo_interno, p.nombre, p.precio_venta.monto(), p.alicuota_iva)
            .ejecutar();
        productos.productos[id] = p;
    }

    // Copies price and VAT rate from the in-memory product; at() throws if the product was never
    // added or has been erased.
    VentaDetalle linea(int64_t producto_id, const char* cantidad = "1") {
        const Producto& p = productos.productos.at(producto_id);
        return VentaDetalle{.producto = p,
                            .cantidad = Decimal(cantidad),
                            .precio_unitario = p.precio_venta,
                            .alicuota_iva = p.alicuota_iva};
    }

    // One unit of each product gives 100 + 50 = 150, less 15 of discount leaves 135, the amount of
    // the single payment.
    Venta venta(EstadoVenta estado = EstadoVenta::CONFIRMADA) {
        Venta v{.tipo_comprobante = TipoComprobante::FACTURA_B, .punto_venta = 3, .usuario_id = 1};
        v.estado = estado;
        v.items = {linea(1), linea(2)};
        v.descuento = Dinero("15.00");
        v.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero("135.00")}};
        return v;
    }

    // An open order for a table: the same lines and discount as venta(), but in draft, opened at
    // the clock's time and not yet paid.
    Venta comanda(int mesa) {
        Venta v = venta(EstadoVenta::BORRADOR);
        v.mesa_numero = mesa;
        v.abierta_en = base.reloj().ahora_utc();
        v.pagos.clear();
        return v;
    }

    // Ids of the sales that are waiting in the pending store.
    std::vector<int64_t> marcadas() { return pendientes_store::listar(*ctx, "ventas"); }

    // Reads the first column straight from the table, past the repository. The query takes the id
    // as its one parameter and has to return a row; a null becomes the text "NULL".
    std::string columna(const char* sql, int64_t id) {
        auto s = ctx->preparar(sql);
        s.vincular(1, id);
        EXPECT_TRUE(s.siguiente());
        return s.es_nulo(0) ? "NULL" : s.texto(0);
    }
};

TEST_F(SqlVentaRepositoryTest, NewSaleTakesItsIdAsNumberAndTheMomentOfInsert) {
    Venta nueva = venta();
    nueva.fecha = utc(2020y / 1 / 1, 0h);  // not taken from the record
    const Venta v = repo.guardar(nueva);

    EXPECT_EQ(v.id, 1);
    EXPECT_EQ(v.numero, 1);
    EXPECT_EQ(v.fecha, base.reloj().ahora_utc());
    EXPECT_EQ(v.punto_venta, 3);
    ASSERT_EQ(v.items.size(), 2u);
    EXPECT_TRUE(v.items[0].id);
    EXPECT_EQ(v.items[0].producto->nombre, "Producto 1");
    EXPECT_EQ(v.items[1].alicuota_iva.to_string(), "10.50");
    EXPECT_EQ(v.items[0].cantidad.to_string(), "1.000");
    ASSERT_EQ(v.pagos.size(), 1u);
    EXPECT_EQ(v.pagos[0].monto, Dinero("135.00"));
    EXPECT_EQ(v.descuento, Dinero("15.00"));
    EXPECT_EQ(v.calcular_total(), Dinero("135.00"));

    // The discount of 15 is a tenth of 150, so the lines count as 90 and 45. Without VAT these are
    // 90 / 1.21 = 74.38 and 45 / 1.105 = 40.72, together 115.10, and the tax is 19.90. The columns
    // hold numbers, so trailing zeros are gone.
    EXPECT_EQ(
        columna("SELECT subtotal || ' ' || impuestos || ' ' || total FROM ventas WHERE id = ?", 1),
        "115.1 19.9 135");
    // Line subtotals are kept before the sale's discount: 100 and 50, not 90 and 45.
    EXPECT_EQ(
        columna("SELECT group_concat(subtotal, ' ') FROM venta_detalle WHERE venta_id = ?", 1),
        "100 50");
    // A first insert leaves no pending mark; the next test shows that rewriting a sale does.
    EXPECT_TRUE(marcadas().empty());
}

TEST_F(SqlVentaRepositoryTest, OpenOrderIsRewrittenWholeAndDatedWhenCollected) {
    base.reloj().fijar(utc(2024y / 5 / 31, 20h));
    Venta v = repo.guardar(comanda(5));
    // Kept for comparison, because the rewrite stores the lines again under new ids.
    const auto ids_primeros = std::vector{*v.items[0].id, *v.items[1].id};

    // Product 1 is already on the order, yet this becomes a third line and is not merged into the
    // first.
    v.agregar_item(linea(1, "2"));
    base.reloj().avanzar(1h);
    v = repo.guardar(v);
    ASSERT_EQ(v.items.size(), 3u);
    EXPECT_EQ(v.items[0].producto->id, 1);
    EXPECT_EQ(v.items[1].producto->id, 2);
    // Even the first new id is above the last old one: the lines were inserted again, not updated
    // in place.
    EXPECT_GT(*v.items[0].id, ids_primeros[1]);
    EXPECT_LT(*v.items[0].id, *v.items[1].id);
    EXPECT_EQ(v.fecha, utc(2024y / 5 / 31, 20h));  // still the insert moment
    EXPECT_EQ(marcadas(), std::vector<int64_t>{*v.id});

    base.reloj().fijar(utc(2024y / 5 / 31, 23h));
    // 100 + 50 + 200 less the discount of 15 makes 335.
    v.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero("335.00")}};
    v.confirmar();
    v = repo.guardar(v);
    EXPECT_EQ(v.estado, EstadoVenta::CONFIRMADA);
    // Collecting the order moves its date to 23:00, while abierta_en keeps the opening time of
    // 20:00.
    EXPECT_EQ(v.fecha, utc(2024y / 5 / 31, 23h));
    EXPECT_EQ(v.abierta_en, utc(2024y / 5 / 31, 20h));
    EXPECT_EQ(v.total_pagado(), Dinero("335.00"));

    // Closed: only state and reason are stored, whatever else the record carries.
    Venta editada = v;
    editada.items.pop_back();
    editada.descuento = Dinero(0);
    editada.tipo_comprobante = TipoComprobante::TICKET;
    // The reason is stored without the spaces around it.
    editada.anular("  mesa equivocada ");
    const Venta anulada = repo.guardar(editada);
    EXPECT_EQ(anulada.estado, EstadoVenta::ANULADA);
    EXPECT_EQ(anulada.motivo_anulacion, "mesa equivocada");
    EXPECT_EQ(anulada.items.size(), 3u);
    EXPECT_EQ(anulada.descuento, Dinero("15.00"));
    EXPECT_EQ(anulada.tipo_comprobante, TipoComprobante::FACTURA_B);
    EXPECT_EQ(anulada.fecha, utc(2024y / 5 / 31, 23h));
}

// Every stored field of a sale as text (decimals with their scale), for comparing records.
std::string campos(const Venta& v) {
    std::ostringstream o;
    // Absent values print as "-", so a missing text and an empty one give different results ("-|"
    // against "|").
    auto opt = [&](const auto& x) {
        if (x) o << *x; else o << "-";
        o << '|';
    };
    auto instante = [&](const std::optional<InstanteUtc>& t) {
        o << (t ? t->time_since_epoch().count() : -1) << '|';
    };
    opt(v.id);
    o << v.numero << '|' << static_cast<int>(v.tipo_comprobante) << '|' << v.punto_venta << '|' << v.usuario_id
      << '|';
    opt(v.caja_id);
    opt(v.cliente_id);
    o << static_cast<int>(v.condicion_venta) << '|' << static_cast<int>(v.estado) << '|' << v.descuento.to_string()
      << '|';
    instante(v.fecha);
    opt(v.motivo_anulacion);
    opt(v.mesa_numero);
    instante(v.abierta_en);
    opt(v.mozo_id);
    opt(v.nota_mesa);
    for (const VentaDetalle& d : v.items) {
        o << "\n  ";
        opt(d.id);
        opt(d.producto->id);
        o << d.producto->nombre << '|' << d.cantidad.to_string() << '|' << d.precio_unitario.to_string() << '|'
          << d.alicuota_iva.to_string() << '|' << d.descuento_pct.to_string() << '|';
        opt(d.nota);
        instante(d.agregado_en);
        o << d.cantidad_enviada.to_string() << '|';
        opt(d.mesa_origen);
        o << d.incluido_en_menu;
    }
    for (const Pago& p : v.pagos) {
        o << "\n  ";
        opt(p.id);
        o << p.forma_pago_id << '|' << p.monto.to_string() << '|';
        opt(p.referencia);
        opt(p.cuotas);
        if (p.coeficiente_aplicado) o << p.coeficiente_aplicado->to_string();
    }
    return o.str();
}

TEST_F(SqlVentaRepositoryTest, WhatASaveReturnsIsWhatAReadGives) {
    // Values past their column's scale, blank texts and every optional field set.
    Venta v = comanda(7);
    // Quantities are stored with three decimals, so the returned record must already carry the
    // rounded value; otherwise it would differ from the read below.
    v.items[0].cantidad = Decimal("1.23456");
    v.items[0].descuento_pct = Decimal("2.555");
    v.items[0].nota = "   ";
    v.items[1].nota = "sin sal";
    v.items[1].agregado_en = base.reloj().ahora_utc();
    v.items[1].cantidad_enviada = Decimal("0.5");
    v.items[1].mesa_origen = 3;
    v.nota_mesa = " ";
    v.cliente_id = 1;
    v.caja_id = std::nullopt;
    v.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero("10"), .referencia = "", .cuotas = 3,
                    .coeficiente_aplicado = Decimal("1.123456")}};
    // Step 0 inserts the order, step 1 saves it with one more line, and step 2 saves it confirmed.
    // The change made at the end of a step is what the next one stores.
    for (int paso = 0; paso < 3; ++paso) {
        SCOPED_TRACE(paso);
        const Venta guardada = repo.guardar(v);  // insert, rewrite of the open order, collection
        const Venta leida = *repo.obtener_por_id(*guardada.id);
        EXPECT_EQ(campos(guardada), campos(leida));
        // Continuing from the returned record carries the id along, which turns the next save into
        // an update.
        v = guardada;
        if (paso == 0) v.agregar_item(linea(2, "0.3335"));
        if (paso == 1) v.confirmar();
        base.reloj().avanzar(std::chrono::minutes(5));
    }
    Venta mostrador = venta();
    // A price given with one decimal must be returned in the same form that a read gives it.
    mostrador.items[1].precio_unitario = Dinero("0.1");
    const Venta guardada = repo.guardar(mostrador);
    EXPECT_EQ(campos(guardada), campos(*repo.obtener_por_id(*guardada.id)));
}

TEST_F(SqlVentaRepositoryTest, LongListsOfLinesAndPaymentsKeepTheirOrderAndIds) {
    // More lines and payments than one statement writes; a rewrite replaces them in order.
    Venta v = comanda(9);
    v.items.clear();
    // Quantities 1 to 19 are all different while the products alternate, so a line out of place
    // shows up in its quantity. Payments do the same with amounts 1 to 9.
    for (int i = 0; i < 19; ++i) v.items.push_back(linea(1 + i % 2, std::to_string(i + 1).c_str()));
    for (int i = 0; i < 9; ++i) v.pagos.push_back(Pago{.forma_pago_id = 1, .monto = Dinero(i + 1)});
    for (int paso = 0; paso < 2; ++paso) {
        SCOPED_TRACE(paso);
        const Venta guardada = repo.guardar(v);
        const Venta leida = *repo.obtener_por_id(*guardada.id);
        EXPECT_EQ(campos(guardada), campos(leida));
        ASSERT_EQ(leida.items.size(), v.items.size());
        ASSERT_EQ(leida.pagos.size(), v.pagos.size());
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            EXPECT_EQ(leida.items[i].id, guardada.items[i].id);
            // The expected quantity is brought to the column's three decimals first, as the
            // repository does when storing.
            EXPECT_EQ(leida.items[i].cantidad, almacenado::decimal(v.items[i].cantidad, 3));
        }
        for (std::size_t i = 0; i < v.pagos.size(); ++i) {
            EXPECT_EQ(leida.pagos[i].id, guardada.pagos[i].id);
            EXPECT_EQ(leida.pagos[i].monto, v.pagos[i].monto);
        }
        v = guardada;
        // The second pass saves 18 lines and 8 payments. Taking out a line from the middle shows
        // that the later ones move up in order.
        v.items.erase(v.items.begin() + 3);
        v.pagos.pop_back();
    }
}

TEST_F(SqlVentaRepositoryTest, InvalidBreakdownRefusesTheSaveBeforeAnyWrite) {
    Venta v = repo.guardar(comanda(2));
    // Gives the checks at the end a committed state to compare with.
    ctx->commit();
    Venta mala = v;
    // One cent more than the lines add up to (150.00). The state is changed as well, to show that
    // no part of a refused record gets stored.
    mala.descuento = Dinero("150.01");
    mala.estado = EstadoVenta::A_PAGAR;
    EXPECT_THROW(repo.guardar(mala), DatosInvalidosError);
    Venta nueva = venta();
    // 19 is not an accepted VAT rate, so the sale cannot be broken down into net and tax.
    nueva.items[0].alicuota_iva = Decimal(19);
    EXPECT_THROW(repo.guardar(nueva), DatosInvalidosError);

    EXPECT_EQ(repo.obtener_por_id(*v.id)->estado, EstadoVenta::BORRADOR);
    EXPECT_EQ(repo.obtener_por_id(*v.id)->descuento, Dinero("15.00"));
    // The refused new sale would have taken the next id; no such row exists.
    EXPECT_FALSE(repo.obtener_por_id(*v.id + 1));
}

TEST_F(SqlVentaRepositoryTest, MissingIdIsAPlainError) {
    Venta fantasma = venta();
    fantasma.id = 99;
    // Both ways of changing an existing sale must fail alike. The lambdas have different types, so
    // each is wrapped in std::function to share one list.
    for (auto accion :
         {std::function<void()>([&] { repo.guardar(fantasma); }), std::function<void()>([&] {
              repo.actualizar_comprobante(99, TipoComprobante::FACTURA_A, 1);
          })}) {
        try {
            accion();
            ADD_FAILURE() << "no error";
        } catch (const DomainError&) {
            ADD_FAILURE() << "a domain error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Venta 99 no existe");
        }
    }
}

TEST_F(SqlVentaRepositoryTest, SaleConfirmedLateAtNightLandsOnItsLocalDay) {
    // 31 May 23:30 in Buenos Aires (UTC-3) is 1 June 02:30 UTC.
    base.reloj().fijar(utc(2024y / 6 / 1, 2h + 30min));
    const Venta tarde = repo.guardar(venta());
    // The clock goes back, so the sale with the higher id has the earlier date. This separates
    // order by date from order by id in the checks below.
    base.reloj().fijar(utc(2024y / 5 / 31, 3h));  // 31 May 00:00 local
    const Venta temprano = repo.guardar(venta());
    Venta anulada = repo.guardar(venta());
    anulada.anular("error");
    anulada = repo.guardar(anulada);
    repo.guardar(comanda(1));  // borrador dated in the period

    const auto dia = 2024y / May / 31;
    const auto confirmadas = repo.listar_por_periodo(dia, dia);
    ASSERT_EQ(confirmadas.size(), 2u);
    EXPECT_EQ(confirmadas[0].id, tarde.id);  // newest first
    EXPECT_EQ(confirmadas[1].id, temprano.id);
    // Two confirmed sales of 135 make 270; the cancelled sale and the draft do not count.
    EXPECT_EQ(repo.totales_por_periodo(dia, dia), (TotalesPeriodo{Decimal(270), 2}));

    const auto todas = repo.listar_por_periodo_todas(dia, dia);
    // Cancelled sales join this list but drafts stay out. The cancelled one shares its instant
    // with temprano and comes first because its id is higher.
    ASSERT_EQ(todas.size(), 3u);
    EXPECT_EQ(todas[1].id, anulada.id);

    // The sale dated 1 June 02:30 UTC must not appear here, since locally it is still 31 May.
    EXPECT_TRUE(repo.listar_por_periodo(2024y / June / 1, 2024y / June / 1).empty());
    EXPECT_TRUE(repo.listar_por_periodo(2024y / May / 30, 2024y / May / 30).empty());
    EXPECT_EQ(repo.totales_por_periodo(2024y / June / 1, 2024y / June / 30),
              (TotalesPeriodo{Decimal(0), 0}));
}

TEST_F(SqlVentaRepositoryTest, APeriodGivesEachSaleAsReadingItByIdNewestFirst) {
    // 31 May in Buenos Aires runs from 03:00 UTC that day to 02:59:59.999999 UTC on 1 June.
    base.reloj().fijar(utc(2024y / 5 / 31, 4h));
    // It has the lowest id and the earliest opening, yet it leads both expected lists, because the
    // date that counts is that of its collection.
    Venta mesa = repo.guardar(comanda(4));  // opened first, collected last
    base.reloj().fijar(utc(2024y / 5 / 31, 15h));
    // Fills the optional line and payment fields, so that a period read that skipped one of them
    // would differ from the read by id.
    Venta completa = venta();
    completa.items[0].nota = "sin sal";
    completa.items[0].agregado_en = utc(2024y / 5 / 31, 14h);
    completa.items[0].cantidad_enviada = Decimal("0.5");
    completa.items[0].mesa_origen = 2;
    completa.items[1].incluido_en_menu = true;
    completa.items.push_back(linea(1, "0.333"));
    completa.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero("35.00"), .referencia = "op-1", .cuotas = 3,
                           .coeficiente_aplicado = Decimal("1.1234")},
                      Pago{.forma_pago_id = 1, .monto = Dinero("100.00")}};
    const int64_t primera = *repo.guardar(completa).id;
    const int64_t misma_hora = *repo.guardar(venta()).id;  // same instant, later id
    base.reloj().fijar(utc(2024y / 5 / 31, 16h));
    Venta anulada = repo.guardar(venta());
    anulada.anular("error");
    anulada = repo.guardar(anulada);
    base.reloj().fijar(utc(2024y / 6 / 1, 2h + 59min));  // 23:59 local
    mesa.confirmar();
    mesa.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero("135.00")}};
    mesa = repo.guardar(mesa);
    base.reloj().fijar(utc(2024y / 6 / 1, 3h));  // next local day
    repo.guardar(venta());
    repo.guardar(comanda(5));

    struct Caso {
        const char* nombre;
        std::vector<Venta> ventas;
        std::vector<int64_t> ids;
    };
    const auto dia = 2024y / May / 31;
    // Newest first in local time: the table at 23:59, the cancelled sale at 13:00, then the two of
    // 12:00 with the higher id ahead.
    const Caso casos[] = {
        {"confirmadas", repo.listar_por_periodo(dia, dia), {*mesa.id, misma_hora, primera}},
        {"todas", repo.listar_por_periodo_todas(dia, dia), {*mesa.id, *anulada.id, misma_hora, primera}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<int64_t> ids;
        for (const Venta& v : c.ventas) {
            ids.push_back(*v.id);
            EXPECT_EQ(campos(v), campos(*repo.obtener_por_id(*v.id)));
        }
        EXPECT_EQ(ids, c.ids);
    }
    // Index 2 is the sale with the extra line and the split payment: three lines and two payments.
    EXPECT_EQ(casos[0].ventas[2].items.size(), 3u);
    EXPECT_EQ(casos[0].ventas[2].pagos.size(), 2u);
}

TEST_F(SqlVentaRepositoryTest, OpenOrderChangedByAnotherContextIsSeenFresh) {
    const Venta abierta = repo.guardar(comanda(3));
    // The second context has its own connection, so it can see and change the order only after
    // this commit.
    ctx->commit();
    // Reads the order once before the change, so that the later read would expose a record kept
    // from this one.
    ASSERT_EQ(repo.obtener_comanda_abierta(3)->items.size(), 2u);

    auto ctx_mozo = base.contexto();
    SqlVentaRepository repo_mozo{*ctx_mozo, productos};
    Venta del_mozo = *repo_mozo.obtener_comanda_abierta(3);
    del_mozo.agregar_item(linea(2, "3"));
    del_mozo.estado = EstadoVenta::A_PAGAR;
    repo_mozo.guardar(del_mozo);
    ctx_mozo->commit();

    const auto vista = repo.obtener_comanda_abierta(3);
    ASSERT_TRUE(vista);
    EXPECT_EQ(vista->id, abierta.id);
    EXPECT_EQ(vista->estado, EstadoVenta::A_PAGAR);
    ASSERT_EQ(vista->items.size(), 3u);
    EXPECT_EQ(vista->items[2].cantidad, Decimal(3));
    ASSERT_EQ(repo.listar_comandas_abiertas().size(), 1u);
    EXPECT_EQ(repo.listar_comandas_abiertas()[0].items.size(), 3u);
}

TEST_F(SqlVentaRepositoryTest, OpenOrdersAreListedByTableUntilClosed) {
    Venta siete = repo.guardar(comanda(7));
    // Saved after table 7 but listed before it: the order is by table number, not by id or opening
    // time.
    Venta dos = comanda(2);
    // A partly paid order still counts as open.
    dos.estado = EstadoVenta::PARCIALMENTE_PAGADA;
    dos = repo.guardar(dos);
    repo.guardar(venta());  // counter sale: no table

    auto abiertas = repo.listar_comandas_abiertas();
    ASSERT_EQ(abiertas.size(), 2u);
    EXPECT_EQ(abiertas[0].mesa_numero, 2);
    EXPECT_EQ(abiertas[1].mesa_numero, 7);

    siete.confirmar();
    repo.guardar(siete);
    EXPECT_FALSE(repo.obtener_comanda_abierta(7));
    EXPECT_TRUE(repo.obtener_comanda_abierta(2));
    // None of these sales was given a caja_id, so the list for register 1 is empty.
    EXPECT_EQ(repo.listar_por_caja(1).size(), 0u);
}

TEST_F(SqlVentaRepositoryTest, OnlyAnOrderInBorradorIsDeletedAndItsNumberIsNeverReused) {
    const Venta a_pagar = [&] {
        Venta v = comanda(1);
        v.estado = EstadoVenta::A_PAGAR;
        return repo.guardar(v);
    }();
    const Venta vacia = repo.guardar(comanda(2));
    // Deleting an order that is past the draft state does nothing and raises no error, and the
    // same goes for an id that does not exist.
    repo.eliminar_comanda(*a_pagar.id);
    repo.eliminar_comanda(12345);
    EXPECT_TRUE(repo.obtener_por_id(*a_pagar.id));

    repo.eliminar_comanda(*vacia.id);
    EXPECT_FALSE(repo.obtener_por_id(*vacia.id));
    EXPECT_EQ(columna("SELECT COUNT(*) FROM venta_detalle WHERE venta_id = ?", *vacia.id), "0");
    // The deleted order had the highest id. A plain SQLite rowid would hand that number out again,
    // so the new sale getting the one after it shows that used numbers are remembered.
    EXPECT_EQ(repo.guardar(venta()).numero, *vacia.id + 1);
}

TEST_F(SqlVentaRepositoryTest, VoucherChangeTouchesOnlyTypeAndCustomer) {
    Venta v = venta();
    v.tipo_comprobante = TipoComprobante::TICKET;
    v = repo.guardar(v);
    // Amounts as stored before the change, to be compared with the same query afterwards.
    const std::string importes = columna(
        "SELECT subtotal || ' ' || impuestos || ' ' || total FROM ventas WHERE id = ?", *v.id);

    const Venta factura = repo.actualizar_comprobante(*v.id, TipoComprobante::FACTURA_A, 1);
    EXPECT_EQ(factura.tipo_comprobante, TipoComprobante::FACTURA_A);
    EXPECT_EQ(factura.cliente_id, 1);
    EXPECT_EQ(factura.estado, EstadoVenta::CONFIRMADA);
    EXPECT_EQ(factura.items.size(), 2u);
    EXPECT_EQ(
        columna("SELECT subtotal || ' ' || impuestos || ' ' || total FROM ventas WHERE id = ?",
                *v.id),
        importes);
    // Changing the voucher marks the sale as pending; the insert alone had not.
    EXPECT_EQ(marcadas(), std::vector<int64_t>{*v.id});
}

TEST_F(SqlVentaRepositoryTest, ProductsAreReadOncePerCallAndMissingOnesLeaveTheirLinesOut) {
    const Venta v = repo.guardar(venta());
    Venta otra = venta();
    otra.items.push_back(linea(1, "4"));
    repo.guardar(otra);
    // Gone from the in-memory products only; the sale lines that point to product 2 are still in
    // the table.
    productos.productos.erase(2);
    // Saving may have looked products up, so the count restarts just before the read under test.
    productos.lecturas = 0;

    const auto ventas = repo.listar_por_periodo(2024y / March / 15, 2024y / March / 15);
    // Five lines refer to two products, which makes two lookups. The missing product is asked for
    // once, although both sales contain it.
    EXPECT_EQ(productos.lecturas, 2);
    ASSERT_EQ(ventas.size(), 2u);
    // Both sales share one instant, so the later id comes first and v is at index 1.
    EXPECT_EQ(ventas[1].id, v.id);
    ASSERT_EQ(ventas[1].items.size(), 1u);
    EXPECT_EQ(ventas[1].items[0].producto->id, 1);
    EXPECT_EQ(ventas[0].items.size(), 2u);
}

// Every field of a product, decimals at their scale.
std::string campos(const Producto& p) {
    std::ostringstream o;
    auto opt = [&](const auto& x) {
        if (x) o << *x; else o << "-";
        o << '|';
    };
    auto dec = [&](const std::optional<Decimal>& d) { o << (d ? d->to_string() : "-") << '|'; };
    opt(p.id);
    o << p.codigo_interno << '|' << p.nombre << '|' << p.precio_venta.monto().to_string() << '|'
      << p.alicuota_iva.to_string() << '|';
    opt(p.codigo_barras);
    opt(p.codigo_barras_2);
    opt(p.codigo_barras_3);
    o << p.unidad_medida << '|';
    dec(p.unidades_por_bulto);
    // Flags print as 0 or 1 with no separator between neighbours, so "00" stands for es_pesable
    // and es_favorito.
    o << p.es_pesable << p.es_favorito << '|' << p.stock_actual.to_string() << '|'
      << p.stock_minimo.to_string() << '|' << p.activo << p.disponible_mozos << '|';
    opt(p.descripcion);
    o << p.es_combo << p.excluido_de_promociones << p.es_menu << '|';
    for (int64_t id : p.menu_productos_ids) o << id << ',';
    o << '|';
    opt(p.rubro_id);
    opt(p.marca_id);
    opt(p.proveedor_id);
    o << p.precio_costo.monto().to_string() << '|' << to_string(p.comanda_destino) << '|';
    opt(p.comandera_id);
    o << p.tope_descuento.to_string();
    return o.str();
}

TEST_F(SqlVentaRepositoryTest, LinesOfOneProductShareItWithTheValuesOfAReadById) {
    // Changes the table row but not the in-memory copy, so the values expected below can come only
    // from the real product repository used here.
    ctx->ejecutar_script(
        "UPDATE productos SET codigo_barras = '7790001', descripcion = 'Caja de 12', es_menu = 1,"
        " menu_productos = '2', unidades_por_bulto = 12, precio_costo = 40.5, stock_actual = 7.25,"
        " tope_descuento = 15 WHERE id = 1;");
    SqlProductoRepository catalogo(*ctx);
    SqlVentaRepository ventas(*ctx, catalogo);
    Venta v = venta();
    // Product 1 is now on two lines of the same sale, besides its line in the second sale.
    v.items.push_back(linea(1, "2"));
    const int64_t id = *ventas.guardar(v).id;
    ventas.guardar(venta());
    ctx->commit();

    struct Caso {
        const char* nombre;
        std::vector<Venta> leidas;
    };
    const auto dia = 2024y / March / 15;
    const Caso casos[] = {
        {"periodo", ventas.listar_por_periodo(dia, dia)},
        {"periodo con anuladas", ventas.listar_por_periodo_todas(dia, dia)},
        {"por id", {*ventas.obtener_por_id(id)}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::map<int64_t, const Producto*> compartidos;
        std::size_t lineas = 0;
        for (const Venta& leida : c.leidas)
            for (const VentaDetalle& d : leida.items) {
                ++lineas;
                // emplace keeps the first pointer seen for a product. Each later line of that
                // product must hold the same pointer, also across the sales of one listing.
                const auto [it, nuevo] = compartidos.emplace(*d.producto->id, d.producto.get());
                EXPECT_EQ(it->second, d.producto.get()) << "producto " << *d.producto->id;
                if (nuevo) {
                    EXPECT_EQ(campos(*d.producto), campos(*catalogo.obtener_por_id(*d.producto->id)));
                }
            }
        // The read by id gives one sale of three lines; the period reads give two sales with 3 + 2
        // = 5.
        EXPECT_EQ(lineas, c.leidas.size() == 1 ? 3u : 5u);
        EXPECT_EQ(compartidos.size(), 2u);
    }
    // The literal pins the stored form of the values updated above: 12 units per pack read
    // "12.000", a cost of 40.5 reads "40.50", and "001" is es_combo, excluido_de_promociones and
    // es_menu.
    EXPECT_EQ(campos(*casos[0].leidas[1].items[0].producto),
              "1|1|Producto 1|100.00|21.00|7790001|-|-|unidad|12.000|00|7.250|0.000|11|Caja de 12|001|2,|-|-|-|"
              "40.50|automatico|-|15.00");
}

using pruebas::sentencias_durante;

// Tells whether one of the recorded statements names the sale line table; run over the caller's
// connection, it shows where the lines were read.
bool lee_lineas(const std::vector<std::string>& sentencias) {
    return std::ranges::any_of(sentencias, [](const std::string& s) { return s.find("venta_detalle") != std::string::npos; });
}

TEST_F(SqlVentaRepositoryTest, AReadInParallelSlicesGivesTheRecordsOfTheOneConnectionRead) {
    // 31 May in Buenos Aires runs from 03:00 UTC that day to 02:59:59.999999 UTC on 1 June.
    const InstanteUtc instantes[] = {
        utc(2024y / 5 / 31, 2h + 59min + 59s),           // 30 May, 23:59:59 local
        utc(2024y / 5 / 31, 3h),                         // local midnight
        utc(2024y / 5 / 31, 3h),
        utc(2024y / 5 / 31, 12h), utc(2024y / 5 / 31, 12h), utc(2024y / 5 / 31, 12h),  // ties
        utc(2024y / 5 / 31, 12h), utc(2024y / 5 / 31, 13h),
        utc(2024y / 6 / 1, 2h + 59min + 59s + 999999us),  // 31 May, last instant
        utc(2024y / 6 / 1, 3h),                           // 1 June
        utc(2024y / 6 / 5, 10h),                          // alone on its day
    };
    // The counter varies the sales so that mixed-up records would show: n % 3 extra lines, and a
    // second payment for n = 1, 5 and 9. Sale 4 is cancelled among the ties at 12:00 and sale 8 at
    // the last instant of 31 May.
    int n = 0;
    for (InstanteUtc instante : instantes) {
        base.reloj().fijar(instante);
        Venta v = venta();
        for (int i = 0; i < n % 3; ++i) v.items.push_back(linea(1 + i % 2, "2"));
        if (n % 4 == 1) v.pagos.push_back(Pago{.forma_pago_id = 1, .monto = Dinero("0.50"), .referencia = "r"});
        v = repo.guardar(v);
        if (n == 4 || n == 8) {
            v.anular("error");
            repo.guardar(v);
        }
        ++n;
    }
    base.reloj().fijar(utc(2024y / 5 / 31, 12h));
    repo.guardar(comanda(2));  // borrador dated among the ties
    // Required for the parallel reads: other connections see committed rows only, and an open
    // transaction would keep the read on this connection.
    ctx->commit();

    struct Caso {
        const char* nombre;
        year_month_day desde, hasta;
    };
    const Caso casos[] = {
        {"día con empates y bordes a medianoche", 2024y / May / 31, 2024y / May / 31},
        {"varios días", 2024y / May / 30, 2024y / June / 10},
        {"una venta", 2024y / June / 5, 2024y / June / 5},
        {"vacío", 2024y / June / 2, 2024y / June / 4},
        {"hasta antes que desde", 2024y / June / 1, 2024y / May / 31},
        {"día anterior", 2024y / May / 30, 2024y / May / 30},
    };
    // The reference: with one connection everything is read through ctx.
    SqlVentaRepository una{*ctx, productos, {.conexiones = 1}};
    for (int conexiones : {2, 3, 4, 7}) {
        // The threshold of one sale lets even these few be split. With 7 connections there are
        // more of them than the six confirmed sales of 31 May.
        SqlVentaRepository paralela{*ctx, productos, {.ventas_en_paralelo = 1, .conexiones = conexiones}};
        for (const Caso& c : casos) {
            for (bool todas : {false, true}) {
                SCOPED_TRACE(std::string(c.nombre) + (todas ? ", con anuladas" : "") + ", " +
                             std::to_string(conexiones) + " conexiones");
                auto leer = [&](SqlVentaRepository& r) {
                    return todas ? r.listar_por_periodo_todas(c.desde, c.hasta) : r.listar_por_periodo(c.desde, c.hasta);
                };
                std::vector<Venta> esperadas, leidas;
                // An empty period is exempt, since there may be no lines to ask for. This check
                // also proves that the recording notices line reads; without it the EXPECT_FALSE
                // below could pass for no reason.
                EXPECT_TRUE(lee_lineas(sentencias_durante(*ctx, [&] { esperadas = leer(una); })) ||
                            esperadas.empty());
                // The lines are read on the other connections.
                EXPECT_FALSE(lee_lineas(sentencias_durante(*ctx, [&] { leidas = leer(paralela); })));
                std::vector<std::string> a, b;
                for (const Venta& v : esperadas) a.push_back(campos(v));
                for (const Venta& v : leidas) b.push_back(campos(v));
                EXPECT_EQ(b, a);
                // The parallel read must leave the caller's context as it found it, with no
                // transaction open.
                EXPECT_FALSE(ctx->en_transaccion());
            }
            // The sales report's summaries likewise.
            auto resumen = [](const std::vector<VentaResumida>& ventas) {
                std::vector<std::string> r;
                for (const VentaResumida& v : ventas) {
                    r.push_back(std::to_string(v.venta_id) + "|" + v.total.to_string() + "|" +
                                std::to_string(v.numero_comprobante));
                    // Payment method ids are joined in the order returned, so a different order
                    // counts as a difference.
                    for (int64_t f : v.formas_pago_ids) r.back() += "," + std::to_string(f);
                }
                return r;
            };
            EXPECT_EQ(resumen(paralela.resumir_por_periodo(c.desde, c.hasta)), resumen(una.resumir_por_periodo(c.desde, c.hasta)))
                << c.nombre << ", " << conexiones << " conexiones";
        }
    }
    // A product no longer stored leaves its lines out of every slice.
    const Producto dos = productos.productos.at(2);
    productos.productos.erase(2);
    {
        SqlVentaRepository paralela{*ctx, productos, {.ventas_en_paralelo = 1, .conexiones = 3}};
        std::vector<std::string> a, b;
        for (const Venta& v : una.listar_por_periodo(2024y / May / 31, 2024y / May / 31)) a.push_back(campos(v));
        for (const Venta& v : paralela.listar_por_periodo(2024y / May / 31, 2024y / May / 31)) b.push_back(campos(v));
        EXPECT_EQ(b, a);
        // Sales 1 to 8 fall on 31 May and two of them are cancelled, leaving six. A sale stays in
        // the list when some of its lines are dropped.
        EXPECT_EQ(a.size(), 6u);
    }
    productos.productos[2] = dos;
    // Another connection writing: the read does not wait for its lock, it stays on the caller's
    // connection and gives the same records.
    {
        auto escritor = base.contexto();
        // Takes the write lock and holds it until the rollback below, so the read runs while
        // another connection is writing.
        escritor->iniciar_escritura();
        SqlVentaRepository paralela{*ctx, productos, {.ventas_en_paralelo = 1, .conexiones = 3}};
        std::vector<Venta> leidas;
        EXPECT_TRUE(lee_lineas(sentencias_durante(*ctx, [&] { leidas = paralela.listar_por_periodo(2024y / May / 31, 2024y / May / 31); })));
        std::vector<std::string> a, b;
        for (const Venta& v : una.listar_por_periodo(2024y / May / 31, 2024y / May / 31)) a.push_back(campos(v));
        for (const Venta& v : leidas) b.push_back(campos(v));
        EXPECT_EQ(b, a);
        EXPECT_FALSE(ctx->en_transaccion());
        escritor->rollback();
    }
    // The caller's open transaction keeps the read on its connection, where its changes are seen.
    Venta sin_confirmar = repo.guardar(venta());
    std::vector<Venta> en_transaccion;
    SqlVentaRepository paralela{*ctx, productos, {.ventas_en_paralelo = 1, .conexiones = 3}};
    // The other connections could not see the pending sale, so the lines have to be read on the
    // caller's own.
    EXPECT_TRUE(lee_lineas(sentencias_durante(*ctx, [&] {
        en_transaccion = paralela.listar_por_periodo(2024y / May / 31, 2024y / May / 31);
    })));
    EXPECT_TRUE(std::ranges::any_of(en_transaccion, [&](const Venta& v) { return v.id == sin_confirmar.id; }));
    ctx->rollback();
}

TEST_F(SqlVentaRepositoryTest, SoldLinesGroupedInParallelSlicesAreTheOneConnectionGroups) {
    agregar_producto(3, "10.00", "21");
    // agregar_producto leaves its insert uncommitted.
    ctx->commit();
    // Equal lines in many sales, so that groups span the slices; a ticket at a tie.
    const InstanteUtc instantes[] = {utc(2024y / 5 / 31, 3h), utc(2024y / 5 / 31, 12h), utc(2024y / 5 / 31, 12h),
                                     utc(2024y / 5 / 31, 12h), utc(2024y / 5 / 31, 18h),
                                     utc(2024y / 6 / 1, 2h + 59min + 59s + 999999us)};
    int n = 0;
    for (InstanteUtc instante : instantes) {
        base.reloj().fijar(instante);
        Venta v = venta();
        // Even sales get half a unit of product 3 and, further down, a second line of product 1;
        // odd ones get a whole unit of product 3. The same line therefore recurs in sales that end
        // up in different slices.
        if (n % 2 == 0) v.items.push_back(linea(3, "0.5"));
        // Sales 0 and 3 mark their first line as part of a menu, and sale 3 also has a 10 %
        // discount on its second: lines that match the others except in these fields.
        v.items[0].incluido_en_menu = n % 3 == 0;
        if (n == 3) v.items[1].descuento_pct = Decimal("10");
        v.items.push_back(linea(n % 2 == 0 ? 1 : 3));
        v = repo.guardar(v);
        // The sale at the last instant of the day is cancelled.
        if (n == 5) {
            v.anular("error");
            repo.guardar(v);
        }
        ++n;
    }
    ctx->commit();
    auto texto = [](const std::vector<LineaVendida>& lineas) {
        // Takes in the number of repetitions (veces) and the order of the groups, so a group left
        // split between two slices would show up as a difference.
        std::vector<std::string> r;
        for (const LineaVendida& l : lineas)
            r.push_back(std::to_string(l.producto_id) + '|' + l.producto_nombre + '|' + l.cantidad.to_string() + '|' +
                        l.precio_unitario.to_string() + '|' + l.descuento_pct.to_string() + '|' +
                        std::to_string(l.incluido_en_menu) + '|' + std::to_string(l.veces));
        return r;
    };
    // The third period ends before it begins.
    const std::pair<year_month_day, year_month_day> periodos[] = {
        {2024y / May / 31, 2024y / May / 31}, {2024y / May / 1, 2024y / June / 30}, {2024y / June / 1, 2024y / May / 31}};
    SqlVentaRepository una{*ctx, productos, {.conexiones = 1}};
    for (int conexiones : {2, 3, 4, 7}) {
        SqlVentaRepository paralela{*ctx, productos, {.ventas_en_paralelo = 1, .conexiones = conexiones}};
        for (const auto& [desde, hasta] : periodos) {
            SCOPED_TRACE(std::to_string(conexiones) + " conexiones");
            std::vector<LineaVendida> esperadas, leidas;
            EXPECT_TRUE(lee_lineas(sentencias_durante(*ctx, [&] { esperadas = una.lineas_vendidas(desde, hasta); })));
            // The reversed period is exempt: there the parallel repository may run its query on
            // the caller's connection.
            EXPECT_FALSE(lee_lineas(sentencias_durante(*ctx, [&] { leidas = paralela.lineas_vendidas(desde, hasta); })) &&
                         desde <= hasta);
            EXPECT_EQ(texto(leidas), texto(esperadas));
        }
    }
}

TEST_F(SqlVentaRepositoryTest, AFailureInASliceIsTheOneTheOneConnectionReadRaises) {
    base.reloj().fijar(utc(2024y / 5 / 31, 12h));
    std::vector<int64_t> ids;
    // All six share one instant, so the lowest id, ids[0], is last in newest-first order.
    for (int i = 0; i < 6; ++i) ids.push_back(*repo.guardar(venta()).id);
    // The oldest sale is in the last slice: its line holds a date that cannot be read.
    ctx->preparar("UPDATE venta_detalle SET agregado_en = 'basura' WHERE venta_id = ?").vincular(1, ids[0]).ejecutar();
    // The unreadable date has to be committed for the other connections to come across it.
    ctx->commit();
    // Returns the text of the database error, or "sin error" if the read goes through; the records
    // themselves are not looked at.
    auto mensaje = [&](SqlVentaRepository& r) {
        try {
            r.listar_por_periodo(2024y / May / 31, 2024y / May / 31);
        } catch (const ErrorBaseDatos& e) {
            return std::string(e.what());
        }
        return std::string("sin error");
    };
    SqlVentaRepository una{*ctx, productos, {.conexiones = 1}};
    SqlVentaRepository paralela{*ctx, productos, {.ventas_en_paralelo = 1, .conexiones = 3}};
    const std::string esperado = mensaje(una);
    // Guards the comparison below, which would also hold if neither read failed.
    EXPECT_NE(esperado, "sin error");
    EXPECT_EQ(mensaje(paralela), esperado);
    EXPECT_FALSE(ctx->en_transaccion());
}

TEST_F(SqlVentaRepositoryTest, ACommitLandingDuringAParallelReadIsWhollyInOrOut) {
    base.reloj().fijar(utc(2024y / 5 / 31, 12h));  // every sale at one instant: slices split ties
    for (int i = 0; i < 8; ++i) repo.guardar(venta());
    ctx->commit();
    constexpr int LOTES = 25;
    // Atomic because the writer thread sets it while the main thread polls it.
    std::atomic<bool> terminado{false};
    std::thread escritor([&] {
        // The writer has its own context, and so its own connection and transactions, apart from
        // those of the reading side.
        auto otro = base.contexto();
        // A separate product store for this thread: obtener_por_id increments a plain counter,
        // which two threads must not share.
        ProductosEnMemoria suyos;
        suyos.productos = productos.productos;
        SqlVentaRepository suyo{*otro, suyos};
        for (int i = 0; i < LOTES; ++i) {
            // Two sales, their lines and payments in one commit.
            suyo.guardar(venta());
            suyo.guardar(venta());
            otro->commit();
        }
        // Set after the last commit, so a reader that sees it true can count on all batches being
        // stored.
        terminado = true;
    });
    SqlVentaRepository paralela{*ctx, productos, {.ventas_en_paralelo = 1, .conexiones = 3}};
    std::size_t antes = 0;
    bool fin = false;
    while (!fin) {
        // The flag is taken before the read, not after it. If it was already true, the read that
        // follows has to contain all the batches, which the final count relies on.
        fin = terminado;  // one more read once the writer is done
        const auto ventas = paralela.listar_por_periodo(2024y / May / 31, 2024y / May / 31);
        // Eight sales at the start and two per commit: an odd count would mean that half a commit
        // was seen.
        EXPECT_EQ(ventas.size() % 2, 0u);
        EXPECT_GE(ventas.size(), antes);
        antes = ventas.size();
        for (const Venta& v : ventas) {
            // A sale short of lines or payments would mean that its slice saw another state of the
            // database than the list of sales did.
            EXPECT_EQ(v.items.size(), 2u);
            EXPECT_EQ(v.pagos.size(), 1u);
        }
    }
    // The thread works on locals of this test by reference, so it must end before they go out of
    // scope.
    escritor.join();
    // 8 sales plus 25 batches of two make 58.
    EXPECT_EQ(antes, 8u + 2 * LOTES);
}

TEST_F(SqlVentaRepositoryTest, APaymentIsFoundByItsReferenceAsATextValue) {
    Venta v = venta();
    // A reference made of digits must still be matched as text. The second payment has none, which
    // the empty string below must not match.
    v.pagos = {Pago{.forma_pago_id = 1, .monto = Dinero("100.00"), .referencia = "123456789"},
               Pago{.forma_pago_id = 1, .monto = Dinero("35.00")}};
    repo.guardar(v);
    ctx->commit();
    EXPECT_TRUE(repo.existe_pago_con_referencia("123456789"));
    // Bound, never spliced: quotes and wildcards are just characters of the reference.
    for (const char* otra : {"12345678", "1234567890", "' OR '1'='1", "%", ""}) {
        EXPECT_FALSE(repo.existe_pago_con_referencia(otra)) << otra;
    }
}

}  // namespace
}  // namespace varnel
