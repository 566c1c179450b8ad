#pragma once

#include "domain/value_objects/texto_enum.h"

namespace varnel {

// VAT condition of the business, a customer or a supplier; decides which vouchers apply.
enum class CondicionIva { RESPONSABLE_INSCRIPTO, MONOTRIBUTISTA, EXENTO, CONSUMIDOR_FINAL };

constexpr auto tabla_enum(CondicionIva) {
    using enum CondicionIva;
    return crear_tabla_enum<CondicionIva>("CondicionIva",
                                          {{RESPONSABLE_INSCRIPTO, "responsable_inscripto"},
                                           {MONOTRIBUTISTA, "monotributista"},
                                           {EXENTO, "exento"},
                                           {CONSUMIDOR_FINAL, "consumidor_final"}});
}

}  // namespace varnel
