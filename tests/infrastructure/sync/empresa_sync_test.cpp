/*
 * Checks that company data reaches the portal only when it has changed. sincronizar_empresa
 * compares each field with a fingerprint stored in the checkpoint table, sends the differing ones
 * in one PATCH and commits the new fingerprints after the server accepts. The fingerprints are
 * kept per server and terminal, so the tests also cover how that identity is derived from the
 * token. The fake server records each request, which lets a test tell an omitted field from a null
 * one.
 */
#include "infrastructure/sync/empresa_sync.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/security/base64.h"
#include "infrastructure/security/sha256.h"
#include "infrastructure/sync/checkpoint_store.h"
#include "infrastructure/sync/sync_http_client.h"
#include "support/base_temporal.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

using Json = nlohmann::json;
using pruebas::NubeFalsa;

class EmpresaSyncTest : public ::testing::Test {
protected:
    EmpresaSyncTest() : ctx(base.contexto()) {
        nube.iniciar();
        config.portal->servidor_url = nube.url();
        empresa.nombre_fantasia = "Café Ñandú";
        empresa.domicilio = "  Av. Siempre Viva 123 ";
        empresa.condicion_iva = "monotributista";
    }

    // The extra slash differs from the URL that huella_guardada uses, so finding the stored rows
    // also proves that the identity ignores it.
    void sincronizar() { empresa_sync::sincronizar_empresa(*ctx, client, token, empresa, nube.url() + "/"); }

    // The company fields each PATCH carried, in order.
    std::vector<Json> enviados() const {
        std::vector<Json> r;
        for (const auto& p : nube.peticiones_a("PATCH", "/api/v1/sync/empresa")) r.push_back(Json::parse(p.cuerpo));
        return r;
    }

    int64_t huella_guardada(int campo) {
        // One checkpoint row per field, keyed by the identity and the field's position. The
        // integer stored there is the fingerprint, not a sequence number.
        return checkpoint_store::leer(*ctx, "empresa_" + empresa_sync::identidad(nube.url(), token) + "_" +
                                                std::to_string(campo));
    }

