/*
 * Checks the conversions between stored UTC moments and wall-clock times, with zones that change
 * their clocks and one that stays put through 2024. Tables of known pairs test a_local and a_utc
 * separately, and a sweep over a whole year then chains them. The last two tests use the overloads
 * without a zone and rango_utc, which depend on the process-wide zone set by fijar_zona_local, so
 * each puts it back before ending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "infrastructure/fecha/fecha.h"

namespace varnel {
namespace {

using namespace std::chrono;

// "2024-03-10 02:30:00" as a wall-clock time (or, for UTC, as the stored moment).
FechaHoraLocal local(int y, unsigned mo, unsigned d, int h, int mi, int s = 0, int us = 0) {
    return FechaHoraLocal(local_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s) + microseconds(us));
}
InstanteUtc utc(int y, unsigned mo, unsigned d, int h, int mi, int s = 0, int us = 0) {
    return InstanteUtc(sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s) + microseconds(us));
}

QTimeZone zona(const char* iana) {
    QTimeZone z(iana);
    // EXPECT does not stop the test, so an unknown zone is reported here by name and the invalid
    // zone is still returned.
    EXPECT_TRUE(z.isValid()) << iana;
    return z;
}

struct Caso {
    const char* zona;
    InstanteUtc utc;
    FechaHoraLocal local;
};

TEST(Fecha, ALocalDeMomentosUtc) {
    const std::vector<Caso> casos = {
        {"America/Argentina/Buenos_Aires", utc(2024, 5, 10, 2, 0), local(2024, 5, 9, 23, 0)},
        {"America/Argentina/Buenos_Aires", utc(2024, 12, 31, 23, 59, 59, 999999), local(2024, 12, 31, 20, 59, 59, 999999)},
        {"America/New_York", utc(2024, 7, 1, 12, 0), local(2024, 7, 1, 8, 0)},
        {"America/New_York", utc(2024, 1, 1, 12, 0), local(2024, 1, 1, 7, 0)},
        // Both occurrences of 01:30 on the day the clocks go back.
        {"America/New_York", utc(2024, 11, 3, 5, 30), local(2024, 11, 3, 1, 30)},
        {"America/New_York", utc(2024, 11, 3, 6, 30), local(2024, 11, 3, 1, 30)},
        {"Europe/Berlin", utc(2024, 3, 31, 1, 0), local(2024, 3, 31, 3, 0)},
        {"UTC", utc(1969, 12, 31, 23, 59, 59, 500000), local(1969, 12, 31, 23, 59, 59, 500000)},
    };
    // The last row lies half a second before 1970, a negative count since the epoch: rounding
    // toward zero at whole seconds would move it to 1 January 1970.
    for (const auto& c : casos) {
        EXPECT_EQ(a_local(c.utc, zona(c.zona)), c.local) << c.zona;
    }
}

TEST(Fecha, AUtcDeHorasLocalesConCambiosDeHorario) {
    const std::vector<Caso> casos = {
        {"America/Argentina/Buenos_Aires", utc(2024, 5, 10, 2, 0), local(2024, 5, 9, 23, 0)},
        {"America/Argentina/Buenos_Aires", utc(2024, 5, 11, 2, 59, 59, 999999), local(2024, 5, 10, 23, 59, 59, 999999)},
        {"America/New_York", utc(2024, 7, 1, 12, 0, 0, 123456), local(2024, 7, 1, 8, 0, 0, 123456)},
        // Twice 01:30 when the clocks go back: the first occurrence (still daylight time).
        {"America/New_York", utc(2024, 11, 3, 5, 30), local(2024, 11, 3, 1, 30)},
        // 02:30 never happens when the clocks go forward: read with the offset before (-5).
        {"America/New_York", utc(2024, 3, 10, 7, 30), local(2024, 3, 10, 2, 30)},
        {"Europe/Berlin", utc(2024, 10, 27, 0, 30), local(2024, 10, 27, 2, 30)},
        {"Europe/Berlin", utc(2024, 3, 31, 1, 30), local(2024, 3, 31, 2, 30)},
    };
    // The table is read backwards here, from local to UTC. Berlin's repeated 02:30 in October
    // takes the first pass, at +2, giving 00:30 UTC; its skipped 02:30 in March takes the offset
    // before the change, +1, giving 01:30 UTC.
    for (const auto& c : casos) {
        EXPECT_EQ(a_utc(c.local, zona(c.zona)), c.utc) << c.zona;
    }
}

TEST(Fecha, UnaHoraConZonaExplicitaSeConvierteDesdeEsaZona) {
    // This constructor takes a fixed offset in seconds east of UTC, so 10:00 at +2 hours is 08:00
    // UTC.
    EXPECT_EQ(a_utc(local(2024, 5, 10, 10, 0), QTimeZone(2 * 3600)), utc(2024, 5, 10, 8, 0));
    EXPECT_EQ(a_local(utc(2024, 5, 10, 8, 0), QTimeZone(2 * 3600)), local(2024, 5, 10, 10, 0));
}

TEST(Fecha, IdaYVueltaDaElMismoMomentoSalvoLaHoraRepetida) {
    for (const char* nombre : {"America/Argentina/Buenos_Aires", "America/New_York"}) {
        const QTimeZone z = zona(nombre);
        std::vector<InstanteUtc> distintos;
        // Half-hour steps over the leap year give 17568 moments per zone. The extra 250
        // microseconds ride along on each one, so a conversion that kept only milliseconds would
        // fail at every step.
        for (InstanteUtc t = utc(2024, 1, 1, 0, 0, 0, 250); t < utc(2025, 1, 1, 0, 0); t += minutes(30)) {
            if (a_utc(a_local(t, z), z) != t) {
                distintos.push_back(t);
            }
        }
        // 06:00 and 06:30 UTC read as 01:00 and 01:30 local, the same as 05:00 and 05:30 did an
        // hour earlier, and a_utc picks the earlier pair.
        if (std::string(nombre) == "America/New_York") {
            // Only the second pass through 01:00-02:00 on 3 November maps back to the first.
            EXPECT_EQ(distintos, (std::vector<InstanteUtc>{utc(2024, 11, 3, 6, 0, 0, 250), utc(2024, 11, 3, 6, 30, 0, 250)}));
        } else {
            EXPECT_TRUE(distintos.empty()) << nombre;
        }
    }
}

TEST(Fecha, SinZonaSeUsaLaZonaLocalFijada) {
    fijar_zona_local(zona("America/New_York"));
    EXPECT_EQ(a_local(utc(2024, 7, 1, 12, 0)), local(2024, 7, 1, 8, 0));
    EXPECT_EQ(a_utc(local(2024, 7, 1, 8, 0)), utc(2024, 7, 1, 12, 0));
    // The fixed zone outlives the test, so it is cleared with a default QTimeZone, after which
    // zona_local() answers the system's zone. Leaving it set would change the result of later
    // tests that pass no zone.
    fijar_zona_local(QTimeZone());
    EXPECT_EQ(zona_local(), QTimeZone::systemTimeZone());
}

TEST(Fecha, RangoDeDiasLocalesIncluyeAmbosDiasEnteros) {
    fijar_zona_local(zona("America/Argentina/Buenos_Aires"));
    // Both ends are inclusive. At -3, the 15th starts at 03:00 UTC, and the last microsecond of
    // the 16th falls on the 17th at 02:59:59.999999 UTC.
    const auto [inicio, fin] = rango_utc(year(2024) / 3 / 15, year(2024) / 3 / 16);
    EXPECT_EQ(inicio, utc(2024, 3, 15, 3, 0));
    EXPECT_EQ(fin, utc(2024, 3, 17, 2, 59, 59, 999999));
    // The checks above are EXPECT and not ASSERT, so a failed comparison still reaches this reset.
    fijar_zona_local(QTimeZone());
}

}  // namespace
}  // namespace varnel
