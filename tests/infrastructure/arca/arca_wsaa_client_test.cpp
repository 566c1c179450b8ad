/*
 * Exercises the login that yields an access ticket, against a fake ARCA server whose certificates
 * come from a test authority in a temporary folder. Each call to the fixture's cliente() builds a
 * new client, so a ticket that comes back unchanged has outlived the client that asked for it. The
 * tests tell a reused ticket from a new one by the number of logins the fake has counted. They
 * cover the signed request, the encrypted cache file and what its name depends on, the expiry
 * margin, the message for each failure and the unusable keys. Time comes from a clock they move by
 * hand.
 */
#include "infrastructure/arca/arca_wsaa_client.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "domain/exceptions/errores.h"
#include "infrastructure/security/fernet.h"
#include "infrastructure/security/sha256.h"
#include "support/arca_falsa.h"
#include "support/carpeta_temporal.h"
#include "support/log_capturado.h"
#include "support/reloj_controlable.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using pruebas::ArcaFalsa;
using pruebas::AutoridadPrueba;
using pruebas::GuionArca;
using Tipo = pruebas::GuionArca::Tipo;

// Members are built in declaration order and depend on each other: the authority writes into the
// folder, and the server is built from the authority. Keep that order when adding one.
class ArcaWsaaTest : public ::testing::Test {
protected:
    // The server starts first, because the configuration is built from it and carries its address.
    void SetUp() override {
        arca.iniciar();
        config = pruebas::facturacion_de_prueba(arca, ca, carpeta.ruta());
    }

    // The configuration is copied, so a later change to `config` reaches later clients only. The
    // clock is shared by pointer, so moving it affects clients already built. The data protection
    // is the fixture's own, with its key in the temporary folder.
    std::shared_ptr<ArcaWsaaClient> cliente(const FacturacionConfig& c) {
        auto entorno = pruebas::entorno_de_prueba(ca, reloj);
        entorno.proteccion = proteccion;
        return std::make_shared<ArcaWsaaClient>(std::make_shared<const FacturacionConfig>(c), entorno);
    }
    std::shared_ptr<ArcaWsaaClient> cliente() { return cliente(config); }

    pruebas::CarpetaTemporal carpeta;
    AutoridadPrueba ca{carpeta.ruta()};
    ArcaFalsa arca{ca};
    std::shared_ptr<pruebas::RelojControlable> reloj = std::make_shared<pruebas::RelojControlable>();
    ProteccionDatos proteccion{AlcanceProteccion::MAQUINA, carpeta / "proteccion_maquina.key"};
    FacturacionConfig config;
};

