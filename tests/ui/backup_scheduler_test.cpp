/*
 * Runs the automatic backup timing without waiting and without threads. A test sets the clock and
 * the settings, then builds a scheduler or calls `reprogramar`, and reads the armed target and
 * wait. `vencer_para_prueba` plays the timer running out, which makes the copy and arms the next
 * one. Upload passes are handed to `lanzar`, which here only stores them, so a test sees the state
 * while a pass is pending and ends it by calling the stored job.
 */
#include "ui/backup_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/log_capturado.h"
#include "support/pila_backup.h"

namespace varnel {
namespace {

using namespace std::chrono;

// Hours past 23 carry into the next day, as this is plain duration arithmetic: local(15, 23, 30)
// is 15 March plus 26 h 30 min, that is 16 March 02:30 UTC.
InstanteUtc local(int dia, int hora, int minuto, int segundo = 0) {
    // -03:00: local hh:mm is UTC hh+3:mm.
    return InstanteUtc(sys_days{year{2024} / March / dia} + hours(hora + 3) + minutes(minuto) + seconds(segundo));
}

// Matches a part of a line, so the expected texts may leave out the level or the end of the
// message.
bool contiene(const std::vector<std::string>& lineas, const std::string& texto) {
    return std::any_of(lineas.begin(), lineas.end(), [&](const std::string& l) { return l.find(texto) != std::string::npos; });
}

class BackupSchedulerTest : public ::testing::Test, public pruebas::PilaBackup {
protected:
    // The lambdas capture `this` and the clock is passed by address, so a scheduler built from
    // these must not outlive the fixture.
    DependenciasBackupScheduler dependencias() {
        return DependenciasBackupScheduler{
            .backup_service = servicio,
            .zona_horaria = zona,
            .pasada_subida = [this](const AppConfig& copia) {
                // Notes the destination found in the copy it receives, which shows whether the
                // pass saw the settings of its start or later ones.
                pasadas.push_back(copia.copia(&AppConfig::backups).destino_local);
            },
            .reloj = &base.reloj(),
            .lanzar = [this](std::function<void()> trabajo) { lanzados.push_back(std::move(trabajo)); },
        };
    }

