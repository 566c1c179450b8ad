/*
 * Exercises the sync HTTP client against a fake cloud on a local port, checking both what goes
 * over the wire and how each answer comes back. One table of named calls, operaciones(), wraps the
 * contract's operations so that they share a signature; the tests loop over it or look up one
 * entry by name. The fixture starts the fake, points the shared configuration at it and builds one
 * client, and tests then change the configuration to show that the client reads it again at each
 * call. A test normally scripts an answer, makes the call, then inspects the result or exception
 * and the requests the fake recorded. Further tests cover TLS trust, threads sharing the client
 * and the contract's default implementations.
 */
#include "infrastructure/sync/sync_http_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "domain/exceptions/errores.h"
#include "infrastructure/http/tls_nube.h"
#include "infrastructure/portal/cuenta_portal.h"
#include "support/carpeta_temporal.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using Json = ISyncClient::Json;
using pruebas::NubeFalsa;

// Every operation of the contract as a call that gives its result as JSON (null for none).
using Llamada = std::function<Json(ISyncClient&, const std::string& token)>;

// Turns the counters into JSON so that push operations can be compared like the rest. The scripted
// push answers that are expected to succeed use the same two members in the same order.
Json de(const ResultadoSync& r) { return {{"recibidos", r.recibidos}, {"duplicados", r.duplicados}}; }

// The names are keys for the tests and not always method names: asignar_punto_venta has two
// entries, with and without a depot. The arguments are fixed here, and the bodies, ids and query
// strings expected in the request table repeat them, so a change to one needs the same change in
// the other.
const std::map<std::string, Llamada>& operaciones() {
    static const std::map<std::string, Llamada> ops = {
        {"enviar_ventas", [](ISyncClient& c, const std::string& t) {
             // The braces nest as vector, then object, then member: this is a batch with one sale
             // of three members. Dropping a level would change what the JSON initializer builds.
             return de(c.enviar_ventas(t, {{{"id_local", 1}, {"total", 10.5}, {"estado", "confirmada"}}}));
         }},
        {"enviar_compras", [](ISyncClient& c, const std::string& t) {
             return de(c.enviar_compras(t, {{{"id_local", 7}, {"fecha", "2024-03-15"}}, {{"id_local", 8}}}));
         }},
        {"enviar_movimientos_caja", [](ISyncClient& c, const std::string& t) {
             // An empty batch is still sent: the request table expects one POST whose body is an
             // empty JSON array.
             return de(c.enviar_movimientos_caja(t, {}));
         }},
        {"enviar_catalogo", [](ISyncClient& c, const std::string& t) {
             return de(c.enviar_catalogo(t, {{"productos", Json::array()}, {"deposito_id", nullptr}}));
         }},
        {"enviar_empresa", [](ISyncClient& c, const std::string& t) {
             // Returns nothing, so the wrapper gives back null. The null address must reach the
             // service as an explicit member rather than be left out, and the accented name serves
             // the UTF-8 check on the raw body.
             c.enviar_empresa(t, {{"domicilio", nullptr}, {"nombre_fantasia", "Almacén Ñandú"}});
             return Json();
         }},
        {"enviar_cajas", [](ISyncClient& c, const std::string& t) {
             return de(c.enviar_cajas(t, {{"deposito_id", 4}, {"punto_venta", 2}, {"cajas", Json::array()}}));
         }},
        {"listar_puntos_venta", [](ISyncClient& c, const std::string& t) { return Json(c.listar_puntos_venta(t)); }},
        {"asignar_punto_venta", [](ISyncClient& c, const std::string& t) {
             // No depot is given, which must travel as "deposito_id":null and not as a missing
             // member.
             return c.asignar_punto_venta(t, 3, std::nullopt);
         }},
        {"asignar_punto_venta_con_deposito", [](ISyncClient& c, const std::string& t) {
             return c.asignar_punto_venta(t, 5, 12);
         }},
        {"listar_transferencias", [](ISyncClient& c, const std::string& t) { return Json(c.listar_transferencias(t)); }},
        {"enviar_transferencia", [](ISyncClient& c, const std::string& t) {
             c.enviar_transferencia(t, 41, {{{"codigo_interno", "A1"}, {"cantidad", 2.5}}});
             return Json();
         }},
        {"recibir_transferencia", [](ISyncClient& c, const std::string& t) {
             c.recibir_transferencia(t, 41, {{{"codigo_interno", "A1"}, {"cantidad_recibida", 2}}});
             return Json();
         }},
        {"obtener_config_terminal", [](ISyncClient& c, const std::string& t) {
             // An empty optional becomes JSON null, so a missing configuration (404) and a literal
             // null answer look the same to the tables, which expect "null" for both.
             return c.obtener_config_terminal(t).value_or(Json());
         }},
        {"enviar_saldo_inicial_stock", [](ISyncClient& c, const std::string& t) {
             return de(c.enviar_saldo_inicial_stock(
                 t, {{"deposito_id", 4}, {"punto_venta", 2}, {"productos", {{{"codigo_interno", "A1"}, {"cantidad", 3}}}}}));
         }},
        {"enviar_movimientos_stock", [](ISyncClient& c, const std::string& t) {
             return de(c.enviar_movimientos_stock(t, {{"deposito_id", 4}, {"movimientos", Json::array()}}));
         }},
        {"bajar_movimientos_stock", [](ISyncClient& c, const std::string& t) {
             // The two numbers end up in the query string as desde=120&limite=500, and the request
             // has no body.
             return c.bajar_movimientos_stock(t, 120, 500);
         }},
        {"obtener_saldo_stock", [](ISyncClient& c, const std::string& t) { return c.obtener_saldo_stock(t); }},
    };
    // The map is a function-local static, built on the first call and kept until the program ends,
    // so the returned reference stays valid for every test.
    return ops;
}