TEST_F(ArcaWsaaTest, PideAccesoConCmsFirmadoYGuardaElTicketCifradoJuntoAlCertificado) {
    const TicketAcceso ticket = cliente()->obtener_ticket("wsfe");

    // 2024-03-15 12:00 UTC is 09:00 at -03:00; the fake verified the CMS against the CA and the
    // request's shape.
    const auto logins = arca.logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].cms_valido);
    EXPECT_EQ(logins[0].servicio, "wsfe");
    // The unique id is the clock's time in Unix seconds. The request is dated ten minutes before
    // that time and expires ten minutes after it, which leaves room for clocks that disagree.
    EXPECT_EQ(logins[0].unique_id, "1710504000");
    EXPECT_EQ(logins[0].pedido,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><loginTicketRequest version=\"1.0\"><header>"
              "<uniqueId>1710504000</uniqueId><generationTime>2024-03-15T08:50:00-03:00</generationTime>"
              "<expirationTime>2024-03-15T09:10:00-03:00</expirationTime></header><service>wsfe</service>"
              "</loginTicketRequest>");
    EXPECT_EQ(ticket.token, "TOKEN-wsfe-1");
    EXPECT_EQ(ticket.sign, "SIGN-1");
    EXPECT_EQ(a_iso8601(ticket.expiracion), "2024-03-15T21:00:00-03:00");

    // The cache name is the hash of environment, address, service and the hash of the certificate
    // file, joined with bars. A change in one of the four leads to another file, and the name
    // reveals none of them.
    const std::string identidad = "homologacion|" + arca.wsdl_wsaa() + "|wsfe|" + sha256_hex(pruebas::leer_archivo(config.certificado_path));
    const auto archivo = carpeta / "certs" / ("arca_ta_" + sha256_hex(identidad) + ".enc");
    EXPECT_EQ(cliente()->archivo_cache("wsfe"), archivo);
    // The file is encrypted with a key derived from the private key's text, so replacing the
    // private key makes earlier caches unreadable. Inside are three lines: token, sign and expiry.
    const Fernet fernet(Fernet::clave_de_bytes(sha256_bytes(AutoridadPrueba::clave_rsa(0))));
    EXPECT_EQ(fernet.descifrar(pruebas::leer_archivo(archivo)), "TOKEN-wsfe-1\nSIGN-1\n2024-03-15T21:00:00-03:00");

    // Another client on the same settings (a rebuild, a restart) finds it; the registry's ticket
    // is its own login and file.
    EXPECT_EQ(cliente()->obtener_ticket("wsfe"), ticket);
    EXPECT_EQ(arca.logins().size(), 1u);
    // The fake numbers its tokens by login, so the suffix 2 shows that the second service logged
    // in for itself.
    EXPECT_EQ(cliente()->obtener_ticket("ws_sr_padron_a5").token, "TOKEN-ws_sr_padron_a5-2");
    EXPECT_NE(cliente()->archivo_cache("ws_sr_padron_a5"), archivo);
    EXPECT_EQ(cliente()->obtener_ticket("wsfe"), ticket);
    EXPECT_EQ(arca.logins().size(), 2u);
}

TEST_F(ArcaWsaaTest, UnTicketConCincoMinutosOMenosDeVidaNoSeUsa) {
    const TicketAcceso primero = cliente()->obtener_ticket();
    // Leaves five minutes and one second of life, the shortest that still counts in whole seconds.
    // One second later exactly five minutes remain, and that is already too little.
    reloj->fijar(primero.expiracion.instante - 5min - 1s);
    EXPECT_EQ(cliente()->obtener_ticket(), primero);
    EXPECT_EQ(arca.logins().size(), 1u);
    reloj->avanzar(1s);
    EXPECT_NE(cliente()->obtener_ticket(), primero);
    EXPECT_EQ(arca.logins().size(), 2u);
}

