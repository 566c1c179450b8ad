/*
 * Takes stock transfers from registration to confirmation through a SQL store, then compares
 * stock, movements, stored state and exact error texts. A transfer starts as the cloud's JSON, is
 * registered and committed, and is then confirmed by a service built on first use. The base
 * fixture leaves the service without an immediate confirmation, so a confirmed transfer waits to
 * be reported. The derived fixture plugs in an HTTP confirmation that talks to a fake cloud, where
 * the cloud has to accept before stock moves. Most refusals are checked against a snapshot of the
 * four tables a confirmation can touch.
 */
#include "services/transferencia_stock_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "domain/exceptions/errores.h"
#include "infrastructure/sync/confirmacion_en_portal_http.h"
#include "infrastructure/sync/sql_transferencias_store.h"
#include "infrastructure/sync/sync_http_client.h"
#include "services/servicios_catalogo_fixture.h"
#include "support/nube_falsa.h"
#include "support/rechazo_sin_cambios.h"

namespace varnel {
namespace {

using Json = ISyncClient::Json;
using pruebas::NubeFalsa;

// ESTE is the depot passed to the store as this terminal's own. A transfer with ESTE as its origin
// is one to dispatch, and one with ESTE as its destination is one to receive.
constexpr int64_t ESTE = 4;
constexpr int64_t OTRO = 9;

// Account stub with a public token, so a test can close the session with `token.reset()` and open
// it again by assigning a new one. `iniciar_sesion` ignores its arguments and leaves the token
// alone.
class CuentaFija : public ICuentaPortal {
public:
    std::string iniciar_sesion(const std::string&, const std::string&) override { return "Negocio"; }
    std::optional<std::string> token_actual() const override { return token; }
    std::optional<std::string> razon_social() const override { return "Negocio"; }
    std::optional<std::string> token = NubeFalsa::token("caja-1");
};

// `cantidad` is taken as Json so that 3 stays an integer and 2.5 a floating number, as both can
// arrive from the cloud. The barcode is null, which leaves the internal code as the way to find
// the product unless a test fills it in.
Json item(const char* codigo, const char* nombre, Json cantidad) {
    return Json{{"codigo_interno", codigo}, {"codigo_barras", nullptr}, {"nombre", nombre}, {"cantidad", cantidad}};
}

// A transfer as the cloud lists it: sent from this depot ("pendiente_envio") or to it ("en_transito").
Json listada(int64_t portal_id, bool enviar, std::vector<Json> items) {
    // `enviar` turns state and depots together, so they can't contradict each other: true gives 4
    // to 9 in "pendiente_envio", false gives 9 to 4 in "en_transito". The far depot is "Depósito
    // Sur" both ways, and that name ends up in the reason of the stock movement.
    return Json{{"id", portal_id},
                {"estado", enviar ? "pendiente_envio" : "en_transito"},
                {"deposito_origen", {{"id", enviar ? ESTE : OTRO}, {"nombre", enviar ? "Central" : "Depósito Sur"}}},
                {"deposito_destino", {{"id", enviar ? OTRO : ESTE}, {"nombre", enviar ? "Depósito Sur" : "Central"}}},
                {"nota", nullptr},
                {"items", items}};
}

// Base for both groups of tests. It starts with 10 of A1 and 3 of B2, the figures that the
// expected stocks below are worked out from.
class TransferenciaStockServiceTest : public pruebas::ServiciosCatalogoTest {
protected:
    TransferenciaStockServiceTest() {
        // The stored name differs on purpose from the "Yerba" of the transfer lines, so a message
        // that quotes 'Yerba' shows that it took the name from the line and not from the product.
        yerba = producto("A1", "Yerba Suave", "10");
        azucar = producto("B2", "Azúcar", "3");
    }

    // Registered as the sync cycle would, committed; its local id.
    int64_t registrar(const Json& datos) {
        // The commit closes the transaction, so the rollback of a later refusal can't take the
        // registration with it and the snapshots start from committed rows.
        EXPECT_TRUE(store.registrar_desde_portal(datos, ESTE));
        ctx->commit();
        return store.obtener_por_portal(datos["id"].get<int64_t>());
    }

