/*
 * Formats local times and calendar dates as Spanish text, with two-digit fields in the short forms
 * and an unpadded day in the long one.
 */
#include "ui/textos_fecha.h"

namespace varnel {

QString dos_digitos(unsigned valor) { return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0')); }

QString hora_minutos(FechaHoraLocal momento) {
    const auto dia = std::chrono::floor<std::chrono::days>(momento);
    // Subtracting the start of the day leaves the time since midnight. Seconds are cut, not
    // rounded: 09:07:59 gives "09:07".
    const std::chrono::hh_mm_ss hms(std::chrono::floor<std::chrono::seconds>(momento - dia));
    return dos_digitos(unsigned(hms.hours().count())) + ":" + dos_digitos(unsigned(hms.minutes().count()));
}

QString fecha_hora_texto(FechaHoraLocal momento, bool con_anio) {
    const auto dia = std::chrono::floor<std::chrono::days>(momento);
    const std::chrono::year_month_day fecha{dia};
    QString texto = dos_digitos(unsigned(fecha.day())) + "/" + dos_digitos(unsigned(fecha.month()));
    if (con_anio) texto += "/" + QString::number(int(fecha.year()));
    return texto + " " + hora_minutos(momento);
}

QString fecha_larga(std::chrono::year_month_day fecha) {
    return QString::number(unsigned(fecha.day())) + QStringLiteral(" de ") +
           QString::fromUtf8(MESES[unsigned(fecha.month()) - 1]) + QStringLiteral(" de ") +
           QString::number(int(fecha.year()));
}

}  // namespace varnel
