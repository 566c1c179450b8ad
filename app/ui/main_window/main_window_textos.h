#pragma once

#include <optional>
#include <string>

#include <QString>

#include "domain/entities/caja.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

struct TextosReloj {
    QString hora;   // "09:05"
    QString dia;    // "Jueves 6"
    QString fecha;  // "de agosto 2026"
};

TextosReloj textos_reloj(FechaHoraLocal momento);

// The first letters of the first two words of the name, upper-cased; "?" when there is none.
QString iniciales_usuario(const std::string& nombre_completo);

// The footer's sync line (without its trailing separator).
QString texto_estado_sync(std::optional<FechaHoraLocal> ultima_exitosa, std::optional<bool> ultimo_exito,
                          FechaHoraLocal ahora);

// The footer's user-and-register line.
QString texto_estado_caja(const std::string& nombre_completo, const std::optional<Caja>& caja);

// A temperature without decimals followed by "°C".
QString texto_temperatura(const Decimal& temperatura_c);

}  // namespace varnel
