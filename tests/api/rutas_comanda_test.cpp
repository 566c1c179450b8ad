/*
 * Drives the waiters' HTTP API from end to end: requests go over a real connection to a server in
 * this process, and the answers are compared by status, code, text and exact decimals. SetUp signs
 * in two waiters, and the tests send requests with their tokens while `servicio` or a separate
 * database context changes the same data from the desk's side. Input errors are rows of a table
 * that verificar runs; the other tests build up one table's state step by step, so the order of
 * their statements matters. Time is moved through `reloj`, and settings are changed while the
 * server keeps running.
 */
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <vector>

#include "api/entrada_json.h"
#include "api_comanda_fixture.h"
#include "support/impresora_grabadora.h"

namespace varnel::pruebas {
namespace {

// One request and the answer it must get. The rows hold names instead of real tokens because
// correr looks the token up when the row runs.
struct Caso {
    const char* nombre;
    const char* metodo;
    // Written without the API's prefix, which pedir adds: "/salon" is sent as
    // "/api/comanda/salon".
    std::string ruta;
    std::string cuerpo;
    std::string token;  // "ana", "beto", "" (none) or a literal Authorization value after "!"
    int estado;
    std::string esperado;  // "code|detail", or a piece of the body for a success
};

class RutasComandaTest : public ApiComandaTest {
protected:
    // Turns a row into a request. An empty token matches none of the three branches, so no
    // Authorization header is sent at all, which is a different case from a header with an empty
    // bearer value.
    RespuestaPrueba correr(const Caso& c) {
        httplib::Headers h;
        if (c.token == "ana") h = cabeceras(token_ana);
        if (c.token == "beto") h = cabeceras(token_beto);
        // What follows the "!" is sent as it stands, so a row can try another scheme, an unknown
        // token or unusual capitals.
        if (c.token.starts_with("!")) h = {{"Authorization", c.token.substr(1)}};
        std::string ruta = c.ruta;
        return pedir(c.metodo, ruta, c.cuerpo, h);
    }
    // Runs the rows in order against the same server, so what one row writes is there for the
    // next. The checks don't stop at a failure; the row's name in the message tells which one it
    // was.
    void verificar(const std::vector<Caso>& casos) {
        for (const Caso& c : casos) {
            const RespuestaPrueba r = correr(c);
            EXPECT_EQ(r.estado, c.estado) << c.nombre << ": " << r.cuerpo;
            // Only an error row with a "|" is compared whole, as code and detail. Otherwise
            // `esperado` is searched for in the body, and an empty one is found in any text, so
            // rows such as the 204, 404 and 405 ones check the status alone.
            if (c.estado >= 400 && c.esperado.find('|') != std::string::npos) {
                EXPECT_EQ(r.error(), c.esperado) << c.nombre;
            } else {
                EXPECT_NE(r.cuerpo.find(c.esperado), std::string::npos) << c.nombre << ": " << r.cuerpo;
            }
        }
    }
    // `cantidad` goes into the JSON unquoted, so the caller picks its type: "0" sends a number,
    // while "\"dos\"" sends a string.
    std::string producto_json(const Producto& p, const char* cantidad) {
        return R"({"producto_id":)" + std::to_string(*p.id) + R"(,"cantidad":)" + cantidad + "}";
    }

