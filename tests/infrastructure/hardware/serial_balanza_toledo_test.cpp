/*
 * Checks how scale frames become weights, first by giving byte strings straight to the parser and
 * then by writing them to a pseudo-terminal that the scale opens as its serial port. leer_peso
 * skips discarded and moving frames until a stable one arrives, or throws when its time is up. A
 * port that cannot be opened makes leer_peso throw a different error, while probar_conexion
 * returns false and logs one warning. The config is shared with the scale, so a test can change
 * the port between calls.
 */
#include "infrastructure/hardware/serial_balanza_toledo.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "support/log_capturado.h"
#include "support/puerto_pty.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;

using pruebas::PuertoPty;

class SerialBalanzaToledoTest : public ::testing::Test {
protected:
    // The scale is already constructed when this body runs, so these settings reach it through the
    // shared config. config is declared before balanza because the initialiser of balanza uses it.
    SerialBalanzaToledoTest() {
        config->hardware->balanza.habilitada = true;
        config->hardware->balanza.puerto = pty.ruta();
    }

    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    PuertoPty pty;
    SerialBalanzaToledo balanza{config};
};

TEST(SerialBalanzaToledoTrama, CadaTramaSeLeeComoPesoOSeDescarta) {
    struct Caso {
        std::string bytes;
        std::optional<LecturaBalanza> lectura;
    };
    const auto estable = [](const char* p) { return LecturaBalanza{Decimal(p), true}; };
    const auto moviendose = [](const char* p) { return LecturaBalanza{Decimal(p), false}; };
    // S marks a stable weight and U a moving one. Blanks, the unit and bytes above 127 are dropped
    // before the number is read, so "S 12 kg" gives 12; if what is left is not a number, the frame
    // is discarded. The row of 45 digits expects an empty result and not an exception.
    const Caso casos[] = {
        {"S+001.234kg\r", estable("1.234")},
        {"U+001.234kg\r", moviendose("1.234")},
        {"S-000.500kg\r", estable("-0.500")},
        {"  \nS+001.234kg\r\n", estable("1.234")},
        {"S+002.500kg", estable("2.500")},     // no CR
        {"S 12 kg\r", estable("12")},          // blanks and unit dropped
        {"S+1.2\xb0kg\r", estable("1.2")},     // a byte above 127 dropped
        {"\xffS+000.100\r", estable("0.100")},
        {"S+.5\r", estable(".5")},
        {"S12.\r", estable("12.")},
        {"s+001.234kg\r", std::nullopt},       // lower case
        {"u+001.234kg\r", std::nullopt},
        {"X+001.234kg\r", std::nullopt},
        {"S+1.2.3kg\r", std::nullopt},         // not a number
        {"S+-1.0\r", std::nullopt},
        {"S1-2\r", std::nullopt},
        {"Skg\r", std::nullopt},               // no number left
        {"S+.kg\r", std::nullopt},
        {"S+\r", std::nullopt},                // fewer than 3 characters
        {"S1\r", std::nullopt},
        {"", std::nullopt},
        {"basura\r", std::nullopt},
        {"S" + std::string(45, '9') + "\r", std::nullopt},  // more digits than a weight holds
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.bytes);
        const auto lectura = SerialBalanzaToledo::_parsear_trama(c.bytes);
        // Leaves the test on a mismatch, so c.lectura is known to hold a value wherever lectura
        // does.
        ASSERT_EQ(lectura.has_value(), c.lectura.has_value());
        if (lectura) {
            EXPECT_EQ(lectura->estable, c.lectura->estable);
            // As sent: the decimals are those of the frame.
            EXPECT_EQ(lectura->peso.to_string(), c.lectura->peso.to_string());
        }
    }
}

TEST(SerialBalanzaToledoTrama, LosSegundosSeEscribenSiempreConPuntoDecimal) {
    // Trailing zeros are dropped but one decimal stays: 3000 ms is 3.0 and 250 ms is 0.25.
    EXPECT_EQ(texto_segundos(3000ms), "3.0");
    EXPECT_EQ(texto_segundos(1000ms), "1.0");
    EXPECT_EQ(texto_segundos(1500ms), "1.5");
    EXPECT_EQ(texto_segundos(250ms), "0.25");
    EXPECT_EQ(texto_segundos(10ms), "0.01");
}