// Each test gets its own fixture object, and so its own fake, configuration and client; scripts
// and recorded requests do not carry over between tests.
class SyncHttpClientTest : public ::testing::Test {
protected:
    // The members, the client among them, are already built when this body runs. Setting the
    // address afterwards works because the client looks at the configuration when a call is made,
    // not when it is constructed.
    SyncHttpClientTest() {
        nube.iniciar();
        config.portal->servidor_url = nube.url();
        config.portal->timeout_segundos = 5;
    }

    // Looks the operation up with at(), so a misspelt name in a table throws std::out_of_range
    // instead of silently adding an empty entry.
    Json llamar(const std::string& operacion, const std::string& con_token) {
        return operaciones().at(operacion)(client, con_token);
    }
    Json llamar(const std::string& operacion) { return llamar(operacion, token); }

    // Members are initialised in declaration order, so the configuration must stay above the
    // client that is built from it. Destruction runs in reverse, so the client goes away before
    // the fake and the configuration it uses.
    AppConfig config;
    NubeFalsa nube;
    SyncHttpClient client{config};
    const std::string token = NubeFalsa::token("terminal-1");
};

// What each operation sends; the fake answers the scripted `respuesta`, which (for those that read
// it) is what the operation gives back.
TEST_F(SyncHttpClientTest, CadaOperacionUsaSuMetodoRutaConsultaYCuerpo) {
    // One row per entry of operaciones(): the expected request on the left, the scripted answer on
    // the right.
    struct Caso {
        const char* operacion;
        const char* metodo;
        const char* ruta;
        // The query string without its "?"; "" means that the request must have none.
        const char* consulta;
        const char* cuerpo;  // JSON, "" for none
        const char* respuesta;
        // False for the operations that return nothing. Their scripted answer may be anything,
        // even text that is not JSON, and the wrapper's null is expected instead.
        bool lee_respuesta;
    } casos[] = {
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", "",
         R"([{"id_local":1,"total":10.5,"estado":"confirmada"}])", R"({"recibidos":1,"duplicados":0})", true},
        {"enviar_compras", "POST", "/api/v1/sync/compras", "",
         R"([{"id_local":7,"fecha":"2024-03-15"},{"id_local":8}])", R"({"recibidos":1,"duplicados":1})", true},
        {"enviar_movimientos_caja", "POST", "/api/v1/sync/movimientos-caja", "", "[]",
         R"({"recibidos":0,"duplicados":0})", true},
        {"enviar_catalogo", "PUT", "/api/v1/sync/catalogo", "", R"({"productos":[],"deposito_id":null})",
         R"({"recibidos":12,"duplicados":0})", true},
        {"enviar_empresa", "PATCH", "/api/v1/sync/empresa", "",
         R"({"domicilio":null,"nombre_fantasia":"Almacén Ñandú"})", R"({"cualquier":"cosa"})", false},
        {"enviar_cajas", "PUT", "/api/v1/sync/cajas", "", R"({"deposito_id":4,"punto_venta":2,"cajas":[]})",
         R"({"recibidos":3,"duplicados":0})", true},
        {"listar_puntos_venta", "GET", "/api/v1/terminal/puntos-venta", "", "",
         R"([{"punto_venta":3,"deposito_id":null,"deposito_nombre":null,"en_uso":false}])", true},
        {"asignar_punto_venta", "PUT", "/api/v1/terminal/asignacion", "", R"({"punto_venta":3,"deposito_id":null})",
         R"({"punto_venta":3,"deposito_id":null,"deposito_nombre":""})", true},
        {"asignar_punto_venta_con_deposito", "PUT", "/api/v1/terminal/asignacion", "",
         R"({"punto_venta":5,"deposito_id":12})", R"({"punto_venta":5,"deposito_id":12})", true},
        {"listar_transferencias", "GET", "/api/v1/terminal/transferencias", "", "", R"([{"id":41}])", true},
        {"enviar_transferencia", "POST", "/api/v1/terminal/transferencias/41/enviar", "",
         R"({"items":[{"codigo_interno":"A1","cantidad":2.5}]})", "", false},
        {"recibir_transferencia", "POST", "/api/v1/terminal/transferencias/41/recibir", "",
         R"({"items":[{"codigo_interno":"A1","cantidad_recibida":2}]})", "no se lee", false},
        {"obtener_config_terminal", "GET", "/api/v1/terminal/config", "", "",
         R"({"punto_venta":2,"empresa":{"razon_social":"Peñarol SRL"}})", true},
        {"enviar_saldo_inicial_stock", "PUT", "/api/v1/sync/stock/saldo-inicial", "",
         R"({"deposito_id":4,"punto_venta":2,"productos":[{"codigo_interno":"A1","cantidad":3}]})",
         R"({"recibidos":1,"duplicados":0})", true},
        {"enviar_movimientos_stock", "POST", "/api/v1/sync/stock/movimientos", "",
         R"({"deposito_id":4,"movimientos":[]})", R"({"recibidos":0,"duplicados":0})", true},
        {"bajar_movimientos_stock", "GET", "/api/v1/sync/stock/movimientos", "desde=120&limite=500", "",
         R"({"movimientos":[],"hasta":120,"hay_mas":false})", true},
        {"obtener_saldo_stock", "GET", "/api/v1/sync/stock/saldo", "", "",
         R"({"secuencia":9,"productos":[{"codigo_interno":"A1","cantidad":1.5}]})", true},
    };
    // Every operation is in the table.
    std::set<std::string> cubiertas;
    // A set drops repeated names, so equal sizes mean that no entry was left out. A name that is
    // not in the map would pass this count but throw later in llamar().
    for (const auto& c : casos) cubiertas.insert(c.operacion);
    EXPECT_EQ(cubiertas.size(), operaciones().size());

    // A base address with trailing "/" reaches the same paths.
    for (const std::string sufijo : {"", "/", "//"}) {
        config.portal->servidor_url = nube.url() + sufijo;
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.operacion) + " con la dirección terminada en '" + sufijo + "'");
            // Forgetting earlier requests makes the count below belong to this row alone, so
            // exactly one request also shows that the call was not sent twice.
            nube.servidor.olvidar_peticiones();
            nube.guionar(c.metodo, c.ruta, {{200, c.respuesta}});
            const Json resultado = llamar(c.operacion);
            // The answer is parsed only when the operation reads it; "no se lee" and "" would make
            // the parser throw.
            EXPECT_EQ(resultado, c.lee_respuesta ? Json::parse(c.respuesta) : Json());

            const auto recibidas = nube.servidor.peticiones();
            // An assertion that stops the test, because the next line indexes the first request.
            ASSERT_EQ(recibidas.size(), 1u);
            const auto& p = recibidas[0];
            EXPECT_EQ(p.metodo, c.metodo);
            // The raw path is compared, so a base address ending in "//" would show up as extra
            // slashes before "api" if the client did not trim them.
            EXPECT_EQ(p.ruta_cruda, c.ruta);
            EXPECT_EQ(p.consulta, c.consulta);
            EXPECT_EQ(p.cabecera("Authorization"), "Bearer " + token);
            EXPECT_EQ(p.cabecera("Accept"), "application/json");
            if (std::string(c.cuerpo).empty()) {
                EXPECT_EQ(p.cuerpo, "");
            } else {
                EXPECT_EQ(p.cabecera("Content-Type"), "application/json");
                // Both sides are parsed, so spacing and number formatting do not matter here, only
                // the values.
                EXPECT_EQ(Json::parse(p.cuerpo), Json::parse(c.cuerpo));
                // UTF-8 as is, not escaped.
                if (std::string(c.cuerpo).find("Ñandú") != std::string::npos) {
                    // The parsed comparison above would accept an escaped ñ as well; only the raw
                    // bytes can tell the two apart.
                    EXPECT_NE(p.cuerpo.find("Almacén Ñandú"), std::string::npos);
                }
            }
        }
    }
}