    int filas_checkpoint() {
        auto s = ctx->preparar("SELECT COUNT(*) FROM sync_checkpoints");
        s.siguiente();
        return static_cast<int>(s.entero(0));
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    NubeFalsa nube;
    AppConfig config;
    SyncHttpClient client{config};
    EmpresaConfig empresa;
    const std::string token = NubeFalsa::token("terminal-7");
};

TEST_F(EmpresaSyncTest, EnviaSoloLoQueCambioDesdeElUltimoEnvioYUnBlancoComoNull) {
    sincronizar();
    // Blank fields never sent stay out; the VAT condition travels as the portal's label.
    EXPECT_EQ(enviados(), (std::vector<Json>{{{"nombre_fantasia", "Café Ñandú"},
                                               {"domicilio", "Av. Siempre Viva 123"},
                                               {"condicion_iva", "Monotributo"},
                                               {"pais", "Argentina"}}}));
    EXPECT_FALSE(ctx->en_transaccion());  // committed
    // All eight fields get a fingerprint, including the blank ones left out of the request;
    // otherwise they would look changed on the next run. Fifteen hexadecimal digits are 60 bits,
    // so the value fits in a signed 64-bit integer.
    for (int n = 0; n < 8; ++n) EXPECT_NE(huella_guardada(n), 0) << n;
    // The fingerprint: 15 hex digits of the SHA-256 of the JSON text with \u escapes.
    EXPECT_EQ(huella_guardada(0),
              static_cast<int64_t>(std::stoull(sha256_hex(R"("Caf\u00e9 \u00d1and\u00fa")").substr(0, 15), nullptr, 16)));

    sincronizar();
    EXPECT_EQ(enviados().size(), 1u);  // nothing changed, no call

    // Once a value has been sent, blanking it must clear it on the portal, so it travels as null.
    // A VAT condition with no known label is treated the same way.
    empresa.domicilio = "   ";
    empresa.condicion_iva = "regimen_raro";
    empresa.localidad = "Rosario";
    sincronizar();
    // The repeated call sends nothing: the nulls were fingerprinted too, so the count below stays
    // at two.
    sincronizar();
    ASSERT_EQ(enviados().size(), 2u);
    EXPECT_EQ(enviados()[1], (Json{{"domicilio", nullptr}, {"condicion_iva", nullptr}, {"localidad", "Rosario"}}));
    EXPECT_EQ(nube.empresa()["localidad"], "Rosario");
}

TEST_F(EmpresaSyncTest, UnaInstalacionSinDatosNoEnviaNiGuardaNada) {
    empresa = EmpresaConfig{};
    empresa.nombre_fantasia = " ";
    // A locality alone does not make the installation count as configured, so no request goes out
    // that could overwrite what the portal holds.
    empresa.localidad = "Rosario";
    sincronizar();
    EXPECT_TRUE(enviados().empty());
    EXPECT_EQ(filas_checkpoint(), 0);
}

TEST_F(EmpresaSyncTest, UnFalloNoGuardaNingunaHuellaYElProximoCicloReintenta) {
    nube.guionar("PATCH", "/api/v1/sync/empresa", {NubeFalsa::error(503, "Portal en mantenimiento")});
    try {
        sincronizar();
        // Reached only if the call does not throw, which would mean that the 503 was taken as
        // success.
        FAIL();
    } catch (const SyncNoDisponibleError& e) {
        EXPECT_EQ(e.mensaje(), "Portal en mantenimiento");
    }
    // Ends whatever transaction the failed call left open, so the count that follows sees only
    // committed rows.
    ctx->rollback();
    EXPECT_EQ(filas_checkpoint(), 0);

    nube.quitar_guion("PATCH", "/api/v1/sync/empresa");
    sincronizar();
    // The failed attempt is counted as well, since the server did receive it. The retry carries
    // identical fields because no fingerprint was kept.
    EXPECT_EQ(enviados().size(), 2u);
    EXPECT_EQ(enviados()[1], enviados()[0]);
    EXPECT_EQ(filas_checkpoint(), 8);
}

TEST_F(EmpresaSyncTest, OtroServidorUOtraTerminalEmpiezanDeNuevo) {
    sincronizar();
    empresa_sync::sincronizar_empresa(*ctx, client, NubeFalsa::token("terminal-8"), empresa, nube.url());
    EXPECT_EQ(enviados().size(), 2u);
    // Eight rows for each of the two terminals: the second starts from nothing and sends
    // everything again without disturbing the first.
    EXPECT_EQ(filas_checkpoint(), 16);
}

TEST(EmpresaSyncIdentidad, LaTerminalEsElSubDelTokenOElTokenEntero) {
    const auto parte = [](const std::string& json) {
        // Tokens normally carry base64url without padding, so it is stripped here; one case below
        // keeps it to show that both forms are read.
        std::string b = base64_url(json);
        while (!b.empty() && b.back() == '=') b.pop_back();
        return b;
    };
    // The terminal is the sub claim when the second part decodes to a JSON object with a text sub.
    // In the other cases, such as a numeric sub, an array or broken JSON, the whole token stands
    // in for it.
    const struct {
        std::string token;
        std::string terminal;
    } casos[] = {
        {NubeFalsa::token("T-9"), "T-9"},
        {"x." + parte(R"({"sub":"ñandú"})"), "ñandú"},          // no third part needed
        {"x." + base64_url(R"({"sub":"ab"})") + ".y", "ab"},  // padding kept
        {"tok-abc", "tok-abc"},                                 // not a JSON Web Token
        {"a.b", "a.b"},                                         // not base64url JSON
        {"x." + parte(R"({"sub":42})") + ".y", "x." + parte(R"({"sub":42})") + ".y"},
        {"x." + parte(R"(["sub"])") + ".y", "x." + parte(R"(["sub"])") + ".y"},
        {"x." + parte(R"({"nombre":"a"})") + ".y", "x." + parte(R"({"nombre":"a"})") + ".y"},
        {"x." + parte("{no json") + ".y", "x." + parte("{no json") + ".y"},
        {"x.a+/.y", "x.a+/.y"},
        {"", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(empresa_sync::terminal_del_token(c.token), c.terminal) << c.token;
        // The identity is the first 16 hexadecimal digits of the hash of server, bar and terminal,
        // with the trailing slashes of the server removed.
        EXPECT_EQ(empresa_sync::identidad("https://nube.example.com//", c.token),
                  sha256_hex("https://nube.example.com|" + c.terminal).substr(0, 16))
            << c.token;
    }
}

}  // namespace
}  // namespace varnel
