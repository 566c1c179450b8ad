/*
 * Drives the saving side of the settings service against real files and checks what an operation
 * leaves behind when it succeeds, is refused or fails halfway. A test sends a section or a picture
 * through `s()` and compares the live `config`, the raw text from `archivo()` and the fresh load
 * from `releido()`. Memory is compared by content and by object address, because a replaced
 * section and one edited in place look alike by content. The state to compare with has to be
 * captured before the operation runs. Relative paths such as `config/logo_empresa.png` land in the
 * temporary folder, which the fixture makes the working directory.
 */
#include <QColor>
#include <QImage>
#include <QImageReader>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "configuracion_service_fixture.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/arca/clientes_arca_segun_config.h"
#include "infrastructure/padron/fake_padron_client.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using pruebas::seccion;
using test::mensaje_de;

// The identity of every section object.
std::vector<const void*> identidades(const AppConfig& c) {
    // Comparing two configurations looks at contents, so a section swapped for an equal copy shows
    // up only in this list. A section left out of it could be replaced without a test noticing.
    // The addresses own nothing and are good only for comparing.
    return {c.empresa.get(), c.database.get(), c.hardware.get(), c.facturacion.get(), c.mercado_pago.get(),
            c.ticket.get(),  c.backups.get(),  c.actualizaciones.get(), c.portal.get(), c.sync.get(),
            c.terminal.get(), c.logging.get(), c.apariencia.get(), c.mesas.get(), c.mozos.get(),
            c.stock.get(), c.margen.get()};
}

// Adds a built service and a source picture to the base fixture, whose constructor has already
// written the default file and created the users.
class ConfiguracionGuardadoTest : public pruebas::ConfiguracionFixture {
protected:
    // No queue is given, so `crear_servicio` fills in the fixture's own `cola`, which prints to
    // files. The protection is the one `releido()` uses too; with another one the stored token
    // could not be read back.
    ConfiguracionGuardadoTest() {
        // Connection tests that get this far find a closed loopback port, never the provider.
        crear_servicio({.proteccion = proteccion, .url_mercado_pago = "https://127.0.0.1:9"});
        // Six by four pixels, so a swap of width and height or a rescale would show in the saved
        // logo.
        QImage imagen(6, 4, QImage::Format_ARGB32);
        // Half transparent (alpha 128 of 255): the company logo has to keep that value, while the
        // ticket logo has to lose it on its way to one bit per pixel.
        imagen.fill(QColor(200, 30, 30, 128));
        imagen.save(QString::fromStdString((carpeta / "origen.png").string()));
    }

    // The file read back as the program reads it at start.
    AppConfig releido() const { return cargar_config(config_path, proteccion); }

    // Looks into the optional at each call, so after a second `crear_servicio` the tests reach the
    // new service. A reference kept from before would point to the destroyed one.
    ConfiguracionService& s() { return *servicio; }
    std::string origen() const { return (carpeta / "origen.png").string(); }
};