    // Covers the product's stock, its movement history, and the state and lines of the transfers.
    // A table added to the confirmation has to be added here, or a partial write to it would go
    // unnoticed.
    std::string confirmado() const {
        return filas_confirmadas({"productos", "stock_movimientos", "transferencias_stock", "transferencias_stock_items"});
    }

    // The message of a refusal that left stock, transfers and lines as they were.
    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        // The snapshot goes in as a function and not as a value, so it can be taken again once the
        // operation has failed.
        return pruebas::rechazo_sin_cambios<Error>([this] { return confirmado(); }, *ctx, operacion);
    }

    // "tipo referencia cantidad motivo stock_resultante" of the product's movements.
    std::vector<std::string> movimientos_de(const Producto& p) {
        // Quantities are read with three decimals, so 2.5 is compared as "2.500". Ordering by id
        // keeps the list comparable when a product has several movements.
        std::vector<std::string> r;
        auto s = ctx->preparar(
            "SELECT tipo, referencia_id, cantidad, motivo, stock_resultante FROM stock_movimientos "
            "WHERE producto_id = ? ORDER BY id");
        s.vincular(1, *p.id);
        while (s.siguiente()) {
            r.push_back(s.texto(0) + " " + std::to_string(s.entero(1)) + " " + s.decimal(2, 3).to_string() + " " +
                        s.texto(3) + " " + s.decimal(4, 3).to_string());
        }
        return r;
    }

    // Reads through the service's list and not the store, so it also shows that a confirmed or
    // cancelled transfer is still listed. ADD_FAILURE marks the test as failed but doesn't leave
    // the function, hence the empty result after it.
    TransferenciaVista vista(int64_t id) {
        for (const auto& t : servicio().listar(admin))
            if (t.id == id) return t;
        ADD_FAILURE() << "sin transferencia " << id;
        return {};
    }

    // Dereferences the lookup unchecked: the id must be that of a registered transfer.
    Transferencia guardada(int64_t id) { return *store.obtener(id); }

    // Built on the first call because `portal` is handed over at that moment. A derived fixture
    // sets the pointer in its own constructor, which runs after this base is complete, so building
    // the service in the base constructor would pass null.
    TransferenciaStockService& servicio() {
        if (!servicio_) servicio_.emplace(store, productos, stock, autorizador, uow, portal);
        return *servicio_;
    }

    // A store that also finds a transfer by its cloud id, for the tests.
    struct Store : SqlTransferenciasStore {
        using SqlTransferenciasStore::SqlTransferenciasStore;
        // Scans the list and gives 0 when no transfer has that cloud id.
        int64_t obtener_por_portal(int64_t portal_id) {
            for (const auto& t : listar(false))
                if (t.portal_id == portal_id) return t.id;
            return 0;
        }
    };

