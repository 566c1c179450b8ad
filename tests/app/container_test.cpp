/*
 * Builds real containers over freshly migrated data bases and checks what the configuration makes
 * them hold. The tests look behind the interface pointers with dynamic_cast, where null means that
 * another class was chosen. Hardware, Mercado Pago and portal settings go in before the container
 * is built, since the class is picked then; the invoicing clients and the waiter server are tried
 * with a section replaced afterwards through reemplazar. The temporary folder is declared ahead of
 * the container, so it outlives it. Closing the container ends its sessions and stops the waiter
 * server.
 */
#include "container.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "api/servidor_comanda.h"
#include "services/catalogo_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "services/compra_service.h"
#include "services/stock_service.h"
#include "services/configuracion_service.h"
#include "services/comandera_service.h"
#include "services/motor_comandas_service.h"
#include "services/mozo_service.h"
#include "services/mozo_sesion_service.h"

#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/arca/arca_wsfev1_client.h"
#include "infrastructure/hardware/cajon_monedero_impresora.h"
#include "infrastructure/hardware/escpos_comandera_impresora.h"
#include "infrastructure/hardware/lector_hid.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/hardware/null_balanza.h"
#include "infrastructure/hardware/null_cajon_monedero.h"
#include "infrastructure/hardware/null_comandera_impresora.h"
#include "infrastructure/hardware/null_impresora.h"
#include "infrastructure/hardware/serial_balanza_toledo.h"
#include "infrastructure/mercado_pago/mercado_pago_deshabilitado.h"
#include "infrastructure/arca/arca_segun_config.h"
#include "infrastructure/arca/clientes_arca_segun_config.h"
#include "infrastructure/padron/arca_padron_client.h"
#include "infrastructure/mercado_pago/mercado_pago_http_client.h"
#include "infrastructure/padron/fake_padron_client.h"
#include "infrastructure/padron/padron_segun_config.h"
#include "infrastructure/sync/sync_http_client.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arranque.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "services/mercado_pago_service.h"
#include "base_migrada.h"
#include "services/arqueo_service.h"
#include "services/caja_service.h"
#include "services/importador_productos_service.h"
#include "infrastructure/importacion/excel_productos_reader.h"
#include "infrastructure/config/archivo_config.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/usuario_de_rol.h"

namespace varnel {
namespace {

TEST(Container, SeConstruyeSobreUnaBaseMigradaYCerrarDosVecesNoHaceNada) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());

