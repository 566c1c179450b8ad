/*
 * Converts dates to and from the agency's texts and looks up the printed VAT rate of an id. Both
 * readers check length and digits before they hand the pieces to the shared helpers, which take
 * digits for granted, and the calendar check comes last.
 */
#include "domain/arca/solicitud_cae.h"

#include <algorithm>
#include <cstdio>

namespace varnel {

namespace {

bool digitos(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Precondition: digits only, and few enough for an int; the readers pass at most four. "0305"
// gives 305, and an empty text gives 0.
int numero(std::string_view texto) {
    int n = 0;
    for (const char c : texto) n = n * 10 + (c - '0');
    return n;
}

std::optional<std::chrono::year_month_day> fecha(std::string_view a, std::string_view m,
                                                 std::string_view d) {
    const std::chrono::year_month_day f{std::chrono::year(numero(a)),
                                        std::chrono::month(static_cast<unsigned>(numero(m))),
                                        std::chrono::day(static_cast<unsigned>(numero(d)))};
    // Digits alone can still name no real day: "20230229" gets this far and is turned down here.
    if (!f.ok()) return std::nullopt;
    return f;
}

}  // namespace

std::string fecha_aaaammdd(std::chrono::year_month_day f) {
    char texto[16];
    // Zero padding keeps the fixed width that leer_aaaammdd expects: 5 March 2024 gives
    // "20240305".
    std::snprintf(texto, sizeof texto, "%04d%02u%02u", static_cast<int>(f.year()),
                  static_cast<unsigned>(f.month()), static_cast<unsigned>(f.day()));
    return texto;
}

std::optional<std::chrono::year_month_day> leer_aaaammdd(std::string_view t) {
    if (t.size() != 8 || !digitos(t)) return std::nullopt;
    return fecha(t.substr(0, 4), t.substr(4, 2), t.substr(6, 2));
}

std::optional<std::chrono::year_month_day> leer_fecha_iso(std::string_view t) {
    // The size test must come first, since t[4] and t[7] are read without a bounds check.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    const auto a = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
    if (!digitos(a) || !digitos(m) || !digitos(d)) return std::nullopt;
    return fecha(a, m, d);
}

std::string tasa_de_alicuota(int id) {
    for (const auto& [codigo, tasa] : ALICUOTAS_IVA) {
        if (codigo == id) return tasa;
    }
    return std::to_string(id);
}

}  // namespace varnel
