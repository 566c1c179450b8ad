/*
 * Checks through the IPadronClient interface that the fake registry knows a single taxpayer and
 * answers anything else with an empty result and a debug line.
 */
#include "infrastructure/padron/fake_padron_client.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capturado.h"

namespace varnel {
namespace {

TEST(FakePadronClientTest, SoloConoceAlContribuyenteDeDemostracion) {
    FakePadronClient padron;
    IPadronClient& puerto = padron;
    pruebas::LogCapturado log;

    EXPECT_EQ(puerto.consultar("30111111118"),
              (DatosPadron{.cuit = "30111111118",
                           .razon_social = "Comercio de Ejemplo S.A.",
                           .condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO,
                           .domicilio = "Av. Siempreviva 742",
                           .localidad = "Resistencia",
                           .provincia = "Chaco",
                           .codigo_postal = "3500"}));
    EXPECT_TRUE(log.lineas().empty());

    // 30111111119 differs from the known id only in its last digit, so the whole number has to
    // match.
    for (const std::string cuit : {"20123456786", "30111111119", ""}) {
        SCOPED_TRACE(cuit);
        EXPECT_EQ(puerto.consultar(cuit), std::nullopt);
    }
    // The capture spans the whole test, so equality means exactly one line per miss and none for
    // the hit. An empty id leaves two spaces in its line.
    EXPECT_EQ(log.lineas(),
              (std::vector<std::string>{
                  "debug FakePadronClient: consulta ignorada para CUIT 20123456786 (ARCA no configurado)",
                  "debug FakePadronClient: consulta ignorada para CUIT 30111111119 (ARCA no configurado)",
                  "debug FakePadronClient: consulta ignorada para CUIT  (ARCA no configurado)"}));
}

}  // namespace
}  // namespace varnel