// One table: every operation asks for its own permission first. A user holding every other
// settings permission is refused with the permission's message and nothing changes, in memory
// or on disk; a user holding only that permission gets past the check.
TEST_F(ConfiguracionGuardadoTest, CadaOperacionPideSuPermisoYUnRechazoNoCambiaNada) {
    using namespace permisos;
    // The operation receives the user as a parameter, so the same call runs twice: once refused
    // and once allowed.
    struct Caso {
        const char* nombre;
        const char* permiso;
        std::function<void(ConfiguracionService&, const Usuario&)> operacion;
    };
    EmpresaConfig empresa;
    empresa.razon_social = "Almacén Sur SA";
    // The values sent by the saves respect the rules of their sections, so the allowed run gets to
    // write: 9 minutes lies between 1 and 60, and low stock up to 5 ends before the review range
    // starts at 6. The diagnoses and lookups may still fail once past the permission, which the
    // handlers below accept.
    const Caso casos[] = {
        {"guardar_empresa", CONFIGURACION_EMPRESA, [&](auto& sv, const auto& u) { sv.guardar_empresa(u, empresa); }},
        {"guardar_logo_empresa", CONFIGURACION_EMPRESA,
         [&](auto& sv, const auto& u) { sv.guardar_logo_empresa(u, origen()); }},
        {"quitar_logo_empresa", CONFIGURACION_EMPRESA, [](auto& sv, const auto& u) { sv.quitar_logo_empresa(u); }},
        {"guardar_hardware", CONFIGURACION_HARDWARE,
         [](auto& sv, const auto& u) {
             sv.guardar_hardware(u, seccion<HardwareConfig>([](auto& h) { h.balanza.puerto = "/dev/ttyS1"; }));
         }},
        {"guardar_ticket", CONFIGURACION_HARDWARE,
         [](auto& sv, const auto& u) {
             sv.guardar_ticket(u, seccion<TicketConfig>([](auto& t) { t.pie = "Gracias"; }));
         }},
        {"guardar_logo_ticket", CONFIGURACION_HARDWARE,
         [&](auto& sv, const auto& u) { sv.guardar_logo_ticket(u, origen()); }},
        {"guardar_facturacion", CONFIGURACION_FACTURACION,
         [](auto& sv, const auto& u) {
             sv.guardar_facturacion(u, seccion<FacturacionConfig>([](auto& f) { f.ambiente = "produccion"; }));
         }},
        {"guardar_mercado_pago", CONFIGURACION_MERCADO_PAGO,
         [](auto& sv, const auto& u) {
             sv.guardar_mercado_pago(u, seccion<MercadoPagoConfig>([](auto& m) { m.user_id = "77"; }));
         }},
        {"guardar_apariencia", CONFIGURACION_APARIENCIA,
         [](auto& sv, const auto& u) { sv.guardar_apariencia(u, AparienciaConfig{.modo_oscuro = true}); }},
        {"guardar_mesas", CONFIGURACION_MESAS,
         [](auto& sv, const auto& u) {
             sv.guardar_mesas(u, seccion<MesasConfig>([](auto& m) { m.cantidad = 20; }), {});
         }},
        {"guardar_mozos", CONFIGURACION_MESAS,
         [](auto& sv, const auto& u) { sv.guardar_mozos(u, seccion<MozosConfig>([](auto& m) { m.puerto = 8771; })); }},
        {"guardar_sync", CONFIGURACION_APARIENCIA, [](auto& sv, const auto& u) { sv.guardar_sync(u, false, 9); }},
        {"guardar_stock", CONFIGURACION_APARIENCIA,
         [](auto& sv, const auto& u) { sv.guardar_stock(u, StockConfig{.bajo_hasta = 5, .revisar_desde = 6}); }},
        {"guardar_margen", CONFIGURACION_APARIENCIA,
         [](auto& sv, const auto& u) { sv.guardar_margen(u, MargenConfig{.minimo_saludable = Decimal("25.5")}); }},
        {"diagnosticar arca", CONFIGURACION_FACTURACION,
         [](auto& sv, const auto& u) { sv.diagnosticar_conexion(u, "arca"); }},
        {"diagnosticar mercado_pago", CONFIGURACION_MERCADO_PAGO,
         [](auto& sv, const auto& u) { sv.diagnosticar_conexion(u, "mercado_pago"); }},
        {"diagnosticar impresora", CONFIGURACION_HARDWARE,
         [](auto& sv, const auto& u) { sv.diagnosticar_conexion(u, "impresora"); }},
        {"diagnosticar cajon", CONFIGURACION_HARDWARE,
         [](auto& sv, const auto& u) { sv.diagnosticar_conexion(u, "cajon"); }},
        {"diagnosticar balanza", CONFIGURACION_HARDWARE,
         [](auto& sv, const auto& u) { sv.diagnosticar_conexion(u, "balanza"); }},
        {"diagnosticar lector", CONFIGURACION_HARDWARE,
         [](auto& sv, const auto& u) { sv.diagnosticar_conexion(u, "lector"); }},
        {"probar_lector", CONFIGURACION_HARDWARE, [](auto& sv, const auto& u) { sv.probar_lector(u); }},
        {"detectar_mercado_pago_user_id", CONFIGURACION_MERCADO_PAGO,
         [](auto& sv, const auto& u) { sv.detectar_mercado_pago_user_id(u, "TOKEN"); }},
        {"listar_puntos_de_venta_mercado_pago", CONFIGURACION_MERCADO_PAGO,
         [](auto& sv, const auto& u) { sv.listar_puntos_de_venta_mercado_pago(u, "TOKEN"); }},
        {"generar_clave_privada_arca", CONFIGURACION_FACTURACION,
         [](auto& sv, const auto& u) { sv.generar_clave_privada_arca(u); }},
        {"generar_csr_arca", CONFIGURACION_FACTURACION,
         [](auto& sv, const auto& u) { sv.generar_csr_arca(u, "caja-1"); }},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // For the first case, "Sin 0" holds the five settings permissions other than the company
        // one and "Con 0" holds the company one alone. An operation that asked for the wrong
        // permission would therefore let the first user in and refuse the second. The counter
        // gives each case its own role and user names.
        std::set<std::string> otros = pruebas::PERMISOS_CONFIGURACION;
        otros.erase(c.permiso);
        const std::string sufijo = std::to_string(n++);
        const Usuario sin = agregar_usuario("sin" + sufijo, agregar_rol("Sin " + sufijo, otros).id);
        const Usuario con = agregar_usuario("con" + sufijo, agregar_rol("Con " + sufijo, {c.permiso}).id);

        // Captured again for each case, because the allowed run of the case before has left its
        // changes in memory and in the file.
        const AppConfig antes = config->instantanea();
        const auto objetos = identidades(*config);
        const std::string texto = archivo();
        EXPECT_EQ(mensaje_de<PermisoDenegadoError>([&] { c.operacion(s(), sin); }),
                  Autorizador::mensaje_rechazo(c.permiso));
        EXPECT_TRUE(*config == antes);
        // Equal contents are not enough here: a refused call that put in an identical new object
        // would pass the line above and fail this one.
        EXPECT_EQ(identidades(*config), objetos);
        EXPECT_EQ(archivo(), texto);
        // Logos and keys live outside the settings file, so the unchanged text says nothing about
        // them. A refused call must not have created them either.
        EXPECT_FALSE(fs::exists("config/logo_empresa.png") || fs::exists("config/ticket_logo.png") ||
                     fs::exists("certs"));

        // A permission refusal is caught first and fails the case. Another `DomainError`, such as
        // a device that does not answer, still proves that the permission was accepted. An
        // exception of some other kind is not caught and ends the test.
        try {
            c.operacion(s(), con);
        } catch (const PermisoDenegadoError& e) {
            ADD_FAILURE() << e.what();
        } catch (const DomainError&) {
            // A test that its settings refuse: past the permission.
        }
        // Whether the operation saved, only read or failed after the check, file and memory have
        // to tell the same story.
        EXPECT_TRUE(releido() == config->instantanea());
        std::error_code ec;
        // The allowed run may have written logos or keys. They are cleared so that the existence
        // check of the next case sees only what its own refused call did. The error code keeps a
        // failed removal from throwing.
        fs::remove_all("config", ec);
        fs::remove_all("certs", ec);
    }
}