    Container c(config, carpeta / "config.yaml");
    ASSERT_TRUE(c.session);
    // The one open context belongs to the container's own session; the same count must fall to 0
    // after cerrar().
    EXPECT_EQ(c.engine->contextos_abiertos(), 1);
    EXPECT_TRUE(c.usuario_repo->listar_activos().empty());
    // Seeded at construction, and only once.
    EXPECT_EQ(c.rol_repo->listar().size(), 3u);
    EXPECT_EQ(c.forma_pago_repo->listar().size(), 6u);
    EXPECT_EQ(c.denominacion_repo->listar_activas().size(), 14u);
    {
        // Built while the first container is still open and on the same data base. Seeding that
        // inserted without looking would leave 6 roles and 12 payment forms here instead of 3 and
        // 6.
        Container otra(config, carpeta / "config.yaml");
        EXPECT_EQ(otra.rol_repo->listar().size(), 3u);
        EXPECT_EQ(otra.forma_pago_repo->listar().size(), 6u);
    }
    // The cash services work on the seeded data base.
    EXPECT_FALSE(c.caja_service->obtener_caja_abierta().has_value());
    // Shorter than the repository's list above: 14 denominations are active, but this list leaves
    // four of them out.
    EXPECT_EQ(c.arqueo_service->listar_billetes_activos().size(), 10u);
    EXPECT_FALSE(c.cuenta_portal->token_actual());
    // The catalogue services run on the same context.
    EXPECT_EQ(c.producto_service->proximo_codigo(), "1");
    EXPECT_TRUE(c.catalogo_service->listar_comanderas_activas().empty());
    ASSERT_TRUE(c.stock_service);
    ASSERT_TRUE(c.importador_productos_service);
    // The member is an interface pointer, so a non-null cast is what proves the concrete class; a
    // plain null check would accept any reader.
    EXPECT_NE(dynamic_cast<ExcelProductosReader*>(c.productos_excel_reader.get()), nullptr);
    EXPECT_EQ(c.proveedor_service->proximo_codigo(), "1");
    ASSERT_TRUE(c.compra_service);
    // By default the ticket and kitchen printers and the drawer through the printer are enabled,
    // the scale is not; the reader is always the keyboard-mode one.
    EXPECT_NE(dynamic_cast<EscposImpresora*>(c.impresora.get()), nullptr);
    EXPECT_NE(dynamic_cast<EscposComanderaImpresora*>(c.impresora_comandera.get()), nullptr);
    EXPECT_NE(dynamic_cast<NullBalanza*>(c.balanza.get()), nullptr);
    EXPECT_NE(dynamic_cast<LectorHid*>(c.lector_codigo_barras.get()), nullptr);
    EXPECT_NE(dynamic_cast<CajonMonederoImpresora*>(c.cajon_monedero.get()), nullptr);
    // ARCA and the registry are held through facades that look at the configuration, not through a
    // fixed client. Mercado Pago, two lines below, is a concrete class settled at construction.
    EXPECT_NE(dynamic_cast<ArcaSegunConfig*>(c.arca_client.get()), nullptr);
    EXPECT_NE(dynamic_cast<PadronSegunConfig*>(c.padron_client.get()), nullptr);
    EXPECT_NE(dynamic_cast<MercadoPagoDeshabilitado*>(c.mercado_pago_client.get()), nullptr);
    ASSERT_TRUE(c.mercado_pago_service);

    c.cerrar();
    EXPECT_TRUE(c.cerrado());
    // The engine and the session factory outlive cerrar(), so they can still be asked: no context
    // remains, and the factory throws instead of opening a new one on a closed container.
    EXPECT_EQ(c.engine->contextos_abiertos(), 0);
    EXPECT_THROW(c.session_factory->crear(), std::exception);
    EXPECT_NO_THROW(c.cerrar());
}

TEST(Container, LasComandasLasComanderasYLosMozosTrabajanSobreLaBaseYLosCodigosTienenSuPropioCosto) {
    pruebas::CarpetaTemporal carpeta;
    Container c(pruebas::config_con_base_migrada(carpeta.ruta()), carpeta / "config.yaml");
    const Usuario admin = pruebas::usuario_de_rol(*c.session, *c.usuario_repo, "admin", "Administrador");

    const Mozo ana = c.mozo_service->crear(admin, "Ana", "4321");
    // The hash string carries its own cost: 2048 KiB of memory, two passes and one lane. Only this
    // prefix is compared, because the salt and digest that follow differ from one run to the next.
    // Changing the cost of waiter codes breaks this line.
    EXPECT_NE(ana.codigo_hash.find("$argon2id$v=19$m=2048,t=2,p=1$"), std::string::npos);
    // The sign-in finds her through the waiter repository, with the same verifier.
    EXPECT_EQ(c.mozo_sesion_service->ingresar("4321", "Tel").mozo.id, ana.id);
    EXPECT_EQ(c.comandera_service->proximo_codigo(admin), "1");
    EXPECT_EQ(c.motor_comandas_service->contar_pendientes(1), 0);
    EXPECT_TRUE(c.motor_comandas_service->mesas_con_pendientes().empty());
}

