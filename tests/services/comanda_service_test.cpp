/*
 * Exercises the table service from opening an order through its waiters, lines, removals, notes
 * and included items to failed saves and concurrent use. Each test starts with a fresh fixture,
 * drives the desktop's service and compares the returned order, the stored one and the audit or
 * log entries with exact texts. Most refusals go through rechazo, so they also prove that nothing
 * was written. States that would take many steps to reach, such as a sent quantity or a closed
 * order, are written into the stored order with cambiar_comanda. The last tests add further stacks
 * on the same data base to check that no context works from an outdated order.
 */
#include "services/comanda_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "domain/exceptions/errores.h"
#include "services/comanda_service_fixture.h"
#include "support/log_capturado.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using pruebas::ComandaServiceTest;
using pruebas::Pila;
using test::mensaje_de;

// ---- Tables and the salon

TEST_F(ComandaServiceTest, LaMesaSeValidaContraLaCantidadConfiguradaYElMostradorSiempreVale) {
    // Valid numbers run from 0, the counter, to the configured count. With 12 tables, 13 and -1
    // lie just outside, and opening, loading and reading all refuse them.
    EXPECT_EQ(rechazo<MesaFueraDeRangoError>([&] { servicio.abrir_o_traer(13, admin); }),
              "La mesa 13 no existe (hay 12 mesas).");
    EXPECT_EQ(rechazo<MesaFueraDeRangoError>([&] { servicio.agregar_item(-1, cafe, Decimal(1), admin); }),
              "La mesa -1 no existe (hay 12 mesas).");
    EXPECT_EQ(rechazo<MesaFueraDeRangoError>([&] { servicio.obtener(13); }), "La mesa 13 no existe (hay 12 mesas).");
    // Table 12 is the last valid one, so the range check passes and the missing order is what gets
    // reported.
    EXPECT_EQ(rechazo<ComandaNoEncontradaError>([&] { servicio._traer_obligatorio(12); }),
              "La mesa 12 no tiene una comanda abierta");

    // The limit follows the configuration at the time of the call: the same service now accepts 0
    // and 1 and refuses 2.
    con_mesas([](MesasConfig& m) { m.cantidad = 1; });
    EXPECT_EQ(servicio.abrir_o_traer(MOSTRADOR, admin).mesa_numero, 0);
    EXPECT_EQ(servicio.abrir_o_traer(1, admin).mesa_numero, 1);
    EXPECT_EQ(rechazo<MesaFueraDeRangoError>([&] { servicio.abrir_o_traer(2, admin); }),
              "La mesa 2 no existe (hay 1 mesas).");
}

TEST_F(ComandaServiceTest, ElSalonDaElMostradorYCadaMesaConSuComandaYDejaFueraLasMesasQueYaNoExisten) {
    // Thirteen entries are the counter plus twelve tables. The position in the list equals the
    // table number, which the later checks rely on.
    std::vector<EstadoMesa> salon = servicio.estado_salon();
    ASSERT_EQ(salon.size(), 13u);
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(salon[i], EstadoMesa{.numero = i}) << i;

    // Table 15 gets its order while 20 tables are configured, and then the count goes back to 12.
    // The order is still open in the data base, but the salon must not list it.
    con_mesas([](MesasConfig& m) { m.cantidad = 20; });
    servicio.agregar_item(15, cafe, Decimal(1), admin);
    con_mesas([](MesasConfig& m) { m.cantidad = 12; });

    // The clock moves only when told to, so the opening time can be compared exactly.
    const InstanteUtc apertura = reloj.ahora_utc();
    servicio.agregar_item(3, cafe, Decimal(2), admin, std::nullopt, carla.id);
    reloj.avanzar(10min);
    // No waiter is passed here, and the table must keep the one given when it was opened.
    servicio.agregar_item(3, medialuna, Decimal(3), admin);
    // The note puts this coffee on a line of its own. The table then has three lines holding six
    // units: coffee 2, medialuna 3 and coffee 1.
    servicio.agregar_item(3, cafe, Decimal(1), admin, std::string("cortado"));
    // Made inactive after opening the table, to check that the salon still shows the name of a
    // waiter who has left.
    dar_de_baja(carla);
    // Closes the order and adds a payment of 100 against a total of 1125, so the table counts as
    // closed, to be paid and partly paid all at once.
    cambiar_comanda(3, [&](Venta& v) {
        v.estado = EstadoVenta::A_PAGAR;
        v.pagos.push_back(Pago{.forma_pago_id = 1, .monto = Dinero("100.00")});
    });
    // Opens the counter without loading anything: an empty order is enough to make it occupied.
    servicio.abrir_o_traer(MOSTRADOR, admin);

    salon = servicio.estado_salon();
    ASSERT_EQ(salon.size(), 13u);
    EXPECT_TRUE(salon[0].ocupada);
    EXPECT_EQ(salon[0].cantidad_items, 0);
    const EstadoMesa& tres = salon[3];
    EXPECT_TRUE(tres.ocupada);
    // Three coffees at 250 make 750 and three medialunas at 125 make 375, together 1125.
    EXPECT_EQ(tres.total, Dinero("1125.00"));
    // Counts lines and not units, so it is 3 although six units were loaded.
    EXPECT_EQ(tres.cantidad_items, 3);
    EXPECT_EQ(tres.abierta_en, apertura);
    EXPECT_EQ(tres.ultima_actividad_en, apertura + 10min);
    EXPECT_EQ(tres.total_pagado, Dinero("100.00"));
    EXPECT_TRUE(tres.cerrada);
    EXPECT_TRUE(tres.parcialmente_pagada());
    EXPECT_TRUE(tres.a_pagar());
    EXPECT_EQ(tres.mozo, "Carla");
    EXPECT_EQ(tres.mozo_id, carla.id);
    // The list sums by product across lines, so the coffees 2 and 1 appear as 3. The code comes
    // first and then the bar codes that are set, without a blank for the missing second one.
    EXPECT_EQ(tres.productos, (std::vector<ProductoEnMesa>{{"Café", Decimal(3), {"C1"}},
                                                           {"Medialuna", Decimal(3), {"M1", "7790001", "7790003"}}}));
    for (int i : {1, 2, 4, 12}) EXPECT_EQ(salon[i], EstadoMesa{.numero = i}) << i;
}