    Store store{*ctx};
    // Null means that confirming makes no immediate call to the cloud. It must be set before the
    // first `servicio()`.
    ConfirmacionEnPortal* portal = nullptr;
    std::optional<TransferenciaStockService> servicio_;
    Producto yerba;
    Producto azucar;
};

TEST_F(TransferenciaStockServiceTest, ConfirmarUnEnvioDescuentaElStockYQuedaParaReportar) {
    // Yerba goes from 10 to 7.5 and Azúcar from 3 to 0, so sending the whole stock is accepted.
    const int64_t id = registrar(listada(50, true, {item("A1", "Yerba", 2.5), item("B2", "Azúcar", 3)}));

    servicio().confirmar_envio(admin, id);

    EXPECT_FALSE(ctx->en_transaccion());
    EXPECT_EQ(stock_de(*yerba.id), Decimal("7.5"));
    EXPECT_EQ(stock_de(*azucar.id), Decimal("0"));  // exactly what was there
    const std::string ref = std::to_string(id);
    EXPECT_EQ(movimientos_de(yerba),
              (std::vector<std::string>{"transf_salida " + ref + " 2.500 Transferencia a Depósito Sur 7.500"}));
    EXPECT_EQ(movimientos_de(azucar),
              (std::vector<std::string>{"transf_salida " + ref + " 3.000 Transferencia a Depósito Sur 0.000"}));
    const Transferencia t = guardada(id);
    EXPECT_EQ(t.estado, "enviada");
    EXPECT_FALSE(t.reportada);  // no immediate confirmation: the sync cycle reports it
    const auto v = vista(id);
    EXPECT_EQ(v.items[0].cantidad_confirmada, Decimal("2.5"));
    EXPECT_EQ(v.items[1].cantidad_confirmada, Decimal("3"));
    EXPECT_EQ(store.pendientes_de_reportar().size(), 1u);
}

TEST_F(TransferenciaStockServiceTest, RecibirSumaLoQueLlegoYNoRegistraElFaltante) {
    // One line for each way of receiving: 4.250 of 5, an explicit 0 of 2, and C3 with no entry.
    // Stocks go 10 to 14.25, 3 to 3 and 0 to 1.
    const int64_t id = registrar(listada(60, false, {item("A1", "Yerba", 5), item("B2", "Azúcar", 2), item("C3", "", 1)}));
    // Created after the transfer was registered, so the line must find its product at confirmation
    // time. Its stock starts at 0.
    const Producto fideos = producto("C3", "Fideos", "0");

    servicio().confirmar_recepcion(admin, id, {{"A1", Decimal("4.250")}, {"B2", Decimal("0")}});

    EXPECT_EQ(stock_de(*yerba.id), Decimal("14.25"));
    EXPECT_EQ(stock_de(*azucar.id), Decimal("3"));
    EXPECT_EQ(stock_de(*fideos.id), Decimal("1"));  // no entry: received whole
    const std::string ref = std::to_string(id);
    EXPECT_EQ(movimientos_de(yerba),
              (std::vector<std::string>{"transf_entrada " + ref + " 4.250 Transferencia desde Depósito Sur 14.250"}));
    // Receiving 0 is stored on the line as the confirmed quantity but writes no movement.
    EXPECT_TRUE(movimientos_de(azucar).empty());
    const auto v = vista(id);
    EXPECT_EQ(v.estado, "recibida");
    EXPECT_EQ(v.items[0].cantidad_confirmada, Decimal("4.25"));
    EXPECT_EQ(v.items[1].cantidad_confirmada, Decimal("0"));
    EXPECT_EQ(v.items[2].cantidad_confirmada, Decimal("1"));
    EXPECT_FALSE(guardada(id).reportada);
}

TEST_F(TransferenciaStockServiceTest, UnaLineaSinProductoPorCodigoInternoUsaElCodigoDeBarras) {
    // No product has the internal code "ZZ", so the match rests on the barcode. It sits in the
    // product's third barcode field, which shows that the search isn't limited to the first. Stock
    // goes 4 to 0.
    Producto p = pruebas::producto_nuevo("X9", "Galletitas");
    p.codigo_barras_3 = "7791234000017";
    p.stock_actual = Decimal("4");
    p = productos.guardar(p);
    ctx->commit();
    Json linea = item("ZZ", "Galletitas", 4);
    linea["codigo_barras"] = "7791234000017";
    const int64_t id = registrar(listada(70, true, {linea}));

    servicio().confirmar_envio(admin, id);
    EXPECT_EQ(stock_de(*p.id), Decimal("0"));
}

// Every refusal leaves stock, lines and state as they were.
TEST_F(TransferenciaStockServiceTest, LosRechazosNoCambianNada) {
    // Yerba would be covered and Azúcar isn't (3.5 against 3), so the second line has to stop the
    // first one too.
    const int64_t envio = registrar(listada(80, true, {item("A1", "Yerba", 2), item("B2", "Azúcar", 3.5)}));
    const int64_t recepcion = registrar(listada(81, false, {item("A1", "Yerba", 5)}));
    const int64_t faltantes = registrar(listada(82, true, {item("A1", "Yerba", 1), item("Q1", "Queso", 1), item("R2", "", 1)}));
    const int64_t enviada = registrar(listada(83, true, {item("A1", "Yerba", 1)}));
    // Confirmed before any refusal is tried, which makes it the case of a transfer that is already
    // done.
    servicio().confirmar_envio(admin, enviada);
    const std::string YA_NO = "Esa transferencia ya no está pendiente en esta terminal.";

    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio().confirmar_envio(cajero, envio); }),
              "Tu usuario no tiene permiso para registrar ajustes manuales de stock.");
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio().listar(cajero); }),
              "Tu usuario no tiene permiso para registrar ajustes manuales de stock.");
    // One text answers four cases: already dispatched, a reception confirmed as a dispatch, a
    // dispatch confirmed as a reception, and an id that doesn't exist.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio().confirmar_envio(admin, enviada); }), YA_NO);
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio().confirmar_envio(admin, recepcion); }), YA_NO);
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio().confirmar_recepcion(admin, envio, {}); }), YA_NO);
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio().confirmar_envio(admin, 999); }), YA_NO);
    // Missing products are gathered into one message, so the user can load them in one go. A1
    // exists and isn't named; R2 has no name, so its code stands in for it.
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio().confirmar_envio(admin, faltantes); }),
              "Estos productos no existen en esta terminal: Queso (Q1), R2 (R2). Cargalos (mismo código interno) y "
              "volvé a intentar.");
    EXPECT_EQ(rechazo<StockInsuficienteError>([&] { servicio().confirmar_envio(admin, envio); }),
              "Stock insuficiente de 'Azúcar': disponible 3.000, a transferir 3.500");
    // The limits are 0 and the 5 that were sent: one value is a thousandth above, the other is
    // negative.
    for (const char* fuera : {"5.001", "-0.5"}) {
        EXPECT_EQ(rechazo<DatosInvalidosError>(
                      [&] { servicio().confirmar_recepcion(admin, recepcion, {{"A1", Decimal(fuera)}}); }),
                  "La cantidad recibida de 'Yerba' debe estar entre 0 y 5.000")
            << fuera;
    }
}