// Each section save puts a new object in place of the old one, with exactly the values sent,
// and the file read back gives them again.
TEST_F(ConfiguracionGuardadoTest, CadaSeccionSeReemplazaPorUnObjetoNuevoYQuedaEnElArchivo) {
    // `tiene_lo_enviado` takes the configuration as a parameter so that one comparison serves both
    // the live object and the one loaded from the file.
    struct Caso {
        const char* nombre;
        std::function<void()> guardar;
        std::function<const void*(const AppConfig&)> objeto;
        std::function<bool(const AppConfig&)> tiene_lo_enviado;
    };
    const auto hardware = seccion<HardwareConfig>([](auto& h) {
        h.impresora.puerto = "Ticket";
        h.impresora.codepage = "cp858";
        h.balanza.habilitada = true;
        h.balanza.puerto = "/dev/ttyUSB0";
        h.cajon_monedero.via = "otro";
    });
    const auto facturacion = seccion<FacturacionConfig>([](auto& f) {
        f.habilitada = true;
        f.ambiente = "produccion";
        f.timeout_segundos = 12;
        f.wsfe_wsdl_url = "https://127.0.0.1:1/wsfe?wsdl";
        f.monto_maximo_ticket = 50000;
    });
    const auto mercado_pago = seccion<MercadoPagoConfig>([](auto& m) {
        m.habilitada = true;
        m.access_token = "APP_USR-123";
        m.user_id = "123";
        m.external_pos_id = "CAJA1";
        m.alias_cvu = "negocio.mp";
        m.tolerancia_transferencia_pct = Decimal("1.5");
    });
    const auto ticket = seccion<TicketConfig>([](auto& t) {
        t.modo_impresion = "siempre";
        t.imprimir_logo = true;
        t.logo_path = "./config/ticket_logo.png";
        t.encabezado = "Almacén Sur";
        t.pie = "¡Gracias!";
        t.ancho_caracteres = 42;
    });
    const AparienciaConfig apariencia{.color_principal = "#123abc", .modo_oscuro = true,
                                      .panel_rapido_visible = false};
    // The ranges touch without sharing a number: low up to 4, review from 5 to 20, optimal from
    // 21. A shared bound would be refused, as the next test shows with 10 and 10.
    const StockConfig stock{.bajo_hasta = 4, .revisar_desde = 5, .revisar_hasta = 20, .optimo_desde = 21};
    // The margin case compares the number as text, so 22.5 has to come back from the file written
    // just so; 22.50 would fail although the value is equal.
    const MargenConfig margen{.minimo_saludable = Decimal("22.5")};
    EmpresaConfig empresa;
    empresa.razon_social = "Ñandú SRL";
    empresa.cuit = "30-71234567-8";
    empresa.punto_venta_default = 4;
    empresa.condicion_iva = "monotributista";
    const Caso casos[] = {
        {"empresa", [&] { s().guardar_empresa(admin, empresa); }, [](const AppConfig& c) { return c.empresa.get(); },
         [&](const AppConfig& c) { return *c.empresa == empresa; }},
        {"hardware", [&] { s().guardar_hardware(admin, hardware); },
         [](const AppConfig& c) { return c.hardware.get(); },
         [&](const AppConfig& c) { return *c.hardware == hardware; }},
        {"facturacion", [&] { s().guardar_facturacion(admin, facturacion); },
         [](const AppConfig& c) { return c.facturacion.get(); },
         [&](const AppConfig& c) { return *c.facturacion == facturacion; }},
        {"mercado_pago", [&] { s().guardar_mercado_pago(admin, mercado_pago); },
         [](const AppConfig& c) { return c.mercado_pago.get(); },
         [&](const AppConfig& c) { return *c.mercado_pago == mercado_pago; }},
        {"ticket", [&] { s().guardar_ticket(admin, ticket); }, [](const AppConfig& c) { return c.ticket.get(); },
         [&](const AppConfig& c) { return *c.ticket == ticket; }},
        {"apariencia", [&] { s().guardar_apariencia(admin, apariencia); },
         [](const AppConfig& c) { return c.apariencia.get(); },
         [&](const AppConfig& c) { return *c.apariencia == apariencia; }},
        {"stock", [&] { s().guardar_stock(admin, stock); }, [](const AppConfig& c) { return c.stock.get(); },
         [&](const AppConfig& c) { return *c.stock == stock; }},
        {"margen", [&] { s().guardar_margen(admin, margen); }, [](const AppConfig& c) { return c.margen.get(); },
         [&](const AppConfig& c) { return c.margen->minimo_saludable.to_string() == "22.5"; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A bare address keeps nothing alive. The comparison after the save relies on the new
        // object being created while the old one still exists, since a freed address could be
        // handed out again.
        const void* anterior = c.objeto(*config);
        c.guardar();
        EXPECT_NE(c.objeto(*config), anterior);
        EXPECT_TRUE(c.tiene_lo_enviado(*config));
        // Passing in memory is not enough: a field the writer or the loader skipped would come
        // back with its default and fail here.
        EXPECT_TRUE(c.tiene_lo_enviado(releido()));
    }
    // The cases build on one another, so this also catches a save that writes its own section and
    // drops the ones saved before it.
    EXPECT_TRUE(releido() == config->instantanea());
}

// A section its own rules refuse is neither put in place nor written.
TEST_F(ConfiguracionGuardadoTest, UnaSeccionQueSusReglasRechazanNoCambiaNada) {
    // A copy of the pointer, not of the values: comparing it later checks that the very same
    // object is still in place, and holding it keeps that address from being reused.
    const auto stock = config->stock;
    const std::string texto = archivo();
    // Both bounds include their number, so low up to 10 and review from 10 both claim 10, and the
    // section is refused.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>(
                  [&] { s().guardar_stock(admin, StockConfig{.bajo_hasta = 10, .revisar_desde = 10}); }),
              "Los rangos de stock 'bajo' y 'a revisar' se superponen.");
    EXPECT_EQ(config->stock, stock);
    EXPECT_EQ(archivo(), texto);
}

