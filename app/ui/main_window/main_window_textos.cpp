/*
 * Builds the Spanish texts for the clock, the user's initials, the footer lines and the
 * temperature. The functions keep no state, and the current time comes in as an argument, so the
 * caller decides which moment a text describes.
 */
#include "ui/main_window/main_window_textos.h"

#include <array>
#include <chrono>

#include <QRegularExpression>
#include <QStringList>

#include "ui/textos_fecha.h"

namespace varnel {

TextosReloj textos_reloj(FechaHoraLocal momento) {
    // Cutting the time down to whole days gives both the calendar date and the weekday. Thursday
    // encodes as 4 and reads index 3 of DIAS_SEMANA; August is 8 and reads index 7 of MESES.
    const auto dia = std::chrono::floor<std::chrono::days>(momento);
    const std::chrono::year_month_day fecha{dia};
    const std::chrono::weekday semana{dia};
    // iso_encoding: Monday = 1 ... Sunday = 7.
    const auto nombre_dia = DIAS_SEMANA[semana.iso_encoding() - 1];
    return {hora_minutos(momento),
            QString::fromUtf8(nombre_dia) + " " + QString::number(unsigned(fecha.day())),
            QStringLiteral("de ") + QString::fromUtf8(MESES[unsigned(fecha.month()) - 1]) + " " +
                QString::number(int(fecha.year()))};
}

QString iniciales_usuario(const std::string& nombre_completo) {
    const QStringList palabras = QString::fromStdString(nombre_completo).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    QString iniciales;
    // Empty parts were skipped, so leading or repeated spaces don't use up one of the two letters;
    // a single word gives one letter.
    for (qsizetype i = 0; i < palabras.size() && i < 2; ++i) iniciales += palabras[i].left(1).toUpper();
    return iniciales.isEmpty() ? QStringLiteral("?") : iniciales;
}

QString texto_estado_sync(std::optional<FechaHoraLocal> ultima_exitosa, std::optional<bool> ultimo_exito,
                          FechaHoraLocal ahora) {
    if (!ultima_exitosa) {
        // An empty optional is not equal to false, so "sin conexión" appears only after a failed
        // attempt, not when none is known.
        return ultimo_exito == false ? QStringLiteral("Sin sincronizar (sin conexión)")
                                     : QStringLiteral("Sin sincronizar");
    }
    const auto dia = std::chrono::floor<std::chrono::days>(*ultima_exitosa);
    QString cuando = hora_minutos(*ultima_exitosa);
    // The date is added only when the calendar day differs, however short the gap: 23:50 on 5
    // August, seen at 00:10 the next day, reads "05/08 23:50".
    if (dia != std::chrono::floor<std::chrono::days>(ahora)) {
        const std::chrono::year_month_day fecha{dia};
        cuando = dos_digitos(unsigned(fecha.day())) + "/" + dos_digitos(unsigned(fecha.month())) + " " + cuando;
    }
    QString texto = QStringLiteral("Última sincronización: ") + cuando;
    if (ultimo_exito == false) texto += QStringLiteral(" (falló el último intento)");
    return texto;
}

QString texto_estado_caja(const std::string& nombre_completo, const std::optional<Caja>& caja) {
    QString texto = QStringLiteral("Usuario: ") + QString::fromStdString(nombre_completo) + "   |   ";
    if (!caja) return texto + QStringLiteral("sin caja abierta");
    return texto + QStringLiteral("caja abierta (") + QString::fromStdString(caja->monto_inicial().to_string()) + ")";
}

QString texto_temperatura(const Decimal& temperatura_c) {
    // Halves round up, so 21.5 shows as 22°C.
    return QString::fromStdString(temperatura_c.cuantizar(0, Redondeo::MitadArriba).to_string()) +
           QStringLiteral("°C");
}

}  // namespace varnel