// ---- Opening

TEST_F(ComandaServiceTest, AbrirCreaLaComandaConElClientePredeterminadoYVolverATraerlaNoCambiaNada) {
    // Sets the sales point to 4, so the value found in the new order can be traced to the
    // configuration.
    EmpresaConfig empresa = config.copia(&AppConfig::empresa);
    empresa.punto_venta_default = 4;
    config.reemplazar(&AppConfig::empresa, empresa);
    const std::optional<Cliente> predeterminado = escritorio.clientes.obtener_predeterminado();
    ASSERT_TRUE(predeterminado);

    // Starts capturing just before the opening, so the single expected log entry belongs to it.
    pruebas::LogCapturado log;
    const Venta abierta = servicio.abrir_o_traer(5, cajero, ana.id);
    EXPECT_EQ(abierta.estado, EstadoVenta::BORRADOR);
    // A draft takes its own row id as its number.
    EXPECT_EQ(abierta.numero, *abierta.id);
    EXPECT_EQ(abierta.mesa_numero, 5);
    EXPECT_EQ(abierta.punto_venta, 4);
    EXPECT_EQ(abierta.tipo_comprobante, TipoComprobante::TICKET);
    EXPECT_EQ(abierta.usuario_id, *cajero.id);
    EXPECT_EQ(abierta.cliente_id, predeterminado->id);
    EXPECT_EQ(abierta.mozo_id, ana.id);
    // Opening a table does not tie the order to a cash session.
    EXPECT_FALSE(abierta.caja_id);
    EXPECT_EQ(abierta.abierta_en, reloj.ahora_utc());
    EXPECT_EQ(log.lineas(), std::vector<std::string>{"info Mesa 5 abierta (comanda #" + std::to_string(abierta.numero) + ")"});

    const std::string antes = confirmado();
    // A second call with another user and another waiter returns the same order. Beto is ignored,
    // Ana stays, and the snapshot shows that nothing was written.
    const Venta otra_vez = servicio.abrir_o_traer(5, admin, beto.id);
    EXPECT_EQ(otra_vez.id, abierta.id);
    EXPECT_EQ(otra_vez.mozo_id, ana.id);
    EXPECT_EQ(confirmado(), antes);

    // The inventory role lacks the permission to create sales, so table 6 is refused before any
    // order is stored.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.abrir_o_traer(6, repositor); }),
              Autorizador::mensaje_rechazo("ventas.crear"));
}

TEST_F(ComandaServiceTest, UnaCargaRechazadaDejaAbiertaYVaciaLaMesaQueAbrio) {
    // Uses mensaje_de because rechazo demands an unchanged data base, and here the opening is
    // already committed when the line is refused: three are asked for and one is in stock. The
    // table must stay open and empty, with no transaction pending.
    EXPECT_EQ(mensaje_de<StockInsuficienteError>([&] { servicio.agregar_item(2, escaso, Decimal(3), cajero); }),
              "Stock insuficiente para 'Alfajor': disponible 1.000, solicitado 3");
    const std::optional<Venta> abierta = servicio.obtener(2);
    ASSERT_TRUE(abierta);
    EXPECT_TRUE(abierta->items.empty());
    EXPECT_FALSE(ctx->en_transaccion());

    // The quantity is checked before the table is opened, so a zero leaves table 4 without an
    // order. On table 2, already open, a negative quantity changes nothing.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.agregar_item(4, cafe, Decimal(0), admin); }),
              "La cantidad debe ser mayor a cero");
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.agregar_item(2, cafe, Decimal(-1), admin); }),
              "La cantidad debe ser mayor a cero");
    EXPECT_FALSE(servicio.obtener(4));
}

// ---- Waiters

