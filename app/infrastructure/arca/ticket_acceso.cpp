/*
 * Converts between ISO 8601 text and a UTC instant paired with its offset, so the offset survives
 * a round trip. a_iso8601 adds the offset to obtain the local time it writes; leer_iso8601
 * subtracts it to obtain the instant and gives nothing for a text that does not fit entirely. Both
 * work to the microsecond.
 */
#include "infrastructure/arca/ticket_acceso.h"

#include <fmt/format.h>

#include <cctype>

namespace varnel {

namespace {

// On failure `valor` may hold a partial number, so it counts only when the result is true.
bool digitos(std::string_view t, size_t desde, size_t n, int& valor) {
    if (desde + n > t.size()) return false;
    valor = 0;
    for (size_t i = desde; i < desde + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        valor = valor * 10 + (t[i] - '0');
    }
    return true;
}

}  // namespace

std::string a_iso8601(const MomentoConDesfase& m) {
    using namespace std::chrono;
    // 12:50 UTC with an offset of -180 minutes is written as 09:50.
    const auto local = m.instante + m.desfase;
    // floor rounds down before 1970 too, which keeps the time of day from being negative.
    const auto dia = floor<days>(local);
    const year_month_day ymd{dia};
    const hh_mm_ss<microseconds> hora{local - dia};
    std::string texto = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                    hora.hours().count(), hora.minutes().count(), hora.seconds().count());
    if (const auto fraccion = hora.subseconds().count(); fraccion != 0) {
        // Trailing zeros go, but at least three digits stay: 250000 gives ".250" and 500 gives
        // ".0005".
        std::string digitos_fraccion = fmt::format("{:06}", fraccion);
        while (digitos_fraccion.size() > 3 && digitos_fraccion.back() == '0') digitos_fraccion.pop_back();
        texto += "." + digitos_fraccion;
    }
    const auto minutos = m.desfase.count();
    // The sign is written apart, so the division works on the absolute value: -210 gives "-03:30".
    const auto absoluto = minutos < 0 ? -minutos : minutos;
    texto += fmt::format("{}{:02}:{:02}", minutos < 0 ? '-' : '+', absoluto / 60, absoluto % 60);
    return texto;
}

std::optional<MomentoConDesfase> leer_iso8601(std::string_view t) {
    using namespace std::chrono;
    int anio = 0, mes = 0, dia = 0, h = 0, mi = 0, s = 0;
    // The length test must precede the indexed characters: || stops at the first failure, so no
    // position beyond the text is read.
    if (!digitos(t, 0, 4, anio) || t.size() < 19 || t[4] != '-' || !digitos(t, 5, 2, mes) || t[7] != '-' ||
        !digitos(t, 8, 2, dia) || (t[10] != 'T' && t[10] != 't') || !digitos(t, 11, 2, h) || t[13] != ':' ||
        !digitos(t, 14, 2, mi) || t[16] != ':' || !digitos(t, 17, 2, s)) {
        return std::nullopt;
    }
    size_t i = 19;
    long long micros = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        int cifras = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
            // Digits after the sixth are consumed but cut off, not rounded: ".1234567" gives
            // 123456. Shorter fractions are scaled below, so ".25" gives 250000.
            if (cifras < 6) micros = micros * 10 + (t[i] - '0');
            ++cifras;
            ++i;
        }
        if (cifras == 0) return std::nullopt;
        for (int c = cifras; c < 6; ++c) micros *= 10;
    }
    minutes desfase{0};
    if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) {
        ++i;
    } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        const bool negativo = t[i] == '-';
        int dh = 0, dm = 0;
        if (!digitos(t, i + 1, 2, dh)) return std::nullopt;
        size_t j = i + 3;
        if (j < t.size() && t[j] == ':') ++j;
        if (!digitos(t, j, 2, dm) || dh > 23 || dm > 59) return std::nullopt;
        i = j + 2;
        desfase = minutes(negativo ? -(dh * 60 + dm) : dh * 60 + dm);
    } else {
        return std::nullopt;  // the offset is required
    }
    // Anything after the offset invalidates the text.
    if (i != t.size()) return std::nullopt;
    const year_month_day ymd{year(anio), month(static_cast<unsigned>(mes)), day(static_cast<unsigned>(dia))};
    // ok() rejects dates such as 30 February. A leap second, written as 60, is rejected too.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    // 09:50 at -03:00 is stored as 12:50 UTC, since subtracting a negative offset adds it.
    const auto local = sys_days(ymd) + hours(h) + minutes(mi) + seconds(s) + microseconds(micros);
    return MomentoConDesfase{time_point_cast<microseconds>(local - desfase), desfase};
}

}  // namespace varnel