TEST_F(SerialBalanzaToledoTest, DevuelveElPrimerPesoEstableSaltandoRuidoYPesosEnMovimiento) {
    // The bytes are waiting before leer_peso is called, so opening the port must not throw them
    // away. Six frames of noise or movement come before the stable 1.234, and the 9.999 after it
    // shows that reading stops at the first stable one.
    pty.escribir("basura\r\nU+001.000kg\r\ns+001.234kg\r\nS+1.2.3kg\r\nSkg\r\n\xfe" "U+001.200kg\r"
                 "S+001.234kg\r\nS+009.999kg\r\n");
    const Decimal peso = balanza.leer_peso(2000ms);
    EXPECT_EQ(peso.to_string(), "1.234");
}

TEST_F(SerialBalanzaToledoTest, UnaTramaSinCrSeLeeAlVencerLaLectura) {
    // With no CR to end the frame, the bytes gathered so far are parsed once the read times out.
    pty.escribir("S-000.500kg");
    EXPECT_EQ(balanza.leer_peso(200ms).to_string(), "-0.500");
}

TEST_F(SerialBalanzaToledoTest, UnaBalanzaMudaFallaTrasLaPrimeraLectura) {
    try {
        balanza.leer_peso(150ms);
        FAIL() << "sin error";
    } catch (const BalanzaTimeoutError& e) {
        EXPECT_STREQ(e.what(),
                     "La balanza no devolvió una lectura estable en 0.15s. Reintentá o ingresá el peso "
                     "manualmente.");
    }
    // The port was closed: it opens again.
    EXPECT_TRUE(balanza.probar_conexion());
}

TEST_F(SerialBalanzaToledoTest, SoloPesosEnMovimientoHastaElPlazo) {
    std::atomic<bool> seguir{true};
    std::thread balanza_moviendose([&] {
        while (seguir) {
            pty.escribir("U+001.234kg\r\n");
            std::this_thread::sleep_for(5ms);
        }
    });
    // EXPECT and not ASSERT: the lines below have to run even on failure, because destroying a
    // thread that is still joinable ends the process. Frames keep coming about every 5 ms, so the
    // 200 ms must limit the whole call and not start again with each frame.
    EXPECT_THROW(balanza.leer_peso(200ms), BalanzaTimeoutError);
    seguir = false;
    balanza_moviendose.join();
}

TEST_F(SerialBalanzaToledoTest, ElPuertoSeLeeDeLaConfiguracionEnCadaLlamada) {
    config->hardware->balanza.puerto = "/no/existe/ttyS9";
    EXPECT_FALSE(balanza.probar_conexion());
    config->hardware->balanza.puerto = pty.ruta();
    EXPECT_TRUE(balanza.probar_conexion());
    pty.escribir("S+000.750kg\r");
    EXPECT_EQ(balanza.leer_peso(1000ms).to_string(), "0.750");
}

TEST_F(SerialBalanzaToledoTest, UnPuertoQueNoAbreDaSuPropioErrorYNoElDeTiempo) {
    for (const std::string puerto : {"/no/existe/ttyS9", ""}) {
        SCOPED_TRACE(puerto);
        config->hardware->balanza.puerto = puerto;
        try {
            balanza.leer_peso(100ms);
            FAIL() << "sin error";
        } catch (const BalanzaTimeoutError&) {
            FAIL() << "error de tiempo en lugar del error del puerto";
        } catch (const ErrorPuertoSerie& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith("No se pudo abrir el puerto serie '" + puerto + "': "));
        }
        // Created after leer_peso has failed, so the single line counted comes from
        // probar_conexion.
        pruebas::LogCapturado log;
        EXPECT_FALSE(balanza.probar_conexion());
        ASSERT_EQ(log.lineas().size(), 1U);
        EXPECT_THAT(log.lineas()[0],
                    ::testing::StartsWith("warning SerialBalanzaToledo: no se pudo conectar — No se pudo "
                                          "abrir el puerto serie"));
    }
}

}  // namespace
}  // namespace varnel
