/*
 * Runs the HTTP client against a local fake provider over TLS, checking both the requests it sends
 * and the results or errors it makes from the answers. The fixture generates a certificate, starts
 * the fake with it and builds clients that trust it. A test scripts the answers for a route before
 * making the call, then inspects the outcome or the requests the fake recorded. A controllable
 * clock fixes the end of the transfer search.
 */
#include "infrastructure/mercado_pago/mercado_pago_http_client.h"

#include <gtest/gtest.h>

#include <set>

#include "domain/exceptions/errores.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/mensaje_de.h"
#include "support/mercado_pago_falso.h"
#include "support/reloj_controlable.h"

namespace varnel {
namespace {

using pruebas::MercadoPagoFalso;
using Ruta = MercadoPagoFalso::Ruta;
using namespace std::chrono;

// Contains a recognizable word that the log test also searches for by itself, so changing this
// value means changing that search too.
constexpr const char* TOKEN = "APP_USR-7788-secreto-del-comercio";

// Times fall on one fixed day in UTC. Microseconds are a separate argument so that tests can check
// what happens below a millisecond.
InstanteUtc instante(int h, int m, int s, int micro) {
    return InstanteUtc{sys_days{year{2024} / 3 / 15}} + hours(h) + minutes(m) + seconds(s) + microseconds(micro);
}

class MercadoPagoHttpClientTest : public ::testing::Test {
protected:
    MercadoPagoHttpClientTest()
        : cert(pruebas::CertificadoPrueba::generar(carpeta.ruta().string())), proveedor(cert) {}

    void SetUp() override {
        proveedor.iniciar();
        seccion.habilitada = true;
        seccion.access_token = TOKEN;
        // The slash, the spaces and the question mark here and in the next value are deliberate:
        // placed unescaped in a URL path, they would change its structure.
        seccion.user_id = "1234/56 78";
        seccion.external_pos_id = "CAJA 1?x";
        // The shortest whole number of seconds, so the tests that lose an answer don't wait long
        // for the timeout.
        seccion.timeout_segundos = 1;
    }

    // The client gets a copy of seccion taken at this moment, so a test must change settings
    // before calling this. An empty url means the fake's address, and the fake's own certificate
    // is passed as the one to trust.
    MercadoPagoHttpClient cliente(std::string url = {}) {
        return MercadoPagoHttpClient(std::make_shared<MercadoPagoConfig>(seccion),
                                     url.empty() ? proveedor.url() : url, cert.cert_pem, reloj);
    }