TEST_F(ComandaServiceTest, ReglasDelMozoEnElEscritorioYEnElServidor) {
    // Table 2 belongs to Ana, table 3 has no waiter and table 4 belongs to Carla, who is then made
    // inactive. Table 1 stays free. Codes are demanded only after this setup.
    servicio.abrir_o_traer(2, admin, ana.id);
    servicio.abrir_o_traer(3, admin);
    servicio.abrir_o_traer(4, admin, carla.id);
    dar_de_baja(carla);
    con_mesas([](MesasConfig& m) { m.exigir_codigo_mozo = true; });

    enum class Lado { ESCRITORIO, SERVIDOR };
    // The side decides which fields count: the desktop cases use the code and the expected waiter,
    // the server cases the waiter's id. When an error text is given, the expected waiter is not
    // looked at.
    struct Caso {
        const char* nombre;
        Lado lado;
        int mesa;
        std::optional<std::string> codigo;  // desktop
        std::optional<int64_t> mozo_id;     // server: the device session's waiter
        std::optional<int64_t> esperado;
        std::string error;  // empty: accepted
    };
    // The counter needs no code and yields no waiter, even with a nonsense code. Spaces around a
    // code are ignored. On a free table a waiter's code yields that waiter, while the supervisor's
    // yields none; on Ana's table the supervisor's code keeps Ana. A table opened without a waiter
    // stays so whoever enters a code. An inactive waiter's code is refused like a wrong one, yet
    // the table she opened still counts as hers.
    const Caso casos[] = {
        {"mostrador sin código", Lado::ESCRITORIO, 0, std::nullopt, {}, std::nullopt, ""},
        {"mostrador con un código cualquiera", Lado::ESCRITORIO, 0, "xx", {}, std::nullopt, ""},
        {"mesa libre con el código de Ana", Lado::ESCRITORIO, 1, " 11 ", {}, ana.id, ""},
        {"mesa de Ana con su código", Lado::ESCRITORIO, 2, "11", {}, ana.id, ""},
        {"mesa de Ana con el código de Beto", Lado::ESCRITORIO, 2, "22", {}, {},
         "Esta mesa la abrió Ana — reingresá con su código o con el de supervisor."},
        {"mesa sin mozo con el código de Beto", Lado::ESCRITORIO, 3, "22", {}, std::nullopt, ""},
        {"mesa libre con código de supervisor", Lado::ESCRITORIO, 1, "9999", {}, std::nullopt, ""},
        {"mesa de Ana con código de supervisor", Lado::ESCRITORIO, 2, "9999", {}, ana.id, ""},
        {"código equivocado", Lado::ESCRITORIO, 1, "12", {}, {}, "Código de mozo o de supervisor incorrecto"},
        {"sin código", Lado::ESCRITORIO, 1, std::nullopt, {}, {}, "Código de mozo o de supervisor incorrecto"},
        {"código de una mozo dada de baja", Lado::ESCRITORIO, 1, "33", {}, {},
         "Código de mozo o de supervisor incorrecto"},
        {"mesa de la mozo dada de baja con el código de Ana", Lado::ESCRITORIO, 4, "11", {}, {},
         "Esta mesa la abrió Carla — reingresá con su código o con el de supervisor."},
        {"mesa fuera de rango como libre", Lado::ESCRITORIO, 40, "11", {}, ana.id, ""},
        {"servidor: mesa libre", Lado::SERVIDOR, 1, {}, beto.id, {}, ""},
        {"servidor: mesa sin mozo", Lado::SERVIDOR, 3, {}, beto.id, {}, ""},
        {"servidor: mesa de Ana con Ana", Lado::SERVIDOR, 2, {}, ana.id, {}, ""},
        {"servidor: mesa de Ana con Beto", Lado::SERVIDOR, 2, {}, beto.id, {},
         "Esta mesa la abrió Ana — pedile que la reingrese con su código."},
        {"servidor: mesa de la mozo dada de baja", Lado::SERVIDOR, 4, {}, ana.id, {},
         "Esta mesa la abrió Carla — pedile que la reingrese con su código."},
        {"servidor: mostrador de nadie", Lado::SERVIDOR, 0, {}, ana.id, {}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.lado == Lado::ESCRITORIO) {
            std::optional<int64_t> resultado;
            // On the desktop the call returns the waiter for the order or throws a credentials
            // error.
            const auto resolver = [&] { resultado = servicio.resolver_mozo_para_mesa(c.mesa, c.codigo); };
            if (c.error.empty()) {
                resolver();
                EXPECT_EQ(resultado, c.esperado);
            } else {
                EXPECT_EQ(mensaje_de<CredencialesInvalidasError>(resolver), c.error);
            }
        } else {
            // On the server the waiter is already known from the session, so the call returns
            // nothing and only throws when the table belongs to someone else. Its error type and
            // text differ from the desktop's.
            const auto verificar = [&] { servicio.verificar_mozo_para_mesa(c.mesa, c.mozo_id); };
            if (c.error.empty()) {
                EXPECT_NO_THROW(verificar());
            } else {
                EXPECT_EQ(mensaje_de<MesaDeOtroMozoError>(verificar), c.error);
            }
        }
    }

    // With codes no longer demanded, Beto's code on Ana's table yields no waiter, where the same
    // call was refused above.
    con_mesas([](MesasConfig& m) { m.exigir_codigo_mozo = false; });
    EXPECT_EQ(servicio.resolver_mozo_para_mesa(2, "22"), std::nullopt);
    // Spaces are ignored here too. A valid waiter's code is not a supervisor code, and a missing
    // code is simply false.
    EXPECT_TRUE(servicio.es_codigo_supervisor(" 9999 "));
    EXPECT_FALSE(servicio.es_codigo_supervisor("11"));
    EXPECT_FALSE(servicio.es_codigo_supervisor(std::nullopt));
    EXPECT_TRUE(servicio.hay_codigo_supervisor_configurado());
    // Names are found for inactive waiters as well; an unknown or missing id gives an empty result
    // and no error.
    EXPECT_EQ(servicio.nombre_mozo(carla.id), "Carla");
    EXPECT_EQ(servicio.nombre_mozo(std::nullopt), std::nullopt);
    EXPECT_EQ(servicio.nombre_mozo(999), std::nullopt);
    std::vector<std::string> activos;
    // Carla is left out, so a screen that offers waiters to choose from shows the active ones.
    for (const Mozo& m : servicio.listar_mozos_activos()) activos.push_back(m.nombre);
    EXPECT_EQ(activos, (std::vector<std::string>{"Ana", "Beto"}));
}

TEST_F(ComandaServiceTest, ReasignarElMozoQuedaAuditadoYUnMozoDeBajaSeRechaza) {
    // Opened without a waiter, which is why the first audit row below has null as the previous
    // one.
    const Venta v = servicio.abrir_o_traer(2, admin);
    dar_de_baja(carla);
    // An inactive waiter and an id that does not exist get the same answer. A table without an
    // order is reported as such.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.reasignar_mozo(2, *carla.id, cajero); }),
              "El mozo elegido no existe o está dado de baja.");
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.reasignar_mozo(2, 999, cajero); }),
              "El mozo elegido no existe o está dado de baja.");
    EXPECT_EQ(rechazo<ComandaNoEncontradaError>([&] { servicio.reasignar_mozo(7, *ana.id, cajero); }),
              "La mesa 7 no tiene una comanda abierta");

    pruebas::LogCapturado log;
    EXPECT_EQ(servicio.reasignar_mozo(2, *ana.id, cajero).mozo_id, ana.id);
    // Assigning the waiter the table already has returns the order but writes nothing, neither a
    // new version nor an audit row.
    const std::string antes = confirmado();
    EXPECT_EQ(servicio.reasignar_mozo(2, *ana.id, cajero).mozo_id, ana.id);
    EXPECT_EQ(confirmado(), antes);
    // Closes the order to show that the waiter can still be changed while payment is pending.
    cambiar_comanda(2, [](Venta& x) { x.estado = EstadoVenta::A_PAGAR; });
    EXPECT_EQ(servicio.reasignar_mozo(2, *beto.id, admin).mozo_id, beto.id);

    const std::string id = std::to_string(*v.id);
    // Two rows for three successful calls: null to Ana, then Ana to Beto. The repeated assignment
    // leaves no trace here or in the log.
    EXPECT_EQ(auditorias({"reasignar_mozo"}),
              (std::vector<std::string>{
                  "reasignar_mozo|venta|" + id + R"(|{"mesa": 2, "mozo_anterior": null, "mozo_nuevo": )" +
                      std::to_string(*ana.id) + "}",
                  "reasignar_mozo|venta|" + id + R"(|{"mesa": 2, "mozo_anterior": )" + std::to_string(*ana.id) +
                      R"(, "mozo_nuevo": )" + std::to_string(*beto.id) + "}"}));
    EXPECT_EQ(log.lineas(), (std::vector<std::string>{"info Mesa 2 reasignada al mozo Ana por caja",
                                                      "info Mesa 2 reasignada al mozo Beto por admin"}));
}