// A number assigned in the terminal section wins over the one sent with the company section, and
// the other fields are still taken as sent. The form's number counts only when the assigned one is
// empty or zero.
TEST_F(ConfiguracionGuardadoTest, UnPuntoDeVentaAsignadoPorLaNubeSeConservaSobreElEnviado) {
    struct Caso {
        std::optional<int64_t> asignado;
        int guardado;
    };
    // Each case sends 3. With 7 assigned, 7 is stored; with none or 0, 3 is stored. The empty case
    // runs after the 7, so it also shows that the number stored before does not stick.
    const Caso casos[] = {{7, 7}, {std::nullopt, 3}, {0, 3}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.asignado.value_or(-1));
        // Set straight in the live configuration, which is where the save has to find it.
        config->terminal->punto_venta_asignado = c.asignado;
        EmpresaConfig empresa;
        empresa.razon_social = "Almacén Sur SA";
        empresa.punto_venta_default = 3;
        s().guardar_empresa(admin, empresa);
        EXPECT_EQ(config->empresa->punto_venta_default, c.guardado);
        EXPECT_EQ(config->empresa->razon_social, "Almacén Sur SA");
        // The file itself, not the loader (which puts the assigned number over it again).
        EXPECT_NE(archivo().find("  punto_venta_default: " + std::to_string(c.guardado) + "\n"), std::string::npos);
    }
}