    // Declaration order matters for the members up to proveedor. The certificate is generated
    // inside carpeta and the server is built from the certificate, and C++ initializes members in
    // this order whatever the constructor's list says.
    pruebas::CarpetaTemporal carpeta;
    pruebas::CertificadoPrueba cert;
    MercadoPagoFalso proveedor;
    MercadoPagoConfig seccion;
    std::shared_ptr<pruebas::RelojControlable> reloj = std::make_shared<pruebas::RelojControlable>();
};

TEST_F(MercadoPagoHttpClientTest, LaOrdenQrVaPorPutConSuCuerpoEnOrdenYLaSesionSeReusa) {
    auto mp = cliente();
    EXPECT_EQ(mp.crear_orden_qr(Dinero(1500), "ref-1", "Cobro $ 1.500,00").external_reference, "ref-1");
    mp.crear_orden_qr(Dinero("99.9"), "ref-2", "Cobro");
    mp.consultar_estado("ref-1");

    const auto pedidos = proveedor.servidor.peticiones();
    ASSERT_EQ(pedidos.size(), 3u);
    const auto& orden = pedidos[0];
    EXPECT_EQ(orden.metodo, "PUT");
    // user_id and external_pos_id travel as escaped path segments.
    EXPECT_EQ(orden.ruta, "/instore/orders/qr/seller/collectors/1234/56 78/pos/CAJA 1?x/qrs");
    // ruta is the decoded path and ruta_cruda is what was sent. Escaping turns the slash of the
    // user id into %2F, so it doesn't add a segment, and the question mark into %3F, so it doesn't
    // start a query.
    EXPECT_EQ(orden.ruta_cruda, "/instore/orders/qr/seller/collectors/1234%2F56%2078/pos/CAJA%201%3Fx/qrs");
    EXPECT_EQ(orden.consulta, "");
    EXPECT_EQ(orden.cabecera("Authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(orden.cabecera("Content-Type"), "application/json");
    // The body is compared as a whole string, so key order and number format count: 1500 must
    // travel as 1500.0. The one description given fills the title, the description and the item's
    // title.
    EXPECT_EQ(orden.cuerpo,
              R"({"external_reference":"ref-1","title":"Cobro $ 1.500,00","description":"Cobro $ 1.500,00",)"
              R"("total_amount":1500.0,"items":[{"title":"Cobro $ 1.500,00","unit_price":1500.0,"quantity":1,)"
              R"("unit_measure":"unit","total_amount":1500.0}]})");
    // Amounts carry no padding zero: 99.9 stays 99.9 and doesn't become 99.90.
    EXPECT_NE(pedidos[1].cuerpo.find(R"("total_amount":99.9,)"), std::string::npos) << pedidos[1].cuerpo;
    EXPECT_EQ(pedidos[2].cabecera("Authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(pedidos[2].consulta, "external_reference=ref-1");
    // One connection for the whole session.
    EXPECT_EQ(pedidos[0].puerto_cliente, pedidos[1].puerto_cliente);
    EXPECT_EQ(pedidos[1].puerto_cliente, pedidos[2].puerto_cliente);
}

TEST_F(MercadoPagoHttpClientTest, ElEstadoSaleDelPrimerPagoDecisivo) {
    struct Caso {
        const char* cuerpo;
        EstadoPagoMercadoPago estado;
        std::optional<std::string> id;
    };
    using enum EstadoPagoMercadoPago;
    // Payments are read in order across all the elements, and the first one approved, rejected or
    // cancelled decides. A rejected payment 7 followed by an approved 8 therefore gives RECHAZADO
    // without an id. Pending, in-process and null entries are passed over, and missing or empty
    // lists count as pending. Ids come back as text whether they arrive as a number or a string,
    // and 98765432101 shows that they may exceed 32 bits.
    const Caso casos[] = {
        {R"({})", PENDIENTE, {}},
        {R"({"elements":null})", PENDIENTE, {}},
        {R"({"elements":[{"id":1},{"id":2,"payments":[]}]})", PENDIENTE, {}},
        {R"({"elements":[{"payments":[{"id":1,"status":"in_process"},{"id":2,"status":"pending"}]}]})", PENDIENTE, {}},
        {R"({"elements":[{"payments":[{"id":7,"status":"rejected"},{"id":8,"status":"approved"}]}]})", RECHAZADO, {}},
        {R"({"elements":[{"payments":[{"id":7,"status":"cancelled"}]}]})", RECHAZADO, {}},
        {R"({"elements":[{"payments":[{"status":"pending"}]},{"payments":[{"id":98765432101,"status":"approved"}]}]})",
         APROBADO, "98765432101"},
        {R"({"elements":[{"payments":[{"id":"abc-9","status":"approved"}]}]})", APROBADO, "abc-9"},
        {R"({"elements":[{"payments":[null,{"id":5,"status":null},{"id":6,"status":"approved"}]}]})", APROBADO, "6"},
    };
    auto mp = cliente();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuerpo);
        proveedor.guionar(Ruta::ESTADO, {{200, c.cuerpo}});
        const auto [estado, id] = mp.consultar_estado("ref");
        EXPECT_EQ(estado, c.estado);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(MercadoPagoHttpClientTest, CadaFallaLlegaComoErrorDelProveedorConSuTexto) {
    struct Caso {
        Ruta ruta;
        MercadoPagoFalso::Respuesta respuesta;
        std::function<void(MercadoPagoHttpClient&)> accion;
        std::string mensaje;
    };
    const auto estado = [](MercadoPagoHttpClient& mp) { mp.consultar_estado("ref"); };
    // A status that signals failure is reported with its code and body. A 200 answer can fail too:
    // HTML, an empty body or a JSON array where an object is expected cannot be read. An approved
    // payment without an id is an error and not a pending state, because the caller would have
    // nothing to record.
    const Caso casos[] = {
        {Ruta::ORDEN, {400, R"({"message":"invalid pos"})"},
         [](MercadoPagoHttpClient& mp) { mp.crear_orden_qr(Dinero(10), "r", "d"); },
         R"(Mercado Pago rechazó la orden (400): {"message":"invalid pos"})"},
        {Ruta::ESTADO, {500, "boom"}, estado, "Mercado Pago rechazó la consulta (500): boom"},
        {Ruta::ESTADO, {200, "<html>mantenimiento</html>"}, estado,
         "Mercado Pago respondió algo que no se pudo leer."},
        {Ruta::ESTADO, {200, "[1,2]"}, estado, "Mercado Pago respondió algo que no se pudo leer."},
        {Ruta::ESTADO, {200, R"({"elements":[{"payments":[{"status":"approved"}]}]})"}, estado,
         "Mercado Pago informó un pago aprobado sin su id."},
        {Ruta::USUARIO_ME, {200, R"({"nickname":"X"})"}, [](MercadoPagoHttpClient& mp) { mp.obtener_user_id(); },
         "Mercado Pago no devolvió un id de usuario para este Access Token"},
        {Ruta::USUARIO_ME, {401, R"({"message":"invalid_token"})"},
         [](MercadoPagoHttpClient& mp) { mp.obtener_user_id(); },
         R"(Mercado Pago rechazó la consulta (401): {"message":"invalid_token"})"},
        {Ruta::PUNTOS, {403, "no"}, [](MercadoPagoHttpClient& mp) { mp.listar_puntos_de_venta(); },
         "Mercado Pago rechazó la consulta (403): no"},
        {Ruta::PAGOS, {200, ""},
         [](MercadoPagoHttpClient& mp) { mp.buscar_transferencia_aprobada(Dinero(1), instante(0, 0, 0, 0), 0, {}); },
         "Mercado Pago respondió algo que no se pudo leer."},
    };
    auto mp = cliente();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensaje);
        // One client serves all the rows, so a failure must also leave it able to make the next
        // request.
        proveedor.guionar(c.ruta, {c.respuesta});
        EXPECT_EQ(test::mensaje_de<MercadoPagoNoDisponibleError>([&] { c.accion(mp); }), c.mensaje);
    }
}

TEST_F(MercadoPagoHttpClientTest, UnaRespuestaPerdidaEsUnErrorSinRespuestaYLaSesionSigue) {
    // The first order loses its answer and the second gets a normal one. Scripted answers are used
    // up in the order given.
    proveedor.guionar(Ruta::ORDEN, {MercadoPagoFalso::perdida(seconds(1)), MercadoPagoFalso::orden_creada()});
    auto mp = cliente();
    // A try block is used instead of EXPECT_THROW so the text can be checked as well. Only the
    // prefix is compared, because the rest depends on the connection error.
    try {
        mp.crear_orden_qr(Dinero(1500), "ref-perdida", "Cobro");
        FAIL() << "no error";
    } catch (const MercadoPagoSinRespuestaError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("No se pudo conectar con Mercado Pago: ", 0), 0u) << e.what();
    }
    // The same client object is reused on purpose: a timeout must not leave its session unusable.
    EXPECT_EQ(mp.crear_orden_qr(Dinero(1500), "ref-2", "Cobro").external_reference, "ref-2");
}

TEST_F(MercadoPagoHttpClientTest, ProbarConexionYNuncaLanza) {
    auto mp = cliente();
    EXPECT_TRUE(mp.probar_conexion());
    const auto pedidos = proveedor.peticiones_a(Ruta::USUARIO);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].ruta_cruda, "/users/1234%2F56%2078");
    // From here on the probe meets a refused status, a lost answer and a port where nothing is
    // expected to listen. Each has to come back as false, with no exception.
    proveedor.guionar(Ruta::USUARIO, {{404, "{}"}});
    EXPECT_FALSE(mp.probar_conexion());
    proveedor.guionar(Ruta::USUARIO, {MercadoPagoFalso::perdida(seconds(1))});
    EXPECT_FALSE(mp.probar_conexion());
    EXPECT_FALSE(cliente("https://127.0.0.1:1").probar_conexion());
    mp.cancelar_orden("ref");  // sends nothing
    // The three requests are the successful probe, the 404 and the one whose answer was lost. The
    // probe to port 1 never reached the fake, and cancelling added nothing.
    EXPECT_EQ(proveedor.servidor.peticiones().size(), 3u);
}

TEST_F(MercadoPagoHttpClientTest, UserIdYPuntosDeVentaConExternalId) {
    // Only entries with a non-empty external_id are kept, so 2, 3, 5 and the bare 7 are dropped.
    // Entry 4 has no name and shows its external_id instead, giving {"SALON", "SALON"}.
    proveedor.guionar(Ruta::PUNTOS,
                      {{200, R"({"results":[{"id":1,"external_id":"CAJA1","name":"Caja principal"},)"
                             R"({"id":2,"name":"Sin id externo"},{"id":3,"external_id":"","name":"Vacío"},)"
                             R"({"id":4,"external_id":"SALON"},{"id":5,"external_id":null},7]})"}});
    auto mp = cliente();
    EXPECT_EQ(mp.obtener_user_id(), "123456789");
    EXPECT_EQ(mp.listar_puntos_de_venta(),
              (std::vector<PuntoDeVentaMercadoPago>{{"CAJA1", "Caja principal"}, {"SALON", "SALON"}}));
    EXPECT_EQ(proveedor.peticiones_a(Ruta::PUNTOS).at(0).consulta, "");
    // An answer without "results" means an empty list, not an error.
    proveedor.guionar(Ruta::PUNTOS, {{200, R"({"paging":{}})"}});
    EXPECT_TRUE(mp.listar_puntos_de_venta().empty());
}

TEST(FormatearFechaMp, SiempreTresDigitosDeMilisegundosYDesplazamientoCero) {
    // Microseconds are cut, not rounded: 999999 gives .999 and 1500 gives .001. Rounding the first
    // would move 23:59:59 into the next day.
    const std::pair<InstanteUtc, const char*> casos[] = {
        {instante(13, 5, 9, 0), "2024-03-15T13:05:09.000+00:00"},
        {instante(23, 59, 59, 999999), "2024-03-15T23:59:59.999+00:00"},
        {instante(0, 0, 0, 1500), "2024-03-15T00:00:00.001+00:00"},
        {InstanteUtc{sys_days{year{1999} / 12 / 31}}, "1999-12-31T00:00:00.000+00:00"},
    };
    for (const auto& [momento, texto] : casos) EXPECT_EQ(_formatear_fecha_mp(momento), texto);
}

TEST_F(MercadoPagoHttpClientTest, LaBusquedaDeTransferenciasEnviaSuConsultaEnOrden) {
    // The search ends at the clock's current time, so fixing it makes end_date predictable: 123456
    // microseconds are sent as .123.
    reloj->fijar(instante(13, 0, 0, 123456));
    auto mp = cliente();
    EXPECT_FALSE(mp.buscar_transferencia_aprobada(Dinero(1000), instante(12, 55, 0, 0), 2, {}));
    const auto pedidos = proveedor.peticiones_a(Ruta::PAGOS);
    ASSERT_EQ(pedidos.size(), 1u);
    // The query is compared in its raw form because the plus sign of the offset must go out as
    // %2B. Servers commonly decode a bare plus in a query as a space, which would spoil the date.
    EXPECT_EQ(pedidos[0].consulta,
              "range=date_created&begin_date=2024-03-15T12%3A55%3A00.000%2B00%3A00"
              "&end_date=2024-03-15T13%3A00%3A00.123%2B00%3A00&sort=date_created&criteria=desc");
    EXPECT_EQ(pedidos[0].parametros.find("begin_date")->second, "2024-03-15T12:55:00.000+00:00");
    EXPECT_EQ(pedidos[0].cabecera("Authorization"), std::string("Bearer ") + TOKEN);
}

// Quotes are added around estado and tipo only. The id, the amount and the payer go in as raw
// JSON, so a caller can pass a number, null or an already quoted string.
std::string pago(const std::string& id, const std::string& estado, const std::string& tipo, const std::string& monto,
                 const std::string& pagador = "null") {
    return R"({"id":)" + id + R"(,"status":")" + estado + R"(","payment_type_id":")" + tipo +
           R"(","transaction_amount":)" + monto + R"(,"payer":)" + pagador + "}";
}

