/*
 * Turns amounts, documents and instants into the texts that screens show, with no state kept
 * between calls.
 */
#include "ui/views/clientes/textos_cuenta.h"

#include <chrono>

#include "infrastructure/fecha/fecha.h"

namespace varnel {

QString texto_dinero(const Dinero& monto) { return QString::fromStdString(monto.to_string()); }

QString texto_documento(const Cliente& cliente) {
    // A missing number and an empty one both give "-", without the document type.
    if (!cliente.nro_doc || cliente.nro_doc->empty()) return QStringLiteral("-");
    return QString::fromStdString(cliente.tipo_doc + " " + *cliente.nro_doc);
}

QString texto_fecha_local(InstanteUtc momento, bool con_hora) {
    using namespace std::chrono;
    const FechaHoraLocal local = a_local(momento);
    // The day is taken after converting to local time, since near midnight the UTC day can be
    // another one.
    const auto dia = floor<days>(local);
    const year_month_day fecha{dia};
    QString texto = QStringLiteral("%1/%2/%3")
                        .arg(static_cast<unsigned>(fecha.day()), 2, 10, QChar('0'))
                        .arg(static_cast<unsigned>(fecha.month()), 2, 10, QChar('0'))
                        .arg(static_cast<int>(fecha.year()), 4, 10, QChar('0'));
    if (!con_hora) return texto;
    // Subtracting the day leaves the time since midnight, and seconds are dropped, not rounded:
    // 9:07:45 gives " 09:07".
    const hh_mm_ss hora{floor<minutes>(local - dia)};
    return texto + QStringLiteral(" %1:%2")
                       .arg(hora.hours().count(), 2, 10, QChar('0'))
                       .arg(hora.minutes().count(), 2, 10, QChar('0'));
}

}  // namespace varnel