    std::vector<std::string> pasadas;
    // Jobs stay here after they have run, so the size counts all launches and the second job is at
    // index 1.
    std::vector<std::function<void()>> lanzados;
};

// The daily target from `hora` and the local time: today when still ahead, else tomorrow; an
// invalid value or a disabled frequency arms nothing and says why.
TEST_F(BackupSchedulerTest, ElHorarioDiarioSeLeeYSeArmaSegunLaHora) {
    struct Caso {
        std::string frecuencia;
        std::string hora;
        InstanteUtc ahora;
        std::optional<InstanteUtc> objetivo;  // none: nothing armed
        std::string log;
    };
    // A target equal to the present moment counts as past: at 09:00:00 the 09:00 backup moves to
    // the 16th, while at 09:00:59.5 the 09:01 one is still today. One-digit parts are accepted
    // ("7:5" is 07:05); a third part, a sign, an empty hour or a value out of range is refused.
    // The 00:10 case crosses the end of the month.
    const std::vector<Caso> casos = {
        {"diaria", "23:30", local(15, 9, 0), local(15, 23, 30), "Próximo backup automático: 2024-03-15 23:30"},
        {"diaria", "00:00", local(15, 9, 0), local(16, 0, 0), "Próximo backup automático: 2024-03-16 00:00"},
        {"diaria", "09:00", local(15, 9, 0, 30), local(16, 9, 0), "2024-03-16 09:00"},
        {"diaria", "09:00", local(15, 9, 0), local(16, 9, 0), "2024-03-16 09:00"},
        {"diaria", "09:01", local(15, 9, 0, 59) + milliseconds(500), local(15, 9, 1), "2024-03-15 09:01"},
        {"diaria", "7:5", local(15, 6, 0), local(15, 7, 5), "2024-03-15 07:05"},
        {"diaria", "23:59", local(31, 23, 58), local(31, 23, 59), "2024-03-31 23:59"},
        {"diaria", "00:10", local(31, 23, 58), InstanteUtc(sys_days{year{2024} / April / 1} + hours(3) + minutes(10)),
         "2024-04-01 00:10"},
        {"diaria", "24:00", local(15, 9, 0), std::nullopt, "Hora de backup inválida en config: '24:00' — no se programa nada"},
        {"diaria", "12:60", local(15, 9, 0), std::nullopt, "Hora de backup inválida en config: '12:60'"},
        {"diaria", "12", local(15, 9, 0), std::nullopt, "Hora de backup inválida en config: '12'"},
        {"diaria", "12:30:00", local(15, 9, 0), std::nullopt, "Hora de backup inválida en config: '12:30:00'"},
        {"diaria", "ab:cd", local(15, 9, 0), std::nullopt, "Hora de backup inválida en config: 'ab:cd'"},
        {"diaria", "-1:30", local(15, 9, 0), std::nullopt, "Hora de backup inválida en config: '-1:30'"},
        {"diaria", ":30", local(15, 9, 0), std::nullopt, "Hora de backup inválida en config: ':30'"},
        {"deshabilitado", "23:30", local(15, 9, 0), std::nullopt, "Backup automático deshabilitado (frecuencia=deshabilitado)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.frecuencia + " " + c.hora);
        config.backups->frecuencia = c.frecuencia;
        config.backups->hora = c.hora;
        base.reloj().fijar(c.ahora);
        // The capture has to exist before the scheduler, because the constructor itself arms the
        // timer and writes the line checked below.
        pruebas::LogCapturado log;
        BackupScheduler scheduler(dependencias());
        if (c.objetivo) {
            ASSERT_TRUE(scheduler.proximo_backup());
            // The scheduler answers in local time, so it goes back through the zone before it is
            // compared with the UTC target.
            EXPECT_EQ(zona.a_utc(*scheduler.proximo_backup()), *c.objetivo);
            // The wait has a floor of one second: the 09:01 case is 500 ms away and must give 1000
            // ms.
            EXPECT_EQ(scheduler.espera_armada(),
                      std::max(milliseconds(1000), duration_cast<milliseconds>(*c.objetivo - c.ahora)));
        } else {
            EXPECT_FALSE(scheduler.proximo_backup());
            EXPECT_FALSE(scheduler.espera_armada());
        }
        EXPECT_TRUE(contiene(log.lineas(), c.log)) << testing::PrintToString(log.lineas());
    }
}

TEST_F(BackupSchedulerTest, CadaReprogramacionDejaUnSoloTimerConLaHoraNueva) {
    base.reloj().fijar(local(15, 9, 0));
    BackupScheduler scheduler(dependencias());
    config.backups->hora = "10:00";
    scheduler.reprogramar();
    config.backups->hora = "11:15";
    scheduler.reprogramar();
    // From 09:00 to 11:15 is 2 h 15 min; the 10:00 target set in between has left nothing behind.
    EXPECT_EQ(scheduler.espera_armada(), hours(2) + minutes(15));
    // An invalid hour also takes down the timer that was armed before, rather than leaving the old
    // hour in force.
    config.backups->hora = "mal";
    scheduler.reprogramar();
    EXPECT_FALSE(scheduler.espera_armada());
}

TEST_F(BackupSchedulerTest, AlVencerHaceLaCopiaAutomaticaSubeYVuelveAArmar) {
    config.backups->destino_externo = "nube";
    // The clock stands at the due time itself, so arming again after the copy must give 23:30 of
    // the 16th and not the same minute once more.
    base.reloj().fijar(local(15, 23, 30));
    BackupScheduler scheduler(dependencias());
    scheduler.vencer_para_prueba();
    const auto filas = filas_log();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_NE(filas[0].find("|automatico|ok|"), std::string::npos) << filas[0];
    // The copy has been queued and a pass launched, but the pass has not run, since `lanzar` only
    // stores it.
    EXPECT_EQ(cola.encoladas.size(), 1u);
    ASSERT_EQ(lanzados.size(), 1u);
    EXPECT_EQ(scheduler.proximo_backup().has_value(), true);
    EXPECT_EQ(zona.a_utc(*scheduler.proximo_backup()), local(16, 23, 30));

    // A copy that fails is logged and the timer is armed all the same.
    pruebas::escribir_archivo(carpeta / "bloqueo", "");
    // `bloqueo` is a regular file, so no folder can be created below it and the copy has to fail.
    config.backups->destino_local = (carpeta / "bloqueo" / "copias").string();
    pruebas::LogCapturado log;
    scheduler.vencer_para_prueba();
    EXPECT_TRUE(contiene(log.lineas(), "Backup automático falló")) << testing::PrintToString(log.lineas());
    EXPECT_NE(filas_log().back().find("|automatico|error|"), std::string::npos);
    EXPECT_TRUE(scheduler.espera_armada());
}

TEST_F(BackupSchedulerTest, LaSubidaCorreDeAUnaPasadaSobreUnaCopiaDeLaConfiguracion) {
    BackupScheduler scheduler(dependencias());
    // Without the cloud option nothing starts.
    scheduler.subir_pendientes();
    EXPECT_TRUE(lanzados.empty());

    config.backups->destino_externo = "nube";
    scheduler.subir_pendientes();
    scheduler.subir_pendientes();  // the first pass still runs
    ASSERT_EQ(lanzados.size(), 1u);
    EXPECT_TRUE(scheduler.subida_en_curso());
    // The pass sees the settings of its start, not later changes.
    const std::string carpeta_inicial = config.backups->destino_local;
    config.backups->destino_local = "/otra";
    // Calling the stored job is what ends the first pass; until then `subida_en_curso` stays true.
    lanzados[0]();
    EXPECT_EQ(pasadas, std::vector<std::string>{carpeta_inicial});
    EXPECT_FALSE(scheduler.subida_en_curso());

    // A failing pass is caught and logged as a warning; the next one may start.
    auto deps = dependencias();
    deps.pasada_subida = [](const AppConfig&) { throw DomainError("sin red"); };
    BackupScheduler otro(deps);
    otro.subir_pendientes();
    // The list still holds the finished job of the first scheduler, so the failing one is the
    // second.
    ASSERT_EQ(lanzados.size(), 2u);
    pruebas::LogCapturado log;
    lanzados[1]();
    EXPECT_TRUE(contiene(log.lineas(), "warning No se pudo procesar la cola de backups; se reintentará."))
        << testing::PrintToString(log.lineas());
    EXPECT_FALSE(otro.subida_en_curso());
    otro.subir_pendientes();
    // The exception cleared the running mark too; otherwise this call would be dropped like the
    // repeated one above.
    EXPECT_EQ(lanzados.size(), 3u);
}

}  // namespace
}  // namespace varnel
