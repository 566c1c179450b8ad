/*
 * Runs a table of codes through validar_codigo on one shared reader and checks both the verdict
 * and the log: a rejected code must leave exactly one warning that quotes it, an accepted one
 * nothing.
 */
#include "infrastructure/hardware/lector_hid.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capturado.h"

namespace varnel {
namespace {

TEST(LectorHidTest, SoloLosEanDeOchoOTreceDigitosSeVerifican) {
    struct Caso {
        const char* codigo;
        bool valido;
    };
    // In a 13-digit EAN the weights alternate 1 and 3 from the left: 779000100001 sums to 41, so
    // the check digit is 50 - 41 = 9 and the same code ending in 2 fails.
    const Caso casos[] = {
        {"7790001000019", true},  {"7790001000012", false}, {"7790001000026", true},
        {"7790001000029", false}, {"4006381333931", true},
        {"4006381333932", false}, {"0000000000000", true},  {"9780306406157", true},
        {"96385074", true},       {"96385075", false},      {"40170725", true},
        {"779000100001", true},   // 12 digits: not tested
        {"ABC1234567890", true},  // letters: not tested
        {"400638133393A", true},  {"", true},               {"12345", true},
    };
    LectorHid lector;
    for (const Caso& c : casos) {
        pruebas::LogCapturado log;
        EXPECT_EQ(lector.validar_codigo(c.codigo), c.valido) << c.codigo;
        const std::vector<std::string> esperado =
            c.valido ? std::vector<std::string>{}
                     : std::vector<std::string>{std::string("warning Código de barras con checksum inválido: ") +
                                                c.codigo};
        EXPECT_EQ(log.lineas(), esperado);
    }
    EXPECT_TRUE(lector.probar_conexion());
}

}  // namespace
}  // namespace varnel