TEST_F(MercadoPagoHttpClientTest, LaTransferenciaEsLaPrimeraAprobadaDentroDeLaBanda) {
    struct Caso {
        const char* nombre;
        std::vector<std::string> entradas;
        // A percentage of the expected amount: for 1000, a tolerance of 2 accepts 980 to 1020,
        // both ends included, and 0 accepts only the exact amount.
        Decimal tolerancia;
        std::optional<std::string> id;
        // Compared only when a transfer is expected, so rows without an id leave the default.
        const char* monto = "1000.00";
    };
    // Position in the answer decides, not closeness: 1010 listed before an exact 1000 wins. The
    // band is applied to the amount as received, so with 0.5 percent 1005.004 is out, although
    // rounded to cents it would be 1005.00 and fit. Rounding comes afterwards, for the reported
    // amount: 1000.005 is returned as 1000.01. A quoted "1000.00" is read as a number, while null,
    // "mil" or a missing amount skips the entry.
    const std::vector<Caso> casos = {
        {"exacta sin tolerancia", {pago("1", "approved", "bank_transfer", "1000.0")}, 0, "1"},
        {"un centavo de más sin tolerancia", {pago("1", "approved", "bank_transfer", "1000.01")}, 0, {}},
        {"borde inferior incluido", {pago("2", "approved", "bank_transfer", "980")}, 2, "2", "980.00"},
        {"borde superior incluido", {pago("3", "approved", "account_money", "1020.0")}, 2, "3", "1020.00"},
        {"fuera de la banda",
         {pago("4", "approved", "bank_transfer", "979.99"), pago("5", "approved", "bank_transfer", "1020.01")}, 2, {}},
        {"la más nueva en el orden de la respuesta",
         {pago("6", "approved", "bank_transfer", "1010"), pago("7", "approved", "bank_transfer", "1000")}, 2, "6",
         "1010.00"},
        {"tarjeta no es transferencia",
         {pago("8", "approved", "credit_card", "1000"), pago("9", "approved", "account_money", "1000")}, 0, "9"},
        {"no aprobadas se saltean",
         {pago("10", "pending", "bank_transfer", "1000"), pago("11", "rejected", "bank_transfer", "1000")}, 0, {}},
        {"montos ilegibles se saltean",
         {pago("12", "approved", "bank_transfer", "null"), pago("13", "approved", "bank_transfer", R"("mil")"),
          R"({"id":14,"status":"approved","payment_type_id":"bank_transfer"})",
          pago("15", "approved", "bank_transfer", R"("1000.00")")},
         0, "15"},
        {"sin id se saltea",
         {R"({"status":"approved","payment_type_id":"bank_transfer","transaction_amount":1000})",
          pago("16", "approved", "bank_transfer", "1000")},
         0, "16"},
        {"tolerancia 0.5: de 995 a 1005",
         {pago("17", "approved", "bank_transfer", "1005.004"), pago("18", "approved", "bank_transfer", "995")},
         Decimal("0.5"), "18", "995.00"},
        {"lo recibido se redondea a centavos", {pago("19", "approved", "bank_transfer", "1000.005")}, Decimal("0.5"),
         "19", "1000.01"},
    };
    auto mp = cliente();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        proveedor.guionar(Ruta::PAGOS, {MercadoPagoFalso::pagos(c.entradas)});
        const auto t = mp.buscar_transferencia_aprobada(Dinero(1000), instante(12, 0, 0, 0), c.tolerancia, {});
        // Has to be an ASSERT: if a transfer appeared where none was expected, going on would
        // dereference the empty c.id.
        ASSERT_EQ(t.has_value(), c.id.has_value());
        if (t) {
            EXPECT_EQ(t->payment_id, *c.id);
            EXPECT_EQ(t->monto, Dinero(c.monto));
        }
    }
    proveedor.guionar(Ruta::PAGOS, {{200, R"({"paging":{}})"}});
    EXPECT_FALSE(mp.buscar_transferencia_aprobada(Dinero(1000), instante(12, 0, 0, 0), 0, {}));
}

