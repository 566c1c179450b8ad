#pragma once

#include <QTimeZone>

#include <chrono>
#include <utility>

#include "domain/tiempo/tiempo.h"

namespace varnel {

// The zone that a_local and a_utc use when none is given: the machine's, unless one was set.
QTimeZone zona_local();
// Sets the zone used when none is given; an invalid zone restores the machine's.
void fijar_zona_local(const QTimeZone& zona);

// A stored UTC moment as wall-clock time of `zona` (daylight saving time included).
FechaHoraLocal a_local(InstanteUtc momento, const QTimeZone& zona);
FechaHoraLocal a_local(InstanteUtc momento);

// A wall-clock time of `zona` as a UTC moment. A time that occurs twice at a change of daylight
// saving time is taken at its first occurrence; one that does not occur is read with the offset
// in force before the change.
InstanteUtc a_utc(FechaHoraLocal momento, const QTimeZone& zona);
InstanteUtc a_utc(FechaHoraLocal momento);

// The local days `desde` to `hasta` of the default zone as UTC moments: the start of `desde`
// and the last microsecond of `hasta`, both included.
std::pair<InstanteUtc, InstanteUtc> rango_utc(std::chrono::year_month_day desde,
                                              std::chrono::year_month_day hasta);

}  // namespace varnel