// ---- Lines: grouping and the time-window split

TEST_F(ComandaServiceTest, ReglasDeAgrupadoYDeSeparacionPorFranjaHoraria) {
    // The promotion is stored for all the cases. Each starts at 09:00, so its window matters just
    // where a case moves the clock past 10:00 or 11:00.
    promocion_horaria();
    // The loading step receives its table number, and the expected list must match the whole order
    // in the same sequence.
    struct Caso {
        const char* nombre;
        bool agrupar;
        std::function<void(int)> cargar;
        std::vector<std::string> lineas;
    };
    // Loads as administrator. The product is passed in, so a case can hand over a copy with
    // another price.
    const auto mas = [&](int mesa, const Producto& p, const char* cantidad,
                         std::optional<std::string> nota = std::nullopt) {
        servicio.agregar_item(mesa, p, Decimal(cantidad), admin, nota);
    };
    // A new load joins an existing line when grouping is on and product, price, discount,
    // inclusion and promotion window agree, with no note and nothing sold by weight. Loads of 1
    // and 2 coffees then become one line of 3; if one condition fails they stay apart. Notes are
    // trimmed before they are stored.
    const Caso casos[] = {
        {"dos cargas iguales se suman", true,
         [&](int m) { mas(m, cafe, "1"), mas(m, cafe, "2"); },
         {"Café x3.000 @250.00"}},
        {"sin agrupar quedan dos", false,
         [&](int m) { mas(m, cafe, "1"), mas(m, cafe, "2"); },
         {"Café x1.000 @250.00", "Café x2.000 @250.00"}},
        {"la carga con nota va aparte", true,
         [&](int m) { mas(m, cafe, "1"), mas(m, cafe, "1", " sin azúcar "); },
         {"Café x1.000 @250.00", "Café x1.000 @250.00 nota:sin azúcar"}},
        {"lo que se pesa nunca se suma", true,
         [&](int m) { mas(m, queso, "0.5"), mas(m, queso, "0.25"); },
         {"Queso x0.500 @8000.00", "Queso x0.250 @8000.00"}},
        {"después de un cambio de precio", true,
         [&](int m) {
             mas(m, cafe, "1");
             // The dearer copy is not saved: the new line takes its price from the product passed
             // in, so 300 differs from 250 and the two do not join.
             Producto caro = cafe;
             caro.precio_venta = Dinero("300.00");
             mas(m, caro, "1");
         },
         {"Café x1.000 @250.00", "Café x1.000 @300.00"}},
        {"después de un descuento de línea", true,
         [&](int m) {
             mas(m, cafe, "1");
             // The discount belongs to the existing line alone. Joining a full-price coffee to it
             // would give the new one 10 % off as well.
             cambiar_comanda(m, [](Venta& v) { v.items[0].descuento_pct = Decimal(10); });
             mas(m, cafe, "1");
         },
         {"Café x1.000 @250.00 -10.00%", "Café x1.000 @250.00"}},
        {"una franja de promoción empezó entre las cargas", true,
         [&](int m) {
             mas(m, cafe, "1");
             // Crosses the start of the window at 10:00. Both lines look the same, but the
             // promotion can apply only to the second, so they must not merge.
             a_las(10, 30);
             mas(m, cafe, "1");
         },
         {"Café x1.000 @250.00", "Café x1.000 @250.00"}},
        {"lo incluido en un menú se suma con lo incluido", true,
         [&](int m) {
             // The first coffee was loaded before the menu and stays charged. The two loaded after
             // it are on the menu's list, so they are marked as included and join each other as 2.
             mas(m, cafe, "1"), mas(m, menu, "1"), mas(m, cafe, "1"), mas(m, cafe, "1");
         },
         {"Café x1.000 @250.00", "Menú ejecutivo x1.000 @5000.00", "Café x2.000 @250.00 incl"}},
        {"subir dentro de la misma franja cambia la línea", true,
         [&](int m) {
             mas(m, cafe, "2");
             // The clock has not left the window in which the line was loaded, so the quantity is
             // changed in place.
             servicio.actualizar_cantidad_item(m, 0, Decimal(3), admin);
         },
         {"Café x3.000 @250.00"}},
        {"subir pasada la franja agrega una línea con el precio, el descuento y la inclusión", true,
         [&](int m) {
             a_las(10, 30);
             mas(m, menu, "1"), mas(m, cafe, "2");
             cambiar_comanda(m, [](Venta& v) { v.items[1].descuento_pct = Decimal(10); });
             // The stored price rises to 300, while the added line must still cost 250: the extra
             // unit takes its terms from the line being raised and not from the catalogue. The
             // fixture's own copy keeps the old price, so later cases are unaffected.
             Producto caro = cafe;
             caro.precio_venta = Dinero("300.00");
             escritorio.productos.guardar(caro);
             ctx->commit();
             // Past the end of the window at 11:00, going from 2 to 3 leaves the old line alone
             // and adds one line for the extra unit, with the same price, discount and inclusion.
             a_las(11, 30);
             servicio.actualizar_cantidad_item(m, 1, Decimal(3), admin);
         },
         {"Menú ejecutivo x1.000 @5000.00", "Café x2.000 @250.00 -10.00% incl", "Café x1.000 @250.00 -10.00% incl"}},
        {"agrupar junta lo que se cargó aparte y suma lo enviado", false,
         [&](int m) {
             mas(m, cafe, "1"), mas(m, medialuna, "1"), mas(m, cafe, "2"), mas(m, cafe, "1");
             mas(m, queso, "0.5"), mas(m, queso, "0.5");
             // The first two coffee lines hold 1 and 2 units, all sent, so they merge into 3 with
             // 3 sent. The third came from table 7 and stays apart to keep its origin.
             cambiar_comanda(m, [](Venta& v) {
                 v.items[0].cantidad_enviada = Decimal(1);
                 v.items[2].cantidad_enviada = Decimal(2);
                 v.items[3].mesa_origen = 7;
             });
             // Turned on after loading; with grouping on from the start, the loads would have
             // merged by themselves and left nothing to check.
             agrupar(true);
             ASSERT_TRUE(servicio.agrupar_lineas(m));
         },
         {"Café x3.000 @250.00 env 3.000", "Medialuna x1.000 @125.00", "Café x1.000 @250.00 de 7",
          "Queso x0.500 @8000.00", "Queso x0.500 @8000.00"}},
        {"agrupar deja aparte lo cargado a uno y otro lado de una franja", false,
         [&](int m) {
             mas(m, cafe, "1");
             // The first coffee was loaded at 09:00 and the other two at 10:30, so the grouping
             // joins 1 and 1 into 2 and leaves the first on its own.
             a_las(10, 30);
             mas(m, cafe, "1"), mas(m, cafe, "1");
             agrupar(true);
             servicio.agrupar_lineas(m);
         },
         {"Café x1.000 @250.00", "Café x2.000 @250.00"}},
    };
    int mesa = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ++mesa;
        // Every case has its own table. The twelve cases fit the default count, and a thirteenth
        // would raise it here.
        if (mesa > 12) con_mesas([&](MesasConfig& m) { m.cantidad = mesa; });
        // Resets the clock and the grouping before loading, since the previous case may have
        // changed both.
        a_las(9, 0);
        agrupar(c.agrupar);
        c.cargar(mesa);
        EXPECT_EQ(lineas_de(mesa), c.lineas);
    }

    // With grouping off, the call returns nothing even though table 1 has an order.
    agrupar(false);
    EXPECT_EQ(servicio.agrupar_lineas(1), std::nullopt);
    agrupar(true);
    // The table after the last one used has no order, and the result is again empty instead of an
    // error.
    EXPECT_EQ(servicio.agrupar_lineas(mesa + 1), std::nullopt);
    // Table 2 still holds two loose coffee lines from the second case. Once the order is to be
    // paid, the call returns it as it is and writes nothing, although the lines could be joined.
    cambiar_comanda(2, [](Venta& v) { v.estado = EstadoVenta::A_PAGAR; });
    const std::string antes = confirmado();
    EXPECT_EQ(lineas(*servicio.agrupar_lineas(2)), (std::vector<std::string>{"Café x1.000 @250.00", "Café x2.000 @250.00"}));
    EXPECT_EQ(confirmado(), antes);
}