    // The base SetUp must come first: it starts the server and creates the client that both
    // sign-ins use. The codes "11" and "22" belong to Ana and Beto.
    void SetUp() override {
        ApiComandaTest::SetUp();
        token_ana = ingresar("11");
        token_beto = ingresar("22");
    }
    std::string token_ana, token_beto;
};

// Covers what is refused before an order is touched, and in which order the checks come. A request
// with two faults shows the order: mozo_id 0 is a 422 even though direct sign-in is switched off,
// and an empty list of items is a 422 even though moving items is switched off; the well-formed
// versions of both get the 403.
TEST_F(RutasComandaTest, AutenticacionYValidacionDeEntrada) {
    // One code of 21 characters is refused as malformed input, 422, while a code of three blanks
    // passes that check and fails as a wrong code, 401.
    const std::string larga(21, 'x');
    // Signing out is the lenient route: without a token, or with an unknown one, it still answers
    // 204, where reading the room gives 401.
    verificar({
        {"salón sin token", "GET", "/salon", "", "", 401, "mozo_invalido|Falta el token de sesión"},
        {"otro esquema", "GET", "/salon", "", "!Basic YTpi", 401, "mozo_invalido|Falta el token de sesión"},
        {"bearer vacío", "GET", "/salon", "", "!Bearer ", 401, "mozo_invalido|Falta el token de sesión"},
        {"token desconocido", "GET", "/salon", "", "!Bearer nada", 401, "mozo_invalido|Sesión inválida o expirada"},
        {"esquema en minúsculas", "GET", "/salon", "", "!bearer " + token_ana, 200, "\"numero\":0"},
        {"mesa no entera", "GET", "/mesas/tres", "", "ana", 422,
         "entrada_invalida|Datos inválidos en la solicitud: numero"},
        {"mesa fuera de rango", "GET", "/mesas/99", "", "ana", 422,
         "mesa_fuera_de_rango|La mesa 99 no existe (hay 12 mesas)."},
        {"código de blancos", "POST", "/ingreso", R"({"codigo_mozo":"   ","dispositivo":"T"})", "", 401,
         "mozo_invalido|Código de mozo incorrecto"},
        {"código de 21", "POST", "/ingreso", R"({"codigo_mozo":")" + larga + R"(","dispositivo":"T"})", "", 422,
         "entrada_invalida|Datos inválidos en la solicitud: codigo_mozo"},
        {"dispositivo vacío", "POST", "/ingreso", R"({"codigo_mozo":"11","dispositivo":""})", "", 422,
         "entrada_invalida|Datos inválidos en la solicitud: dispositivo"},
        {"JSON roto", "POST", "/ingreso", R"({"codigo_mozo":)", "", 422, "entrada_invalida|Entrada inválida"},
        {"no es un objeto", "POST", "/ingreso", "[1]", "", 422, "entrada_invalida|Entrada inválida"},
        {"código numérico", "POST", "/ingreso", R"({"codigo_mozo":11,"dispositivo":"T"})", "", 422,
         "entrada_invalida|Datos inválidos en la solicitud: codigo_mozo"},
        {"mozos sin selección", "GET", "/mozos-activos", "", "", 403,
         "no_autorizado|El ingreso sin código no está habilitado para esta terminal."},
        {"mozo_id 0 antes que la opción", "POST", "/ingreso-directo", R"({"mozo_id":0,"dispositivo":"T"})", "", 422,
         "entrada_invalida|Datos inválidos en la solicitud: mozo_id"},
        {"ingreso directo sin selección", "POST", "/ingreso-directo",
         R"({"mozo_id":)" + std::to_string(*ana.id) + R"(,"dispositivo":"T"})", "", 403,
         "no_autorizado|El ingreso sin código no está habilitado para esta terminal."},
        {"salir sin token", "POST", "/salir", "", "", 204, ""},
        {"salir con token ajeno", "POST", "/salir", "", "!Bearer nada", 204, ""},
        {"buscar de 101", "GET", "/productos?buscar=" + std::string(101, 'a'), "", "ana", 422,
         "entrada_invalida|Datos inválidos en la solicitud: buscar"},
        {"categoría no entera", "GET", "/productos?categoria=x", "", "ana", 422,
         "entrada_invalida|Datos inválidos en la solicitud: categoria"},
        {"cantidad con cuatro decimales", "POST", "/mesas/3/items", producto_json(cafe, "\"1.2345\""), "ana", 422,
         "entrada_invalida|Datos inválidos en la solicitud: cantidad"},
        {"cantidad cero", "POST", "/mesas/3/items", producto_json(cafe, "0"), "ana", 422,
         "entrada_invalida|Datos inválidos en la solicitud: cantidad"},
        {"cantidad texto", "POST", "/mesas/3/items", producto_json(cafe, "\"dos\""), "ana", 422,
         "entrada_invalida|Datos inválidos en la solicitud: cantidad"},
        {"sin producto", "POST", "/mesas/3/items", R"({"cantidad":1})", "ana", 422,
         "entrada_invalida|Datos inválidos en la solicitud: producto_id"},
        {"producto inexistente", "POST", "/mesas/3/items", R"({"producto_id":9999,"cantidad":1})", "ana", 422,
         "producto_no_disponible|El producto no existe o está inactivo."},
        {"nota de 201", "POST", "/mesas/3/items",
         R"({"producto_id":)" + std::to_string(*cafe.id) + R"(,"cantidad":1,"nota":")" + std::string(201, 'n') + "\"}",
         "ana", 422, "entrada_invalida|Datos inválidos en la solicitud: nota"},
        {"traslado vacío antes que la opción", "POST", "/mesas/3/trasladar-items", R"({"destino":4,"items":[]})", "ana",
         422, "entrada_invalida|Datos inválidos en la solicitud: items"},
        {"traslado desactivado", "POST", "/mesas/3/trasladar-items",
         R"({"destino":4,"items":[{"indice":0,"cantidad":1}]})", "ana", 403,
         "no_autorizado|El traslado de ítems desde la app de mozos está desactivado — pedile a un encargado que lo "
         "haga desde el POS."},
        {"enviar sin comanda", "POST", "/mesas/4/enviar-comanda", "", "ana", 404,
         "comanda_no_encontrada|La mesa 4 no tiene una comanda abierta"},
        {"quitar en mesa libre", "DELETE", "/mesas/4/items/0", "", "ana", 404,
         "comanda_no_encontrada|La mesa 4 no tiene una comanda abierta"},
        {"incluido no booleano", "PUT", "/mesas/4/items/0/incluido", R"({"incluido":"si"})", "ana", 422,
         "entrada_invalida|Datos inválidos en la solicitud: incluido"},
        {"ruta desconocida", "GET", "/nada", "", "ana", 404, ""},
        {"método equivocado", "DELETE", "/salon", "", "ana", 405, ""},
        {"índice no entero", "DELETE", "/mesas/3/items/x", "", "ana", 422,
         "entrada_invalida|Datos inválidos en la solicitud: indice"},
    });
}

// Pins the exact JSON of the read routes, field order and number formats included, where the
// comparison is made on the text of the body.
TEST_F(RutasComandaTest, LecturasDeSaludSalonYCatalogo) {
    const RespuestaPrueba salud = pedir("GET", "/salud");
    ASSERT_EQ(salud.estado, 200);
    // The version is copied from the answer itself, so the comparison fixes the whole set of keys
    // without tying the test to a release; the check after it only asks that the version isn't
    // empty.
    nlohmann::json esperado = {{"servicio", "servidor-de-comanda"},
                               {"version", salud.json().at("version")},
                               {"mesas_habilitado", false},
                               {"vincular_mozo_por_seleccion", false},
                               {"mostrar_montos", true},
                               {"permitir_cerrar_mesa", true},
                               {"permitir_trasladar_items", false}};
    EXPECT_EQ(salud.json(), esperado);
    EXPECT_FALSE(salud.json().at("version").get<std::string>().empty());

    // Number 0 is the counter, not a table. A free one is answered as a full record with nulls and
    // empty lists rather than as a 404, and its amounts are written "0", without decimals.
    const RespuestaPrueba libre = con(token_ana, "GET", "/mesas/0");
    EXPECT_EQ(libre.cuerpo,
              R"({"mesa_numero":0,"es_mostrador":true,"estado":"libre","items":[],"total":"0","total_pagado":"0",)"
              R"("saldo":"0","cliente_id":null,"mozo_id":null,"abierta_en":null,"descuento":"0","promociones":[],)"
              R"("menu":null,"version":null})");

    // A table with a line and a partial payment, as the desk would leave it.
    agregar(token_ana, 2, cafe, "2");
    // Edits the stored sale directly, because the aim is a state the desk produces: two coffees at
    // 250.00 make 500.00, and a payment of 100.00 leaves a balance of 400.00.
    cambiar_comanda(2, [](Venta& v) {
        v.estado = EstadoVenta::PARCIALMENTE_PAGADA;
        v.pagos.push_back(Pago{.forma_pago_id = 1, .monto = Dinero("100.00")});
    });
    // 150 seconds are two and a half minutes; the room must show 2, so minutes are cut down and
    // not rounded up.
    reloj.avanzar(std::chrono::seconds(150));
    const RespuestaPrueba respuesta_salon = con(token_ana, "GET", "/salon");
    const nlohmann::json salon = respuesta_salon.json();
    // Thirteen records for twelve tables, since the counter comes first. That also makes the index
    // equal to the table number, which the later `salon[2]` relies on. The assertion stops the
    // test before an index could miss.
    ASSERT_EQ(salon.size(), 13u);
    // Cutting at the first closing brace gives the whole first record, with the list's opening
    // bracket, because that record has no nested object.
    EXPECT_EQ(respuesta_salon.cuerpo.substr(0, respuesta_salon.cuerpo.find('}') + 1),
              R"([{"numero":0,"es_mostrador":true,"estado":"libre","total":"0.00","total_pagado":"0.00","saldo":"0",)"
              R"("cantidad_items":0,"abierta_en":null,"hace_minutos":null,"mozo":null,"mozo_id":null,)"
              R"("tiene_items_sin_enviar":false})");
    // The same order has two names: the room groups a partly paid table under "a_pagar", while the
    // table's own record keeps "parcialmente_pagada".
    EXPECT_EQ(salon[2]["estado"], "a_pagar");
    EXPECT_EQ(salon[2]["total"], "500.00");
    EXPECT_EQ(salon[2]["total_pagado"], "100.00");
    EXPECT_EQ(salon[2]["saldo"], "400.00");
    EXPECT_EQ(salon[2]["hace_minutos"], 2);
    EXPECT_EQ(salon[2]["mozo"], "Ana");
    const nlohmann::json mesa = con(token_ana, "GET", "/mesas/2").json();
    EXPECT_EQ(mesa["estado"], "parcialmente_pagada");
    // Quantities carry three decimals and prices two, as strings, so a phone never has to parse
    // them as binary floating point.
    EXPECT_EQ(mesa["items"][0]["cantidad"], "2.000");
    EXPECT_EQ(mesa["items"][0]["cantidad_enviada"], "0.000");
    EXPECT_EQ(mesa["items"][0]["precio_unitario"], "250.00");
    EXPECT_EQ(mesa["saldo"], "400.00");

    // Another waiter's table, also for reading; an order of the desk without a waiter is anyone's.
    EXPECT_EQ(con(token_beto, "GET", "/mesas/2").error(),
              "mesa_de_otro_mozo|Esta mesa la abrió Ana — pedile que la reingrese con su código.");
    // Added through the desktop's service with no waiter, so the order has no owner and Beto may
    // read it, unlike table 2.
    servicio.agregar_item(5, cafe, Decimal(1), admin);
    EXPECT_EQ(con(token_beto, "GET", "/mesas/5").estado, 200);

    // The catalogue: only products available to waiters.
    Producto oculto = producto("O1", "Café oculto", "100.00", "10", [](Producto& p) { p.disponible_mozos = false; });
    EXPECT_EQ(con(token_ana, "GET", "/productos?buscar=caf%C3%A9").cuerpo,
              R"([{"id":)" + std::to_string(*cafe.id) +
                  R"(,"nombre":"Café","precio_venta":"250.00","codigo_barras":null,)"
                  R"("unidad_medida":"unidad","es_pesable":false,"rubro_id":null}])");
    // In the query "%C3%A9" is the UTF-8 form of "é" and "+" stands for a space, so this asks for
    // the hidden product by its full name and still gets an empty list.
    EXPECT_EQ(con(token_ana, "GET", "/productos?buscar=Caf%C3%A9+oculto").cuerpo, "[]");
    EXPECT_EQ(con(token_ana, "GET", "/productos").json().size(), 5u);
    EXPECT_EQ(con(token_ana, "GET", "/categorias").estado, 200);
}

// The read routes answer from text kept while the data base does not change: every commit,
// by the desktop's services, another connection or a phone, is seen by the next read; the
// minutes follow the clock, the number of tables the setting, and another waiter is refused.
TEST_F(RutasComandaTest, LasLecturasGuardadasSiguenCadaCambio) {
    agregar(token_ana, 4, cafe, "1");
    // Nothing is written and the clock stands still between these reads and their repeats, so the
    // bodies must match byte for byte.
    const RespuestaPrueba mesa = con(token_ana, "GET", "/mesas/4");
    const RespuestaPrueba salon = con(token_ana, "GET", "/salon");
    EXPECT_EQ(con(token_ana, "GET", "/mesas/4").cuerpo, mesa.cuerpo);
    EXPECT_EQ(con(token_ana, "GET", "/salon").cuerpo, salon.cuerpo);
    // Table 12 is read while it exists, so the last read of it below can't pass merely because no
    // answer for it was ever prepared.
    EXPECT_EQ(con(token_ana, "GET", "/mesas/12").estado, 200);

    servicio.agregar_item(4, medialuna, Decimal(2), admin);
    EXPECT_EQ(con(token_ana, "GET", "/mesas/4").json()["items"].size(), 2u);
    // One coffee and two croissants count as 2: the field counts lines, not units, which would be
    // 3.
    EXPECT_EQ(con(token_ana, "GET", "/salon").json()[4]["cantidad_items"], 2);

    {
        // A connection of its own, unknown to the server and to `servicio`. The commit is what
        // makes the change visible to others, and the block closes the context before the next
        // read.
        auto otro = base.contexto();
        otro->preparar("UPDATE mozos SET nombre = 'Ana María' WHERE id = ?").vincular(1, *ana.id).ejecutar();
        otro->commit();
    }
    EXPECT_EQ(con(token_ana, "GET", "/salon").json()[4]["mozo"], "Ana María");

    // Only the clock moves here and no commit follows, so the minutes have to be worked out afresh
    // even when the rest of the answer is still valid.
    const int64_t minutos = con(token_ana, "GET", "/salon").json()[4]["hace_minutos"].get<int64_t>();
    reloj.avanzar(std::chrono::minutes(3));
    EXPECT_EQ(con(token_ana, "GET", "/salon").json()[4]["hace_minutos"], minutos + 3);

    // The refusal must carry the new name too, and it comes although Ana has just read the same
    // table: an answer prepared for her isn't given to Beto.
    EXPECT_EQ(con(token_beto, "GET", "/mesas/4").error(),
              "mesa_de_otro_mozo|Esta mesa la abrió Ana María — pedile que la reingrese con su código.");
    // The same coffee again makes a third line instead of raising the quantity of the first.
    agregar(token_ana, 4, cafe, "1");
    EXPECT_EQ(con(token_ana, "GET", "/mesas/4").json()["items"].size(), 3u);

    // Changes the setting without touching the database. Five tables and the counter give six
    // records, and table 12, readable before, is now refused.
    con_mesas([](MesasConfig& m) { m.cantidad = 5; });
    EXPECT_EQ(con(token_ana, "GET", "/salon").json().size(), 6u);
    EXPECT_NE(con(token_ana, "GET", "/mesas/12").estado, 200);

    // The operator user is kept the same way: without an able user every route is refused.
    {
        auto otro = base.contexto();
        otro->preparar("UPDATE usuarios SET activo = 0").ejecutar();
        otro->commit();
    }
    EXPECT_EQ(con(token_ana, "GET", "/salon").estado, 403);
}

// Counts the commits of every connection opened while it lives.
class ContadorCommits {
public:
    // The registration applies to connections opened in this process from now on; those already
    // open get no hook. A test must therefore create the object before it opens the connections it
    // wants counted.
    ContadorCommits() {
        cuenta() = 0;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&ContadorCommits::al_abrir));
    }
    // Stops the registration for later connections. Hooks already installed stay with their
    // connections, and they use only the static counter, which outlives this object.
    ~ContadorCommits() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&ContadorCommits::al_abrir)); }
    ContadorCommits(const ContadorCommits&) = delete;
    ContadorCommits& operator=(const ContadorCommits&) = delete;

    // Static because the callbacks receive no pointer to the object, so two living objects would
    // share one count. Atomic because the server's threads commit while the test's thread reads
    // it.
    static std::atomic<int>& cuenta() {
        static std::atomic<int> n{0};
        return n;
    }