TEST_F(MercadoPagoHttpClientTest, LosDatosDelPagadorYLosPagosYaRegistrados) {
    struct Caso {
        std::string pagador;
        std::optional<std::string> email, documento, nombre;
    };
    // Payer data is optional and doesn't affect the match. Names are joined with a space only when
    // both have text, so an empty first name gives "Pérez" with no leading space. A numeric
    // document comes back as text, and null fields stay empty.
    const Caso casos[] = {
        {R"({"email":"ana@correo.com","identification":{"type":"CUIL","number":"27111222333"},)"
         R"("first_name":"Ana","last_name":"Pérez"})",
         "ana@correo.com", "27111222333", "Ana Pérez"},
        {R"({"first_name":"","last_name":"Pérez","identification":null})", {}, {}, "Pérez"},
        {R"({"first_name":"Ana","identification":{"number":20111222}})", {}, "20111222", "Ana"},
        {"null", {}, {}, {}},
        {R"({"email":null,"first_name":null})", {}, {}, {}},
    };
    auto mp = cliente();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pagador);
        proveedor.guionar(Ruta::PAGOS, {MercadoPagoFalso::pagos({pago("42", "approved", "bank_transfer", "1000", c.pagador)})});
        const auto t = mp.buscar_transferencia_aprobada(Dinero(1000), instante(12, 0, 0, 0), 0, {});
        ASSERT_TRUE(t);
        EXPECT_EQ(t->pagador_email, c.email);
        EXPECT_EQ(t->pagador_identificacion, c.documento);
        EXPECT_EQ(t->pagador_nombre, c.nombre);
    }

    // A transfer already stored as a payment's reference never pays a second sale.
    proveedor.guionar(Ruta::PAGOS, {MercadoPagoFalso::pagos({pago("50", "approved", "bank_transfer", "1000"),
                                                             pago("49", "approved", "bank_transfer", "1000")})});
    const std::set<std::string> registrados = {"50"};
    // The search asks this callback about ids and passes over those it answers true for. Transfer
    // 50 comes first but is registered, so 49 is returned.
    const auto ya = [&](const std::string& id) { return registrados.count(id) > 0; };
    EXPECT_EQ(mp.buscar_transferencia_aprobada(Dinero(1000), instante(12, 0, 0, 0), 0, ya)->payment_id, "49");
    const std::set<std::string> ambos = {"49", "50"};
    EXPECT_FALSE(mp.buscar_transferencia_aprobada(Dinero(1000), instante(12, 0, 0, 0), 0,
                                                  [&](const std::string& id) { return ambos.count(id) > 0; }));
}

