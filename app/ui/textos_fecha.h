#pragma once

#include <array>
#include <chrono>

#include <QString>

#include "domain/tiempo/tiempo.h"

namespace varnel {

// Spanish day and month names, Monday first and January first.
inline constexpr std::array<const char*, 7> DIAS_SEMANA{"Lunes",   "Martes", "Miércoles", "Jueves",
                                                        "Viernes", "Sábado", "Domingo"};
inline constexpr std::array<const char*, 12> MESES{"enero",      "febrero", "marzo",     "abril",
                                                   "mayo",       "junio",   "julio",     "agosto",
                                                   "septiembre", "octubre", "noviembre", "diciembre"};

// "07" for 7.
QString dos_digitos(unsigned valor);
// "09:07".
QString hora_minutos(FechaHoraLocal momento);
// "05/03/2025 09:07" (or "05/03 09:07" without the year).
QString fecha_hora_texto(FechaHoraLocal momento, bool con_anio = true);

// "5 de marzo de 2025".
QString fecha_larga(std::chrono::year_month_day fecha);

}  // namespace varnel