private:
    // SQLite calls this for each newly opened connection. The hook must return 0: any other value
    // turns the commit into a rollback. Returning SQLITE_OK matters as well, since an error here
    // makes the opening of the connection fail.
    static int al_abrir(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_commit_hook(db, [](void*) { ++cuenta(); return 0; }, nullptr);
        return SQLITE_OK;
    }
};

// A line that brings a promotion's discount: the line, the discount and, for the first line,
// the opened order reach the disk in one commit, and the answer names the promotion.
TEST_F(RutasComandaTest, UnaLineaYElDescuentoQueTraeEnUnaSolaConfirmacion) {
    // The promotion and the clock are set before the counter exists, so their own writes stay out
    // of the count.
    promocion_horaria();
    a_las(10, 30);
    // The counter must come before the restart: the first server's connections may already be open
    // without a hook, while those the new server opens from here on carry it.
    ContadorCommits commits;
    servidor->detener();
    arrancar();
    const std::string token = ingresar("11");
    // Set to zero after signing in, so that whatever the restart and the sign-in commit is left
    // out and only the added line is measured.
    ContadorCommits::cuenta() = 0;
    nlohmann::json mesa = nlohmann::json::parse(agregar(token, 3, cafe, "2"));
    EXPECT_EQ(ContadorCommits::cuenta().load(), 1);
    // Two coffees are 500.00 and the discount is 50.00, a tenth. The same figure is then read
    // through the desktop's service, which shows it was stored and not just worked out for the
    // answer.
    EXPECT_EQ(mesa["descuento"], "50.00");
    EXPECT_EQ(mesa["promociones"], nlohmann::json::parse(R"([{"nombre":"Happy hour","descuento":"50.00"}])"));
    EXPECT_EQ(mesa["items"][0]["promociones"], nlohmann::json::parse(R"(["Happy hour"])"));
    EXPECT_EQ(servicio.obtener(3)->descuento, Dinero("50.00"));

    ContadorCommits::cuenta() = 0;
    mesa = nlohmann::json::parse(agregar(token, 3, medialuna, "1"));
    EXPECT_EQ(ContadorCommits::cuenta().load(), 1);
    // The discount is worked out again for the whole order: 500.00 plus 125.00 is 625.00, and a
    // tenth of that is 62.50.
    EXPECT_EQ(mesa["descuento"], "62.50");
    EXPECT_EQ(servicio.obtener(3)->descuento, Dinero("62.50"));
    EXPECT_EQ(servicio.obtener(3)->items.size(), 2u);
    // A refused line leaves nothing and the next one works.
    EXPECT_EQ(con(token, "POST", "/mesas/3/items", producto_json(cafe, "0")).estado / 100, 4);
    EXPECT_EQ(servicio.obtener(3)->items.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(agregar(token, 3, cafe, "1"))["items"].size(), 3u);
}