// How a call may end: OK returns normally, NO_DISPONIBLE throws SyncNoDisponibleError,
// OTRA_TERMINAL throws TransferenciaDeOtraTerminalError, and GENERAL throws
// RespuestaSyncInvalidaError for a status below 400 whose content is not what the operation
// expects.
enum class Desenlace { OK, NO_DISPONIBLE, OTRA_TERMINAL, GENERAL };

// The same status means different things by operation. A 404 is an empty list for
// listar_transferencias, null for obtener_config_terminal, a fixed message for several others and
// the service's own text for enviar_ventas. A 409 on sending or receiving a transfer is
// OTRA_TERMINAL when its text speaks of another terminal, but "La transferencia fue cancelada"
// stays an ordinary error, and so does a 409 on obtener_saldo_stock that says "otra terminal".
TEST_F(SyncHttpClientTest, CadaEstadoSeTraduceComoCorrespondeALaOperacion) {
    // These four fixed messages replace the service's text on a 404: listar_puntos_venta answers
    // NO_ELEGIR even though the body carries the detail "x". With other error statuses, such as
    // 403, the service's text is kept.
    const char* const NO_ELEGIR = "El portal todavía no permite elegir el punto de venta.";
    const char* const NO_ASIGNAR = "El portal todavía no permite asignar el punto de venta.";
    const char* const SIN_STOCK = "El portal todavía no tiene stock compartido.";
    const char* const SIN_TRANSFERENCIA = "El portal no encontró la transferencia.";
    struct Caso {
        const char* operacion;
        const char* metodo;
        const char* ruta;
        int estado;
        const char* cuerpo;
        Desenlace desenlace;
        // Left empty for GENERAL rows, where the handler looks for the route in the error instead.
        const char* esperado;  // the message, or the result as JSON for OK
    } casos[] = {
        // The error text: a JSON detail, else the body, else "Error " and the status.
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 500, "", Desenlace::NO_DISPONIBLE, "Error 500"},
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 422, R"({"detail":"Lote inválido"})",
         Desenlace::NO_DISPONIBLE, "Lote inválido"},
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 400, R"({"detail":["campo"]})", Desenlace::NO_DISPONIBLE,
         R"({"detail":["campo"]})"},
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 400, "[1,2]", Desenlace::NO_DISPONIBLE, "[1,2]"},
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 503, "En mantenimiento", Desenlace::NO_DISPONIBLE,
         "En mantenimiento"},
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 404, R"({"detail":"Not Found"})", Desenlace::NO_DISPONIBLE,
         "Not Found"},
        {"enviar_catalogo", "PUT", "/api/v1/sync/catalogo", 401, "", Desenlace::NO_DISPONIBLE, "Error 401"},
        // Below 400 is success; what it says must be a push answer.
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 201, R"({"recibidos":2,"duplicados":1})", Desenlace::OK,
         R"({"recibidos":2,"duplicados":1})"},
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 200, "<html>ok</html>", Desenlace::GENERAL, ""},
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 200, R"({"recibidos":2})", Desenlace::GENERAL, ""},
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 200, R"({"recibidos":"2","duplicados":0})",
         Desenlace::GENERAL, ""},
        {"enviar_ventas", "POST", "/api/v1/sync/ventas", 302, "", Desenlace::GENERAL, ""},
        {"enviar_movimientos_stock", "POST", "/api/v1/sync/stock/movimientos", 200, "[]", Desenlace::GENERAL, ""},
        {"enviar_empresa", "PATCH", "/api/v1/sync/empresa", 404, "", Desenlace::NO_DISPONIBLE, "Error 404"},
        {"enviar_empresa", "PATCH", "/api/v1/sync/empresa", 204, "", Desenlace::OK, "null"},
        {"obtener_config_terminal", "GET", "/api/v1/terminal/config", 404, R"({"detail":"x"})", Desenlace::OK, "null"},
        {"obtener_config_terminal", "GET", "/api/v1/terminal/config", 200, "null", Desenlace::OK, "null"},
        {"obtener_config_terminal", "GET", "/api/v1/terminal/config", 500, R"({"detail":"Caído"})",
         Desenlace::NO_DISPONIBLE, "Caído"},
        {"obtener_config_terminal", "GET", "/api/v1/terminal/config", 200, "[1]", Desenlace::GENERAL, ""},
        {"listar_puntos_venta", "GET", "/api/v1/terminal/puntos-venta", 404, R"({"detail":"x"})",
         Desenlace::NO_DISPONIBLE, NO_ELEGIR},
        {"listar_puntos_venta", "GET", "/api/v1/terminal/puntos-venta", 403, R"({"detail":"Sin permiso"})",
         Desenlace::NO_DISPONIBLE, "Sin permiso"},
        {"listar_puntos_venta", "GET", "/api/v1/terminal/puntos-venta", 200, "{}", Desenlace::GENERAL, ""},
        {"asignar_punto_venta", "PUT", "/api/v1/terminal/asignacion", 404, "", Desenlace::NO_DISPONIBLE, NO_ASIGNAR},
        // A point of sale taken meanwhile is an ordinary error with the service's text.
        {"asignar_punto_venta", "PUT", "/api/v1/terminal/asignacion", 409,
         R"({"detail":"El punto de venta 3 ya lo usa otra terminal"})", Desenlace::NO_DISPONIBLE,
         "El punto de venta 3 ya lo usa otra terminal"},
        {"listar_transferencias", "GET", "/api/v1/terminal/transferencias", 404, "", Desenlace::OK, "[]"},
        {"listar_transferencias", "GET", "/api/v1/terminal/transferencias", 502, "", Desenlace::NO_DISPONIBLE,
         "Error 502"},
        {"enviar_transferencia", "POST", "/api/v1/terminal/transferencias/41/enviar", 404, "",
         Desenlace::NO_DISPONIBLE, SIN_TRANSFERENCIA},
        {"enviar_transferencia", "POST", "/api/v1/terminal/transferencias/41/enviar", 409,
         R"({"detail":"Ya la despachó otra terminal del depósito"})", Desenlace::OTRA_TERMINAL,
         "Ya la despachó otra terminal del depósito"},
        {"enviar_transferencia", "POST", "/api/v1/terminal/transferencias/41/enviar", 409,
         R"({"detail":"La transferencia fue cancelada"})", Desenlace::NO_DISPONIBLE, "La transferencia fue cancelada"},
        {"enviar_transferencia", "POST", "/api/v1/terminal/transferencias/41/enviar", 500, "",
         Desenlace::NO_DISPONIBLE, "Error 500"},
        {"recibir_transferencia", "POST", "/api/v1/terminal/transferencias/41/recibir", 409,
         "Recibida por otra terminal", Desenlace::OTRA_TERMINAL, "Recibida por otra terminal"},
        {"recibir_transferencia", "POST", "/api/v1/terminal/transferencias/41/recibir", 404, "",
         Desenlace::NO_DISPONIBLE, SIN_TRANSFERENCIA},
        {"bajar_movimientos_stock", "GET", "/api/v1/sync/stock/movimientos", 404, "", Desenlace::NO_DISPONIBLE,
         SIN_STOCK},
        {"bajar_movimientos_stock", "GET", "/api/v1/sync/stock/movimientos", 200, "no es json", Desenlace::GENERAL, ""},
        {"obtener_saldo_stock", "GET", "/api/v1/sync/stock/saldo", 404, "", Desenlace::NO_DISPONIBLE, SIN_STOCK},
        {"obtener_saldo_stock", "GET", "/api/v1/sync/stock/saldo", 409, R"({"detail":"otra terminal"})",
         Desenlace::NO_DISPONIBLE, "otra terminal"},
    };
    for (const auto& c : casos) {
        // Names the row in any failure message, since the rows share the same assertions.
        SCOPED_TRACE(std::string(c.operacion) + " " + std::to_string(c.estado) + " " + c.cuerpo);
        nube.guionar(c.metodo, c.ruta, {{c.estado, c.cuerpo}});
        try {
            const Json r = llamar(c.operacion);
            // Reaching this line means that nothing was thrown, so a row that expects an error
            // fails here.
            EXPECT_EQ(c.desenlace, Desenlace::OK);
            // The guard keeps an error row from parsing its message: text such as "Error 500" is
            // not JSON and would throw a parse error that hides the real failure.
            if (c.desenlace == Desenlace::OK) {
                EXPECT_EQ(r, Json::parse(c.esperado));
            }
        } catch (const TransferenciaDeOtraTerminalError& e) {
            // Handlers are tried in order, so a transfer held by another terminal is recognised
            // here before the handler for an unavailable service can take it.
            EXPECT_EQ(c.desenlace, Desenlace::OTRA_TERMINAL);
            EXPECT_EQ(e.mensaje(), c.esperado);
        } catch (const SyncNoDisponibleError& e) {
            EXPECT_EQ(c.desenlace, Desenlace::NO_DISPONIBLE);
            EXPECT_EQ(e.mensaje(), c.esperado);
        } catch (const RespuestaSyncInvalidaError& e) {
            EXPECT_EQ(c.desenlace, Desenlace::GENERAL) << e.what();
            // The exact wording is left open, but the error must name the route, so that a log
            // tells which call got the bad answer.
            EXPECT_NE(std::string(e.what()).find(c.ruta), std::string::npos) << e.what();
        }
    }
}

