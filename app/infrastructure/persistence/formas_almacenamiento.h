#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "domain/tiempo/tiempo.h"

namespace varnel {

// Text forms of the values SQLite has no type for. Parsing throws std::invalid_argument.

// "YYYY-MM-DD HH:MM:SS.ffffff" (UTC). Reading also accepts no fraction or 1 to 6 digits.
std::string formatear_instante(InstanteUtc instante);
InstanteUtc parsear_instante(std::string_view texto);

// "YYYY-MM-DD".
std::string formatear_fecha(std::chrono::year_month_day fecha);
std::chrono::year_month_day parsear_fecha(std::string_view texto);

// Time of day as time since midnight: "HH:MM:SS.ffffff"; reading also accepts no fraction.
std::string formatear_hora(std::chrono::microseconds desde_medianoche);
std::chrono::microseconds parsear_hora(std::string_view texto);

}  // namespace varnel