// Follows table 3 through each operation on its lines. The indexes in the routes are positions in
// the current list, so adding or removing a line changes what the later requests refer to.
TEST_F(RutasComandaTest, EscriturasDeLineas) {
    // The first line opens the table with the session's waiter.
    nlohmann::json mesa = nlohmann::json::parse(agregar(token_ana, 3, cafe, "2"));
    EXPECT_EQ(mesa["estado"], "borrador");
    EXPECT_EQ(mesa["mozo_id"], *ana.id);
    EXPECT_EQ(mesa["total"], "500.00");
    EXPECT_EQ(con(token_beto, "POST", "/mesas/3/items", producto_json(cafe, "1")).error(),
              "mesa_de_otro_mozo|Esta mesa la abrió Ana — pedile que la reingrese con su código.");
    // Exact decimals: a number with three decimals never goes through binary floating point.
    mesa = con(token_ana, "POST", "/mesas/3/items", producto_json(queso, "0.335")).json();
    // The quantity comes back digit for digit, and 0.335 at 8000.00 gives exactly 2680.00.
    EXPECT_EQ(mesa["items"][1]["cantidad"], "0.335");
    EXPECT_EQ(mesa["items"][1]["subtotal"], "2680.00");

    // A note alone leaves the quantity; a blank note clears it; an empty body changes nothing.
    mesa = con(token_ana, "PATCH", "/mesas/3/items/0", R"({"nota":"sin azúcar"})").json();
    EXPECT_EQ(mesa["items"][0]["nota"], "sin azúcar");
    EXPECT_EQ(mesa["items"][0]["cantidad"], "2.000");
    mesa = con(token_ana, "PATCH", "/mesas/3/items/0", R"({"nota":"  "})").json();
    EXPECT_EQ(mesa["items"][0]["nota"], nullptr);
    // Compared with the lines of the previous answer, so neither the quantity nor the cleared note
    // may come back different.
    EXPECT_EQ(con(token_ana, "PATCH", "/mesas/3/items/0", "{}").json()["items"], mesa["items"]);
    EXPECT_EQ(con(token_ana, "PATCH", "/mesas/3/items/7", R"({"cantidad":1})").error(),
              "no_encontrado|La comanda no tiene un ítem en la posición 7");

    // What the kitchen already has cannot be lowered or removed from a phone.
    cambiar_comanda(3, [](Venta& v) {
        v.items[0].cantidad = Decimal(3);
        v.items[0].cantidad_enviada = Decimal(2);
    });
    const std::string enviado =
        "no_autorizado|Ese ítem ya se mandó a la comandera: para anularlo se necesita el código de supervisor en la caja.";
    EXPECT_EQ(con(token_ana, "PATCH", "/mesas/3/items/0", R"({"cantidad":1})").error(), enviado);
    EXPECT_EQ(con(token_ana, "DELETE", "/mesas/3/items/0").error(), enviado);
    EXPECT_EQ(con(token_ana, "PATCH", "/mesas/3/items/0", R"({"cantidad":"2"})").json()["items"][0]["cantidad"],
              "2.000");
    // The cheese was never sent, so it may be removed. The coffee stays at index 0, which the
    // requests below rely on.
    mesa = con(token_ana, "DELETE", "/mesas/3/items/1").json();
    EXPECT_EQ(mesa["items"].size(), 1u);

    // Inclusion in a menu only where a charged menu of the order covers the product.
    EXPECT_EQ(con(token_ana, "PUT", "/mesas/3/items/0/incluido", R"({"incluido":true})").error(),
              "no_autorizado|Ese producto no está entre los incluidos del menú — pedile a un encargado que lo marque "
              "desde el POS.");
    // The request refused just above is repeated once a menu is on the order, so the menu alone
    // accounts for the different answer.
    agregar(token_ana, 3, menu, "1");
    const RespuestaPrueba incluida = con(token_ana, "PUT", "/mesas/3/items/0/incluido", R"({"incluido":true})");
    mesa = incluida.json();
    EXPECT_EQ(mesa["items"][0]["incluido_en_menu"], true);
    EXPECT_EQ(mesa["items"][0]["subtotal"], "0.00");
    // The included coffee charges 0.00 but still counts at its list price: two at 250.00 are the
    // 500.00 of reference, and 5000.00 less 500.00 leaves the 4500.00 of difference.
    EXPECT_NE(incluida.cuerpo.find(
                  R"("menu":{"cantidad":"1","total_menus":"5000.00","total_referencia":"500.00","diferencia":"4500.00"})"),
              std::string::npos)
        << incluida.cuerpo;
    EXPECT_EQ(con(token_ana, "PUT", "/mesas/3/items/0/incluido", R"({"incluido":false})").json()["items"][0]["subtotal"],
              "500.00");

    // The customer: an unknown one is a 404, null clears it.
    EXPECT_EQ(con(token_ana, "PUT", "/mesas/3/cliente", R"({"cliente_id":999})").error(),
              "no_encontrado|El cliente 999 no existe");
    EXPECT_EQ(con(token_ana, "PUT", "/mesas/3/cliente", R"({"cliente_id":null})").json()["cliente_id"], nullptr);

    // Nothing routes to a kitchen printer here: the send prints nothing and fails nothing.
    EXPECT_EQ(con(token_ana, "POST", "/mesas/3/enviar-comanda").cuerpo,
              R"({"impresas":0,"con_error":[],"sin_pendientes":true})");
}

