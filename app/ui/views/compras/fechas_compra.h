#pragma once

#include <chrono>

#include <QDate>

namespace varnel {

// A purchase's calendar date as a QDate and back.
inline QDate a_qdate(std::chrono::year_month_day f) {
    return QDate(static_cast<int>(f.year()), static_cast<int>(static_cast<unsigned>(f.month())),
                 static_cast<int>(static_cast<unsigned>(f.day())));
}

inline std::chrono::year_month_day a_fecha(const QDate& d) {
    return std::chrono::year{d.year()} / std::chrono::month{static_cast<unsigned>(d.month())} /
           std::chrono::day{static_cast<unsigned>(d.day())};
}

}  // namespace varnel