// Runs a call that must fail for lack of a connection. Returning normally is recorded as a
// failure, and an exception of another type is not caught here, so it fails the calling test.
void espera_sin_conexion(const std::function<void()>& llamada) {
    try {
        llamada();
        ADD_FAILURE() << "sin error";
    } catch (const SyncNoDisponibleError& e) {
        // rfind with position 0 only matches at the start, so this is a prefix test.
        EXPECT_EQ(e.mensaje().rfind("No se pudo conectar con el portal: ", 0), 0u) << e.mensaje();
        // Something must follow the prefix: the message has to carry the cause and not just the
        // fixed text.
        EXPECT_GT(e.mensaje().size(), std::string("No se pudo conectar con el portal: ").size());
    }
}

TEST_F(SyncHttpClientTest, TiempoAgotadoPuertoCerradoYConexionCortadaSonFaltaDeConexion) {
    // The time-out is read at each call.
    config.portal->timeout_segundos = 1;
    // The answer is held back for as long as the client is willing to wait, so the call times out.
    nube.guionar("GET", "/api/v1/sync/stock/saldo", {NubeFalsa::demorada(std::chrono::seconds(1))});
    espera_sin_conexion([&] { client.obtener_saldo_stock(token); });
    config.portal->timeout_segundos = 4;
    // Only the configuration changed; the same client now waits long enough, which also shows that
    // a time-out does not leave it unusable.
    EXPECT_EQ(client.obtener_saldo_stock(token), Json::object());

    // Every attempt is cut (a reused connection that dies may be retried once on a fresh one).
    nube.guionar("POST", "/api/v1/sync/ventas", {NubeFalsa::cortada()});
    espera_sin_conexion([&] { client.enviar_ventas(token, {{{"id_local", 1}}}); });
    // The next call of the pool gets through.
    nube.guionar("POST", "/api/v1/sync/ventas", {{200, R"({"recibidos":1,"duplicados":0})"}});
    // The counters are the scripted ones: one received, no duplicates.
    EXPECT_EQ(client.enviar_ventas(token, {{{"id_local", 1}}}), (ResultadoSync{1, 0}));

    // The address too is read at each call.
    config.portal->servidor_url = "http://127.0.0.1:1";
    // Plain http is accepted for a loopback address, so this call passes the address check and
    // fails at connecting, since no server is expected on port 1. listar_transferencias turns a
    // 404 into an empty list, but it must not hide a lost connection the same way.
    espera_sin_conexion([&] { client.listar_transferencias(token); });
}