TEST_F(RutasComandaTest, TrasladoYCierreSegunLasOpciones) {
    // Reverses both options from the values /salud reports by default, so each route is seen under
    // the setting opposite to the one the other tests use.
    con_mesas([](MesasConfig& m) {
        m.permitir_trasladar_items_web = true;
        m.permitir_cerrar_mesa_web = false;
    });
    agregar(token_ana, 3, cafe, "2");
    agregar(token_ana, 3, medialuna, "1");
    EXPECT_EQ(con(token_ana, "POST", "/mesas/3/pedir-cuenta").error(),
              "no_autorizado|El cierre de mesas desde la app de mozos está desactivado — pedile a un encargado que la "
              "cierre desde el POS.");
    // Moving every line empties the origin: its free-table record, the lines at the destination.
    const RespuestaPrueba movida = con(token_ana, "POST", "/mesas/3/trasladar-items",
                                      R"({"destino":6,"items":[{"indice":0,"cantidad":1},{"indice":0,"cantidad":2},)"
                                      R"({"indice":1,"cantidad":"1"}]})");
    ASSERT_EQ(movida.estado, 200) << movida.cuerpo;
    EXPECT_EQ(movida.json()["estado"], "libre");
    // The "de 3" shows that a moved line remembers the table it came from.
    EXPECT_EQ(lineas_de(6), (std::vector<std::string>{"Café x2.000 @250.00 de 3", "Medialuna x1.000 @125.00 de 3"}));

    con_mesas([](MesasConfig& m) { m.permitir_cerrar_mesa_web = true; });
    // Opening without adding anything gives an order with no lines, which can't be closed; a table
    // never opened would be a different case.
    con(token_ana, "POST", "/mesas/7/abrir");
    EXPECT_EQ(con(token_ana, "POST", "/mesas/7/pedir-cuenta").error(),
              "mesa_bloqueada|Cargá al menos un producto antes de cerrar la mesa");
    const RespuestaPrueba cerrada = con(token_ana, "POST", "/mesas/6/pedir-cuenta");
    ASSERT_EQ(cerrada.estado, 200) << cerrada.cuerpo;
    EXPECT_EQ(cerrada.json()["estado"], "a_pagar");
    // Exactly one summary was printed, so the refused closings of tables 3 and 7 printed nothing.
    // The assertion also guards the index on the next line.
    ASSERT_EQ(impresora.resumenes_mesa.size(), 1u);
    EXPECT_EQ(impresora.resumenes_mesa[0].mesa_numero, 6);
    // A move towards a table waiting for payment is refused.
    agregar(token_ana, 8, cafe, "1");
    // The first 15 characters are the code with its bar, "mesa_bloqueada|", so the wording of the
    // detail is left free. Table 6 is the one closed just above.
    EXPECT_EQ(con(token_ana, "POST", "/mesas/8/trasladar-items", R"({"destino":6,"items":[{"indice":0,"cantidad":1}]})")
                  .error()
                  .substr(0, 15),
              "mesa_bloqueada|");
}