// Synchronization is the section that must not be replaced: the scheduler keeps its own pointer to
// the object, so a new one would leave it working with the old interval. The operation receives
// just the switch and the minutes, and the remaining fields have to survive the edit.
TEST_F(ConfiguracionGuardadoTest, LaSincronizacionSeEditaEnElMismoObjetoEntreUnoYSesentaMinutos) {
    const std::shared_ptr<const SyncConfig> del_programador = config->sync;  // as the scheduler holds it
    // Two fields that `guardar_sync` does not receive, given values of their own so that a reset
    // would be visible at the end.
    config->sync->intervalo_stock_segundos = 90;
    config->sync->tope_lote = 200;
    guardar_config(config_path, *config);

    // The nearest values outside the range on either side, and a negative one.
    for (const int minutos : {0, 61, -5}) {
        SCOPED_TRACE(minutos);
        const std::string texto = archivo();
        EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { s().guardar_sync(admin, false, minutos); }),
                  "El intervalo de sincronización debe estar entre 1 y 60 minutos");
        // The refused call sends the switch as off. Finding it still on, with the 5 minutes of the
        // start, shows that the range is checked before either field is touched.
        EXPECT_TRUE(del_programador->habilitado);
        EXPECT_EQ(del_programador->intervalo_minutos, 5);
        EXPECT_EQ(archivo(), texto);
    }
    // Both limits are accepted. The switch goes off with 1 minute and on again with 60, so each
    // direction is saved once.
    for (const int minutos : {1, 60}) {
        SCOPED_TRACE(minutos);
        s().guardar_sync(admin, minutos == 60, minutos);
        // Compares pointers: the section in the configuration is still the object the scheduler
        // holds, and the lines below read the new values through that older pointer.
        EXPECT_EQ(config->sync, del_programador);
        EXPECT_EQ(del_programador->intervalo_minutos, minutos);
        EXPECT_EQ(del_programador->habilitado, minutos == 60);
        const AppConfig leido = releido();
        EXPECT_EQ(leido.sync->intervalo_minutos, minutos);
        EXPECT_EQ(leido.sync->habilitado, minutos == 60);
    }
    EXPECT_EQ(del_programador->intervalo_stock_segundos, 90);
    EXPECT_EQ(del_programador->tope_lote, 200);
}

// The agency clients' factory runs again at the next use after the invoicing section was saved,
// and the pair it builds sees the new section.
TEST_F(ConfiguracionGuardadoTest, TrasGuardarLaFacturacionLosClientesDeArcaSeReconstruyen) {
    // Gets one entry each time the factory runs, holding the environment it saw, so the list
    // counts the builds and shows their order.
    std::vector<std::string> ambientes;
    // The factory asks the configuration for the section when it runs. Capturing the section
    // beforehand would build the second pair from the replaced object. The service does not know
    // `clientes`; the shared configuration is their only link here.
    ClientesArcaSegunConfig clientes(config, [&] {
        ambientes.push_back(config->seccion(&AppConfig::facturacion)->ambiente);
        return ClientesArca{std::make_shared<ArcaDeshabilitada>(), std::make_shared<FakePadronClient>()};
    });
    // Two uses with no save in between must cost a single build, so the expected list holds
    // "homologacion" once.
    clientes.actuales();
    clientes.actuales();
    s().guardar_facturacion(admin, seccion<FacturacionConfig>([](auto& f) { f.ambiente = "produccion"; }));
    clientes.actuales();
    EXPECT_EQ(ambientes, (std::vector<std::string>{"homologacion", "produccion"}));
}