TEST(Container, MercadoPagoHabilitadoEsElClienteRestSobreLaSeccionDelInicio) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());
    MercadoPagoConfig mp;
    mp.habilitada = true;
    mp.access_token = "APP_USR-1";
    mp.alias_cvu = "negocio.mp";
    config->reemplazar(&AppConfig::mercado_pago, mp);
    // Taken after the replacement and before the container exists, so the pointer comparisons
    // below show that the client and the service share this very section and not a copy with equal
    // values.
    const auto seccion = config->seccion(&AppConfig::mercado_pago);

    Container c(config, carpeta / "config.yaml");
    // Enabling the section is enough to get the REST client in place of MercadoPagoDeshabilitado,
    // which the default configuration gives.
    auto* rest = dynamic_cast<MercadoPagoHttpClient*>(c.mercado_pago_client.get());
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->config().get(), seccion.get());
    EXPECT_EQ(rest->url_base(), "https://api.mercadopago.com");
    EXPECT_EQ(&c.mercado_pago_service->config(), seccion.get());

    // A saved change replaces the section; the client and the service keep the old one.
    mp.alias_cvu = "otro.alias";
    config->reemplazar(&AppConfig::mercado_pago, mp);
    // `seccion` still names the section from before the change, so an equal pointer means the
    // client was not moved to the new one. The alias check below shows the same for the service by
    // value.
    EXPECT_EQ(rest->config().get(), seccion.get());
    EXPECT_EQ(c.mercado_pago_service->config().alias_cvu, "negocio.mp");
}

TEST(Container, ConLaImpresoraDeshabilitadaUsaLasNulas) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());
    // Written straight into the section before the container is built, because the printer class
    // is chosen during construction.
    config->hardware->impresora.habilitada = false;

    Container c(config, carpeta / "config.yaml");
    EXPECT_NE(dynamic_cast<NullImpresora*>(c.impresora.get()), nullptr);
    // Not implied by the check above: it also rules out a null printer that derives from the real
    // one.
    EXPECT_EQ(dynamic_cast<EscposImpresora*>(c.impresora.get()), nullptr);
    // One key governs both printers: turning off `impresora` turns off the kitchen printer too.
    EXPECT_NE(dynamic_cast<NullComanderaImpresora*>(c.impresora_comandera.get()), nullptr);
    c.cerrar();
}

TEST(Container, LaBalanzaYElCajonSiguenASusClaves) {
    struct Caso {
        bool balanza;
        bool cajon;
        const char* via;
        bool balanza_serie;
        bool cajon_por_impresora;
    };
    // The scale depends on its own key alone. The drawer needs two things, its key and the route
    // "impresora": in the third row it is enabled, but by "serie", and still ends up as the null
    // drawer.
    const Caso casos[] = {
        {true, true, "impresora", true, true},
        {false, false, "impresora", false, false},
        {false, true, "serie", false, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.via);
        // Each case gets its own folder, data base and container, so nothing chosen for one row
        // can carry over to the next.
        pruebas::CarpetaTemporal carpeta;
        auto config = pruebas::config_con_base_migrada(carpeta.ruta());
        config->hardware->balanza.habilitada = caso.balanza;
        config->hardware->cajon_monedero.habilitada = caso.cajon;
        config->hardware->cajon_monedero.via = caso.via;
        Container c(config, carpeta / "config.yaml");
        // The real and the null class are both checked, with opposite expectations, so a third
        // class or an empty pointer fails in either case.
        EXPECT_EQ(dynamic_cast<SerialBalanzaToledo*>(c.balanza.get()) != nullptr, caso.balanza_serie);
        EXPECT_EQ(dynamic_cast<NullBalanza*>(c.balanza.get()) != nullptr, !caso.balanza_serie);
        EXPECT_EQ(dynamic_cast<CajonMonederoImpresora*>(c.cajon_monedero.get()) != nullptr,
                  caso.cajon_por_impresora);
        EXPECT_EQ(dynamic_cast<NullCajonMonedero*>(c.cajon_monedero.get()) != nullptr,
                  !caso.cajon_por_impresora);
        EXPECT_NE(dynamic_cast<LectorHid*>(c.lector_codigo_barras.get()), nullptr);
        c.cerrar();
    }
}