TEST_F(ComandaServiceTest, BajarLaCantidadPorDebajoDeLoEnviadoBajaLoEnviadoYUnDescuentoQueSobraSeQuita) {
    servicio.agregar_item(1, cafe, Decimal(3), admin);
    servicio.agregar_item(1, medialuna, Decimal(1), admin);
    // Two of the three coffees are marked as sent, and the order gets a discount of 500 against a
    // total of 875.
    cambiar_comanda(1, [](Venta& v) {
        v.items[0].cantidad_enviada = Decimal(2);
        v.descuento = Dinero("500.00");
    });
    // Lowering the line to 1 pulls the sent quantity down from 2 to 1, as it may not exceed what
    // was ordered. The total falls to 250 + 125 = 375, below the discount of 500, so the discount
    // is removed instead of leaving a negative total.
    Venta v = servicio.actualizar_cantidad_item(1, 0, Decimal(1), admin);
    EXPECT_EQ(lineas(v), (std::vector<std::string>{"Café x1.000 @250.00 env 1.000", "Medialuna x1.000 @125.00"}));
    EXPECT_EQ(v.descuento, Dinero("0.00"));
    // The stored order must match the one returned.
    EXPECT_EQ(lineas_de(1), lineas(v));

    // Zero is not a way to remove a line; quitar_item does that. A raise is checked against the
    // stock for the whole new quantity, 500 against 100.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.actualizar_cantidad_item(1, 0, Decimal(0), admin); }),
              "La cantidad debe ser mayor a cero");
    EXPECT_EQ(rechazo<StockInsuficienteError>([&] { servicio.actualizar_cantidad_item(1, 1, Decimal(500), cajero); }),
              "Stock insuficiente para 'Medialuna': disponible 100.000, solicitado 500");
    // Once the order is to be paid, its quantities are fixed, even for the administrator.
    cambiar_comanda(1, [](Venta& x) { x.estado = EstadoVenta::A_PAGAR; });
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { servicio.actualizar_cantidad_item(1, 0, Decimal(2), admin); }),
              "No se puede modificar un ítem de una venta que ya fue confirmada");
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { servicio.agregar_item(1, cafe, Decimal(1), admin); }),
              "No se pueden agregar ítems a una venta que ya fue confirmada");
}

TEST_F(ComandaServiceTest, UnIndiceFueraDeLaComandaSeRechazaSinEscribirNada) {
    servicio.agregar_item(1, cafe, Decimal(1), admin);
    // The order has one line, so 0 is the sole valid index. The removal carries a valid supervisor
    // code and the administrator, which leaves the index as the reason for the refusal.
    const std::function<void()> operaciones[] = {
        [&] { servicio.actualizar_cantidad_item(1, 1, Decimal(2), admin); },
        [&] { servicio.quitar_item(1, -1, admin, std::string("9999"), true); },
        [&] { servicio.set_nota_item(1, 5, std::string("sin sal")); },
        [&] { servicio.marcar_incluido_en_menu(1, 1, true, admin); },
    };
    for (const auto& operacion : operaciones)
        EXPECT_EQ(rechazo<DatosInvalidosError>(operacion), "No hay ninguna línea seleccionada");
}

// ---- Removal