TEST_F(MercadoPagoHttpClientTest, DireccionInseguraRechazadaYTlsSiempreVerificado) {
    // Not https and not loopback: refused before anything is sent.
    for (const char* url : {"http://api.mercadopago.com", "ftp://127.0.0.1", "http://10.0.0.1:80"}) {
        SCOPED_TRACE(url);
        // Built without the fixture's helper, so no certificate or clock is passed and the client
        // works with its defaults.
        auto mp = MercadoPagoHttpClient(std::make_shared<MercadoPagoConfig>(seccion), url);
        EXPECT_EQ(test::mensaje_de<MercadoPagoNoDisponibleError>([&] { mp.obtener_user_id(); }),
                  "La dirección de Mercado Pago debe empezar con https://");
        // The same refusal that throws from obtener_user_id becomes a plain false in the probe.
        EXPECT_FALSE(mp.probar_conexion());
    }
    // The provider's address by default.
    EXPECT_EQ(MercadoPagoHttpClient(std::make_shared<MercadoPagoConfig>(seccion)).url_base(),
              "https://api.mercadopago.com");
    // Without the test CA the fake's certificate is not trusted.
    auto sin_ca = MercadoPagoHttpClient(std::make_shared<MercadoPagoConfig>(seccion), proveedor.url());
    // A failed certificate check has the same error type as a lost answer, since no HTTP response
    // was received.
    EXPECT_THROW(sin_ca.obtener_user_id(), MercadoPagoSinRespuestaError);
    // Covers both halves of the test: the refused addresses and the failed TLS handshake must
    // leave no request at the fake.
    EXPECT_TRUE(proveedor.servidor.peticiones().empty());
}

