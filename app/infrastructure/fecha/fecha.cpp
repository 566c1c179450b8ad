/*
 * Converts between UTC moments and wall-clock time by adding or subtracting a zone's offset in
 * whole seconds, while fractions of a second pass through unchanged. The overloads without a zone
 * take a copy of the shared default from zona_local and forward to those with one. One mutex
 * guards that default, so it can be replaced while other threads convert.
 */
#include "infrastructure/fecha/fecha.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include <QDateTime>

namespace varnel {

namespace {

using std::chrono::seconds;

std::mutex& mutex_zona() {
    static std::mutex m;
    return m;
}

// Empty means that no zone was set, and zona_local then asks for the system zone at each call.
// Hold mutex_zona while using the reference.
std::optional<QTimeZone>& zona_fijada() {
    static std::optional<QTimeZone> zona;
    return zona;
}

int desplazamiento(const QTimeZone& zona, int64_t segundos_utc) {
    return zona.offsetFromUtc(QDateTime::fromSecsSinceEpoch(segundos_utc, QTimeZone::utc()));
}

}  // namespace

QTimeZone zona_local() {
    std::lock_guard lock(mutex_zona());
    return zona_fijada().value_or(QTimeZone::systemTimeZone());
}

void fijar_zona_local(const QTimeZone& zona) {
    std::lock_guard lock(mutex_zona());
    if (zona.isValid()) {
        zona_fijada() = zona;
    } else {
        zona_fijada().reset();
    }
}

FechaHoraLocal a_local(InstanteUtc momento) { return a_local(momento, zona_local()); }

InstanteUtc a_utc(FechaHoraLocal momento) { return a_utc(momento, zona_local()); }

std::pair<InstanteUtc, InstanteUtc> rango_utc(std::chrono::year_month_day desde,
                                              std::chrono::year_month_day hasta) {
    using namespace std::chrono;
    const FechaHoraLocal inicio{local_days{desde}};
    // The end is computed in wall-clock time, before conversion, so a local day of 23 or 25 hours
    // still ends at its own midnight.
    const FechaHoraLocal fin = FechaHoraLocal{local_days{hasta}} + days{1} - microseconds{1};
    return {a_utc(inicio), a_utc(fin)};
}

FechaHoraLocal a_local(InstanteUtc momento, const QTimeZone& zona) {
    // Rounds down, so half a second before 1970 belongs to second -1, not 0.
    const int64_t s = std::chrono::floor<seconds>(momento).time_since_epoch().count();
    return FechaHoraLocal(momento.time_since_epoch() + seconds(desplazamiento(zona, s)));
}

InstanteUtc a_utc(FechaHoraLocal momento, const QTimeZone& zona) {
    const auto entera = std::chrono::floor<seconds>(momento);
    const auto fraccion = momento - entera;
    const int64_t local = entera.time_since_epoch().count();
    constexpr int64_t DIA = 86400;

    // Offsets that could apply around this wall-clock time; those that map back to it are its
    // occurrences.
    std::vector<int64_t> candidatos;
    // The offset depends on the UTC moment being sought, so the offsets a day before, at and a day
    // after are tried.
    for (int64_t ajuste : {-DIA, int64_t{0}, DIA}) {
        candidatos.push_back(local - desplazamiento(zona, local + ajuste));
    }
    std::optional<int64_t> primero;
    for (int64_t utc : candidatos) {
        // When clocks go back from UTC+2 to UTC+1, 02:30 gives 00:30 and 01:30 UTC; both map back
        // and the smaller is kept.
        if (utc + desplazamiento(zona, utc) == local) {
            primero = primero ? std::min(*primero, utc) : utc;
        }
    }
    if (!primero) {
        // Skipped by a change: read with the offset in force just before that change.
        const int64_t hasta = *std::max_element(candidatos.begin(), candidatos.end());
        // When clocks go from UTC+1 to UTC+2 at 01:00 UTC, 02:30 is skipped. The latest candidate
        // is 01:30 UTC, the change before it is at 01:00, and the earlier offset gives 01:30 UTC.
        const auto cambio = zona.previousTransition(QDateTime::fromSecsSinceEpoch(hasta + 1, QTimeZone::utc()));
        const int64_t antes = cambio.atUtc.isValid() ? cambio.atUtc.toSecsSinceEpoch() - 1 : hasta;
        primero = local - desplazamiento(zona, antes);
    }
    return InstanteUtc(seconds(*primero) + fraccion);
}

}  // namespace varnel