TEST_F(SyncHttpClientTest, UnaDireccionSinHttpsFueraDeLoopbackOVaciaNoLlamaANadie) {
    const struct {
        const char* url;
        const char* mensaje;
    } casos[] = {
        {"http://portal.example.com", "La dirección del portal debe empezar con https://: 'http://portal.example.com'"},
        {"ftp://127.0.0.1/", "La dirección del portal debe empezar con https://: 'ftp://127.0.0.1'"},
        {"", "No hay un portal configurado: completá portal.servidor_url."},
    };
    for (const auto& c : casos) {
        config.portal->servidor_url = c.url;
        for (const auto& [nombre, llamada] : operaciones()) {
            try {
                // Runs every operation, including those that treat a 404 as an empty result: a bad
                // address must be an error for them as well.
                llamada(client, token);
                ADD_FAILURE() << nombre << " con " << c.url;
            } catch (const SyncNoDisponibleError& e) {
                EXPECT_EQ(e.mensaje(), c.mensaje) << nombre;
            }
        }
    }
    // The fake is running during the whole test, so an empty record shows that no refused call
    // fell back to it.
    EXPECT_TRUE(nube.servidor.peticiones().empty());
}

TEST_F(SyncHttpClientTest, OchoHilosCompartenElClienteYSusConexiones) {
    // The test makes 8 * 15 * 2 = 240 requests. With a limit of 1000 per connection the server has
    // no reason to close one for its count, which would force new connections and upset the port
    // count below.
    nube.servidor.http().set_keep_alive_max_count(1000);
    constexpr int HILOS = 8;
    constexpr int LLAMADAS = 15;
    // Atomic because all the threads add to it. They only count failures, and the main thread
    // asserts on the total once they are done.
    std::atomic<int> fallas{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h) {
        // The thread number is captured by value: the loop variable changes, and goes out of
        // scope, while the threads are still running.
        hilos.emplace_back([&, h] {
            // One token per thread, so that each request can be traced to its sender afterwards.
            const std::string propio = NubeFalsa::token("terminal-" + std::to_string(h));
            for (int i = 0; i < LLAMADAS; ++i) {
                try {
                    // Ranges do not overlap while there are fewer than 1000 calls per thread:
                    // thread 3 at call 4 uses 3004. The batch below holds the id twice, so the
                    // right answer is one received and one duplicate; anything else points to a
                    // mixed-up reply or a repeated request.
                    const int64_t id = h * 1000 + i;
                    // Each id is new once: the answer is this thread's own.
                    if (client.enviar_ventas(propio, {{{"id_local", id}}, {{"id_local", id}}}) != ResultadoSync{1, 1})
                        ++fallas;
                    if (!client.listar_transferencias(propio).empty()) ++fallas;
                } catch (const std::exception&) {
                    // An exception that left the thread function would end the whole program, so
                    // it is counted instead.
                    ++fallas;
                }
            }
        });
    }
    // Joining comes before reading the counter and the recorded requests, so both are final.
    for (auto& h : hilos) h.join();
    EXPECT_EQ(fallas, 0);

    const auto recibidas = nube.servidor.peticiones();
    // Two requests for each of the 120 rounds, 240 in all. An exact match also rules out repeated
    // requests.
    ASSERT_EQ(recibidas.size(), static_cast<size_t>(HILOS * LLAMADAS * 2));
    std::set<int> conexiones;
    std::map<std::string, int> por_token;
    for (const auto& p : recibidas) {
        // The client's source port stands for a connection: requests sent over the same one share
        // it.
        conexiones.insert(p.puerto_cliente);
        ++por_token[p.cabecera("Authorization")];
    }
    // No more connections than handles in use at once: the pool reuses them across threads.
    EXPECT_LE(conexiones.size(), static_cast<size_t>(HILOS));
    EXPECT_EQ(por_token.size(), static_cast<size_t>(HILOS));
    // Each token must appear 30 times, once for each call its thread made, so no request went out
    // with another thread's token.
    for (const auto& [t, n] : por_token) EXPECT_EQ(n, LLAMADAS * 2) << t;
}

