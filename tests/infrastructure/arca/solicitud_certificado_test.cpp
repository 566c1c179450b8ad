#include "infrastructure/arca/solicitud_certificado.h"

#include <gtest/gtest.h>

#include "support/autoridad_prueba.h"
#include "support/carpeta_temporal.h"
#include "support/comando_openssl.h"

namespace varnel {
namespace {

using pruebas::openssl;

TEST(SolicitudCertificado, LaClaveEsRsa2048Pkcs8SinCifrarYLaLeeOpenssl) {
    pruebas::CarpetaTemporal carpeta;
    const std::string& clave = pruebas::AutoridadPrueba::clave_rsa(0);  // made by generar_clave_privada
    EXPECT_TRUE(clave.starts_with("-----BEGIN PRIVATE KEY-----\n"));
    pruebas::escribir_archivo(carpeta / "clave.key", clave);
    const auto [texto, estado] = openssl("pkey -in " + (carpeta / "clave.key").string() + " -noout -text -passin pass:");
    ASSERT_EQ(estado, 0) << texto;
    EXPECT_NE(texto.find("Private-Key: (2048 bit"), std::string::npos) << texto;
    EXPECT_NE(texto.find("publicExponent: 65537 (0x10001)"), std::string::npos) << texto;
    EXPECT_NE(generar_clave_privada(), clave);
}

TEST(SolicitudCertificado, ElPedidoVerificaConLaClaveYLlevaElSujetoEnOrden) {
    pruebas::CarpetaTemporal carpeta;
    const std::string& clave = pruebas::AutoridadPrueba::clave_rsa(0);
    pruebas::escribir_archivo(carpeta / "clave.key", clave);
    const auto [publica, estado_publica] =
        openssl("pkey -in " + (carpeta / "clave.key").string() + " -pubout");
    ASSERT_EQ(estado_publica, 0);

    struct Caso {
        std::string cuit;
        std::string razon_social;
        std::string sujeto;
    };
    const Caso casos[] = {
        {"20-12345678-6", "", "Subject: C = AR, O = Tolvek, CN = caja-1, serialNumber = CUIT 20123456786"},
        {"30111111118", "Comercio SA", "Subject: C = AR, O = Comercio SA, CN = caja-1, serialNumber = CUIT 30111111118"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.cuit);
        const std::string csr = generar_csr(clave, caso.cuit, caso.razon_social, "caja-1");
        EXPECT_TRUE(csr.starts_with("-----BEGIN CERTIFICATE REQUEST-----\n"));
        pruebas::escribir_archivo(carpeta / "caja-1.csr", csr);
        const auto [texto, estado] = openssl("req -in " + (carpeta / "caja-1.csr").string() + " -verify -noout -text");
        ASSERT_EQ(estado, 0) << texto;
        EXPECT_NE(texto.find("verify OK"), std::string::npos) << texto;
        EXPECT_NE(texto.find(caso.sujeto), std::string::npos) << texto;
        EXPECT_NE(texto.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos) << texto;
        // The request carries the key's public half.
        const auto [del_pedido, estado_pedido] = openssl("req -in " + (carpeta / "caja-1.csr").string() + " -noout -pubkey");
        ASSERT_EQ(estado_pedido, 0);
        EXPECT_EQ(del_pedido, publica);
    }
}

TEST(SolicitudCertificado, ClavesQueNoSirvenSonErroresSimples) {
    try {
        generar_csr(pruebas::AutoridadPrueba::clave_ec(), "20123456786", "", "caja");
        ADD_FAILURE() << "sin error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "La clave privada debe ser RSA (la única que genera generar_clave_privada)");
    }
    EXPECT_THROW(generar_csr("no es una clave", "20123456786", "", "caja"), std::runtime_error);
}

}  // namespace
}  // namespace varnel