TEST(Container, ElCajonPulsaPorLaImpresoraNulaCuandoLaImpresoraEstaDeshabilitada) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());
    config->hardware->impresora.habilitada = false;
    Container c(config, carpeta / "config.yaml");
    // Installed once the container is built, so that lines logged during construction stay out of
    // the exact comparison below.
    pruebas::LogCapturado log;
    // The drawer is still the one that works through the printer, since its own key was left
    // alone. It passes the pulse to whichever printer the container holds, here the null one, and
    // that printer writes the line.
    c.cajon_monedero->abrir();
    EXPECT_EQ(log.lineas(), (std::vector<std::string>{
                                "info NullImpresora: se simula pulso de apertura de cajón monedero"}));
    c.cerrar();
}

TEST(Container, LosClientesDeArcaSiguenALaSeccionDeFacturacion) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());
    Container c(config, carpeta / "config.yaml");

    // Disabled: the disabled forms, through both facades.
    EXPECT_NE(std::dynamic_pointer_cast<ArcaDeshabilitada>(c.clientes_arca->actuales().arca), nullptr);
    EXPECT_FALSE(c.arca_client->probar_conexion());
    // With invoicing disabled the registry still answers for the demonstration CUIT, with a sample
    // company. The same query is repeated below once invoicing is enabled, and must then give
    // nothing.
    EXPECT_EQ(c.padron_client->consultar(FakePadronClient::CUIT_DEMOSTRACION)->razon_social,
              "Comercio de Ejemplo S.A.");

    // Enabled: the registry and the invoicing clients on the configured certificate (missing
    // here, so no network is tried).
    FacturacionConfig facturacion = *config->facturacion;
    // The changes are made on a copy, which then replaces the whole section; the container is
    // already built at this point and is not built again.
    facturacion.habilitada = true;
    facturacion.certificado_path = (carpeta / "no_existe.pem").string();
    config->reemplazar(&AppConfig::facturacion, facturacion);
    // actuales() is asked again after the replacement and now hands out the real clients, so
    // callers should fetch them when needed and not keep an earlier result.
    EXPECT_NE(std::dynamic_pointer_cast<ArcaPadronClient>(c.clientes_arca->actuales().padron), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ArcaWsfeV1Client>(c.clientes_arca->actuales().arca), nullptr);
    EXPECT_FALSE(c.arca_client->probar_conexion());
    pruebas::LogCapturado log;
    // A failed query comes back as nullopt, not as an exception, and does not fall back to the
    // sample company seen above.
    EXPECT_EQ(c.padron_client->consultar(FakePadronClient::CUIT_DEMOSTRACION), std::nullopt);
    ASSERT_FALSE(log.lineas().empty());
    // Only the start of the line is compared, because the text in the parentheses gives the cause
    // of the failure.
    EXPECT_TRUE(log.lineas().back().starts_with("debug Padrón: no se pudo consultar el CUIT 30111111118 ("));
}

// The settings service writes the installation's own configuration file; its connection tests
// build real drivers (the printer here is enabled without a name, so its test says so).
TEST(Container, ElServicioDeConfiguracionGuardaEnElArchivoDeLaInstalacion) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());
    Container c(config, carpeta / "config.yaml");
    Usuario admin;
    // The role's id is looked up by name in the seeded roles instead of being assumed. This user
    // is never stored; the role is all it is given.
    for (const Rol& rol : c.rol_repo->listar())
        if (rol.nombre == "Administrador") admin.rol_id = rol.id;

    c.configuracion_service->guardar_sync(admin, true, 17);
    // Read back from the file and not from `config`, so the check fails if the change stayed in
    // memory.
    EXPECT_EQ(cargar_config(carpeta / "config.yaml").sync->intervalo_minutos, 17);
    pruebas::LogCapturado log;
    EXPECT_THROW(c.configuracion_service->diagnosticar_conexion(admin, "impresora"), DatosInvalidosError);
    EXPECT_EQ(c.configuracion_service->estado_impresora_windows(""), "");
}