// The fake's depot and transfer list, driven through the client as later issues will.
TEST_F(SyncHttpClientTest, ElDepositoDeLaNubeFalsaLlevaMovimientosSaldosYTransferencias) {
    const std::string base = NubeFalsa::token("caja-base");
    const std::string otra = NubeFalsa::token("caja-2");
    const Json saldo_inicial = {{"deposito_id", 4}, {"punto_venta", 1},
                                {"productos", {{{"codigo_interno", "A1"}, {"cantidad", 10}},
                                               {{"codigo_interno", "B2"}, {"cantidad", 2.5}}}}};
    // Two products are new the first time, and both count as duplicates when the same balance is
    // sent again.
    EXPECT_EQ(client.enviar_saldo_inicial_stock(base, saldo_inicial), (ResultadoSync{2, 0}));
    EXPECT_EQ(client.enviar_saldo_inicial_stock(base, saldo_inicial), (ResultadoSync{0, 2}));
    // The opening balance does not move the sequence, so the first movement sent below gets number
    // 1.
    EXPECT_EQ(nube.secuencia_base(), 0);

    // One sale that takes 1.5 from A1 and one purchase that adds 1 to B2. They get sequences 1 and
    // 2, and the second sending must be recognised as a repeat.
    const Json lote = {{"deposito_id", 4}, {"punto_venta", 1},
                       {"movimientos", {{{"id_local", 7}, {"uuid", "u-1"}, {"codigo_interno", "A1"}, {"delta", -1.5},
                                         {"tipo", "venta"}, {"motivo", nullptr}, {"fecha", "2024-03-15T12:00:00"}},
                                        {{"id_local", 8}, {"uuid", "u-2"}, {"codigo_interno", "B2"}, {"delta", 1},
                                         {"tipo", "compra"}, {"motivo", nullptr}, {"fecha", "2024-03-15T12:01:00"}}}}};
    EXPECT_EQ(client.enviar_movimientos_stock(base, lote), (ResultadoSync{2, 0}));
    EXPECT_EQ(client.enviar_movimientos_stock(base, lote), (ResultadoSync{0, 2}));
    // Placed in the fake directly, as if a third terminal had sent it, so neither token used here
    // owns it. It gets sequence 3.
    nube.agregar_movimiento({{"codigo_interno", "A1"}, {"delta", -2}, {"tipo", "venta"},
                             {"fecha", "2024-03-15T12:02:00Z"}, {"terminal_origen", "Caja 3"}});

    // Each terminal gets the other terminals' movements only.
    const Json pagina_base = client.bajar_movimientos_stock(base, 0, 10);
    // The base terminal sent movements 1 and 2 itself, so from 0 it only sees number 3.
    EXPECT_EQ(pagina_base["movimientos"].size(), 1u);
    EXPECT_EQ(pagina_base["movimientos"][0]["secuencia"], 3);
    EXPECT_EQ(pagina_base["hasta"], 3);
    EXPECT_EQ(pagina_base["hay_mas"], false);
    const Json primera = client.bajar_movimientos_stock(otra, 0, 2);
    // The other terminal owns none of the three, so a limit of 2 fills the page and leaves one
    // more to fetch.
    EXPECT_EQ(primera["movimientos"].size(), 2u);
    EXPECT_EQ(primera["movimientos"][0]["uuid"], "u-1");
    EXPECT_EQ(primera["movimientos"][0]["punto_venta"], 1);
    EXPECT_EQ(primera["hasta"], 2);
    EXPECT_EQ(primera["hay_mas"], true);
    // The previous page's "hasta" is passed on as the new starting point. The start is exclusive:
    // asking from 2 gives only movement 3, with nothing repeated.
    const Json segunda = client.bajar_movimientos_stock(otra, 2, 2);
    EXPECT_EQ(segunda["movimientos"].size(), 1u);
    EXPECT_EQ(segunda["hay_mas"], false);
    EXPECT_EQ(nube.peticiones_a("GET", "/api/v1/sync/stock/movimientos").back().consulta, "desde=2&limite=2");

    const Json saldo = client.obtener_saldo_stock(otra);
    EXPECT_EQ(saldo["secuencia"], 3);
    // 10 - 1.5 - 2 = 6.5 for A1 and 2.5 + 1 = 3.5 for B2. Had the repeated batch been applied
    // again, A1 would stand at 5.
    EXPECT_EQ(nube.saldo("A1"), Decimal("6.5"));
    EXPECT_EQ(nube.saldo("B2"), Decimal("3.5"));
    // Compared without regard to member order (the fake writes its keys sorted).
    EXPECT_EQ(nlohmann::json(saldo["productos"]), nlohmann::json::parse(R"([{"codigo_interno":"A1","cantidad":6.5},
                                                                    {"codigo_interno":"B2","cantidad":3.5}])"));

    // A transfer of 3 units from depot 4 to depot 5, waiting to be dispatched. The steps below
    // depend on their order: it must be sent before it is received.
    nube.agregar_transferencia({{"id", 41}, {"estado", "pendiente_envio"},
                                {"deposito_origen", {{"id", 4}, {"nombre", "Centro"}}},
                                {"deposito_destino", {{"id", 5}, {"nombre", "Sur"}}}, {"nota", nullptr},
                                {"items", {{{"codigo_interno", "A1"}, {"codigo_barras", nullptr},
                                            {"nombre", "Yerba"}, {"cantidad", 3}}}}});
    EXPECT_EQ(client.listar_transferencias(base).size(), 1u);
    const std::vector<Json> enviados = {{{"codigo_interno", "A1"}, {"cantidad", 3}}};
    client.enviar_transferencia(base, 41, enviados);
    // The base terminal has just dispatched it, so a second dispatch with another token is
    // reported as another terminal's work.
    EXPECT_THROW(client.enviar_transferencia(otra, 41, enviados), TransferenciaDeOtraTerminalError);
    EXPECT_EQ(nube.transferencia(41)["estado"], "en_transito");
    // Only 2 of the 3 units sent are declared as received; the fake keeps the received quantity on
    // its own, as checked below.
    client.recibir_transferencia(otra, 41, {{{"codigo_interno", "A1"}, {"cantidad_recibida", 2}}});
    // The roles are reversed here: the other terminal received it, so the base terminal is now the
    // one refused, even with an empty item list.
    EXPECT_THROW(client.recibir_transferencia(base, 41, {}), TransferenciaDeOtraTerminalError);
    EXPECT_EQ(nube.transferencia(41)["items_recibidos"][0]["cantidad_recibida"], 2);
    // Once received, the transfer is no longer listed.
    EXPECT_TRUE(client.listar_transferencias(base).empty());
    try {
        // No transfer has id 99. The exception is caught by hand because its message matters too:
        // it is the fixed 404 text, not the service's own.
        client.recibir_transferencia(base, 99, {});
        FAIL();
    } catch (const SyncNoDisponibleError& e) {
        EXPECT_EQ(e.mensaje(), "El portal no encontró la transferencia.");
    }

    // Without a token the fake refuses, like the cloud.
    nube.servidor.olvidar_peticiones();
    // This operation would turn a 404 into an empty list, so the exception shows that a refused
    // token is not mistaken for having no transfers.
    EXPECT_THROW(client.listar_transferencias(""), SyncNoDisponibleError);
}

