#pragma once

#include <array>
#include <chrono>

#include <QDate>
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

// A calendar date as a QDate and back.
inline QDate a_qdate(std::chrono::year_month_day f) {
    return QDate(static_cast<int>(f.year()), static_cast<int>(static_cast<unsigned>(f.month())),
                 static_cast<int>(static_cast<unsigned>(f.day())));
}

inline std::chrono::year_month_day a_fecha(const QDate& d) {
    return std::chrono::year{d.year()} / std::chrono::month{static_cast<unsigned>(d.month())} /
           std::chrono::day{static_cast<unsigned>(d.day())};
}

}  // namespace varnel