// The token is protected on its way to the file and kept readable in memory. The stored value has
// to start with the `VDP1:` mark, and loading it with the same protection has to give the original
// text.
TEST_F(ConfiguracionGuardadoTest, ElTokenDeMercadoPagoNuncaLlegaEnClaroAlArchivo) {
    s().guardar_mercado_pago(admin, seccion<MercadoPagoConfig>([](auto& m) {
        m.habilitada = true;
        m.access_token = "APP_USR-muy-secreto-42";
    }));
    const std::string texto = archivo();
    // Looks for a piece of the token rather than the whole, so a token written in part would be
    // found as well.
    EXPECT_EQ(texto.find("muy-secreto"), std::string::npos);
    EXPECT_NE(texto.find("access_token: VDP1:"), std::string::npos) << texto;
    EXPECT_EQ(config->mercado_pago->access_token, "APP_USR-muy-secreto-42");
    EXPECT_EQ(releido().mercado_pago->access_token, "APP_USR-muy-secreto-42");
}

// The file cannot be written (its folder is a plain file): the caller gets the error naming the
// file, and memory keeps what the file still says, object identities included.
TEST_F(ConfiguracionGuardadoTest, UnArchivoQueNoSePuedeEscribirDejaLaConfiguracionComoEstaba) {
    // With a plain file named `ocupado` where a folder is needed, `ocupado/config.yaml` cannot be
    // created.
    pruebas::escribir_archivo(carpeta / "ocupado", "no es una carpeta");
    config_path = carpeta / "ocupado" / "config.yaml";
    // The service receives the path when it is built, so it is built again after the path changed.
    // No payment address is given because no connection test runs here.
    crear_servicio({.proteccion = proteccion});
    // Gives `quitar_logo_empresa` a path to clear, so the test can tell whether it is put back
    // after the failed write.
    config->empresa->logo_path = "./config/viejo.png";
    const AppConfig antes = config->instantanea();
    const auto objetos = identidades(*config);
    // The mix matters: sections that are replaced need their old object back, while `guardar_sync`
    // edits in place and has to restore the values inside the same object. The logo operations
    // change the company section too.
    const std::function<void()> operaciones[] = {
        [&] { s().guardar_empresa(admin, seccion<EmpresaConfig>([](auto& e) { e.razon_social = "Otra"; })); },
        [&] { s().guardar_hardware(admin, seccion<HardwareConfig>([](auto& h) { h.impresora.habilitada = false; })); },
        [&] { s().guardar_facturacion(admin, seccion<FacturacionConfig>([](auto& f) { f.habilitada = true; })); },
        [&] { s().guardar_mercado_pago(admin, seccion<MercadoPagoConfig>([](auto& m) { m.access_token = "X"; })); },
        [&] { s().guardar_ticket(admin, seccion<TicketConfig>([](auto& t) { t.pie = "x"; })); },
        [&] { s().guardar_apariencia(admin, AparienciaConfig{.modo_oscuro = true}); },
        [&] { s().guardar_stock(admin, StockConfig{.optimo_hasta = 1000}); },
        [&] { s().guardar_margen(admin, MargenConfig{.minimo_saludable = Decimal("1")}); },
        [&] { s().guardar_sync(admin, false, 30); },
        [&] { s().guardar_logo_empresa(admin, origen()); },
        [&] { s().quitar_logo_empresa(admin); },
    };
    for (const auto& operacion : operaciones) {
        // Only the beginning is compared; the reason after the colon is left open.
        const std::string mensaje = mensaje_de<DomainError>(operacion);
        EXPECT_TRUE(mensaje.starts_with("No se pudo guardar la configuración en " + config_path.string() + ": "))
            << mensaje;
        // One snapshot serves the whole list, because each failed operation has to leave the state
        // from which the next one starts.
        EXPECT_TRUE(*config == antes);
        EXPECT_EQ(identidades(*config), objetos);
    }
}

