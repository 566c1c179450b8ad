/*
 * Runs whole sync cycles against a fake cloud and a temporary database, and checks three things
 * after each: the requests the cloud saw, the stored cursors and the outbox of marked sales. The
 * fixture holds one counter context through which tests write and commit rows, and one
 * configuration that the cycles read and update. A test scripts the cloud's answers, runs one or
 * more cycles on that shared state, then compares request order, batch contents and what is still
 * pending. Later cycles in a test depend on what earlier ones stored, so the order of the calls
 * matters.
 */
#include "services/sync_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/config/archivo_config.h"
#include "infrastructure/config/archivos_configuracion_local.h"
#include "infrastructure/security/proteccion_datos.h"
#include "infrastructure/sync/checkpoint_store.h"
#include "infrastructure/sync/pendientes_store.h"
#include "infrastructure/sync/sync_http_client.h"
#include "support/base_temporal.h"
#include "support/ciclo_sync_prueba.h"
#include "support/filas_minimas.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using Json = nlohmann::json;
using pruebas::NubeFalsa;

const char* const CONFIG = "/api/v1/terminal/config";
const char* const VENTAS = "/api/v1/sync/ventas";
const char* const COMPRAS = "/api/v1/sync/compras";
const char* const CAJA = "/api/v1/sync/movimientos-caja";

// Declaration order matters here: caja and ruta_config are initialised from base, so base must
// come before them. The client stays null until SetUp has a server address to give it.
struct CicloSync : ::testing::Test {
    NubeFalsa nube;
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> caja = base.contexto();  // the counter's context
    AppConfig config;
    pruebas::CuentaFija cuenta{NubeFalsa::token("caja-1")};
    std::unique_ptr<SyncHttpClient> cliente;
    ArchivosConfiguracionLocal archivos;
    std::filesystem::path ruta_config = base.carpeta().ruta() / "config.yaml";
    int64_t usuario = 0;

    void SetUp() override {
        // The cloud has to be started before its address is read, and the address must be in
        // config before the client is built from it.
        nube.iniciar();
        config.portal->servidor_url = nube.url();
        cliente = std::make_unique<SyncHttpClient>(config);
        usuario = pruebas::insertar_usuario(*caja);
        caja->commit();
    }

    // Built anew for each cycle, so whatever a test changes in config or cuenta between two cycles
    // reaches the next one.
    pruebas::EntornoCicloSync entorno() {
        return {base.factory(), *cliente, cuenta, config, &archivos, ruta_config, &base.reloj()};
    }
    // Gives true when the steps succeeded, false when one failed, and no value when the cycle did
    // not run at all (sync off or no token). An unreadable answer comes out as an exception
    // instead.
    std::optional<bool> ciclo() { return pruebas::correr_ciclo(entorno()); }

    // Sales are numbered from 1 in a fresh database, and the tests rely on it: after ventas(80)
    // and ventas(450) the ids are 1 to 530. The commit is needed because the cycle works from
    // base.factory(), not from this context.
    void ventas(int n) {
        for (int i = 0; i < n; ++i) pruebas::insertar_venta(*caja, usuario);
        caja->commit();
    }
    void compra() {
        caja->preparar("INSERT INTO proveedores (razon_social, creado_en, actualizado_en) VALUES ('Sur', ?, ?)")
            .vincular_todos(caja->ahora_utc(), caja->ahora_utc())
            .ejecutar();
        // The last id is still the supplier's at this point: it is read while binding, before the
        // purchase's own insert runs.
        caja->preparar(
                "INSERT INTO compras (proveedor_id, nro_comprobante, tipo_comprobante, fecha, total, usuario_id, "
                "estado, creado_en, actualizado_en) VALUES (?, '0001-1', 'factura_a', '2024-03-01', 100, ?, "
                "'borrador', ?, ?)")
            .vincular_todos(caja->ultimo_id(), usuario, caja->ahora_utc(), caja->ahora_utc())
            .ejecutar();
        caja->commit();
    }
    void movimiento_caja() {
        caja->preparar(
                "INSERT INTO cajas (fecha_apertura, usuario_apertura_id, monto_inicial, estado) VALUES (?, ?, 1000, "
                "'abierta')")
            .vincular_todos(caja->ahora_utc(), usuario)
            .ejecutar();
        // As with the purchase, the last id read while binding is that of the row just inserted,
        // here the open cash register.
        caja->preparar(
                "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id) VALUES (?, "
                "'ingreso', 'Venta', 100, ?, ?)")
            .vincular_todos(caja->ultimo_id(), caja->ahora_utc(), usuario)
            .ejecutar();
        caja->commit();
    }
    void marcar(int64_t id) {
        pendientes_store::marcar(*caja, "ventas", id);
        caja->commit();
    }
    std::vector<int64_t> pendientes() { return pendientes_store::listar(*caja, "ventas"); }
    int64_t cursor(const char* entidad) { return checkpoint_store::leer(*caja, entidad); }