TEST_F(TransferenciaStockServiceTest, ListarNuncaPideCodigoDeSupervisorYConfirmarSi) {
    const int64_t id = registrar(listada(85, true, {item("A1", "Yerba", 1)}));
    // With a supervisor ready to authorize, listing still refuses the cashier without asking, so
    // the counter stays at 0. Confirming asks once and goes through, 10 to 9.
    supervisor_autoriza();

    EXPECT_THROW(servicio().listar(cajero), PermisoDenegadoError);
    EXPECT_EQ(elevaciones, 0);
    servicio().confirmar_envio(cajero, id);
    EXPECT_EQ(elevaciones, 1);
    EXPECT_EQ(stock_de(*yerba.id), Decimal("9"));
}

// A depot that shares its stock: the cloud hears of the confirmation before any stock moves.
class TransferenciaCompartidaTest : public TransferenciaStockServiceTest {
protected:
    TransferenciaCompartidaTest() {
        // The fake cloud is started before its address is read into the configuration.
        nube.iniciar();
        config.portal->servidor_url = nube.url();
        config.portal->timeout_segundos = 5;
        TerminalConfig terminal;
        terminal.deposito_id = ESTE;
        terminal.stock_compartido = true;
        config.reemplazar(&AppConfig::terminal, terminal);
        // Must come before the first `servicio()` call, which hands the pointer over.
        portal = &confirmacion;
    }

    NubeFalsa nube;
    AppConfig config;
    CuentaFija cuenta;
    // Declared last because it is built from `cuenta` and `config`, and members are initialized in
    // order of declaration.
    ConfirmacionEnPortalHttp confirmacion{std::make_shared<SyncHttpClient>(config), cuenta, config};
};

TEST_F(TransferenciaCompartidaTest, ConLaNubeAlTantoElPasoQuedaReportado) {
    // The same JSON goes to the cloud and to the local store, so both sides know the transfer by
    // id 90.
    const Json datos = listada(90, true, {item("A1", "Yerba", 2.5)});
    nube.agregar_transferencia(datos);
    const int64_t id = registrar(datos);

    servicio().confirmar_envio(admin, id);

    EXPECT_EQ(nube.transferencia(90)["estado"], "en_transito");
    EXPECT_EQ(nube.transferencia(90)["items_enviados"],
              nlohmann::json::parse(R"([{"codigo_interno":"A1","cantidad":2.5}])"));
    // The cloud already knows, so nothing is left for the sync cycle to report.
    EXPECT_TRUE(guardada(id).reportada);
    EXPECT_EQ(stock_de(*yerba.id), Decimal("7.5"));
    EXPECT_TRUE(store.pendientes_de_reportar().empty());
}