// The sync client and the sign-in share one configuration, and both must follow its CA setting:
// first refused without the CA, then accepted once its path is set.
TEST(SyncHttpClientTls, SeConfiaEnLaCaConfiguradaComoElIngresoYNuncaSinVerificar) {
    pruebas::CarpetaTemporal carpeta;
    // Given a folder, the fake serves over https with a certificate from its own test CA. The
    // folder is declared first, so it is destroyed last.
    NubeFalsa nube(carpeta.ruta());
    nube.agregar_cuenta("caja@negocio.com.ar", "secreta", "Almacén Peñarol");
    nube.guionar("POST", "/api/v1/backups", {{201, "{}"}});
    nube.iniciar();
    AppConfig config;
    config.portal->servidor_url = nube.url();
    // Plain http is also allowed on loopback, so without this check the test could run without TLS
    // and prove nothing about certificates.
    ASSERT_EQ(nube.url().rfind("https://127.0.0.1:", 0), 0u);
    SyncHttpClient client(config);
    CuentaPortal cuenta(config, ProteccionDatos(AlcanceProteccion::MAQUINA, carpeta / "clave.key"),
                        carpeta / "portal_sesion.json");
    const std::string token = NubeFalsa::token("terminal-1");

    // Without the test CA the certificate is refused: verification is on.
    espera_sin_conexion([&] { client.listar_transferencias(token); });
    EXPECT_THROW(cuenta.iniciar_sesion("caja@negocio.com.ar", "secreta"), SyncNoDisponibleError);
    // Both calls failed before any request was recorded, so neither the token nor the password
    // reached the server.
    EXPECT_TRUE(nube.servidor.peticiones().empty());

    // The client and the account object are not rebuilt: the CA path, like the address and the
    // time-out, takes effect on the next call.
    config.portal->certificados_ca_path = nube.ruta_ca();
    EXPECT_TRUE(client.listar_transferencias(token).empty());
    EXPECT_EQ(cuenta.iniciar_sesion("caja@negocio.com.ar", "secreta"), "Almacén Peñarol");

    // The fake records multipart uploads part by part.
    OpcionesHttp opciones;
    // The plain HTTP client does not read the configuration by itself, so the same TLS settings
    // are handed to it for the upload.
    opciones.tls = tls_nube(config);
    const auto r = ClienteHttp(opciones).subir_multipart(
        nube.url() + "/api/v1/backups",
        {{"checksum_sha256", "abc123", "", "", ""}, {"file", "CIFRADO", "", "copia.db.enc", "application/octet-stream"}},
        token);
    EXPECT_EQ(r.estado, 201);
    const auto subida = nube.peticiones_a("POST", "/api/v1/backups");
    ASSERT_EQ(subida.size(), 1u);
    // The parts must keep the order in which they were given, since the checks below go by
    // position. Both sizes are asserted first so that the indexing stays in range.
    ASSERT_EQ(subida[0].partes.size(), 2u);
    EXPECT_EQ(subida[0].partes[0].nombre, "checksum_sha256");
    EXPECT_EQ(subida[0].partes[0].contenido, "abc123");
    EXPECT_EQ(subida[0].partes[1].nombre, "file");
    EXPECT_EQ(subida[0].partes[1].nombre_archivo, "copia.db.enc");
    EXPECT_EQ(subida[0].partes[1].tipo, "application/octet-stream");
    EXPECT_EQ(subida[0].partes[1].contenido, "CIFRADO");
}