TEST_F(ComandaServiceTest, QuitarLoEnviadoPideSiempreElCodigoYLoNoEnviadoElPermisoEnElEscritorio) {
    servicio.agregar_item(1, cafe, Decimal(2), cajero);
    servicio.agregar_item(1, medialuna, Decimal(1), cajero);
    servicio.agregar_item(1, escaso, Decimal(1), cajero);
    // One of the two coffees is marked as sent, which is enough for the whole line to need the
    // supervisor code.
    cambiar_comanda(1, [](Venta& v) { v.items[0].cantidad_enviada = Decimal(1); });

    // A missing and a wrong code are refused alike, even with the last argument false: that flag
    // concerns the permission and does not lift the code for sent items.
    for (const std::optional<std::string>& codigo : {std::optional<std::string>(), std::optional<std::string>("1234")})
        EXPECT_EQ(rechazo<CredencialesInvalidasError>([&] { servicio.quitar_item(1, 0, cajero, codigo, false); }),
                  "Código de supervisor incorrecto");
    // Nothing of this line was sent, so what stops the cashier is the missing permission, which is
    // checked because the last argument is true.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.quitar_item(1, 1, cajero, std::nullopt, true); }),
              Autorizador::mensaje_rechazo("ventas.eliminar_items"));

    // The supervisor code covers both cases, the sent coffee and then the unsent medialuna for
    // which the cashier has no permission. The lines move up after a removal, so index 0 is a
    // different product the second time.
    EXPECT_EQ(lineas(servicio.quitar_item(1, 0, cajero, std::string("9999"), true)),
              (std::vector<std::string>{"Medialuna x1.000 @125.00", "Alfajor x1.000 @300.00"}));
    EXPECT_EQ(lineas(servicio.quitar_item(1, 0, cajero, std::string("9999"), true)),
              (std::vector<std::string>{"Alfajor x1.000 @300.00"}));
    // The waiters' server asks for no permission on a line that did not reach the kitchen.
    cambiar_comanda(1, [](Venta& v) { v.descuento = Dinero("100.00"); });
    // Taking out the last line leaves the order open and empty, and drops the discount of 100 that
    // no longer has anything to apply to.
    const Venta vacia = servicio.quitar_item(1, 0, cajero);
    EXPECT_TRUE(vacia.items.empty());
    EXPECT_EQ(vacia.descuento, Dinero("0.00"));
    EXPECT_TRUE(servicio.obtener(1));
    // Three removals give three rows; the refused attempts leave none.
    EXPECT_EQ(auditorias({"eliminar_item_venta"}).size(), 3u);
}

TEST_F(ComandaServiceTest, QuitarElUnicoMenuCobraLoQueIncluia) {
    // With grouping on, the second menu joins the first, so one line holds both menus.
    agrupar(true);
    servicio.agregar_item(1, menu, Decimal(1), admin);
    servicio.agregar_item(1, cafe, Decimal(2), admin);
    servicio.agregar_item(1, menu, Decimal(1), admin);
    EXPECT_EQ(lineas_de(1), (std::vector<std::string>{"Menú ejecutivo x2.000 @5000.00", "Café x2.000 @250.00 incl"}));
    // Removing that line takes away the last menu on the table, so the coffees lose their
    // inclusion and are charged again: 2 at 250 make 500.
    const Venta v = servicio.quitar_item(1, 0, admin);
    EXPECT_EQ(lineas(v), (std::vector<std::string>{"Café x2.000 @250.00"}));
    EXPECT_EQ(v.calcular_total(), Dinero("500.00"));
}

// ---- Notes, customer, menus

TEST_F(ComandaServiceTest, NotasYClienteSegunElEstadoDeLaComanda) {
    servicio.agregar_item(1, cafe, Decimal(1), admin);
    // Notes are trimmed, and one made of spaces clears the note instead of storing an empty text.
    EXPECT_EQ(servicio.set_nota_item(1, 0, std::string("  sin azúcar ")).items[0].nota, "sin azúcar");
    EXPECT_EQ(servicio.set_nota_item(1, 0, std::string("   ")).items[0].nota, std::nullopt);

    const std::string quinientas(500, 'x');
    std::string con_enies;
    // Each "ñ" takes two bytes in UTF-8, so this text has 500 characters but 1000 bytes. It must
    // be accepted, because the limit counts characters.
    for (int i = 0; i < 500; ++i) con_enies += "ñ";
    // The spaces are removed before counting: 502 characters come in and 500 are kept. One more
    // real character is refused below.
    EXPECT_EQ(servicio.set_nota_mesa(1, " " + quinientas + " ").nota_mesa, quinientas);
    EXPECT_EQ(servicio.set_nota_mesa(1, con_enies).nota_mesa, con_enies);
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { servicio.set_nota_mesa(1, quinientas + "y"); }),
              "La nota de la mesa puede tener hasta 500 caracteres");
    EXPECT_EQ(servicio.set_nota_mesa(1, std::string("  ")).nota_mesa, std::nullopt);

    const Cliente ana_cliente = escritorio.clientes.guardar(Cliente{.razon_social = "Ana SA"});
    ctx->commit();
    // With the order to be paid, notes on lines are closed, while the table's note and the
    // customer can still change.
    cambiar_comanda(1, [](Venta& v) { v.estado = EstadoVenta::A_PAGAR; });
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { servicio.set_nota_item(1, 0, std::string("x")); }),
              "La mesa ya está cerrada o en pago");
    EXPECT_EQ(servicio.set_nota_mesa(1, std::string("cumpleaños")).nota_mesa, "cumpleaños");
    EXPECT_EQ(servicio.set_cliente(1, ana_cliente.id).cliente_id, ana_cliente.id);
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.set_cliente(1, 999); }), "El cliente 999 no existe");
    // An empty id removes the customer from the order, whereas an unknown one was refused just
    // above.
    EXPECT_EQ(servicio.set_cliente(1, std::nullopt).cliente_id, std::nullopt);
    EXPECT_EQ(servicio.obtener_cliente(ana_cliente.id)->razon_social, "Ana SA");
    EXPECT_EQ(servicio.obtener_cliente(std::nullopt), std::nullopt);

    // After a first payment the customer is fixed as well.
    cambiar_comanda(1, [](Venta& v) {
        v.estado = EstadoVenta::PARCIALMENTE_PAGADA;
        v.pagos.push_back(Pago{.forma_pago_id = 1, .monto = Dinero("100.00")});
    });
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { servicio.set_cliente(1, ana_cliente.id); }),
              "La mesa ya está cerrada o en pago");
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { servicio.set_nota_item(1, 0, std::string("x")); }),
              "La mesa ya está cerrada o en pago");
}