TEST_F(MercadoPagoHttpClientTest, ElTokenNuncaLlegaAlLog) {
    // Created before the client does anything, so that the lines of the whole exchange are
    // captured.
    pruebas::LogCapturado log;
    auto mp = cliente();
    mp.crear_orden_qr(Dinero(1500), "ref-1", "Cobro");
    // The token could slip into the log on different paths, so the test goes through a successful
    // order, a rejected query, a lost answer and a failed TLS connection.
    proveedor.guionar(Ruta::ESTADO, {{401, R"({"message":"bad"})"}});
    EXPECT_THROW(mp.consultar_estado("ref-1"), MercadoPagoNoDisponibleError);
    proveedor.guionar(Ruta::PAGOS, {MercadoPagoFalso::perdida(seconds(1))});
    EXPECT_THROW(mp.buscar_transferencia_aprobada(Dinero(1), instante(12, 0, 0, 0), 0, {}), MercadoPagoSinRespuestaError);
    auto sin_ca = MercadoPagoHttpClient(std::make_shared<MercadoPagoConfig>(seccion), proveedor.url());
    EXPECT_FALSE(sin_ca.probar_conexion());

    const auto lineas = log.lineas();
    // Without this check the loop below would pass on an empty log and prove nothing.
    EXPECT_FALSE(lineas.empty());
    for (const auto& linea : lineas) {
        EXPECT_EQ(linea.find(TOKEN), std::string::npos) << linea;
        EXPECT_EQ(linea.find("Bearer"), std::string::npos) << linea;
        // Searching for a fragment also catches a token that was logged cut short or partly
        // masked, which the full comparison above would miss.
        EXPECT_EQ(linea.find("secreto"), std::string::npos) << linea;
    }
}

}  // namespace
}  // namespace varnel
