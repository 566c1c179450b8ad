/*
 * Tests signing in to the portal and keeping the session on disk, against a fake HTTP server on
 * this machine. A successful login gives a token and a business name, which are written protected
 * to a session file and picked up by the next `CuentaPortal` built over the same folder. Failures
 * are sorted into rejected credentials and an unavailable service, and neither kind replaces a
 * token already held.
 */
#include "infrastructure/portal/cuenta_portal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "domain/exceptions/errores.h"
#include "support/portal_falso.h"

namespace varnel {
namespace {

class CuentaPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        portal.agregar_cuenta("dueña@negocio.com.ar", "secreta", "Almacén Peñarol SRL");
        portal.iniciar();
        // Set after `iniciar()`, with the address the fake portal reports; the accounts built in
        // the tests take it from `config`.
        config.portal = std::make_shared<PortalConfig>(PortalConfig{portal.url(), "", 5, ""});
    }

    // Each call builds a new object over the same key file, so an account opened later can read
    // what an earlier one protected.
    ProteccionDatos proteccion() const {
        return ProteccionDatos(AlcanceProteccion::MAQUINA, dir.path().toStdString() + "/clave.key");
    }
    std::string archivo() const { return dir.path().toStdString() + "/portal_sesion.json"; }

    QTemporaryDir dir;
    pruebas::PortalFalso portal;
    AppConfig config;
};

TEST_F(CuentaPortalTest, IniciaSesionGuardaProtegidoYSobreviveAlReinicio) {
    {
        // The inner scope destroys this account, so the reopened one below can get its token from
        // the file alone.
        CuentaPortal cuenta(config, proteccion(), archivo());
        EXPECT_FALSE(cuenta.token_actual());
        EXPECT_EQ(cuenta.iniciar_sesion("dueña@negocio.com.ar", "secreta"), "Almacén Peñarol SRL");
        EXPECT_EQ(cuenta.token_actual(), "tok-dueña@negocio.com.ar-1");
    }
    std::ifstream f(archivo());
    std::stringstream s;
    s << f.rdbuf();
    // The fake portal's tokens start with `tok-`, so finding that prefix would mean readable
    // storage.
    EXPECT_EQ(s.str().find("tok-"), std::string::npos) << "token stored in clear";
    EXPECT_EQ(s.str().find("Peñarol"), std::string::npos);

    CuentaPortal reabierta(config, proteccion(), archivo());
    EXPECT_EQ(reabierta.token_actual(), "tok-dueña@negocio.com.ar-1");
    EXPECT_EQ(reabierta.razon_social(), "Almacén Peñarol SRL");

    const auto pedidos = portal.servidor.peticiones();
    // One request in total: reopening restored the session without a second login. The assert
    // guards the index on the next line.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].ruta, "/api/v1/auth/login");
}

TEST_F(CuentaPortalTest, UnFalloDespuesDeUnExitoDejaElTokenAnterior) {
    CuentaPortal cuenta(config, proteccion(), archivo());
    cuenta.iniciar_sesion("dueña@negocio.com.ar", "secreta");
    try {
        cuenta.iniciar_sesion("dueña@negocio.com.ar", "mal");
        FAIL();
    } catch (const CredencialesInvalidasError& e) {
        EXPECT_STREQ(e.what(), "Usuario o contraseña incorrectos");
    }
    // The password is right from here on, so the forced status alone decides: 500 means
    // unavailable and 403 means rejected credentials.
    portal.forzar_estado(500);
    EXPECT_THROW(cuenta.iniciar_sesion("dueña@negocio.com.ar", "secreta"), SyncNoDisponibleError);
    portal.forzar_estado(403);
    EXPECT_THROW(cuenta.iniciar_sesion("dueña@negocio.com.ar", "secreta"), CredencialesInvalidasError);
    EXPECT_EQ(cuenta.token_actual(), "tok-dueña@negocio.com.ar-1");
}

TEST_F(CuentaPortalTest, SinServidorConfiguradoNoHayNingunaLlamada) {
    // An empty address, plain http to a named host, and a loopback port where no server is
    // expected. All three must end in the same exception and no token.
    struct Caso {
        std::string url;
    } casos[] = {{""}, {"http://portal.example.com"}, {"http://127.0.0.1:1"}};
    for (const auto& c : casos) {
        config.portal = std::make_shared<PortalConfig>(PortalConfig{c.url, "", 2, ""});
        CuentaPortal cuenta(config, proteccion(), archivo());
        EXPECT_THROW(cuenta.iniciar_sesion("a@b.c", "x"), SyncNoDisponibleError) << c.url;
        EXPECT_FALSE(cuenta.token_actual());
    }
    // The fixture's portal is running all along, so an empty list shows that no attempt fell back
    // to it.
    EXPECT_TRUE(portal.servidor.peticiones().empty());
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

TEST(CuentaPortalRespuesta, UnPortalQueRespondeDemasiadoEsUnaRespuestaInesperada) {
    pruebas::ServidorFalso srv;
    // httplib keeps calling the provider until it signals the end or returns false, which happens
    // here once the client stops reading and the write fails. The body is an endless run of `[`,
    // so it never becomes complete JSON, and the client has to give up by itself.
    srv.en("POST", "/api/v1/auth/login", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
            static const std::string trozo(64 * 1024, '[');
            return sink.write(trozo.data(), trozo.size());  // never ends on its own
        });
    });
    srv.iniciar();
    QTemporaryDir dir;
    AppConfig config;
    config.portal = std::make_shared<PortalConfig>(PortalConfig{srv.url_base(), "", 5, ""});
    CuentaPortal cuenta(config, ProteccionDatos(AlcanceProteccion::MAQUINA, dir.path().toStdString() + "/clave.key"),
                        dir.path().toStdString() + "/portal_sesion.json");
    try {
        cuenta.iniciar_sesion("a@b.c", "x");
        FAIL();
    } catch (const SyncNoDisponibleError& e) {
        EXPECT_EQ(e.mensaje(), "El portal respondió algo inesperado al iniciar sesión.");
    }
    EXPECT_FALSE(cuenta.token_actual());
}

}  // namespace
}  // namespace varnel
