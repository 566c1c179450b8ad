/*
 * Converts dates, times of day and UTC instants to and from the fixed text they are stored as. The
 * internal readers pick digits at fixed offsets and answer false on bad text; the public parsers
 * turn that into std::invalid_argument. An instant is a date and a time joined by one blank, so
 * both directions reuse the date and time code.
 */
#include "infrastructure/persistence/formas_almacenamiento.h"

#include <cstdio>
#include <stdexcept>

namespace varnel {

namespace {

using namespace std::chrono;

[[noreturn]] void invalido(std::string_view tipo, std::string_view texto) {
    throw std::invalid_argument(std::string(tipo) + " no válida: '" + std::string(texto) + "'");
}

// Reads exactly `n` digits at `pos`.
bool digitos(std::string_view t, size_t pos, size_t n, int& valor) {
    if (pos + n > t.size()) return false;
    valor = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        valor = valor * 10 + (t[i] - '0');
    }
    return true;
}

bool leer_fecha(std::string_view t, year_month_day& fecha) {
    int a = 0, m = 0, d = 0;
    // The length test comes before t[4] and t[7] are read. Text past the tenth character is not
    // looked at, so callers must bound the length.
    if (!digitos(t, 0, 4, a) || t.size() < 10 || t[4] != '-' || !digitos(t, 5, 2, m) ||
        t[7] != '-' || !digitos(t, 8, 2, d))
        return false;
    fecha = year{a} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)};
    // Rejects well-formed dates that do not exist: "2023-02-29" fails, "2024-02-29" passes.
    return fecha.ok();
}

// "HH:MM:SS" with an optional fraction of 1 to 6 digits, nothing after it.
bool leer_hora(std::string_view t, microseconds& hora) {
    int h = 0, m = 0, s = 0;
    if (t.size() < 8 || !digitos(t, 0, 2, h) || t[2] != ':' || !digitos(t, 3, 2, m) ||
        t[5] != ':' || !digitos(t, 6, 2, s) || h > 23 || m > 59 || s > 59)
        return false;
    int64_t micros = 0;
    if (t.size() > 8) {
        if (t[8] != '.' || t.size() == 9 || t.size() > 15) return false;
        // The first fraction digit is worth 100000 microseconds and each later one a tenth of
        // that, so ".5" gives 500000 and ".000001" gives 1.
        int64_t escala = 100000;
        for (size_t i = 9; i < t.size(); ++i, escala /= 10) {
            if (t[i] < '0' || t[i] > '9') return false;
            micros += (t[i] - '0') * escala;
        }
    }
    hora = hours{h} + minutes{m} + seconds{s} + microseconds{micros};
    return true;
}

}  // namespace

std::string formatear_instante(InstanteUtc instante) {
    // floor, not truncation, keeps the time of day non-negative before 1970, as formatear_hora
    // requires: one microsecond before the epoch is 1969-12-31 23:59:59.999999.
    auto dia = floor<days>(instante);
    return formatear_fecha(year_month_day{dia}) + " " +
           formatear_hora(duration_cast<microseconds>(instante - dia));
}

InstanteUtc parsear_instante(std::string_view texto) {
    year_month_day fecha;
    microseconds hora;
    // The size test guards texto[10] and substr(11); leer_hora then rejects anything left over
    // after the time.
    if (texto.size() < 19 || texto[10] != ' ' || !leer_fecha(texto.substr(0, 10), fecha) ||
        !leer_hora(texto.substr(11), hora))
        invalido("Fecha y hora", texto);
    return InstanteUtc{sys_days{fecha}.time_since_epoch()} + hora;
}

std::string formatear_fecha(year_month_day fecha) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(fecha.year()),
                  static_cast<unsigned>(fecha.month()), static_cast<unsigned>(fecha.day()));
    return buf;
}

year_month_day parsear_fecha(std::string_view texto) {
    year_month_day fecha;
    if (texto.size() != 10 || !leer_fecha(texto, fecha)) invalido("Fecha", texto);
    return fecha;
}

std::string formatear_hora(microseconds desde_medianoche) {
    if (desde_medianoche < microseconds{0} || desde_medianoche >= days{1})
        throw std::invalid_argument("Hora fuera del día");
    hh_mm_ss<microseconds> h{desde_medianoche};
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06lld", static_cast<int>(h.hours().count()),
                  static_cast<int>(h.minutes().count()), static_cast<int>(h.seconds().count()),
                  static_cast<long long>(h.subseconds().count()));
    return buf;
}

microseconds parsear_hora(std::string_view texto) {
    microseconds hora;
    if (!leer_hora(texto, hora)) invalido("Hora", texto);
    return hora;
}

}  // namespace varnel