// The contract's defaults, for implementations that lack a feature.
TEST(ISyncClientPorDefecto, LasOperacionesOpcionalesNoEstanImplementadasSalvoListasVacias) {
    // Overrides just four operations. That it can be instantiated at all shows that the contract
    // gives the others a default body, so none of them is pure virtual.
    struct Minimo : ISyncClient {
        ResultadoSync enviar_ventas(const std::string&, const std::vector<Json>&) override { return {}; }
        ResultadoSync enviar_compras(const std::string&, const std::vector<Json>&) override { return {}; }
        ResultadoSync enviar_movimientos_caja(const std::string&, const std::vector<Json>&) override { return {}; }
        ResultadoSync enviar_catalogo(const std::string&, const Json&) override { return {}; }
    } minimo;
    EXPECT_TRUE(minimo.listar_transferencias("t").empty());
    // An empty optional, the same result the HTTP client gives when the service answers 404.
    EXPECT_FALSE(minimo.obtener_config_terminal("t"));
    for (const auto& [nombre, llamada] : operaciones()) {
        // Skips the four operations overridden above and the two whose defaults return an empty
        // result. Everything else in the table must throw, so an entry added to operaciones() is
        // checked here too unless it is named in this condition.
        if (nombre.rfind("enviar_ventas", 0) == 0 || nombre == "enviar_compras" || nombre == "enviar_movimientos_caja" ||
            nombre == "enviar_catalogo" || nombre == "listar_transferencias" || nombre == "obtener_config_terminal")
            continue;
        try {
            // SyncNoImplementadoError is the expected end and its handler is empty on purpose.
            // Returning normally, or throwing another exception, is recorded with the operation's
            // name, and the loop goes on to the next one.
            llamada(minimo, "t");
            ADD_FAILURE() << nombre;
        } catch (const SyncNoImplementadoError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << nombre << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace varnel
