#include "services/stock_compartido_sync.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/zona_horaria_local.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/sync/checkpoint_store.h"
#include "infrastructure/sync/sql_stock_compartido_store.h"
#include "infrastructure/sync/sync_http_client.h"
#include "support/base_temporal.h"
#include "support/filas_minimas.h"
#include "support/hijos_interrumpidos.h"
#include "support/log_capturado.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using Json = ISyncClient::Json;
using pruebas::NubeFalsa;
using namespace std::chrono;

constexpr int64_t DEPOSITO = 4;
const char* const SALDO_INICIAL = "/api/v1/sync/stock/saldo-inicial";
const char* const MOVIMIENTOS = "/api/v1/sync/stock/movimientos";
const char* const SALDO = "/api/v1/sync/stock/saldo";

// A sale's stock move, the way the stock service records it: one statement, one movement.
void vender(Contexto& ctx, int64_t usuario, const std::string& codigo, const char* cantidad) {
    int64_t id = 0;
    {  // the read ends before the write starts its transaction
        auto s = ctx.preparar("SELECT id FROM productos WHERE codigo_interno = ?");
        s.vincular(1, codigo);
        EXPECT_TRUE(s.siguiente());
        id = s.entero(0);
    }
    const Decimal q(cantidad);
    const Decimal resultante = *SqlProductoRepository(ctx).mover_stock(id, -q);
    SqlStockMovimientoRepository(ctx).registrar(id, TipoMovimientoStock::VENTA, q, usuario, resultante + q, resultante);
    ctx.commit();
}

// One terminal of the depot: its own data base file and configuration, the real HTTP client.
struct Terminal {
    Terminal(NubeFalsa& nube, const std::string& nombre, int64_t punto_venta, bool es_base = false)
        : ctx(base.contexto()), store(*ctx), uow(*ctx), token(NubeFalsa::token(nombre)) {
        config.portal->servidor_url = nube.url();
        terminal.stock_compartido = true;
        terminal.deposito_id = DEPOSITO;
        terminal.deposito_nombre = "Central";
        terminal.punto_venta_asignado = punto_venta;
        terminal.es_terminal_base = es_base;
        configurar();
        usuario = pruebas::insertar_usuario(*ctx);
        ctx->commit();
    }

    void configurar() { config.reemplazar(&AppConfig::terminal, terminal); }

    bool sincronizar() {
        StockCompartidoSync sync({store, cliente, uow, config, tope, &base.reloj()});
        return sync.sincronizar(token);
    }

    int64_t producto(const std::string& codigo, const char* stock) {
        ctx->preparar("INSERT INTO productos (codigo_interno, nombre, precio_venta, stock_actual) VALUES (?, ?, 100, ?)")
            .vincular_todos(codigo, codigo, Decimal(stock))
            .ejecutar();
        const int64_t id = ctx->ultimo_id();
        ctx->commit();
        return id;
    }

    void vender(const std::string& codigo, const char* cantidad) { varnel::vender(*ctx, usuario, codigo, cantidad); }

    Decimal stock(const std::string& codigo) {
        auto s = ctx->preparar("SELECT stock_actual FROM productos WHERE codigo_interno = ?");
        s.vincular(1, codigo);
        EXPECT_TRUE(s.siguiente()) << codigo;
        return s.decimal(0, 3);
    }

    int64_t cp(const char* clave) { return checkpoint_store::leer(*ctx, clave); }
    void fijar_cp(const char* clave, int64_t valor) {
        checkpoint_store::avanzar(*ctx, clave, valor);
        ctx->commit();
    }
    bool tiene_cp(const char* clave) {
        return pruebas::contar(*ctx, std::string("SELECT COUNT(*) FROM sync_checkpoints WHERE entidad = '") + clave +
                                         "'") == 1;
    }
    int64_t contar(const std::string& sql) { return pruebas::contar(*ctx, sql); }
    int64_t ultimo_id() { return contar("SELECT COALESCE(MAX(id), 0) FROM stock_movimientos"); }