TEST_F(ComandaServiceTest, MarcarUnConsumoComoIncluidoOAdicional) {
    servicio.agregar_item(1, cafe, Decimal(2), admin);
    // Without a menu on the table there is nothing the coffee could be included in.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.marcar_incluido_en_menu(1, 0, true, admin); }),
              "Para marcar un consumo como incluido la mesa tiene que tener un menú vendido");
    servicio.agregar_item(1, menu, Decimal(1), admin);
    servicio.agregar_item(1, queso, Decimal("0.5"), admin);
    // The menu line itself cannot be marked, although the table now meets the condition that was
    // missing before.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.marcar_incluido_en_menu(1, 1, true, admin); }),
              "Un menú no puede ser consumo incluido");
    const std::string antes = confirmado();
    // The coffee was loaded before the menu, so it is already charged separately. Setting the same
    // value again writes nothing and leaves no audit row.
    EXPECT_EQ(lineas(servicio.marcar_incluido_en_menu(1, 0, false, admin))[0], "Café x2.000 @250.00");
    EXPECT_EQ(confirmado(), antes);

    // Gives the cheese a line discount of 10 % and the order a discount of 8000, which the total
    // of 500 + 5000 + 3600 = 9100 still covers.
    cambiar_comanda(1, [](Venta& v) {
        v.items[2].descuento_pct = Decimal(10);
        v.descuento = Dinero("8000.00");
    });
    // Not on the menu's list, and still accepted: the waiters' API checks that itself.
    Venta v = servicio.marcar_incluido_en_menu(1, 2, true, admin);
    EXPECT_EQ(lineas(v)[2], "Queso x0.500 @8000.00 incl");
    // With the cheese included the total drops to 5500, below 8000, so the order's discount is
    // removed. The line's own 10 % goes too.
    EXPECT_EQ(v.descuento, Dinero("0.00"));
    // Charging the cheese again does not bring back the line discount that was cleared.
    v = servicio.marcar_incluido_en_menu(1, 2, false, admin);
    EXPECT_EQ(lineas(v)[2], "Queso x0.500 @8000.00");

    const std::string id = std::to_string(*v.id);
    // The reference value is half a unit at 8000, that is 4000, without the former 10 %. Both
    // directions leave a row, each under its own action.
    EXPECT_EQ(auditorias({"consumo_incluido_menu", "consumo_adicional_menu"}),
              (std::vector<std::string>{
                  "consumo_incluido_menu|venta|" + id +
                      R"(|{"mesa": 1, "producto": "Queso", "cantidad": "0.500", "valor_referencia": "4000.00"})",
                  "consumo_adicional_menu|venta|" + id +
                      R"(|{"mesa": 1, "producto": "Queso", "cantidad": "0.500", "valor_referencia": "4000.00"})"}));

    cambiar_comanda(1, [](Venta& x) { x.estado = EstadoVenta::A_PAGAR; });
    EXPECT_EQ(rechazo<ComprobanteInvalidoError>([&] { servicio.marcar_incluido_en_menu(1, 2, true, admin); }),
              "La mesa ya está cerrada o en pago");
}

TEST_F(ComandaServiceTest, CorregirOQuitarUnConsumoIncluidoQuedaAuditado) {
    // The menu goes in first, so the coffee loaded next is marked as included without a further
    // call.
    servicio.agregar_item(3, menu, Decimal(1), admin);
    const Venta v = servicio.agregar_item(3, cafe, Decimal(2), admin);
    servicio.actualizar_cantidad_item(3, 1, Decimal(2), admin);  // unchanged: no record
    servicio.actualizar_cantidad_item(3, 1, Decimal("1.5"), admin);
    // Removing the line is recorded as a correction from the last quantity, 1.5, to 0.
    servicio.quitar_item(3, 1, admin, std::string("9999"), true);

    const std::string id = std::to_string(*v.id);
    EXPECT_EQ(auditorias({"consumo_incluido_cantidad", "consumo_incluido_eliminado"}),
              (std::vector<std::string>{
                  "consumo_incluido_cantidad|venta|" + id +
                      R"(|{"mesa": 3, "producto": "Café", "valor_referencia_unitario": "250.00", )"
                      R"("cantidad_original": "2.000", "cantidad_corregida": "1.500"})",
                  "consumo_incluido_eliminado|venta|" + id +
                      R"(|{"mesa": 3, "producto": "Café", "valor_referencia_unitario": "250.00", )"
                      R"("cantidad_original": "1.500", "cantidad_corregida": "0"})"}));
    // The removal also leaves the general record kept for deleted lines. Its amount is 0.00
    // because an included coffee was not being charged.
    EXPECT_EQ(auditorias({"eliminar_item_venta"}),
              (std::vector<std::string>{"eliminar_item_venta|producto|" + std::to_string(*cafe.id) +
                                        R"(|{"venta_id": )" + id +
                                        R"(, "mesa_numero": 3, "producto_nombre": "Café", "cantidad": "1.500", )"
                                        R"("monto": "0.00"})"}));
}

// ---- Storage and concurrency