// Each row changes one part of the identity and asks for a ticket, then the original settings are
// put back and must find the original ticket without a login. The address row reaches the same
// server under another host name, so the text of the address is what counts.
TEST_F(ArcaWsaaTest, LaIdentidadDelCacheEsAmbienteDireccionServicioCertificadoYClave) {
    const TicketAcceso original = cliente()->obtener_ticket();
    const std::string cert_original = pruebas::leer_archivo(config.certificado_path);
    const auto puerto = std::to_string(arca.servidor.puerto());
    const auto archivo_original = cliente()->archivo_cache("wsfe");

    struct Caso {
        const char* nombre;
        std::function<void(FacturacionConfig&)> cambiar;
        // Whether the change leads to another cache file. The private key is not part of the name,
        // so its row says false.
        bool otro_archivo;
    };
    const Caso casos[] = {
        {"ambiente", [](FacturacionConfig& c) { c.ambiente = "produccion"; }, true},
        {"dirección de WSAA",
         [&](FacturacionConfig& c) { c.wsaa_wsdl_url = "https://localhost:" + puerto + ArcaFalsa::RUTA_WSAA + "?wsdl"; },
         true},
        {"archivo del certificado",
         [&](FacturacionConfig& c) {
             // The new certificate is for the same private key, so signing still works and the
             // certificate's content is the one difference.
             pruebas::escribir_archivo(c.certificado_path, ca.emitir_certificado(AutoridadPrueba::clave_rsa(0), "otro"));
         },
         true},
        // The same file name, but a cache made under another key does not open.
        {"solo la clave privada",
         [](FacturacionConfig& c) { pruebas::escribir_archivo(c.clave_privada_path, AutoridadPrueba::clave_rsa(1)); },
         false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        FacturacionConfig cambiada = config;
        caso.cambiar(cambiada);
        // The fake keeps counting through the loop, so each row compares against the count at its
        // own start.
        const size_t antes = arca.logins().size();
        EXPECT_EQ(cliente(cambiada)->archivo_cache("wsfe") != archivo_original, caso.otro_archivo);
        if (caso.otro_archivo) {
            EXPECT_NE(cliente(cambiada)->obtener_ticket(), original);
            EXPECT_EQ(arca.logins().size(), antes + 1);
        } else {
            // A new login is due; with a key that does not match the certificate it cannot sign.
            EXPECT_THROW(cliente(cambiada)->obtener_ticket(), std::runtime_error);
        }
        // Going back finds the earlier file, still valid.
        pruebas::escribir_archivo(config.certificado_path, cert_original);
        // Two of the rows overwrite files that `config` also points to, so both are restored after
        // each row.
        pruebas::escribir_archivo(config.clave_privada_path, AutoridadPrueba::clave_rsa(0));
        const size_t logins = arca.logins().size();
        EXPECT_EQ(cliente()->obtener_ticket(), original);
        EXPECT_EQ(arca.logins().size(), logins);
    }
}

TEST_F(ArcaWsaaTest, CadaFallaDelLoginLlegaConSuMensajeYSinSecretosEnElLog) {
    // For a domain error `mensaje` is the start of the text, which leaves room for a detail after
    // it; for a plain runtime error it is the full text. `wsdl` replaces the configured address
    // when it is not empty.
    struct Caso {
        const char* nombre;
        std::optional<GuionArca> guion;
        std::string mensaje;
        bool error_de_dominio = true;
        std::string wsdl = {};
    };
    const std::string hora = "ARCA rechazó el pedido por la hora: revisá la fecha y hora de esta computadora.";
    // The fault codes come with one prefix, with none and with two ("a:b:cms.cert.invalid"): the
    // part after the last colon decides the message. An unknown code shows the agency's text, or
    // the bare code when there is no text, as in "ns1:raro" giving "raro".
    const Caso casos[] = {
        {"ya autenticado", GuionArca{Tipo::FALLA, "ns1:coe.alreadyAuthenticated", "El CEE ya posee un TA valido"},
         "ARCA ya entregó un acceso vigente para este certificado (suele pasar si se pidió hace poco desde otra "
         "instalación). Reintentá en unos minutos."},
        {"no autorizado", GuionArca{Tipo::FALLA, "ns1:coe.notAuthorized", "Computador no autorizado"},
         "El certificado es válido, pero no está autorizado para facturar: en la web de ARCA, entrá a Administrador "
         "de Relaciones de Clave Fiscal → Nueva Relación → ARCA → WebServices → Facturación Electrónica, y elegí "
         "como representante el computador fiscal (alias) de este certificado. Después reintentá."},
        {"no confiable", GuionArca{Tipo::FALLA, "ns1:cms.cert.untrusted", "x"},
         "ARCA no reconoce el certificado: revisá que sea el del ambiente configurado (producción u homologación) "
         "y que esté asociado al servicio de facturación."},
        {"vencido", GuionArca{Tipo::FALLA, "cms.cert.expired", "x"},
         "El certificado de ARCA está vencido: hay que generar uno nuevo."},
        {"inválido", GuionArca{Tipo::FALLA, "a:b:cms.cert.invalid", "x"},
         "ARCA rechazó el certificado: no es válido para este CUIT."},
        {"firma", GuionArca{Tipo::FALLA, "ns1:cms.bad", "x"},
         "ARCA rechazó la firma: el certificado y la clave privada no coinciden."},
        {"hora de generación", GuionArca{Tipo::FALLA, "ns1:xml.generationTime.invalid", "x"}, hora},
        {"hora de vencimiento", GuionArca{Tipo::FALLA, "ns1:xml.expirationTime.invalid", "x"}, hora},
        {"servicio", GuionArca{Tipo::FALLA, "ns1:wsn.unavailable", "x"},
         "El servicio pedido no está disponible en ARCA en este momento."},
        {"wsaa", GuionArca{Tipo::FALLA, "ns1:wsaa.unavailable", "x"},
         "El servicio de acceso de ARCA no está disponible en este momento."},
        {"otro código con texto", GuionArca{Tipo::FALLA, "ns1:xml.bad", "No se pudo interpretar"},
         "ARCA rechazó el pedido de acceso: No se pudo interpretar"},
        {"otro código sin texto", GuionArca{Tipo::FALLA, "ns1:raro", ""}, "ARCA rechazó el pedido de acceso: raro"},
        {"enlace cortado", GuionArca{Tipo::CORTAR}, "No se pudo conectar con ARCA: revisá la conexión a internet."},
        {"sin servidor", std::nullopt, "No se pudo conectar con ARCA: revisá la conexión a internet.", true,
         "https://127.0.0.1:1/ws/services/LoginCms?wsdl"},
        {"respuesta que no es SOAP", GuionArca{Tipo::NO_XML}, "WSAA no respondió al solicitar acceso"},
        {"ticket que no es XML", GuionArca{Tipo::RESPUESTA_LOGIN, "", "", "esto no es XML"},
         "WSAA devolvió una respuesta inválida: "},
        {"ticket sin firma",
         GuionArca{Tipo::RESPUESTA_LOGIN, "", "",
                   "<loginTicketResponse><header><expirationTime>2024-03-15T21:00:00-03:00</expirationTime>"
                   "</header><credentials><token>T</token></credentials></loginTicketResponse>"},
         "Respuesta de WSAA incompleta (falta token/sign/expirationTime)", false},
    };
    // No row ends with a usable ticket, so nothing is cached and the next row has to log in again.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        if (caso.guion) arca.guionar("loginCms", *caso.guion);
        FacturacionConfig c = config;
        if (!caso.wsdl.empty()) c.wsaa_wsdl_url = caso.wsdl;
        pruebas::LogCapturado log;
        // Handlers are tried from top to bottom, so the expected kind comes first, then other
        // domain errors, which fail the test, and last the plain runtime error of the incomplete
        // ticket.
        try {
            cliente(c)->obtener_ticket();
            ADD_FAILURE() << "sin error";
        } catch (const ArcaNoDisponibleError& e) {
            EXPECT_TRUE(caso.error_de_dominio);
            EXPECT_TRUE(std::string(e.what()).starts_with(caso.mensaje)) << e.what();
        } catch (const DomainError& e) {
            ADD_FAILURE() << "otro error de dominio: " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(caso.error_de_dominio);
            EXPECT_EQ(e.what(), caso.mensaje);
        }
        // The row with no server never reaches the fake, and a script left over from one row would
        // answer the next.
        arca.sin_guion("loginCms");
        bool aviso = false;
        for (const auto& linea : log.lineas()) {
            aviso = aviso || linea.starts_with("warning WSAA (" + c.wsaa_wsdl_url + ") falló al pedir acceso a 'wsfe': ");
            // Pieces of text that would appear in the log if a certificate, a key, an envelope or
            // the ticket's credentials were written to it.
            for (const char* secreto : {"MII", "BEGIN", "in0", "Envelope", "TOKEN-", "SIGN-"}) {
                EXPECT_EQ(linea.find(secreto), std::string::npos) << linea;
            }
        }
        // The warning belongs to a call that failed. When the login does answer but its ticket
        // cannot be used, the error is thrown without that warning.
        const bool falla_de_llamada = caso.guion && caso.guion->tipo != Tipo::RESPUESTA_LOGIN;
        EXPECT_EQ(aviso, falla_de_llamada || !caso.wsdl.empty());
    }
    // Called directly, since a real time-out would hold the test for the login's full wait.
    EXPECT_EQ(motivo_de_falla(TimeoutSoap("x")),
              "ARCA no respondió a tiempo: sus servidores están caídos o esta red no llega a ellos. Reintentá en "
              "unos minutos.");
    EXPECT_EQ(motivo_de_falla(std::runtime_error("x")), "WSAA no respondió al solicitar acceso");
}

