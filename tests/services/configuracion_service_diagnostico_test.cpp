/*
 * Checks the settings service against local fakes: its connection tests, the Mercado Pago
 * discovery, the spooler queries, and the making of the ARCA private key and certificate request.
 * The fixture starts the fakes, fills config and then creates the service; a test changes config
 * or scripts an answer afterwards and calls the service, so the outcome depends on the service
 * seeing the settings as they are at the call. The table of connection tests goes back to the
 * saved settings before each row. Request counts, print jobs and login tickets on disk still carry
 * over from row to row, so contact is measured as a difference and a row that needs a fresh login
 * deletes the tickets first.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "configuracion_service_fixture.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/hardware/cola_impresion.h"
#include "support/arca_falsa.h"
#include "support/autoridad_prueba.h"
#include "support/comando_openssl.h"
#include "support/decodificador_escpos.h"
#include "support/mensaje_de.h"
#include "support/mercado_pago_falso.h"
#include "support/puerto_pty.h"
#include "support/reloj_controlable.h"
#include "support/wsfe_falso.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using pruebas::MercadoPagoFalso;
using Ruta = MercadoPagoFalso::Ruta;
using test::mensaje_de;

// What a call gives, as one line: "ok: " and the answer, or the error's kind and text.
std::string resultado_de(const std::function<std::string()>& f) {
    // DomainError is tried last, so an error of one of the four kinds above it keeps its own
    // prefix even if it is a DomainError too. An exception of another type isn't turned into text:
    // it escapes and fails the test.
    try {
        return "ok: " + f();
    } catch (const DatosInvalidosError& e) {
        return std::string("rechazo: ") + e.what();
    } catch (const ArcaNoDisponibleError& e) {
        return std::string("arca: ") + e.what();
    } catch (const MercadoPagoNoDisponibleError& e) {
        return std::string("mp: ") + e.what();
    } catch (const BalanzaTimeoutError& e) {
        return std::string("balanza: ") + e.what();
    } catch (const DomainError& e) {
        return std::string("error: ") + e.what();
    }
}

// Builds one point of sale of the agency's answer. baja_xml goes in as it is, so a caller can
// leave the closing-date element out altogether, send it with the text NULL or send a real date.
std::string punto(const std::string& nro, const std::string& emision, const std::string& bloqueado,
                  const std::string& baja_xml) {
    return "<PtoVenta><Nro>" + nro + "</Nro><EmisionTipo>" + emision + "</EmisionTipo><Bloqueado>" + bloqueado +
           "</Bloqueado>" + baja_xml + "</PtoVenta>";
}

// The saved settings of an installation whose agency, provider, printer and scale are the
// test's fakes: the agency on 127.0.0.1 with the business's certificate, point of sale 2, the
// provider's token owner 123456789, the file printer "Ticket" and a pseudo-terminal scale.
class ConfiguracionDiagnosticoTest : public pruebas::ConfiguracionFixture {
protected:
    // The order matters: the web service is installed in the agency before that starts, and
    // facturacion must be filled before restablecer copies it into config. The service is created
    // last, over a complete configuration.
    ConfiguracionDiagnosticoTest() {
        wsfe.instalar(arca);
        arca.iniciar();
        proveedor.iniciar();
        auto f = pruebas::facturacion_de_prueba(arca, ca, carpeta.ruta());
        f.wsfe_wsdl_url = wsfe.wsdl(arca);
        facturacion = f;
        restablecer();
        // The agency environment is given as a function, run when the service asks for it, and it
        // reads ca and reloj through this. The Mercado Pago URL points to the local fake, and the
        // fake's own certificate is passed as the authority so that the TLS client accepts it.
        crear_servicio({.entorno_arca = [this] { return pruebas::entorno_de_prueba(ca, reloj); },
                        .proteccion = proteccion,
                        .url_mercado_pago = proveedor.url(),
                        .ca_mercado_pago = cert.cert_pem});
    }

    // Back to the saved settings above, fakes included.
    void restablecer() {
        // A new copy each time, so that a row which turns billing off or changes the environment
        // doesn't alter the facturacion kept in the fixture. The company and hardware objects are
        // changed in place instead: a row that touches a field not set in this method would leak
        // it into the following rows.
        config->facturacion = std::make_shared<FacturacionConfig>(facturacion);
        config->empresa->cuit = "20-12345678-9";
        config->empresa->punto_venta_default = 2;
        auto mp = std::make_shared<MercadoPagoConfig>();
        mp->habilitada = true;
        mp->access_token = "TOKEN-GUARDADO";
        mp->user_id = "123456789";
        config->mercado_pago = mp;
        config->hardware->impresora = {.habilitada = true, .tipo = "escpos", .puerto = "Ticket", .codepage = "cp850"};
        config->hardware->cajon_monedero = {.habilitada = true, .via = "impresora"};
        config->hardware->balanza = {.habilitada = true, .puerto = pty.ruta(), .protocolo = "toledo"};
        wsfe.responder_dummy("OK", "OK", "OK");
        wsfe.responder_puntos_venta("<ResultGet>" + punto("1", "CAE", "N", "<FchBaja>NULL</FchBaja>") +
                                    punto("2", "CAE", "N", "<FchBaja>NULL</FchBaja>") + "</ResultGet>");
        // Drops the failures that an earlier row scripted for the login and the status call;
        // without this they could reach the next agency row. Neither the request counts nor the
        // tickets on disk are cleared.
        arca.sin_guion("loginCms");
        arca.sin_guion("FEDummy");
        proveedor.guionar(Ruta::USUARIO_ME, {{200, R"({"id":123456789,"nickname":"NEGOCIO"})"}});
    }

    // Every request that reached a fake, and every print job.
    size_t contactos() const {
        // A running total that is never reset, useful only when compared before and after a call.
        // The scale isn't counted, because its traffic goes through the pseudo-terminal.
        return static_cast<size_t>(arca.llamadas("loginCms") + arca.llamadas("FEDummy") +
                                   arca.llamadas("FEParamGetPtosVenta")) +
               proveedor.servidor.peticiones().size() + cola.cantidad_trabajos();
    }

    // Deletes the access tickets kept as files in the certs folder, so that the next agency call
    // has to log in again. A ticket left by an earlier call would otherwise let it skip loginCms,
    // and a failure scripted there would not be met.
    void olvidar_tickets() {
        for (const auto& e : fs::directory_iterator(carpeta / "certs"))
            if (e.path().filename().string().starts_with("arca_ta_")) fs::remove(e.path());
    }

    ConfiguracionService& s() { return *servicio; }

    // Members are built in the order of declaration: ca must come before arca, and cert before
    // proveedor, since the later ones are constructed from them. carpeta belongs to the base class
    // and so already exists here.
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    pruebas::ArcaFalsa arca{ca};
    pruebas::WsfeFalso wsfe;
    pruebas::CertificadoPrueba cert = pruebas::CertificadoPrueba::generar(carpeta.ruta().string());
    MercadoPagoFalso proveedor{cert};
    pruebas::PuertoPty pty;
    std::shared_ptr<pruebas::RelojControlable> reloj = std::make_shared<pruebas::RelojControlable>();
    FacturacionConfig facturacion;
};

// One table of the connection tests: each runs on new drivers and clients over the saved
// settings (the devices of the start are the null ones); a refusal that the settings decide
// contacts nothing.
TEST_F(ConfiguracionDiagnosticoTest, CadaPruebaDeConexionDaSuTextoOSuRechazo) {
    const std::string verificado =
        "ok: ARCA homologacion: conexión y punto de venta 2 verificados. No se emitieron comprobantes.";
    const std::string no_disponible = "rechazo: El punto de venta configurado no está disponible en ARCA.";
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        const char* dispositivo;
        // An expected text that ends in ": " is compared only as a prefix, for messages whose tail
        // comes from the operating system; any other must match in full.
        std::string esperado;
        bool contacta = true;  // whether the agency, the provider or the printer got anything
    };
    // Rows run in this order over the same fakes, and the print jobs checked after the loop depend
    // on it: the printer row leaves job 0 and the drawer row job 1. preparar runs after
    // restablecer, so it only has to state what differs from the saved settings.
    const Caso casos[] = {
        {"arca apagada", [&] { config->facturacion->habilitada = false; }, "arca",
         "rechazo: Habilitá y guardá la configuración de ARCA antes de probar.", false},
        {"arca punto 2", [] {}, "arca", verificado},
        {"arca en producción", [&] { config->facturacion->ambiente = "produccion"; }, "arca",
         "ok: ARCA produccion: conexión y punto de venta 2 verificados. No se emitieron comprobantes."},
        {"baja ausente o null",
         [&] {
             // The closing date counts as absent when the element is missing, and also when it
             // says null in lower case with spaces around it, so point 2 remains usable.
             wsfe.responder_puntos_venta("<ResultGet>" + punto("1", "CAE", "N", "") +
                                         punto("2", "CAE", "N", "<FchBaja> null </FchBaja>") + "</ResultGet>");
         },
         "arca", verificado},
        {"sin baja", [&] { wsfe.responder_puntos_venta("<ResultGet>" + punto("2", "CAE", "N", "") + "</ResultGet>"); },
         "arca", verificado},
        {"contingencia CAEA",
         [&] {
             // The point is neither blocked nor closed, so the emission type alone causes this
             // refusal, and it is recognised in lower case. It has its own text, unlike a missing,
             // blocked or closed point, which share no_disponible.
             wsfe.responder_puntos_venta(
                 "<ResultGet>" + punto("2", "caea - contingencia", "N", "<FchBaja>NULL</FchBaja>") + "</ResultGet>");
         },
         "arca", "rechazo: El punto configurado es de contingencia CAEA. Seleccioná uno principal CAE."},
        {"punto 3 ausente", [&] { config->empresa->punto_venta_default = 3; }, "arca", no_disponible},
        {"bloqueado",
         [&] { wsfe.responder_puntos_venta("<ResultGet>" + punto("2", "CAE", "S", "") + "</ResultGet>"); }, "arca",
         no_disponible},
        {"dado de baja",
         [&] {
             // Emission type and blocking are both fine here: a real date in FchBaja is enough to
             // make the point unavailable.
             wsfe.responder_puntos_venta("<ResultGet>" + punto("2", "CAE", "N", "<FchBaja>20240131</FchBaja>") +
                                         "</ResultGet>");
         },
         "arca", no_disponible},
        {"ningún punto", [&] { wsfe.responder_puntos_venta("<ResultGet/>"); }, "arca", no_disponible},
        {"autenticación caída", [&] { wsfe.responder_dummy("OK", "OK", "ERROR"); }, "arca",
         "rechazo: ARCA informa que alguno de sus servicios no está disponible."},
        {"errores de ARCA",
         [&] {
             // Several errors are joined as "code: text" with "; " between them, and they come out
             // as a refusal and not as the agency being unavailable.
             wsfe.responder_puntos_venta(
                 "<Errors><Err><Code>600</Code><Msg>ValidacionDeToken: No validaron las credenciales</Msg></Err>"
                 "<Err><Code>601</Code><Msg>CUIT no autorizado</Msg></Err></Errors>");
         },
         "arca", "rechazo: 600: ValidacionDeToken: No validaron las credenciales; 601: CUIT no autorizado"},
        {"acceso rechazado",
         [&] {
             // Earlier rows have left a valid ticket on disk. It has to go first, or the login
             // scripted to fail on the next line might never be requested.
             olvidar_tickets();
             arca.guionar("loginCms", {.tipo = pruebas::GuionArca::Tipo::FALLA, .codigo = "ns1:cms.cert.expired",
                                       .mensaje = "Certificado expirado"});
         },
         "arca", "arca: El certificado de ARCA está vencido: hay que generar uno nuevo."},
        {"FEDummy con falla",
         [&] {
             arca.guionar("FEDummy", {.tipo = pruebas::GuionArca::Tipo::FALLA, .codigo = "soap:Server",
                                      .mensaje = "Error interno"});
         },
         "arca", "arca: ARCA respondió con un error: Error interno"},
        {"mercado pago apagado", [&] { config->mercado_pago->habilitada = false; }, "mercado_pago",
         "rechazo: Habilitá y guardá Mercado Pago antes de probar.", false},
        {"mercado pago de la cuenta", [] {}, "mercado_pago",
         "ok: Cuenta de Mercado Pago autenticada. No se generaron cobros."},
        {"mercado pago de otra cuenta", [&] { proveedor.guionar(Ruta::USUARIO_ME, {{200, R"({"id":456})"}}); },
         "mercado_pago", "rechazo: El token no corresponde al identificador de cuenta guardado."},
        {"mercado pago rechaza el token",
         [&] { proveedor.guionar(Ruta::USUARIO_ME, {{401, R"({"message":"invalid_token"})"}}); }, "mercado_pago",
         R"(mp: Mercado Pago rechazó la consulta (401): {"message":"invalid_token"})"},
        {"impresora apagada", [&] { config->hardware->impresora.habilitada = false; }, "impresora",
         "rechazo: Habilitá la impresora y guardá su configuración.", false},
        {"cajón con la impresora apagada", [&] { config->hardware->impresora.habilitada = false; }, "cajon",
         "rechazo: Habilitá la impresora y guardá su configuración.", false},
        {"impresora", [] {}, "impresora",
         "ok: Conexión con la impresora abierta. Esto no confirma la salida de papel."},
        {"impresora que no abre", [&] { config->hardware->impresora.puerto = "Otra"; }, "impresora",
         "rechazo: No se pudo abrir la conexión con la impresora.", false},
        {"cajón por otra vía", [&] { config->hardware->cajon_monedero.via = "pc"; }, "cajon",
         "rechazo: Configurá el cajón conectado a la impresora.", false},
        {"cajón deshabilitado", [&] { config->hardware->cajon_monedero.habilitada = false; }, "cajon",
         "rechazo: Configurá el cajón conectado a la impresora.", false},
        {"cajón", [] {}, "cajon", "ok: Pulso enviado a la impresora. Verificá que el cajón se haya abierto."},
        {"balanza apagada", [&] { config->hardware->balanza.habilitada = false; }, "balanza",
         "rechazo: La balanza está deshabilitada.", false},
        {"balanza estable", [&] { pty.escribir("U+001.200kg\rS+001.234kg\r"); }, "balanza",
         "ok: Lectura real recibida: 1.234 kg.", false},
        {"balanza muda", [] {}, "balanza",
         "balanza: La balanza no devolvió una lectura estable en 3.0s. Reintentá o ingresá el peso manualmente.", false},
        {"balanza sin puerto", [&] { config->hardware->balanza.puerto = (carpeta / "no-hay-puerto").string(); },
         "balanza", "error: No se pudo abrir el puerto serie '" + (carpeta / "no-hay-puerto").string() + "': ", false},
        {"lector", [] {}, "lector", "ok: Esta prueba requiere interacción con el dispositivo.", false},
        {"otro nombre", [] {}, "teclado", "ok: Esta prueba requiere interacción con el dispositivo.", false},
    };
    // Each row resets, prepares, counts, calls and counts again. The count is taken after
    // preparar, so only what the call itself sends can make the total grow.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        restablecer();
        c.preparar();
        const size_t antes = contactos();
        const std::string resultado = resultado_de([&] { return s().diagnosticar_conexion(admin, c.dispositivo); });
        if (c.esperado.ends_with(": ")) {
            EXPECT_TRUE(resultado.starts_with(c.esperado)) << resultado;
        } else {
            EXPECT_EQ(resultado, c.esperado);
        }
        // Checked in both directions: a row with contacta false fails if anything reached a
        // counted fake, and one with true fails if the expected text was produced without asking.
        // A successful scale reading is false because the scale isn't part of the count.
        EXPECT_EQ(contactos() > antes, c.contacta);
    }
    // The points were asked for with the ticket and the tax id as 11 digits.
    const auto auth = wsfe.auth_puntos_venta();
    // The last recorded request is the one examined. The saved tax id 20-12345678-9 must have lost
    // its hyphens by then, giving 20123456789.
    ASSERT_FALSE(auth.empty());
    EXPECT_EQ(auth.back().cuit, "20123456789");
    EXPECT_FALSE(auth.back().token.empty());
    EXPECT_FALSE(auth.back().sign.empty());
    // The drawer test sent the pulse and nothing else; the printer test opened and closed a job.
    const auto trabajos = cola.trabajos();
    // Exactly two jobs for the whole table: the rows where the printer or drawer is refused, or
    // the printer name can't be opened, must not leave one behind.
    ASSERT_EQ(trabajos.size(), 2U);
    EXPECT_TRUE(trabajos[0].cerrado);
    EXPECT_EQ(pruebas::decodificar_escpos(cola.bytes_trabajo(1)).tabla(), (std::vector<std::string>{"[pulso pin 2]"}));
}

TEST_F(ConfiguracionDiagnosticoTest, ElLectorSoloSePruebaConSuPermiso) {
    // The refusal text is built by Autorizador from the hardware permission, so this ties the
    // reader test to that permission without repeating the wording.
    EXPECT_TRUE(s().probar_lector(admin));
    EXPECT_EQ(mensaje_de<PermisoDenegadoError>([&] { s().probar_lector(cajero); }),
              Autorizador::mensaje_rechazo(permisos::CONFIGURACION_HARDWARE));
}

// The discovery asks with the token just typed, never the saved one, whatever the section says.
TEST_F(ConfiguracionDiagnosticoTest, ElDescubrimientoDeMercadoPagoUsaElTokenTipeado) {
    // With the section off the connection test refuses, but discovery must still work, since the
    // account id may be needed before the section can be completed and saved.
    config->mercado_pago->habilitada = false;
    EXPECT_EQ(s().detectar_mercado_pago_user_id(admin, "TOKEN-TIPEADO"), "123456789");
    // Three entries give two results: CAJA1 keeps its name, CAJA2 has no name and shows its id
    // instead, and the one without external_id is dropped because nothing could refer to it.
    proveedor.guionar(Ruta::PUNTOS, {{200, R"({"results":[{"external_id":"CAJA1","name":"Caja 1"},)"
                                           R"({"external_id":"CAJA2"},{"name":"Sin id"}]})"}});
    EXPECT_EQ(s().listar_puntos_de_venta_mercado_pago(admin, "TOKEN-TIPEADO"),
              (std::vector<PuntoDeVentaMercadoPago>{{"CAJA1", "Caja 1"}, {"CAJA2", "CAJA2"}}));
    for (const Ruta ruta : {Ruta::USUARIO_ME, Ruta::PUNTOS}) {
        const auto peticiones = proveedor.peticiones_a(ruta);
        // One request per route also shows that listing the points of sale doesn't look up the
        // account again.
        ASSERT_EQ(peticiones.size(), 1U);
        EXPECT_EQ(peticiones[0].cabecera("Authorization"), "Bearer TOKEN-TIPEADO");
    }

    // A successful answer without an id is an error, not an empty id that could end up in the
    // settings.
    proveedor.guionar(Ruta::USUARIO_ME, {{200, R"({"nickname":"X"})"}});
    EXPECT_EQ(mensaje_de<MercadoPagoNoDisponibleError>([&] { s().detectar_mercado_pago_user_id(admin, "OTRO"); }),
              "Mercado Pago no devolvió un id de usuario para este Access Token");
    proveedor.guionar(Ruta::PUNTOS, {{403, "no"}});
    // Any text other than "(sin error)" passes: what matters is that a 403 raises
    // MercadoPagoNoDisponibleError and isn't taken for an empty list.
    EXPECT_NE(mensaje_de<MercadoPagoNoDisponibleError>(
                  [&] { s().listar_puntos_de_venta_mercado_pago(admin, "OTRO"); }),
              "(sin error)");
}

TEST_F(ConfiguracionDiagnosticoTest, LasImpresorasYSuEstadoSonLosDelSpooler) {
    EXPECT_EQ(s().listar_impresoras_windows(), (std::vector<std::string>{"Cocina", "Ticket"}));
    // The two flags are combined in one bit mask, which carries no order; the order of the words
    // in the expected text is therefore the service's own.
    cola.fijar_estado("Ticket", PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_OFFLINE);
    EXPECT_EQ(s().estado_impresora_windows("Ticket"), "Fuera de línea, Sin papel");
    EXPECT_EQ(s().estado_impresora_windows("Cocina"), "Lista");
    EXPECT_EQ(s().estado_impresora_windows("Otra"), "No encontrada en Windows");
    EXPECT_EQ(s().estado_impresora_windows(""), "");
    // A spooler that fails to list gives an empty list, not an exception. This comes last because
    // the failure stays switched on.
    cola.fallar_al_listar(true);
    EXPECT_TRUE(s().listar_impresoras_windows().empty());
}

// The generated key goes to the saved path (its folder created), protected; the agency login and
// the certificate request read it back, and so they read a plain PEM key that the user put there.
TEST_F(ConfiguracionDiagnosticoTest, LaClaveGeneradaQuedaProtegidaYLaLeenElAccesoYElPedido) {
    // The nuevas folder doesn't exist yet, so the request below finds no key, and generating one
    // has to create the folder as well.
    config->facturacion->clave_privada_path = (carpeta / "nuevas" / "clave.key").string();
    config->empresa->razon_social = "";
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { s().generar_csr_arca(admin, "caja-1"); }),
              "Todavía no generaste la clave privada — generala primero.");

    EXPECT_EQ(s().generar_clave_privada_arca(admin), (carpeta / "nuevas" / "clave.key").string());
    const std::string guardada = pruebas::leer_archivo(carpeta / "nuevas" / "clave.key");
    EXPECT_TRUE(guardada.starts_with("VDP1:"));
    EXPECT_EQ(guardada.find("PRIVATE KEY"), std::string::npos);
    // The word struct is needed because stat is also the name of the function called on the next
    // line. The mask 0777 leaves out the file type bits, so 0600 means that the owner alone can
    // read and write the key.
    struct stat modo {};
    ASSERT_EQ(::stat((carpeta / "nuevas" / "clave.key").c_str(), &modo), 0);
    EXPECT_EQ(modo.st_mode & 0777, 0600U);

    // A certificate for the new key, as the agency would issue it from the request.
    const auto pem = proteccion.desproteger(guardada);
    // The stored text must turn back into the clear PEM; that key is needed to issue a matching
    // certificate and to compare public keys further down.
    ASSERT_TRUE(pem.has_value());
    pruebas::escribir_archivo(config->facturacion->certificado_path, ca.emitir_certificado(*pem, "caja-1"));
    // Forces a real login, whose signature needs both the new key and the certificate just
    // written. The single valid CMS recorded below shows that the protected key was read back
    // correctly.
    olvidar_tickets();
    EXPECT_EQ(resultado_de([&] { return s().diagnosticar_conexion(admin, "arca"); }),
              "ok: ARCA homologacion: conexión y punto de venta 2 verificados. No se emitieron comprobantes.");
    ASSERT_EQ(arca.logins().size(), 1U);
    EXPECT_TRUE(arca.logins()[0].cms_valido);

    struct Caso {
        const char* nombre;
        std::string clave;  // clear PEM of the key at the path
        std::function<void()> preparar;
    };
    // The order matters: the first row uses the protected file just generated, and the second
    // overwrites that same path with a plain PEM key.
    const Caso casos[] = {
        {"protegida", *pem, [] {}},
        {"PEM del usuario", pruebas::AutoridadPrueba::clave_rsa(1),
         [&] { pruebas::escribir_archivo(carpeta / "nuevas" / "clave.key", pruebas::AutoridadPrueba::clave_rsa(1)); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.preparar();
        const std::string csr = s().generar_csr_arca(admin, "caja-1");
        EXPECT_TRUE(csr.starts_with("-----BEGIN CERTIFICATE REQUEST-----\n"));
        pruebas::escribir_archivo(carpeta / "caja-1.csr", csr);
        pruebas::escribir_archivo(carpeta / "clara.key", c.clave);
        // -verify checks the request's signature against the public key it carries, and -text
        // prints the subject. The subject comparison includes the spaces that openssl prints
        // around the equals signs.
        const auto [texto, estado] =
            pruebas::openssl("req -in " + (carpeta / "caja-1.csr").string() + " -verify -noout -text");
        ASSERT_EQ(estado, 0) << texto;
        EXPECT_NE(texto.find("verify OK"), std::string::npos) << texto;
        EXPECT_NE(texto.find("Subject: C = AR, O = Tolvek, CN = caja-1, serialNumber = CUIT 20123456789"),
                  std::string::npos)
            << texto;
        // A valid signature doesn't say which key made it. Comparing the request's public key with
        // the one derived from the expected private key shows that the key at the saved path was
        // used.
        const auto [del_pedido, e1] =
            pruebas::openssl("req -in " + (carpeta / "caja-1.csr").string() + " -noout -pubkey");
        const auto [de_la_clave, e2] = pruebas::openssl("pkey -in " + (carpeta / "clara.key").string() + " -pubout");
        ASSERT_EQ(e1, 0);
        ASSERT_EQ(e2, 0);
        EXPECT_EQ(del_pedido, de_la_clave);
    }

    // A key that is not RSA is refused with the reason.
    pruebas::escribir_archivo(carpeta / "nuevas" / "clave.key", pruebas::AutoridadPrueba::clave_ec());
    EXPECT_TRUE(mensaje_de<DomainError>([&] { s().generar_csr_arca(admin, "caja-1"); })
                    .starts_with("No se pudo generar el CSR: La clave privada debe ser RSA"));
}

// The key goes to the saved path, not to one being typed, and replaces an earlier key.
TEST_F(ConfiguracionDiagnosticoTest, UnaClaveNuevaReemplazaALaAnteriorEnLaRutaGuardada) {
    const std::string ruta = config->facturacion->clave_privada_path;
    // Read before generating, since the new key is written over the same file and the old content
    // couldn't be compared afterwards.
    const std::string anterior = pruebas::leer_archivo(ruta);
    EXPECT_EQ(s().generar_clave_privada_arca(admin), ruta);
    const std::string nueva = pruebas::leer_archivo(ruta);
    EXPECT_NE(nueva, anterior);
    EXPECT_TRUE(nueva.starts_with("VDP1:"));
}

}  // namespace
}  // namespace varnel