TEST_F(ComandaServiceTest, UnGuardadoFallidoSeDeshaceYLaOperacionSiguienteDelMismoContextoFunciona) {
    servicio.agregar_item(1, cafe, Decimal(1), admin);
    // A TEMP trigger in SQLite exists just for the connection that created it. It aborts each
    // insert of an order line, so the save fails partway through.
    ctx->ejecutar_script(
        "CREATE TEMP TRIGGER falla BEFORE INSERT ON venta_detalle BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
    ctx->commit();
    const std::string antes = confirmado();
    // Checks that some error comes out, whatever its text, as the wording belongs to the data base
    // layer.
    EXPECT_NE(test::mensaje_de_error_llano([&] { servicio.agregar_item(1, medialuna, Decimal(1), admin); }),
              "(sin error)");
    // The failed save must leave the committed rows as they were and no transaction open, or the
    // context could not be used again.
    EXPECT_EQ(confirmado(), antes);
    EXPECT_FALSE(ctx->en_transaccion());
    ctx->ejecutar_script("DROP TRIGGER falla;");
    ctx->commit();

    // The same context now accepts the same load, and the order holds the medialuna once, with no
    // remains of the failed attempt.
    EXPECT_EQ(lineas(servicio.agregar_item(1, medialuna, Decimal(1), admin)),
              (std::vector<std::string>{"Café x1.000 @250.00", "Medialuna x1.000 @125.00"}));
}

TEST_F(ComandaServiceTest, CadaOperacionLeeLaComandaDeNuevoAunqueOtroContextoLaHayaCambiado) {
    // A second stack with its own context on the same data base, in the role of the waiters'
    // server.
    Pila servidor = pila();
    // Loads the cashier through the second context instead of handing over the desktop's copy.
    const Usuario operador = *servidor.usuarios.obtener_por_id(*cajero.id);

    servicio.agregar_item(4, cafe, Decimal(1), admin);
    ASSERT_EQ(lineas_de(4).size(), 1u);
    servidor.service.agregar_item(4, medialuna, Decimal(2), operador, std::nullopt, ana.id);
    servidor.service.set_nota_mesa(4, std::string("ventana"));
    // The desktop's long-lived context sees the phone's changes at once, and keeps them.
    EXPECT_EQ(lineas_de(4), (std::vector<std::string>{"Café x1.000 @250.00", "Medialuna x2.000 @125.00"}));
    EXPECT_EQ(servicio.estado_salon()[4].cantidad_items, 2);
    // The desktop adds a line after the other context wrote. Had it saved an older copy of the
    // order, the medialunas and the table's note would be lost.
    const Venta v = servicio.agregar_item(4, cafe, Decimal(1), admin, std::string("doble"));
    EXPECT_EQ(lineas(v), (std::vector<std::string>{"Café x1.000 @250.00", "Medialuna x2.000 @125.00",
                                                   "Café x1.000 @250.00 nota:doble"}));
    EXPECT_EQ(v.nota_mesa, "ventana");
    // The other direction: the second context sees the line that the desktop has just added.
    EXPECT_EQ(servidor.service.obtener(4)->items.size(), 3u);

    // Behind the per-table lock, the data base keeps a table to one open order.
    EXPECT_ANY_THROW(ctx->preparar("INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha,"
                                   " subtotal, impuestos, total, estado, mesa_numero, creado_en, actualizado_en)"
                                   " VALUES (0, 'ticket', 1, ?, 'x', 0, 0, 0, 'a_pagar', 4, 'x', 'x')")
                         .vincular(1, *admin.id)
                         .ejecutar());
    // Ends whatever transaction the refused insert left in the context.
    ctx->rollback();
}

TEST_F(ComandaServiceTest, VariosHilosAbrenYCarganLaMismaMesaSinPerderNada) {
    // With grouping on, the loads without a note from all threads must end in one line per
    // product, so each load has to read what the others stored.
    agrupar(true);
    constexpr int HILOS = 6;
    constexpr int CARGAS = 12;
    const Producto* productos[] = {&cafe, &medialuna};
    std::vector<std::unique_ptr<Pila>> pilas;
    // One stack per thread, built before the threads start, so no context is shared between them.
    // The pointers keep each stack in place while the vector grows, which matters because its
    // members refer to each other.
    for (int h = 0; h < HILOS; ++h) pilas.push_back(std::make_unique<Pila>(base, config, reloj, hasher, zona));
    // Holds every thread until all six have arrived, so that they compete for opening the table as
    // well as for loading it.
    std::latch largada(HILOS);
    // Each thread writes just its own element, so no lock is needed, and the texts are read after
    // the threads have ended.
    std::vector<std::string> fallas(HILOS);
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h) {
        // The index is captured by value, since the loop changes it while the threads run.
        hilos.emplace_back([&, h] {
            Pila& p = *pilas[h];
            const Usuario u = *p.usuarios.obtener_por_id(*admin.id);
            largada.arrive_and_wait();
            try {
                for (int i = 0; i < CARGAS; ++i) {
                    // Alternates the two products, with odd threads starting on the other one, so
                    // both lines are contested throughout.
                    const Producto& producto = *productos[(h + i) % 2];
                    // A note keeps a line apart; the others merge into one line per product.
                    if (i % 4 == 3)
                        p.service.agregar_item(6, producto, Decimal(1), u, "h" + std::to_string(h));
                    else
                        p.service.agregar_item(6, producto, Decimal(h + 1), u);
                    // Also changes the order's own fields at steps 5 and 11, so that writes of the
                    // note and of the lines can overwrite each other if they are not kept apart.
                    if (i % 6 == 5) p.service.set_nota_mesa(6, "hilo " + std::to_string(h));
                }
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the whole program, so its
                // text is kept for the main thread to check.
                fallas[h] = e.what();
            }
        });
    }
    for (std::thread& t : hilos) t.join();
    for (const std::string& f : fallas) EXPECT_EQ(f, "");

    EXPECT_EQ(servicio.estado_salon()[6].ocupada, true);
    // Counts the orders of the table whatever their state: six threads tried to open it and one
    // order must result.
    auto s = ctx->preparar("SELECT COUNT(*) FROM ventas WHERE mesa_numero = 6");
    s.siguiente();
    EXPECT_EQ(s.entero(0), 1);
    std::map<std::string, Decimal> esperado, cargado;
    int con_nota_esperadas = 0, con_nota = 0;
    for (int h = 0; h < HILOS; ++h)
        for (int i = 0; i < CARGAS; ++i) {
            // Repeats the threads' arithmetic without any concurrency. Over all threads it gives
            // 99 coffees and 108 medialunas, and a lost or doubled load would change one of these
            // sums.
            esperado[productos[(h + i) % 2]->nombre] += i % 4 == 3 ? Decimal(1) : Decimal(h + 1);
            // Steps 3, 7 and 11 carry a note, so six threads make 18 such loads.
            if (i % 4 == 3) ++con_nota_esperadas;
        }
    const Venta v = *servicio.obtener(6);
    for (const VentaDetalle& d : v.items) {
        cargado[d.producto->nombre] += d.cantidad;
        if (d.nota) ++con_nota;
    }
    EXPECT_EQ(cargado, esperado);
    EXPECT_EQ(con_nota, con_nota_esperadas);
    // Eighteen lines with a note plus one merged line for each of the two products, 20 in all. The
    // sums alone would not reveal lines that failed to merge.
    EXPECT_EQ(v.items.size(), static_cast<std::size_t>(con_nota_esperadas + 2));
}

}  // namespace
}  // namespace varnel