    // The depot's starting balance is there and this terminal knows it.
    void con_base(int64_t secuencia_base) {
        terminal.secuencia_base = secuencia_base;
        configurar();
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlStockCompartidoStore store;
    SqlUnitOfWork uow;
    AppConfig config;
    TerminalConfig terminal;
    SyncHttpClient cliente{config};
    std::string token;
    int tope = 500;
    int64_t usuario = 0;
};

class StockCompartidoSyncTest : public ::testing::Test {
protected:
    StockCompartidoSyncTest() { nube.iniciar(); }

    // A movement of another terminal of the depot.
    int64_t de_otra_caja(const std::string& codigo, double delta, const std::string& fecha = "2024-03-15T08:00:00-03:00") {
        return nube.agregar_movimiento(
            {{"codigo_interno", codigo}, {"delta", delta}, {"tipo", "venta"}, {"fecha", fecha}, {"punto_venta", 9}});
    }

    std::size_t peticiones() { return nube.servidor.peticiones().size(); }

    NubeFalsa nube;
};

TEST_F(StockCompartidoSyncTest, SinCompartirStockNoLlamaYOlvidaLaUnionAnterior) {
    Terminal caja(nube, "caja-1", 2);
    caja.fijar_cp("stock_deposito", DEPOSITO);
    caja.fijar_cp("stock_base", 3);
    const struct {
        const char* nombre;
        std::function<void(TerminalConfig&)> cambiar;
    } casos[] = {
        {"sin compartir", [](TerminalConfig& t) { t.stock_compartido = false; }},
        {"sin depósito", [](TerminalConfig& t) { t.deposito_id.reset(); }},
        {"sin punto de venta asignado", [](TerminalConfig& t) { t.punto_venta_asignado.reset(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        TerminalConfig t = caja.terminal;
        t.secuencia_base = 2;
        c.cambiar(t);
        caja.config.reemplazar(&AppConfig::terminal, t);
        EXPECT_TRUE(caja.sincronizar());
        EXPECT_EQ(peticiones(), 0u);
        EXPECT_EQ(caja.cp("stock_deposito"), 0);
        EXPECT_EQ(caja.cp("stock_base"), 0);
        EXPECT_FALSE(caja.ctx->en_transaccion());
    }
}

TEST_F(StockCompartidoSyncTest, SinSaldoInicialSoloLaTerminalBaseLoSubeYUnaSolaVez) {
    Terminal otra(nube, "caja-2", 3);
    otra.producto("Y1", "4");
    EXPECT_TRUE(otra.sincronizar());
    EXPECT_EQ(peticiones(), 0u);

    Terminal base(nube, "caja-1", 2, true);
    base.producto("Y1", "10.5");
    base.producto("Q1", "-2");
    base.vender("Y1", "0.5");
    EXPECT_TRUE(base.sincronizar());
    const auto subidas = nube.peticiones_a("PUT", SALDO_INICIAL);
    ASSERT_EQ(subidas.size(), 1u);
    EXPECT_EQ(subidas[0].cuerpo,
              R"({"deposito_id":4,"punto_venta":2,"productos":[{"codigo_interno":"Q1","cantidad":-2.0},)"
              R"({"codigo_interno":"Y1","cantidad":10.0}]})");
    EXPECT_EQ(base.cp("stock_mov"), base.ultimo_id());  // the movements so far are inside the balance
    EXPECT_TRUE(base.tiene_cp("stock_restaurada"));
    EXPECT_EQ(nube.saldo("Y1"), Decimal(10));

    // Again before the configuration brings the base sequence: the cloud holds it, nothing stored.
    base.vender("Y1", "1");
    EXPECT_TRUE(base.sincronizar());
    EXPECT_EQ(nube.peticiones_a("PUT", SALDO_INICIAL).size(), 2u);
    EXPECT_EQ(base.cp("stock_mov"), base.ultimo_id() - 1);
    EXPECT_TRUE(nube.movimientos().empty());
}

TEST_F(StockCompartidoSyncTest, LaTerminalBaseSinProductosIgualGuardaSuCursor) {
    Terminal base(nube, "caja-1", 2, true);
    EXPECT_TRUE(base.sincronizar());
    EXPECT_EQ(nube.peticiones_a("PUT", SALDO_INICIAL).size(), 1u);
    EXPECT_TRUE(base.tiene_cp("stock_mov"));
    EXPECT_EQ(nube.secuencia_base(), 0);
}

TEST_F(StockCompartidoSyncTest, AlSumarseAdoptaElSaldoDelDepositoMasLoQueVendioDespues) {
    const struct {
        const char* nombre;
        bool es_base, restaurada;
        const char* y1;  // stock after joining
        bool sube;       // its pending sale goes up (and comes back as sequence 2, not applied)
    } casos[] = {
        // Adopts the balance: the sale made before joining is left out of the upload.
        {"otra terminal", false, false, "17", false},
        {"base restaurada", true, true, "17", false},
        // The base keeps its movements after its starting balance: the second sale is pending.
        {"base", true, false, "16", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        NubeFalsa deposito;
        deposito.iniciar();
        deposito.fijar_saldo({{"Y1", Decimal(20)}, {"Q1", Decimal(7)}, {"X9", Decimal(1)}});
        deposito.agregar_movimiento({{"codigo_interno", "Y1"}, {"delta", -3}, {"tipo", "venta"},
                                 {"fecha", "2024-03-15T10:00:00Z"}, {"terminal_origen", "Caja 3"}});
        Terminal caja(deposito, "caja-1", 2, c.es_base);
        caja.producto("Y1", "10");
        caja.producto("Q1", "5.5");
        caja.producto("Z1", "8");  // not in the depot's balance: keeps its stock
        caja.vender("Y1", "1");
        caja.fijar_cp("stock_mov", caja.ultimo_id());
        caja.vender("Y1", "1");
        caja.fijar_cp("stock_restaurada", c.restaurada ? 1 : 0);
        caja.con_base(0);
        pruebas::LogCapturado log;

        EXPECT_TRUE(caja.sincronizar());
        EXPECT_EQ(caja.stock("Y1"), Decimal(c.y1));
        EXPECT_EQ(caja.stock("Q1"), Decimal(7));
        EXPECT_EQ(caja.stock("Z1"), Decimal(8));
        EXPECT_EQ(caja.cp("stock_deposito"), DEPOSITO);
        EXPECT_EQ(caja.cp("stock_base"), 1);
        EXPECT_EQ(caja.cp("stock_remoto"), c.sube ? 2 : 1);
        EXPECT_EQ(caja.cp("stock_restaurada"), 0);
        EXPECT_EQ(caja.contar("SELECT COUNT(*) FROM stock_movimientos WHERE motivo = 'Alta en depósito compartido' "
                              "AND origen = 'conciliacion'"),
                  2);
        const auto lineas = log.lineas();
        EXPECT_NE(std::find(lineas.begin(), lineas.end(),
                            "info Stock compartido: terminal sumada al depósito Central (1 productos del saldo no "
                            "existen acá)"),
                  lineas.end());
        // The base uploads its pending sale; the others have nothing to upload.
        EXPECT_EQ(deposito.peticiones_a("POST", MOVIMIENTOS).size(), c.sube ? 1u : 0u);
        EXPECT_EQ(deposito.saldo("Y1"), Decimal(c.y1));
        // The first exchange reconciles, and finds nothing to correct.
        EXPECT_NE(caja.cp("stock_conciliado_en"), 0);
        EXPECT_EQ(caja.cp("stock_corregidos"), 0);
    }
}

TEST_F(StockCompartidoSyncTest, SubeLosMovimientosDeAcaEnLotesYPasaPorAltoLosDeOtrasCajas) {
    nube.fijar_saldo({{"Y1", Decimal(10)}});
    Terminal caja(nube, "caja-1", 2);
    caja.producto("Y1", "0");
    caja.con_base(0);
    caja.tope = 2;
    ASSERT_TRUE(caja.sincronizar());
    EXPECT_EQ(caja.stock("Y1"), Decimal(10));

    caja.vender("Y1", "1");
    caja.vender("Y1", "1");
    de_otra_caja("Y1", -2);
    ASSERT_TRUE(caja.sincronizar());  // uploads two, downloads one
    caja.vender("Y1", "0.5");
    caja.vender("Y1", "0.5");
    caja.vender("Y1", "0.5");
    const int64_t ultimo_local = caja.ultimo_id();
    ASSERT_TRUE(caja.sincronizar());

    const auto subidas = nube.peticiones_a("POST", MOVIMIENTOS);
    ASSERT_EQ(subidas.size(), 3u);  // 2, then 2 and 1
    const Json cuerpo = Json::parse(subidas[1].cuerpo);
    std::vector<std::string> claves;
    for (const auto& [k, v] : cuerpo.items()) claves.push_back(k);
    EXPECT_EQ(claves, (std::vector<std::string>{"deposito_id", "punto_venta", "movimientos"}));
    EXPECT_EQ(cuerpo["movimientos"].size(), 2u);
    EXPECT_EQ(Json::parse(subidas[2].cuerpo)["movimientos"].size(), 1u);
    EXPECT_EQ(caja.cp("stock_mov"), ultimo_local);
    EXPECT_EQ(caja.stock("Y1"), Decimal("4.5"));
    EXPECT_EQ(nube.saldo("Y1"), Decimal("4.5"));

    // Nothing new: no upload.
    ASSERT_TRUE(caja.sincronizar());
    EXPECT_EQ(nube.peticiones_a("POST", MOVIMIENTOS).size(), 3u);
}

TEST_F(StockCompartidoSyncTest, BajaPaginaTrasPaginaYUnaQueNoAvanzaTerminaComoFalla) {
    nube.fijar_saldo({{"Y1", Decimal(10)}});
    Terminal caja(nube, "caja-1", 2);
    caja.producto("Y1", "10");
    caja.con_base(0);
    caja.tope = 2;
    ASSERT_TRUE(caja.sincronizar());
    for (int i = 0; i < 5; ++i) de_otra_caja("Y1", -1);
    nube.servidor.olvidar_peticiones();
    ASSERT_TRUE(caja.sincronizar());
    EXPECT_EQ(nube.peticiones_a("GET", MOVIMIENTOS).size(), 3u);
    EXPECT_EQ(caja.stock("Y1"), Decimal(5));
    EXPECT_EQ(caja.cp("stock_remoto"), 5);
    EXPECT_EQ(caja.contar("SELECT COUNT(*) FROM stock_movimientos WHERE origen = 'remoto' AND terminal_origen = "
                          "'Caja PV 9' AND fecha = '2024-03-15 11:00:00.000000'"),
              5);

    // More announced from the same place: the exchange fails instead of asking forever.
    de_otra_caja("Y1", -1);
    nube.guionar("GET", MOVIMIENTOS,
                 {{200, R"({"movimientos":[{"secuencia":6,"codigo_interno":"Y1","delta":-1,"tipo":"venta",)"
                        R"("fecha":"2024-03-15T11:00:00"}],"hasta":5,"hay_mas":true})"}});
    pruebas::LogCapturado log;
    EXPECT_FALSE(caja.sincronizar());
    EXPECT_EQ(nube.peticiones_a("GET", MOVIMIENTOS).size(), 4u);
    EXPECT_EQ(log.lineas().back(),
              "warning Stock compartido pendiente: El portal anunció más movimientos de stock sin avanzar desde la "
              "secuencia 5.");
    EXPECT_EQ(caja.stock("Y1"), Decimal(4));  // what the page brought stays, once
    nube.quitar_guion("GET", MOVIMIENTOS);
    EXPECT_TRUE(caja.sincronizar());
    EXPECT_EQ(caja.stock("Y1"), Decimal(4));
    EXPECT_EQ(caja.cp("stock_remoto"), 6);
}

TEST_F(StockCompartidoSyncTest, UnaFallaAMitadDeLaBajadaConservaLasPaginasYaAplicadas) {
    nube.fijar_saldo({{"Y1", Decimal(10)}});
    Terminal caja(nube, "caja-1", 2);
    caja.producto("Y1", "10");
    caja.con_base(0);
    ASSERT_TRUE(caja.sincronizar());
    const std::string pagina =
        R"({"movimientos":[{"secuencia":1,"codigo_interno":"Y1","delta":-1,"tipo":"venta","fecha":"2024-03-15T11:00:00Z"},)"
        R"({"secuencia":2,"codigo_interno":"NUEVO","delta":4,"tipo":"compra","fecha":"2024-03-15T11:00:00Z"}],)"
        R"("hasta":2,"hay_mas":true})";

    // The cloud fails on the second page: the first one stays applied, the cursor at its end.
    nube.guionar("GET", MOVIMIENTOS, {{200, pagina}, NubeFalsa::error(500, "Error interno")});
    EXPECT_FALSE(caja.sincronizar());
    EXPECT_EQ(caja.cp("stock_remoto"), 2);
    EXPECT_EQ(caja.stock("Y1"), Decimal(9));
    EXPECT_EQ(caja.contar("SELECT COUNT(*) FROM stock_remoto_pendiente"), 1);

    // A date that cannot be read ends the cycle as a general failure; the page before it stays.
    nube.guionar("GET", MOVIMIENTOS,
                 {{200, R"({"movimientos":[{"secuencia":3,"codigo_interno":"Y1","delta":-1,"tipo":"venta",)"
                        R"("fecha":"2024-03-15T11:00:00Z"}],"hasta":3,"hay_mas":true})"},
                  {200, R"({"movimientos":[{"secuencia":4,"codigo_interno":"Y1","delta":-1,"tipo":"venta",)"
                        R"("fecha":"15/03/2024"}],"hasta":4,"hay_mas":false})"}});
    EXPECT_THROW(caja.sincronizar(), RespuestaSyncInvalidaError);
    EXPECT_FALSE(caja.ctx->en_transaccion());
    EXPECT_EQ(caja.cp("stock_remoto"), 3);
    EXPECT_EQ(caja.stock("Y1"), Decimal(8));

    // A member missing from the page, likewise.
    nube.guionar("GET", MOVIMIENTOS, {{200, R"({"movimientos":[],"hay_mas":false})"}});
    EXPECT_THROW(caja.sincronizar(), RespuestaSyncInvalidaError);

    // The product created later receives the parked movement at the next good cycle.
    nube.guionar("GET", MOVIMIENTOS, {{200, R"({"movimientos":[],"hasta":4,"hay_mas":false})"}});
    caja.producto("NUEVO", "0");
    pruebas::LogCapturado log;
    EXPECT_TRUE(caja.sincronizar());
    EXPECT_EQ(caja.stock("NUEVO"), Decimal(4));
    EXPECT_EQ(log.lineas().back(), "info Stock compartido: 1 movimiento(s) pendiente(s) aplicados");
}

TEST_F(StockCompartidoSyncTest, ConciliaCadaHoraOTrasUnHuecoYSoloConElSaldoAlDia) {
    nube.fijar_saldo({{"Y1", Decimal(10)}, {"Q1", Decimal(3)}});
    Terminal caja(nube, "caja-1", 2);
    caja.producto("Y1", "10");
    caja.producto("Q1", "3");
    caja.con_base(0);
    ASSERT_TRUE(caja.sincronizar());
    const int64_t conciliada = caja.cp("stock_conciliado_en");
    EXPECT_EQ(conciliada, caja.cp("stock_ok_en"));

    // The local stock drifted (written behind the log's back); a sale is not yet uploaded when the
    // balance is compared, and counts as made here.
    caja.ctx->preparar("UPDATE productos SET stock_actual = 12 WHERE codigo_interno = 'Y1'").ejecutar();
    caja.ctx->commit();
    caja.base.reloj().avanzar(minutes(20));
    ASSERT_TRUE(caja.sincronizar());
    EXPECT_EQ(caja.cp("stock_conciliado_en"), conciliada);  // neither an hour nor a gap
    EXPECT_EQ(caja.stock("Y1"), Decimal(12));

    caja.base.reloj().avanzar(minutes(31));  // a gap of more than 1800 s since the last exchange
    caja.vender("Q1", "1");
    pruebas::LogCapturado log;
    ASSERT_TRUE(caja.sincronizar());
    EXPECT_GT(caja.cp("stock_conciliado_en"), conciliada);
    EXPECT_EQ(caja.stock("Y1"), Decimal(10));
    EXPECT_EQ(caja.stock("Q1"), Decimal(2));
    EXPECT_EQ(caja.cp("stock_corregidos"), 1);
    EXPECT_EQ(log.lineas().back(), "warning Stock compartido: la conciliación corrigió 1 producto(s): Y1: 12 → 10");

    // A balance behind the cursor the download reached is not compared that time.
    caja.ctx->preparar("UPDATE productos SET stock_actual = 50 WHERE codigo_interno = 'Y1'").ejecutar();
    caja.ctx->commit();
    de_otra_caja("Y1", -1);
    nube.guionar("GET", SALDO, {{200, R"({"secuencia":0,"productos":[{"codigo_interno":"Y1","cantidad":10}]})"}});
    caja.base.reloj().avanzar(hours(2));
    const int64_t antes = caja.cp("stock_conciliado_en");
    ASSERT_TRUE(caja.sincronizar());
    EXPECT_EQ(caja.cp("stock_conciliado_en"), antes);
    EXPECT_EQ(caja.stock("Y1"), Decimal(49));
}

// Buenos Aires: three hours behind UTC, no daylight saving time.
struct ZonaMenosTres : IZonaHoraria {
    FechaHoraLocal a_local(InstanteUtc m) const override { return FechaHoraLocal((m - hours(3)).time_since_epoch()); }
    InstanteUtc a_utc(FechaHoraLocal m) const override { return InstanteUtc(m.time_since_epoch()) + hours(3); }
};

TEST_F(StockCompartidoSyncTest, ElEstadoDeLaPantallaDeStockSigueALaTerminalYSusIntercambios) {
    const ZonaMenosTres zona;
    Terminal caja(nube, "caja-1", 2);
    caja.producto("Y1", "10");
    const auto estado = [&] { return leer_estado(caja.store, caja.config, zona, caja.base.reloj().ahora_utc()); };

    TerminalConfig sin_compartir = caja.terminal;
    sin_compartir.stock_compartido = false;
    caja.config.reemplazar(&AppConfig::terminal, sin_compartir);
    EXPECT_FALSE(estado());
    TerminalConfig sin_deposito = caja.terminal;
    sin_deposito.deposito_id.reset();
    caja.config.reemplazar(&AppConfig::terminal, sin_deposito);
    EXPECT_FALSE(estado());

    // Before any exchange: late, never updated, not joined; the id stands for a depot without name.
    TerminalConfig sin_nombre = caja.terminal;
    sin_nombre.deposito_nombre = "";
    caja.config.reemplazar(&AppConfig::terminal, sin_nombre);
    auto e = estado();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->deposito, "4");
    EXPECT_FALSE(e->unida);
    EXPECT_TRUE(e->atrasado);
    EXPECT_FALSE(e->actualizado_en);
    EXPECT_FALSE(e->conciliado_en);

    nube.fijar_saldo({{"Y1", Decimal(8)}});
    caja.con_base(0);
    ASSERT_TRUE(caja.sincronizar());
    caja.ctx->preparar("UPDATE productos SET stock_actual = 1 WHERE codigo_interno = 'Y1'").ejecutar();
    caja.ctx->commit();
    de_otra_caja("NUEVO", 3);
    caja.base.reloj().avanzar(hours(2));
    ASSERT_TRUE(caja.sincronizar());
    e = estado();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->deposito, "Central");
    EXPECT_TRUE(e->unida);
    EXPECT_FALSE(e->atrasado);
    const FechaHoraLocal local = FechaHoraLocal(sys_days{2024y / March / 15}.time_since_epoch()) + hours(11);
    EXPECT_EQ(e->actualizado_en, local);  // 14:00 UTC
    EXPECT_EQ(e->conciliado_en, local);
    EXPECT_EQ(e->pendientes, 1);
    EXPECT_EQ(e->corregidos, 1);

    caja.base.reloj().avanzar(seconds(600));
    EXPECT_FALSE(estado()->atrasado);
    caja.base.reloj().avanzar(seconds(1));
    EXPECT_TRUE(estado()->atrasado);
    caja.con_base(5);  // the depot started again from another balance
    EXPECT_FALSE(estado()->unida);
}

TEST_F(StockCompartidoSyncTest, DosTerminalesQueVendenALaVezTerminanConElSaldoDelDeposito) {
    const std::vector<std::string> codigos = {"A", "B", "C", "D"};
    Terminal a(nube, "caja-1", 1, true);
    Terminal b(nube, "caja-2", 2);
    for (const auto& c : codigos) {
        a.producto(c, "100");
        b.producto(c, "3");  // replaced by the depot's balance when it joins
    }
    ASSERT_TRUE(a.sincronizar());  // the base's starting balance
    ASSERT_TRUE(nube.secuencia_base());
    a.con_base(*nube.secuencia_base());
    b.con_base(*nube.secuencia_base());
    // Both join before selling: a base that joined after the other had uploaded would take those
    // movements in as part of the balance, not one by one.
    ASSERT_TRUE(a.sincronizar());
    ASSERT_TRUE(b.sincronizar());  // what it sells from now on counts
    EXPECT_EQ(b.stock("A"), Decimal(100));
    const auto correcciones = [](Terminal& t) {
        return t.contar("SELECT COUNT(*) FROM stock_movimientos WHERE origen = 'conciliacion'");
    };
    const int64_t al_unirse[] = {correcciones(a), correcciones(b)};
    a.tope = b.tope = 7;

    // Each terminal sells on one context while its sync worker runs cycles on another, with the
    // clock an hour ahead each time so that every cycle also reconciles.
    constexpr int VENTAS = 40;
    std::atomic<int> vendiendo{2};
    std::atomic<bool> fallo{false};
    auto caja = [&](Terminal& t, unsigned semilla) {
        return std::thread([&, semilla] {
            std::thread worker([&] {
                try {
                    while (vendiendo.load() > 0) {
                        auto ctx = t.base.contexto();
                        SqlStockCompartidoStore store(*ctx);
                        SqlUnitOfWork uow(*ctx);
                        StockCompartidoSync({store, t.cliente, uow, t.config, t.tope, &t.base.reloj()})
                            .sincronizar(t.token);
                        t.base.reloj().avanzar(seconds(3601));
                    }
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                    fallo = true;
                }
            });
            try {
                std::mt19937 azar(semilla);
                auto ctx = t.base.contexto();
                for (int i = 0; i < VENTAS; ++i) {
                    vender(*ctx, t.usuario, codigos[azar() % codigos.size()], i % 3 == 0 ? "0.5" : "1");
                    std::this_thread::sleep_for(milliseconds(azar() % 15));
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                fallo = true;
            }
            --vendiendo;
            worker.join();
        });
    };
    std::thread ta = caja(a, 1), tb = caja(b, 2);
    ta.join();
    tb.join();
    ASSERT_FALSE(fallo);

    // Two more rounds bring each one the other's last uploads.
    for (int ronda = 0; ronda < 2; ++ronda) {
        ASSERT_TRUE(a.sincronizar());
        ASSERT_TRUE(b.sincronizar());
    }
    const Decimal vendido_por_caja = Decimal(VENTAS / 3 + 1) * Decimal("0.5") + Decimal(VENTAS - VENTAS / 3 - 1);
    Decimal total(0);
    for (const auto& c : codigos) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(nube.saldo(c));
        EXPECT_EQ(a.stock(c), *nube.saldo(c));
        EXPECT_EQ(b.stock(c), *nube.saldo(c));
        total += Decimal(100) - *nube.saldo(c);
    }
    EXPECT_EQ(total, vendido_por_caja + vendido_por_caja);
    // Every movement made at a terminal reached the depot once and the other terminal one by
    // one, and nothing had to be corrected after joining.
    EXPECT_EQ(static_cast<int64_t>(nube.movimientos().size()), 2 * VENTAS);
    for (int i = 0; i < 2; ++i) {
        Terminal& t = i == 0 ? a : b;
        EXPECT_EQ(correcciones(t), al_unirse[i]);
        EXPECT_EQ(t.contar("SELECT COUNT(*) FROM stock_movimientos WHERE origen = 'remoto'"), VENTAS);
    }
}

TEST_F(StockCompartidoSyncTest, MatarElProcesoAMitadDeUnIntercambioNoPierdeNiDuplicaNada) {
    const std::vector<std::string> codigos = {"A", "B", "C"};
    nube.fijar_saldo({{"A", Decimal(100)}, {"B", Decimal(100)}, {"C", Decimal(100)}});
    Terminal caja(nube, "caja-1", 2);
    for (const auto& c : codigos) caja.producto(c, "0");
    caja.con_base(0);
    caja.tope = 3;
    ASSERT_TRUE(caja.sincronizar());
    const int64_t unida_en = caja.ultimo_id();
    // Answers held after the cloud took the request, so that kills land inside exchanges too.
    nube.retener("POST", MOVIMIENTOS, milliseconds(60));
    nube.retener("GET", MOVIMIENTOS, milliseconds(40));
    nube.retener("GET", SALDO, milliseconds(30));

    std::mt19937 azar(7);
    std::map<std::string, Decimal> esperado = {{"A", Decimal(100)}, {"B", Decimal(100)}, {"C", Decimal(100)}};
    int remotos = 0;
    const auto mover = [&](const std::string& codigo, const Decimal& delta) { esperado[codigo] += delta; };
    for (int ronda = 0; ronda < 12; ++ronda) {
        // Its clock starts past every cycle of the rounds before.
        const std::vector<std::string> argumentos = {
            VARNEL_HIJO_STOCK, caja.base.ruta(), nube.url(), caja.token, "2", "0", "0", "3",
            std::to_string(floor<seconds>(caja.base.reloj().ahora_utc()).time_since_epoch().count() +
                           3601 * 100 * (ronda + 1))};
        // While the child exchanges, this terminal keeps selling (some old rows without uuid) and
        // the other terminals keep moving the depot.
        pruebas::ejecutar_y_matar(argumentos, [&] {
            const auto hasta = steady_clock::now() + milliseconds(80 + azar() % 400);
            while (steady_clock::now() < hasta) {
                const std::string codigo = codigos[azar() % codigos.size()];
                caja.vender(codigo, "1");
                mover(codigo, Decimal(-1));
                if (azar() % 3 == 0) {
                    caja.ctx->preparar("UPDATE stock_movimientos SET uuid = NULL WHERE id = ?").vincular(1, caja.ultimo_id()).ejecutar();
                    caja.ctx->commit();
                }
                if (azar() % 2 == 0) {
                    const std::string otro = codigos[azar() % codigos.size()];
                    de_otra_caja(otro, -2);
                    mover(otro, Decimal(-2));
                    ++remotos;
                }
                std::this_thread::sleep_for(milliseconds(azar() % 30));
            }
        });
        if (HasFatalFailure()) return;
    }

    // The killed processes did exchange: batches went up, some of them again after a kill that
    // came between the cloud taking a batch and the cursor being stored.
    std::map<std::string, int> enviados;
    for (const auto& p : nube.peticiones_a("POST", MOVIMIENTOS)) {
        const Json cuerpo = Json::parse(p.cuerpo);
        for (const auto& m : cuerpo.at("movimientos")) ++enviados[m.at("uuid").get<std::string>()];
    }
    EXPECT_FALSE(enviados.empty());
    EXPECT_TRUE(std::any_of(enviados.begin(), enviados.end(), [](const auto& e) { return e.second > 1; }));
    nube.retener("POST", MOVIMIENTOS, milliseconds(0));
    nube.retener("GET", MOVIMIENTOS, milliseconds(0));
    nube.retener("GET", SALDO, milliseconds(0));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(caja.sincronizar());

    // Every local movement is in the depot's log once (by its uuid), and nothing else of this one.
    std::set<std::string> locales;
    {
        auto s = caja.ctx->preparar("SELECT uuid FROM stock_movimientos WHERE origen = 'local' AND id > ?");
        s.vincular(1, unida_en);
        while (s.siguiente()) locales.insert(s.texto(0));
    }
    std::multiset<std::string> subidos;
    for (const auto& m : nube.movimientos())
        if (m.contains("uuid")) subidos.insert(m["uuid"].get<std::string>());
    EXPECT_EQ(std::set<std::string>(subidos.begin(), subidos.end()), locales);
    EXPECT_EQ(subidos.size(), locales.size());
    // Every movement of the other terminals was applied once.
    EXPECT_EQ(caja.contar("SELECT COUNT(DISTINCT remoto_secuencia) FROM stock_movimientos WHERE origen = 'remoto'"),
              remotos);
    EXPECT_EQ(caja.contar("SELECT COUNT(*) FROM stock_movimientos WHERE origen = 'remoto'"), remotos);
    for (const auto& c : codigos) {
        SCOPED_TRACE(c);
        EXPECT_EQ(caja.stock(c), esperado[c]);
        EXPECT_EQ(nube.saldo(c), esperado[c]);
    }
    EXPECT_EQ(caja.contar("SELECT COUNT(*) FROM stock_movimientos WHERE motivo = 'Conciliación con el depósito'"), 0);
}

}  // namespace
}  // namespace varnel