TEST_F(ArcaWsaaTest, ClavesYCertificadosQueNoSirven) {
    // Data protection with a different key file plays the part of another computer: what it
    // protects cannot be opened with the fixture's.
    const ProteccionDatos ajena(AlcanceProteccion::MAQUINA, carpeta / "otra.key");
    const std::string ec = AutoridadPrueba::clave_ec();
    // Writes the first RSA key again as an encrypted PKCS#8 PEM. The 7 is the length of the
    // password.
    const std::string con_contrasena = [] {
        const std::string& pem = AutoridadPrueba::clave_rsa(0);
        BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        EVP_PKEY* k = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
        BIO* b = BIO_new(BIO_s_mem());
        char pass[] = "secreto";
        PEM_write_bio_PKCS8PrivateKey(b, k, EVP_aes_256_cbc(), pass, 7, nullptr, nullptr);
        char* d = nullptr;
        const long n = BIO_get_mem_data(b, &d);
        // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is
        // freed.
        std::string r(d, static_cast<size_t>(n));
        BIO_free(b);
        BIO_free(in);
        EVP_PKEY_free(k);
        return r;
    }();
    struct Caso {
        const char* nombre;
        std::optional<std::string> clave;  // none: no file
        std::optional<std::string> cert;   // none: no file
        std::string mensaje;
        // True when the user gets a domain error, as for a key with a password or one that is not
        // RSA; false for files that are missing or cannot be read as what they should be.
        bool de_dominio;
    };
    const std::string ruta_clave = config.clave_privada_path;
    const std::string ruta_cert = config.certificado_path;
    const std::string cert = pruebas::leer_archivo(ruta_cert);
    const Caso casos[] = {
        {"sin certificado", AutoridadPrueba::clave_rsa(0), std::nullopt,
         "No se pudo leer el certificado de ARCA: " + ruta_cert, false},
        {"certificado que no es PEM", AutoridadPrueba::clave_rsa(0), std::string("hola"),
         "El certificado de ARCA no es un PEM X.509 válido: " + ruta_cert, false},
        {"sin clave", std::nullopt, cert, "No se pudo leer la clave privada de ARCA: " + ruta_clave, false},
        {"clave que no es PEM", std::string("hola"), cert, "La clave privada de ARCA no es un archivo PEM: " + ruta_clave,
         false},
        {"clave protegida en otro equipo", ajena.proteger(AutoridadPrueba::clave_rsa(0)), cert,
         "La clave privada de ARCA está protegida y no se pudo recuperar en este equipo: " + ruta_clave, false},
        {"clave con contraseña", con_contrasena, cert,
         "La clave privada de ARCA está protegida con contraseña — todavía no soportado (guardala sin passphrase).",
         true},
        {"clave que no es RSA", ec, cert,
         "La clave privada de ARCA debe ser RSA — es el único tipo que emite el Administrador de Relaciones de Clave "
         "Fiscal.",
         true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Both files go first, so that a row without a key or certificate really finds none
        // instead of the previous row's.
        std::filesystem::remove(ruta_clave);
        std::filesystem::remove(ruta_cert);
        if (caso.clave) pruebas::escribir_archivo(ruta_clave, *caso.clave);
        if (caso.cert) pruebas::escribir_archivo(ruta_cert, *caso.cert);
        try {
            cliente()->obtener_ticket();
            ADD_FAILURE() << "sin error";
        } catch (const ArcaNoDisponibleError& e) {
            EXPECT_TRUE(caso.de_dominio);
            EXPECT_EQ(e.what(), caso.mensaje);
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(caso.de_dominio);
            EXPECT_EQ(e.what(), caso.mensaje);
        }
    }
    // Each of these problems is found before the server is contacted.
    EXPECT_TRUE(arca.logins().empty());

    // The key as the settings screen writes it: protected by this machine's scope.
    pruebas::escribir_archivo(ruta_cert, cert);
    // The line break at the end must not stop the protected key from being recognised.
    pruebas::escribir_archivo(ruta_clave, proteccion.proteger(AutoridadPrueba::clave_rsa(0)) + "\n");
    EXPECT_EQ(cliente()->obtener_ticket().token, "TOKEN-wsfe-1");
}

TEST_F(ArcaWsaaTest, UnCacheQueNoSePuedeEscribirDejaElTicketEnMemoria) {
    // A folder at the file's path makes the write fail whatever rights the user running the test
    // has.
    std::filesystem::create_directories(cliente()->archivo_cache("wsfe"));  // a folder in its place
    pruebas::LogCapturado log;
    const TicketAcceso ticket = cliente()->obtener_ticket();
    bool aviso = false;
    for (const auto& l : log.lineas()) aviso = aviso || l.starts_with("warning No se pudo guardar el acceso de ARCA");
    EXPECT_TRUE(aviso);
    // This is a new client and there is no file to read, so the ticket has to be kept in memory
    // beyond the client that got it. Without that, each call would log in again.
    EXPECT_EQ(cliente()->obtener_ticket(), ticket);
    EXPECT_EQ(arca.logins().size(), 1u);
}

TEST_F(ArcaWsaaTest, UnCacheDanadoSoloProvocaUnLogin) {
    const TicketAcceso primero = cliente()->obtener_ticket();
    const auto archivo = cliente()->archivo_cache("wsfe");
    // Three kinds of damage: text that is not encrypted, an empty file, and a well-formed Fernet
    // token made with another key. The login that follows each one writes a good file, which the
    // next turn spoils again.
    for (const std::string& basura : {std::string("basura"), std::string(), Fernet(Fernet::generar_clave()).cifrar("a\nb\nc")}) {
        pruebas::escribir_archivo(archivo, basura);
        EXPECT_NE(cliente()->obtener_ticket(), primero);
    }
    // A ticket text without its three parts does not count either.
    const Fernet fernet(Fernet::clave_de_bytes(sha256_bytes(AutoridadPrueba::clave_rsa(0))));
    pruebas::escribir_archivo(archivo, fernet.cifrar("solo-token\n2099-01-01T00:00:00-03:00"));
    cliente()->obtener_ticket();
    // One login at the start, three for the damaged files and one for the incomplete ticket.
    EXPECT_EQ(arca.logins().size(), 5u);
}

// Slow: waits for the login's time-out of 30 s.
TEST_F(ArcaWsaaTest, ElLoginEsperaAlMenosTreintaSegundos_Lento) {
    // Less than the 12 s the answer is held, so the login succeeds only if it waits longer than
    // the configured time.
    config.timeout_segundos = 8;
    arca.guionar("loginCms", GuionArca{Tipo::RETENER});
    // The release has to come from another thread, because the call below blocks until the answer
    // arrives.
    std::thread liberador([this] {
        std::this_thread::sleep_for(12s);  // past the configured 8 s
        arca.liberar();
    });
    EXPECT_EQ(cliente()->obtener_ticket().token, "TOKEN-wsfe-1");
    liberador.join();

    arca.guionar("loginCms", GuionArca{Tipo::RETENER});
    try {
        // Another service, so that the ticket just obtained does not answer for it. Nobody
        // releases this one, and the wait ends in the time-out message.
        cliente()->obtener_ticket("ws_sr_padron_a5");
        ADD_FAILURE() << "sin error";
    } catch (const ArcaNoDisponibleError& e) {
        EXPECT_STREQ(e.what(),
                     "ARCA no respondió a tiempo: sus servidores están caídos o esta red no llega a ellos. Reintentá "
                     "en unos minutos.");
    }
}

}  // namespace
}  // namespace varnel
