#pragma once

#include "domain/value_objects/decimal.h"
#include "domain/value_objects/texto_enum.h"

namespace varnel {

// How a price is rounded to a multiple.
enum class ModoRedondeo { MAS_CERCANO, ARRIBA, ABAJO };

constexpr auto tabla_enum(ModoRedondeo) {
    using enum ModoRedondeo;
    return crear_tabla_enum<ModoRedondeo>(
        "ModoRedondeo", {{MAS_CERCANO, "mas_cercano"}, {ARRIBA, "arriba"}, {ABAJO, "abajo"}});
}

// The ending put on a price after it was rounded.
enum class Terminacion { NINGUNA, TERMINA_99, TERMINA_90, TERMINA_00, TERMINA_9 };

constexpr auto tabla_enum(Terminacion) {
    using enum Terminacion;
    return crear_tabla_enum<Terminacion>("Terminacion", {{NINGUNA, "ninguna"},
                                                         {TERMINA_99, "termina_99"},
                                                         {TERMINA_90, "termina_90"},
                                                         {TERMINA_00, "termina_00"},
                                                         {TERMINA_9, "termina_9"}});
}

// monto / multiplo rounded to a whole number by `modo` (ceiling, floor, or half up), times
// the multiple, to 2 decimals. A multiple of 0 or below throws std::invalid_argument.
Decimal redondear_a_multiplo(const Decimal& monto, const Decimal& multiplo, ModoRedondeo modo);

// Puts the ending on the amount; the result has 2 decimals. "termina_99", "termina_90" and
// "termina_9" keep the whole part (or its tens); only "termina_00" rounds.
Decimal aplicar_terminacion(const Decimal& monto, Terminacion terminacion);

}  // namespace varnel