TEST_F(RutasComandaTest, ElContadorSoloSeMuevePorEscriturasExitosas) {
    // A request and how far it must move the change counter: 1 for a write that succeeds, however
    // much it does, and 0 for reads, refusals and sign-ins.
    struct Paso {
        const char* nombre;
        const char* metodo;
        std::string ruta;
        std::string cuerpo;
        int64_t aumento;
    };
    // The steps share table 3 and depend on their order: the note and the send need the line added
    // by the first one. The send counts as a write.
    const std::vector<Paso> pasos = {
        {"agregar", "POST", "/mesas/3/items", producto_json(cafe, "1"), 1},
        {"leer", "GET", "/mesas/3", "", 0},
        {"salón", "GET", "/salon", "", 0},
        {"rechazada", "POST", "/mesas/3/items", producto_json(cafe, "-1"), 0},
        {"otra mesa fuera de rango", "POST", "/mesas/99/abrir", "", 0},
        {"nota", "PATCH", "/mesas/3/items/0", R"({"nota":"x"})", 1},
        {"enviar", "POST", "/mesas/3/enviar-comanda", "", 1},
        {"ingreso", "POST", "/ingreso", R"({"codigo_mozo":"11","dispositivo":"T"})", 0},
    };
    for (const Paso& p : pasos) {
        // Only the difference is compared, so the counter's starting value doesn't matter. The
        // status isn't checked, but a write that failed by mistake would show as 0 instead of 1.
        const int64_t antes = contador();
        con(token_ana, p.metodo, p.ruta, p.cuerpo);
        EXPECT_EQ(contador() - antes, p.aumento) << p.nombre;
    }
}