TEST_F(TransferenciaCompartidaTest, SinNubeOSinSesionNoSeConfirmaNada) {
    const int64_t id = registrar(listada(91, false, {item("A1", "Yerba", 5)}));
    // Ends in an open parenthesis: each case adds its own reason and closes it. The same transfer
    // serves for the three failures, since each must leave it pending.
    const std::string prefijo =
        "No se pudo avisar al portal. En un depósito con stock compartido, confirmar una transferencia necesita "
        "conexión para que no la confirmen dos cajas. (";

    // Without a token the refusal comes before any request, as the empty list of POSTs below
    // shows.
    cuenta.token.reset();
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio().confirmar_recepcion(admin, id, {}); }),
              prefijo + "Esta terminal no inició sesión en la cuenta del negocio en el portal.)");
    EXPECT_TRUE(nube.peticiones_a("POST", "/api/v1/terminal/transferencias/91/recibir").empty());

    cuenta.token = NubeFalsa::token("caja-1");
    // The cloud's own text reaches the user. This 409 is a plain refusal and leaves the transfer
    // pending, unlike the one already confirmed by another terminal, which gets cancelled.
    nube.guionar("POST", "/api/v1/terminal/transferencias/91/recibir",
                 {NubeFalsa::error(409, "La transferencia todavía no fue enviada.")});
    EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio().confirmar_recepcion(admin, id, {}); }),
              prefijo + "La transferencia todavía no fue enviada.)");

    // The service is already built, so this works because the client reads the address again for
    // each call.
    config.portal->servidor_url = "http://127.0.0.1:1";  // nothing listens there
    const std::string mensaje = rechazo<DatosInvalidosError>([&] { servicio().confirmar_recepcion(admin, id, {}); });
    // Only the start is compared, as what follows is the detail of the connection failure.
    EXPECT_EQ(mensaje.rfind(prefijo + "No se pudo conectar con el portal: ", 0), 0u) << mensaje;
    EXPECT_EQ(guardada(id).estado, "por_recibir");
}

TEST_F(TransferenciaCompartidaTest, SiOtraCajaConfirmoPrimeroSeCancelaSinMoverStock) {
    const Json datos = listada(92, true, {item("A1", "Yerba", 2)});
    nube.agregar_transferencia(datos);
    const int64_t id = registrar(datos);
    // The other terminal of the depot dispatches it first.
    SyncHttpClient otra(config);
    otra.enviar_transferencia(NubeFalsa::token("caja-2"), 92, {{{"codigo_interno", "A1"}, {"cantidad", 2}}});

    // Uses `mensaje_de` and not `rechazo`, because this refusal does change the tables: the
    // transfer is stored as cancelled before the error reaches the caller.
    EXPECT_EQ(test::mensaje_de<DatosInvalidosError>([&] { servicio().confirmar_envio(admin, id); }),
              "Esta transferencia ya la confirmó otra caja del depósito: el stock lo movió esa caja y llega acá por "
              "la sincronización. Se quita de la lista.");

    EXPECT_FALSE(ctx->en_transaccion());
    const Transferencia t = guardada(id);
    EXPECT_EQ(t.estado, "cancelada");
    // Marked as reported although this terminal's confirmation was turned down.
    EXPECT_TRUE(t.reportada);
    EXPECT_EQ(stock_de(*yerba.id), Decimal("10"));
    EXPECT_TRUE(movimientos_de(yerba).empty());
    EXPECT_FALSE(vista(id).items[0].cantidad_confirmada);
}

TEST_F(TransferenciaCompartidaTest, FueraDeUnDepositoCompartidoNuncaLlamaALaNube) {
    // `portal` is still set here, so it is the terminal's configuration that decides against
    // calling. `stock_compartido` keeps its default.
    TerminalConfig sin_compartir;
    sin_compartir.deposito_id = ESTE;
    config.reemplazar(&AppConfig::terminal, sin_compartir);
    // A call to this address would fail and refuse the confirmation, so success proves that none
    // was made. Stock goes 10 to 11 and the report is left to the sync cycle.
    config.portal->servidor_url = "http://127.0.0.1:1";  // nothing listens there
    const int64_t id = registrar(listada(93, false, {item("A1", "Yerba", 1)}));

    servicio().confirmar_recepcion(admin, id, {});
    EXPECT_EQ(stock_de(*yerba.id), Decimal("11"));
    EXPECT_FALSE(guardada(id).reportada);
}

}  // namespace
}  // namespace varnel