    // Reading also forgets, so each call returns only the requests made since the previous one. A
    // call whose result is ignored serves to discard what came before.
    std::vector<std::string> secuencia() {
        std::vector<std::string> r;
        for (const auto& p : nube.servidor.peticiones()) r.push_back(p.metodo + " " + p.ruta);
        nube.servidor.olvidar_peticiones();
        return r;
    }
    // The `id_local` of each sale of each push of sales so far.
    std::vector<std::vector<int64_t>> lotes_de_ventas() {
        // Keeps the ids in the order they have in the request body, so a test can check the order
        // inside a batch as well as its contents.
        std::vector<std::vector<int64_t>> r;
        for (const auto& p : nube.peticiones_a("POST", VENTAS)) {
            r.emplace_back();
            for (const auto& v : Json::parse(p.cuerpo)) r.back().push_back(v.at("id_local").get<int64_t>());
        }
        return r;
    }
};

// Both ends are included: rango(51, 80) has 30 ids. It is empty when desde is greater than hasta.
std::vector<int64_t> rango(int64_t desde, int64_t hasta) {
    std::vector<int64_t> r;
    for (int64_t i = desde; i <= hasta; ++i) r.push_back(i);
    return r;
}

TEST_F(CicloSync, UnCicloCompletoRecorreLosPasosEnOrdenYGuardaLaTerminalEnElArchivo) {
    // The padded name and the label "Monotributo" are deliberate: the values stored further down
    // are the trimmed "La Esquina" and "monotributista".
    nube.guionar("GET", CONFIG,
                 {{200, R"({"punto_venta": 3, "deposito_id": 4, "deposito_nombre": "Central",
                           "stock_compartido": false, "es_terminal_base": false, "secuencia_base": null,
                           "empresa": {"nombre_fantasia": " La Esquina ", "razon_social": "Esquina SRL",
                                       "condicion_iva": "Monotributo"}})"}});
    // The commit inside ventas(2) covers this insert too, since both use the same context.
    pruebas::insertar_producto(*caja, "P1");
    ventas(2);
    compra();
    movimiento_caja();

    EXPECT_EQ(ciclo(), true);
    EXPECT_EQ(secuencia(), (std::vector<std::string>{
                               "GET /api/v1/terminal/config", "PATCH /api/v1/sync/empresa",
                               "PUT /api/v1/sync/catalogo", "PUT /api/v1/sync/cajas",
                               "GET /api/v1/terminal/transferencias", "POST /api/v1/sync/ventas",
                               "POST /api/v1/sync/compras", "POST /api/v1/sync/movimientos-caja"}));
    // The company completed from the cloud travels in the same cycle, as the company push's copy.
    EXPECT_EQ(nube.empresa().at("nombre_fantasia"), "La Esquina");
    // Depot 4 and point of sale 3 arrived in the first request of this same cycle, so the
    // catalogue push must read the configuration after that step has updated it.
    EXPECT_EQ(nube.catalogo().at("deposito_id"), 4);
    EXPECT_EQ(nube.catalogo().at("punto_venta"), 3);

    // Loading the file again shows that the values reached the disk; the last comparison then
    // checks that the copy in memory agrees with it.
    const AppConfig guardada = cargar_config(ruta_config, ProteccionDatos::maquina(ruta_config));
    EXPECT_EQ(guardada.terminal->punto_venta_asignado, 3);
    EXPECT_EQ(guardada.terminal->deposito_nombre, "Central");
    EXPECT_EQ(guardada.empresa->punto_venta_default, 3);
    EXPECT_EQ(guardada.empresa->nombre_fantasia, "La Esquina");
    EXPECT_EQ(guardada.empresa->condicion_iva, "monotributista");
    EXPECT_EQ(*config.terminal, *guardada.terminal);

    // Nothing changed: only the terminal configuration and the transfer list are asked for.
    EXPECT_EQ(ciclo(), true);
    EXPECT_EQ(secuencia(),
              (std::vector<std::string>{"GET /api/v1/terminal/config", "GET /api/v1/terminal/transferencias"}));
    EXPECT_EQ(cursor("ventas"), 2);
    EXPECT_EQ(cursor("compras"), 1);
    EXPECT_EQ(cursor("movimientos_caja"), 1);
}

TEST_F(CicloSync, SinSyncOSinTokenNoHaceNada) {
    ventas(1);
    config.sync->habilitado = false;
    EXPECT_EQ(ciclo(), std::nullopt);
    EXPECT_EQ(pruebas::correr_ciclo(entorno(), true), std::nullopt);
    config.sync->habilitado = true;
    cuenta.token.reset();
    EXPECT_EQ(ciclo(), std::nullopt);
    // A sale was waiting, so an empty list shows that these cycles stop before the first request,
    // even the one for the configuration.
    EXPECT_TRUE(secuencia().empty());
    // A terminal that does not share stock has no stock-only cycle.
    cuenta.token = NubeFalsa::token("caja-1");
    EXPECT_EQ(pruebas::correr_ciclo(entorno(), true), std::nullopt);
    EXPECT_TRUE(secuencia().empty());
}

TEST_F(CicloSync, UnLoteLlevaLasAltasYLuegoLaBandejaHastaElTope) {
    ventas(80);
    ASSERT_EQ(ciclo(), true);
    for (int64_t id = 1; id <= 80; ++id) marcar(id);
    ventas(450);
    config.sync->tope_lote = 500;

    // The batch holds 500: the 450 new sales (81 to 530) go first and leave room for 50 marked
    // ones, 1 to 50. The cursor moves to 530 for the new sales, and the marks on 51 to 80 wait for
    // the next cycle.
    ASSERT_EQ(ciclo(), true);
    auto lotes = lotes_de_ventas();
    ASSERT_EQ(lotes.size(), 2u);
    std::vector<int64_t> esperado = rango(81, 530);
    for (int64_t id = 1; id <= 50; ++id) esperado.push_back(id);
    EXPECT_EQ(lotes[1], esperado);
    EXPECT_EQ(cursor("ventas"), 530);
    EXPECT_EQ(pendientes(), rango(51, 80));

    ASSERT_EQ(ciclo(), true);
    lotes = lotes_de_ventas();
    ASSERT_EQ(lotes.size(), 3u);
    EXPECT_EQ(lotes[2], rango(51, 80));
    EXPECT_TRUE(pendientes().empty());

    // A backlog larger than a batch drains one batch per cycle.
    config.sync->tope_lote = 200;
    ventas(450);
    // The 450 new sales are 531 to 980, and with a limit of 200 they leave as 200, 200 and 50, so
    // the third batch is 931 to 980.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ciclo(), true);
    lotes = lotes_de_ventas();
    ASSERT_EQ(lotes.size(), 6u);
    EXPECT_EQ(lotes[3].size(), 200u);
    EXPECT_EQ(lotes[5], rango(931, 980));
    EXPECT_EQ(cursor("ventas"), 980);
}

TEST_F(CicloSync, UnEnvioDeVentasFallidoDejaPasarComprasYCaja) {
    ventas(3);
    compra();
    movimiento_caja();
    marcar(1);
    nube.guionar("POST", VENTAS, {NubeFalsa::error(503, "Mantenimiento")});

    EXPECT_EQ(ciclo(), false);
    EXPECT_EQ(nube.peticiones_a("POST", COMPRAS).size(), 1u);
    EXPECT_EQ(nube.peticiones_a("POST", CAJA).size(), 1u);
    // A refused batch changes neither the cursor nor the outbox, which is what lets the next cycle
    // send the same sales again.
    EXPECT_EQ(cursor("ventas"), 0);
    EXPECT_EQ(pendientes(), (std::vector<int64_t>{1}));
    EXPECT_EQ(cursor("compras"), 1);
    EXPECT_EQ(cursor("movimientos_caja"), 1);

    nube.quitar_guion("POST", VENTAS);
    EXPECT_EQ(ciclo(), true);
    // Sale 1 was both above the cursor and marked. One successful cycle settles both: the cursor
    // reaches 3 and the mark goes. Being a set, this result would not show a sale delivered twice.
    EXPECT_EQ(nube.recibidos("ventas"), (std::set<int64_t>{1, 2, 3}));
    EXPECT_EQ(cursor("ventas"), 3);
    EXPECT_TRUE(pendientes().empty());
}

TEST_F(CicloSync, UnaVentaMarcadaMientrasViajaSuLoteQuedaEnLaBandeja) {
    ventas(3);
    ASSERT_EQ(ciclo(), true);
    marcar(2);
    ventas(1);  // 4, new
    // While the batch of sales is in flight the counter changes sale 2 (re-sent in it) and sale 4
    // (new in it); the cloud takes the batch slowly.
    nube.retener("POST", VENTAS, std::chrono::milliseconds(150));
    nube.durante("POST", VENTAS, [this] {
        auto otra = base.contexto();
        pendientes_store::marcar(*otra, "ventas", 2);
        pendientes_store::marcar(*otra, "ventas", 4);
        otra->commit();
    });
    ASSERT_EQ(ciclo(), true);
    EXPECT_EQ(lotes_de_ventas().back(), (std::vector<int64_t>{4, 2}));
    // Delivering a batch may clear only the marks that existed when it was built. Clearing by id
    // alone would drop the new mark on 2, and the cursor passing 4 would hide that sale's change
    // for good.
    EXPECT_EQ(pendientes(), (std::vector<int64_t>{2, 4}));

    // Without removing the hook, the next cycle would mark 2 and 4 again during its push and the
    // outbox would not end empty.
    nube.durante("POST", VENTAS, nullptr);
    ASSERT_EQ(ciclo(), true);
    EXPECT_EQ(lotes_de_ventas().back(), (std::vector<int64_t>{2, 4}));
    EXPECT_TRUE(pendientes().empty());
}

TEST_F(CicloSync, UnaRespuestaIlegibleTerminaElCicloEnEsePaso) {
    ventas(1);
    nube.guionar("GET", CONFIG, {{200, "esto no es JSON"}});
    // Unlike a 503 on the sales push, which yields false and lets later steps run, this leaves the
    // cycle at once, so the sale is not sent and stays above cursor 0.
    EXPECT_ANY_THROW(ciclo());
    EXPECT_EQ(secuencia(), (std::vector<std::string>{"GET /api/v1/terminal/config"}));
    EXPECT_EQ(cursor("ventas"), 0);
}

TEST_F(CicloSync, ElCatalogoSeEnviaSoloCuandoCambiaSuFirma) {
    const int64_t p = pruebas::insertar_producto(*caja, "P1");
    caja->commit();
    nube.guionar("PUT", "/api/v1/sync/catalogo", {NubeFalsa::error(500, "")});
    EXPECT_EQ(ciclo(), false);
    // A failed push leaves the stored signature at 0, so the catalogue still counts as changed and
    // the next cycle retries it.
    EXPECT_EQ(cursor("catalogo"), 0);
    nube.quitar_guion("PUT", "/api/v1/sync/catalogo");
    EXPECT_EQ(ciclo(), true);
    EXPECT_EQ(ciclo(), true);
    // Three cycles give two requests: the failed one and the one that succeeded. The third cycle
    // finds the same signature and sends nothing.
    EXPECT_EQ(nube.peticiones_a("PUT", "/api/v1/sync/catalogo").size(), 2u);
    caja->preparar("UPDATE productos SET stock_actual = stock_actual - 1 WHERE id = ?").vincular(1, p).ejecutar();
    caja->commit();
    EXPECT_EQ(ciclo(), true);
    ASSERT_EQ(nube.peticiones_a("PUT", "/api/v1/sync/catalogo").size(), 3u);
    EXPECT_EQ(nube.catalogo().at("productos").at(0).at("stock_actual"), -1.0);
}

TEST_F(CicloSync, LasTransferenciasSeInformanUnaVezYLaListaAbreYCierraLasLocales) {
    // Depot 4 is this terminal's own, which decides its role below: origin in transfers 10 and 12,
    // destination in 11.
    nube.guionar("GET", CONFIG, {{200, R"({"punto_venta": 2, "deposito_id": 4, "deposito_nombre": "Central"})"}});
    auto transferencia = [](int64_t id, const char* estado, int64_t origen, int64_t destino) {
        return Json{{"id", id}, {"estado", estado}, {"deposito_origen", {{"id", origen}, {"nombre", "O"}}},
                    {"deposito_destino", {{"id", destino}, {"nombre", "D"}}}, {"nota", nullptr},
                    {"items", Json::array({{{"codigo_interno", "P1"}, {"nombre", "Yerba"}, {"cantidad", 3}}})}};
    };
    nube.agregar_transferencia(transferencia(10, "pendiente_envio", 4, 5));
    nube.agregar_transferencia(transferencia(11, "en_transito", 5, 4));
    nube.agregar_transferencia(transferencia(12, "en_transito", 4, 5));  // another terminal sent it
    // Confirmed here and not reported yet: 10 and 12 sent, 99 (unknown to the cloud) received;
    // 7 still open and no longer listed.
    caja->ejecutar_script(
        "INSERT INTO transferencias_stock (id, portal_id, rol, estado, reportada) VALUES"
        " (1, 10, 'origen', 'enviada', 0), (2, 12, 'origen', 'enviada', 0), (3, 99, 'destino', 'recibida', 0),"
        " (4, 7, 'destino', 'por_recibir', 1);"
        "INSERT INTO transferencias_stock_items (transferencia_id, codigo_interno, cantidad, cantidad_confirmada)"
        " VALUES (1, 'P1', 3, 2.5), (1, 'P2', 1, NULL), (2, 'P1', 1, 1), (3, 'P1', 2, 0);");
    caja->commit();
    // Returns the first column of the first row as text, or "(ninguna)" when there is no row, so a
    // missing row shows up as a plain mismatch.
    auto fila = [&](const std::string& sql) {
        auto s = caja->preparar(sql);
        return s.siguiente() ? s.texto(0) : std::string("(ninguna)");
    };

    // The report for 99 is what fails here. It does not hold back the others: 10 and 12 are
    // settled and the list is still applied.
    EXPECT_EQ(ciclo(), false);
    // The confirmed quantity is reported, not the requested one: 2.5 of the 3 units of P1, and a
    // NULL confirmation for P2 goes out as 0.
    EXPECT_EQ(nube.transferencia(10).at("items_enviados"),
              Json::parse(R"([{"codigo_interno":"P1","cantidad":2.5},{"codigo_interno":"P2","cantidad":0.0}])"));
    EXPECT_EQ(fila("SELECT group_concat(reportada, ',') FROM (SELECT reportada FROM transferencias_stock"
                   " WHERE id <= 3 ORDER BY id)"),
              "1,1,0");  // "otra terminal" counts as reported; the one the cloud does not know stays
    EXPECT_EQ(fila("SELECT rol || ' ' || estado FROM transferencias_stock WHERE portal_id = 11"), "destino por_recibir");
    // Transfer 12 is in the cloud's list and already has a local row, so applying the list must
    // not add a second one.
    EXPECT_EQ(fila("SELECT count(*) FROM transferencias_stock WHERE portal_id = 12"), "1");
    EXPECT_EQ(fila("SELECT estado FROM transferencias_stock WHERE id = 4"), "cancelada");

    // Without a depot the list is not asked for, but what was confirmed here is still reported.
    nube.guionar("GET", CONFIG, {NubeFalsa::error(404, "")});
    // The first cycle left depot 4 in the configuration, so it is blanked by hand; the scripted
    // 404 keeps this cycle from filling it in again.
    config.reemplazar(&AppConfig::terminal, TerminalConfig{});
    secuencia();
    EXPECT_EQ(ciclo(), false);
    const auto pedidas = secuencia();
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "GET /api/v1/terminal/transferencias"), 0);
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "POST /api/v1/terminal/transferencias/99/recibir"), 1);
    // Transfer 10 was marked as reported in the first cycle and is not sent again, while 99 is
    // retried because its mark stayed at 0.
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "POST /api/v1/terminal/transferencias/10/enviar"), 0);
}

}  // namespace
}  // namespace varnel