// A token can die in two ways, by signing out or because the waiter is deactivated, and both give
// the same answer as an unknown token, so a phone handles them alike.
TEST_F(RutasComandaTest, SalirRevocaYElMozoDadoDeBajaPierdeLaSesion) {
    EXPECT_EQ(con(token_ana, "POST", "/salir").estado, 204);
    EXPECT_EQ(con(token_ana, "GET", "/salon").error(), "mozo_invalido|Sesión inválida o expirada");
    dar_de_baja(beto);
    EXPECT_EQ(con(token_beto, "GET", "/salon").error(), "mozo_invalido|Sesión inválida o expirada");
    // With picking on: the list of active waiters by name, and a sign-in by id.
    dar_de_baja(carla);
    con_mesas([](MesasConfig& m) { m.vincular_mozo_por_seleccion_web = true; });
    EXPECT_EQ(pedir("GET", "/mozos-activos").cuerpo, R"([{"id":)" + std::to_string(*ana.id) + R"(,"nombre":"Ana"}])");
    // Knowing the id of an inactive waiter isn't enough: the sign-in checks the state again and
    // doesn't rely on the list shown.
    EXPECT_EQ(pedir("POST", "/ingreso-directo", R"({"mozo_id":)" + std::to_string(*carla.id) + R"(,"dispositivo":"T"})")
                  .error(),
              "mozo_invalido|Mozo inválido");
    // A device name of blanks is accepted here, and Ana can sign in again although her earlier
    // session was revoked.
    const RespuestaPrueba directo =
        pedir("POST", "/ingreso-directo", R"({"mozo_id":)" + std::to_string(*ana.id) + R"(,"dispositivo":"  "})");
    ASSERT_EQ(directo.estado, 200) << directo.cuerpo;
    EXPECT_EQ(directo.json()["mozo"].dump(), R"({"id":)" + std::to_string(*ana.id) + R"(,"nombre":"Ana"})");
}

