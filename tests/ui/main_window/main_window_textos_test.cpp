/*
 * Pins the exact Spanish texts shown for the clock, user initials, sync status and temperature.
 * The dates are built by hand and the sync test passes its own current time, so the results don't
 * depend on the day of the run.
 */
#include <gtest/gtest.h>

#include "ui/main_window/main_window_textos.h"

namespace varnel {
namespace {

using namespace std::chrono;

TEST(TextosReloj, HoraDiaYFecha) {
    // Seconds are dropped, not rounded: 09:05:59 still reads 09:05.
    const auto t = textos_reloj(local_days{year{2026} / 8 / 6} + 9h + 5min + 59s);
    EXPECT_EQ(t.hora, "09:05");
    EXPECT_EQ(t.dia, "Jueves 6");
    EXPECT_EQ(t.fecha, "de agosto 2026");
    const auto domingo = textos_reloj(local_days{year{2026} / 3 / 1} + 23h + 59min);
    EXPECT_EQ(domingo.hora, "23:59");
    EXPECT_EQ(domingo.dia, "Domingo 1");
    EXPECT_EQ(domingo.fecha, "de marzo 2026");
    EXPECT_EQ(textos_reloj(local_days{year{2025} / 12 / 31}).dia, "Miércoles 31");
}

TEST(InicialesUsuario, PrimerasLetrasDeLasDosPrimerasPalabras) {
    // Repeated or leading spaces make no empty words, a third word is ignored, and a blank name
    // falls back to a question mark.
    const std::pair<const char*, const char*> casos[] = {
        {"ana", "A"}, {"Ana María López", "AM"}, {"  juan   pérez ", "JP"}, {"", "?"}, {"   ", "?"}, {"élida ñañez", "ÉÑ"}};
    for (const auto& [nombre, esperado] : casos) EXPECT_EQ(iniciales_usuario(nombre), QString::fromUtf8(esperado)) << nombre;
}

TEST(TextoEstadoSync, SegunUltimoExitoYResultado) {
    const auto ahora = local_days{year{2026} / 8 / 6} + 15h;
    const auto hoy = local_days{year{2026} / 8 / 6} + 14h + 7min;
    const auto ayer = local_days{year{2026} / 8 / 5} + 22h + 30min;
    struct Caso {
        std::optional<FechaHoraLocal> ultima;
        std::optional<bool> exito;
        const char* esperado;
    };
    // Only an explicit false adds the failure text; an unset result reads like a success. The date
    // appears when the last sync fell on another day than ahora, here 05/08 against 06/08.
    const Caso casos[] = {
        {std::nullopt, std::nullopt, "Sin sincronizar"},
        {std::nullopt, true, "Sin sincronizar"},
        {std::nullopt, false, "Sin sincronizar (sin conexión)"},
        {hoy, true, "Última sincronización: 14:07"},
        {hoy, std::nullopt, "Última sincronización: 14:07"},
        {ayer, true, "Última sincronización: 05/08 22:30"},
        {ayer, false, "Última sincronización: 05/08 22:30 (falló el último intento)"},
    };
    for (const auto& c : casos) EXPECT_EQ(texto_estado_sync(c.ultima, c.exito, ahora), QString::fromUtf8(c.esperado));
}

TEST(TextoTemperatura, SinDecimales) {
    // Rounds to the nearest degree: truncation would turn 21.5 into 21, and rounding down would
    // turn -3.2 into -4.
    EXPECT_EQ(texto_temperatura(Decimal("21.4")), "21°C");
    EXPECT_EQ(texto_temperatura(Decimal("21.5")), "22°C");
    EXPECT_EQ(texto_temperatura(Decimal("-3.2")), "-3°C");
}

}  // namespace
}  // namespace varnel