TEST(Container, ElClienteDeLaNubeExisteSoloConLaDireccionDelPortal) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());
    {
        // Closed by the end of the block before the address is set: the sync client is created or
        // left out during construction, so a second container is needed to see the other case.
        Container sin_portal(config, carpeta / "config.yaml");
        EXPECT_FALSE(sin_portal.sync_client);
    }
    config->portal->servidor_url = "https://nube.example.com";
    Container c(config, carpeta / "config.yaml");
    EXPECT_NE(dynamic_cast<SyncHttpClient*>(c.sync_client.get()), nullptr);
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// A listening socket on 127.0.0.1 and a free port; its port.
int ocupar_puerto(int& fd) {
    // The descriptor goes back through `fd` and belongs to the caller, who keeps it open to hold
    // the port and closes it to free it.
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port stays 0 and bind lets the system pick a free one.
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&dir), sizeof dir);
    ::listen(fd, 1);
    // The socket is asked for its address after bind, because only then is the chosen port known;
    // it arrives in network byte order.
    socklen_t largo = sizeof dir;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&dir), &largo);
    return ntohs(dir.sin_port);
}

TEST(Container, ElServidorDeMozosSeIntentaUnaSolaVezYSoloConLaAppDeMozosHabilitada) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());
    Container c(config, carpeta / "config.yaml");
    // With the waiter app disabled nothing is created, and the call does not use up the single
    // attempt: the one made after enabling it still goes ahead.
    c.iniciar_servidor_comanda_si_corresponde();
    EXPECT_EQ(c.servidor_comanda, nullptr);

    int fd = -1;
    const int ocupado = ocupar_puerto(fd);
    MozosConfig mozos = config->copia(&AppConfig::mozos);
    mozos.habilitado = true;
    mozos.host = "127.0.0.1";
    mozos.puerto = ocupado;
    config->reemplazar(&AppConfig::mozos, mozos);
    // The port is held by the test's own socket, so listening fails. The server object is kept all
    // the same, and that is what marks the attempt as made.
    c.iniciar_servidor_comanda_si_corresponde();
    ASSERT_NE(c.servidor_comanda, nullptr);
    EXPECT_FALSE(c.servidor_comanda->escuchando());
    // A later login does not try again, even with the port free.
    ::close(fd);
    ServidorComanda* primero = c.servidor_comanda.get();
    c.iniciar_servidor_comanda_si_corresponde();
    // The same address shows that no new server replaced the first, and the check after it that
    // the old one was not started again.
    EXPECT_EQ(c.servidor_comanda.get(), primero);
    EXPECT_FALSE(c.servidor_comanda->escuchando());
    c.cerrar();
}

TEST(Container, ElServidorDeMozosAtiendeHastaQueSeCierraElContenedor) {
    pruebas::CarpetaTemporal carpeta;
    auto config = pruebas::config_con_base_migrada(carpeta.ruta());
    // The helper is used here just to learn a free port; the socket is closed at once so that the
    // server can bind it.
    int fd = -1;
    const int puerto = ocupar_puerto(fd);
    ::close(fd);
    MozosConfig mozos = config->copia(&AppConfig::mozos);
    mozos.habilitado = true;
    mozos.host = "127.0.0.1";
    mozos.puerto = puerto;
    config->reemplazar(&AppConfig::mozos, mozos);
    Container c(config, carpeta / "config.yaml");
    c.iniciar_servidor_comanda_si_corresponde();
    ASSERT_TRUE(c.servidor_comanda->escuchando());
    httplib::Client telefono("127.0.0.1", puerto);
    const auto r = telefono.Get("/api/comanda/salud");
    // The result is false when no response arrived at all, so it has to be checked before the
    // status is read.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    c.cerrar();
    // The same request that got a 200 now gets no response, which shows that cerrar() really
    // stopped the server and did not just drop the pointer.
    EXPECT_FALSE(telefono.Get("/api/comanda/salud"));
}

}  // namespace
}  // namespace varnel