// The operator user is checked before anything else. Without a usable one, even signing out, which
// otherwise answers 204 without a token, is refused, and only /salud still answers.
TEST_F(RutasComandaTest, SinUsuarioOperadorTodoMenosLaSaludEs403) {
    struct Config {
        std::string operador;
        std::string mensaje;
    };
    // The two ways to be unusable have their own messages: a user who doesn't exist or is
    // inactive, and one who exists but lacks the permission to create sales.
    const std::vector<Config> configs = {
        {"nadie", "no_autorizado|El usuario 'nadie' de mozos.usuario_operador no existe o está inactivo."},
        {"stock", "no_autorizado|El usuario 'stock' de mozos.usuario_operador no tiene el permiso ventas.crear."},
    };
    for (const Config& c : configs) {
        con_mozos([&](MozosConfig& m) { m.usuario_operador = c.operador; });
        EXPECT_EQ(pedir("GET", "/salud").estado, 200);
        EXPECT_EQ(pedir("POST", "/ingreso", R"({"codigo_mozo":"11","dispositivo":"T"})").error(), c.mensaje);
        // Sent without a token on purpose: the operator's message must win over the one about the
        // missing token.
        EXPECT_EQ(pedir("GET", "/salon").error(), c.mensaje) << "antes que el token";
        EXPECT_EQ(pedir("POST", "/salir").error(), c.mensaje);
    }
    // Naming a valid operator is enough to recover, with no restart. The order is then stored
    // under that user, the cashier, although a waiter's session added the line.
    con_mozos([](MozosConfig& m) { m.usuario_operador = "caja"; });
    const std::string token = ingresar("11");
    nlohmann::json mesa = nlohmann::json::parse(agregar(token, 4, cafe, "1"));
    EXPECT_EQ(servicio.obtener(4)->usuario_id, *cajero.id);
    EXPECT_EQ(mesa["total"], "250.00");
}

// Each bad request must get its own clean refusal, and the last read shows that the server still
// answers after all of them.
TEST_F(RutasComandaTest, CuerposDemasiadoGrandesYMalFormadosNoTumbanElServidor) {
    // The note alone is 71680 bytes. The answer is about the size and not about the missing
    // product, so the size is checked first.
    const std::string grande = R"({"nota":")" + std::string(70 * 1024, 'a') + "\"}";
    EXPECT_EQ(con(token_ana, "POST", "/mesas/3/items", grande).error(),
              "entrada_invalida|La solicitud es demasiado grande.");
    // Starts again on a new connection, so the next requests don't depend on what became of the
    // one that carried the oversized body.
    cliente = std::make_unique<httplib::Client>("127.0.0.1", servidor->puerto());
    // Valid JSON, but 0.000015 needs more than three decimals, so the exponent form doesn't get
    // round the limit on quantities.
    EXPECT_EQ(con(token_ana, "POST", "/mesas/3/items", "{\"producto_id\":1,\"cantidad\":1.5e-5}").error(),
              "entrada_invalida|Datos inválidos en la solicitud: cantidad");
    // The byte 0xFF never occurs in valid UTF-8, so the body is refused as a whole and no field is
    // named.
    EXPECT_EQ(con(token_ana, "POST", "/mesas/3/items", std::string("{\"a\":\"\xff\"}")).error(),
              "entrada_invalida|Entrada inválida");
    EXPECT_EQ(con(token_ana, "GET", "/salon").estado, 200);
}

}  // namespace
}  // namespace varnel::pruebas