// Follows the company logo from saving to removal. The setting is always cleared on removal, but a
// file is deleted only when the setting names the program's own logo file.
TEST_F(ConfiguracionGuardadoTest, ElLogoDeLaEmpresaSeGuardaEnColorYSeQuita) {
    EXPECT_EQ(s().guardar_logo_empresa(admin, origen()), "./config/logo_empresa.png");
    EXPECT_EQ(config->empresa->logo_path, "./config/logo_empresa.png");
    EXPECT_EQ(releido().empresa->logo_path, "./config/logo_empresa.png");
    const QImage guardado(QStringLiteral("config/logo_empresa.png"));
    // Stops here if the file cannot be read, since the size and pixel checks mean nothing on a
    // null image.
    ASSERT_FALSE(guardado.isNull());
    EXPECT_TRUE(guardado.hasAlphaChannel());
    EXPECT_EQ(guardado.size(), QSize(6, 4));
    // `fromRgba` keeps the alpha of the pixel; building a `QColor` directly from the same value
    // would set it to 255 and hide a lost transparency.
    EXPECT_EQ(QColor::fromRgba(guardado.pixel(0, 0)).alpha(), 128);

    s().quitar_logo_empresa(admin);
    EXPECT_EQ(config->empresa->logo_path, "");
    EXPECT_EQ(releido().empresa->logo_path, "");
    EXPECT_FALSE(fs::exists("config/logo_empresa.png"));

    // Without a logo: the file is written and nothing is deleted.
    pruebas::escribir_archivo(carpeta / "config" / "logo_empresa.png", "otro");
    config->empresa->logo_path.clear();
    // The settings file is deleted first, so its presence afterwards proves that the call wrote it
    // even with no logo to remove.
    fs::remove(config_path);
    s().quitar_logo_empresa(admin);
    EXPECT_TRUE(fs::exists(config_path));
    EXPECT_TRUE(fs::exists("config/logo_empresa.png"));

    // A logo whose file is already gone.
    fs::remove("config/logo_empresa.png");
    // The setting names a logo that is not on disk. That counts as already removed: no error, and
    // the path is cleared all the same.
    config->empresa->logo_path = "config/logo_empresa.png";
    EXPECT_NO_THROW(s().quitar_logo_empresa(admin));
    EXPECT_EQ(releido().empresa->logo_path, "");

    // A picture of the user's own that the setting named is left alone.
    pruebas::escribir_archivo(carpeta / "mi_foto.png", "foto");
    // This path lies outside the fixed logo location, so the setting lets go of it and the picture
    // keeps its bytes.
    config->empresa->logo_path = (carpeta / "mi_foto.png").string();
    s().quitar_logo_empresa(admin);
    EXPECT_EQ(releido().empresa->logo_path, "");
    EXPECT_EQ(pruebas::leer_archivo(carpeta / "mi_foto.png"), "foto");
}

// A picture has to be decoded before anything is replaced. If the target were opened for writing
// first, a broken source would cost the user the logo already in use.
TEST_F(ConfiguracionGuardadoTest, UnaImagenIlegibleNoCambiaNiLaConfiguracionNiElLogo) {
    // Both logos are first saved from a good picture, and their bytes are kept, so there is
    // something to lose when the bad ones arrive.
    s().guardar_logo_empresa(admin, origen());
    const std::string logo = pruebas::leer_archivo(carpeta / "config" / "logo_empresa.png");
    // The path of the ticket logo is saved apart, through the ticket section, because
    // `guardar_logo_ticket` does not write it to the configuration.
    config->ticket->logo_path = "./config/ticket_logo.png";
    s().guardar_ticket(admin, *config->ticket);
    s().guardar_logo_ticket(admin, origen());
    const std::string logo_ticket = pruebas::leer_archivo(carpeta / "config" / "ticket_logo.png");
    pruebas::escribir_archivo(carpeta / "roto.png", "no es una imagen");
    const std::string texto = archivo();
    const AppConfig antes = config->instantanea();

    // A file that is not an image is tried for each logo, and a missing file for the company one.
    // They all report the same kind of failure.
    for (const auto& operacion : std::vector<std::function<void()>>{
             [&] { s().guardar_logo_empresa(admin, (carpeta / "roto.png").string()); },
             [&] { s().guardar_logo_ticket(admin, (carpeta / "roto.png").string()); },
             [&] { s().guardar_logo_empresa(admin, (carpeta / "no_existe.png").string()); }}) {
        EXPECT_TRUE(mensaje_de<DomainError>(operacion).starts_with("No se pudo leer la imagen"));
    }
    EXPECT_TRUE(*config == antes);
    EXPECT_EQ(archivo(), texto);
    EXPECT_EQ(pruebas::leer_archivo(carpeta / "config" / "logo_empresa.png"), logo);
    EXPECT_EQ(pruebas::leer_archivo(carpeta / "config" / "ticket_logo.png"), logo_ticket);
}

// Unlike the company logo, this one is only converted and stored, replacing the file already
// there. The returned path has to be put in the ticket section and saved with `guardar_ticket`
// before the setting names it.
TEST_F(ConfiguracionGuardadoTest, ElLogoDelTicketSeGuardaEnBlancoYNegroSinTocarLaConfiguracion) {
    pruebas::escribir_archivo(carpeta / "config" / "ticket_logo.png", "anterior");
    const std::string texto = archivo();
    EXPECT_EQ(s().guardar_logo_ticket(admin, origen()), "./config/ticket_logo.png");
    // A reader is used instead of loading the image directly because it can say why the file could
    // not be read.
    QImageReader lector(QStringLiteral("config/ticket_logo.png"));
    const QImage guardado = lector.read();
    ASSERT_FALSE(guardado.isNull()) << lector.errorString().toStdString();
    // One bit per pixel: each dot is either printed or not, and the transparency of the source is
    // gone.
    EXPECT_EQ(guardado.depth(), 1);
    EXPECT_EQ(guardado.size(), QSize(6, 4));
    EXPECT_EQ(config->ticket->logo_path, "");
    EXPECT_EQ(archivo(), texto);
}

// Open table orders that a new `mesas` section would hide are refused with the message, and then
// nothing changes in memory or on disk; everything else is saved.
TEST_F(ConfiguracionGuardadoTest, ElModoSalonNoEscondeComandasAbiertas) {
    // A case gives the state of the salon before, the section sent and the tables with open
    // orders. A null `rechazo` means that the save has to go through.
    struct Caso {
        const char* nombre;
        bool salon_antes;
        bool salon_nuevo;
        int cantidad_nueva;
        std::vector<int> mesas_abiertas;  // 0 is the counter
        const char* rechazo;              // none: saved
    };
    // Turning the salon off counts every open order, the counter included, so 0 and 5 give 2.
    // Lowering the number looks for a table above the new limit: 10 is above 8 and is refused, 10
    // with a limit of 10 is still visible, and the counter never blocks it. When both apply, as
    // with table 7 and a limit of 2, turning off is reported first.
    const Caso casos[] = {
        {"apagar con el mostrador y una mesa abiertos", true, false, 12, {0, 5},
         "Hay 2 comanda(s) de mesa abiertas — cerralas (cobrar o anular) antes de apagar el modo salón."},
        {"apagar sin comandas abiertas", true, false, 12, {}, nullptr},
        {"seguir apagado con una mesa abierta", false, false, 12, {3}, nullptr},
        {"bajar de 12 a 8 con la mesa 10 ocupada", true, true, 8, {2, 10},
         "La mesa 10 está ocupada — no se puede bajar la cantidad de mesas a 8."},
        {"bajar a 10 con la mesa 10 ocupada", true, true, 10, {10}, nullptr},
        {"solo el mostrador abierto: cualquier cantidad", true, true, 1, {0}, nullptr},
        {"apagar y bajar: el apagado se informa primero", true, false, 2, {7},
         "Hay 1 comanda(s) de mesa abiertas — cerralas (cobrar o anular) antes de apagar el modo salón."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case starts from a default section with its own switch. The list of open orders is
        // empty, so this save cannot be refused whatever the previous case left.
        s().guardar_mesas(admin, seccion<MesasConfig>([&](auto& m) { m.habilitado = c.salon_antes; }), {});
        std::vector<Venta> abiertas;
        for (int mesa : c.mesas_abiertas) abiertas.push_back(Venta{.mesa_numero = mesa});
        // The closing text has nothing to do with the rule. It is there so that an accepted save
        // is seen to keep the whole section and not just the switch and the number.
        const MesasConfig nueva{.habilitado = c.salon_nuevo,
                                .cantidad = c.cantidad_nueva,
                                .texto_cierre_mesa = "Propina no incluida"};
        const AppConfig antes = config->instantanea();
        const std::string texto = archivo();
        if (c.rechazo) {
            EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { s().guardar_mesas(admin, nueva, abiertas); }), c.rechazo);
            EXPECT_TRUE(*config == antes);
            EXPECT_EQ(archivo(), texto);
        } else {
            s().guardar_mesas(admin, nueva, abiertas);
            EXPECT_EQ(*config->mesas, nueva);
            EXPECT_EQ(*releido().mesas, nueva);
        }
    }
}

// The waiters' app section is replaced whole and read back from the file.
TEST_F(ConfiguracionGuardadoTest, LaAppDeMozosSeGuardaEntera) {
    // Each field is set here, so the whole comparisons below cover the trip of all five through
    // memory and file.
    const MozosConfig mozos{.habilitado = true, .host = "192.168.0.5", .puerto = 8800, .horas_sesion = 8,
                            .usuario_operador = "caja"};
    const void* antes = config->mozos.get();
    s().guardar_mozos(admin, mozos);
    EXPECT_NE(config->mozos.get(), antes);
    EXPECT_EQ(*config->mozos, mozos);
    EXPECT_EQ(*releido().mozos, mozos);
}

}  // namespace
}  // namespace varnel
