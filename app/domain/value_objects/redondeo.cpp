/*
 * Moves an amount to a multiple or gives it a chosen ending, with two decimals in the result.
 */
#include "domain/value_objects/redondeo.h"

#include <stdexcept>

namespace varnel {

Decimal redondear_a_multiplo(const Decimal& monto, const Decimal& multiplo, ModoRedondeo modo) {
    if (multiplo.signo() <= 0)
        throw std::invalid_argument("El múltiplo de redondeo debe ser mayor a 0");
    const Redondeo redondeo = modo == ModoRedondeo::ARRIBA  ? Redondeo::Techo
                              : modo == ModoRedondeo::ABAJO ? Redondeo::Piso
                                                            : Redondeo::MitadArriba;
    // Rounds the count of multiples, not the amount: 1234 / 50 = 24.68, so ARRIBA gives 25 and
    // 1250.00, ABAJO 24 and 1200.00.
    const Decimal veces = monto.dividir(multiplo, 0, redondeo);
    return (veces * multiplo).cuantizar(2);
}

Decimal aplicar_terminacion(const Decimal& monto, Terminacion terminacion) {
    // Piso goes down for negatives too: -1.50 becomes -2, and TERMINA_99 then gives -1.01.
    const Decimal entero = monto.cuantizar(0, Redondeo::Piso);
    switch (terminacion) {
        case Terminacion::NINGUNA:
            break;
        case Terminacion::TERMINA_99:
            return entero + Decimal("0.99");
        case Terminacion::TERMINA_90:
            return entero + Decimal("0.90");
        case Terminacion::TERMINA_00:
            // Starts from the unfloored amount, so 1234.50 goes up to 1235.00.
            return monto.cuantizar(0).cuantizar(2);
        case Terminacion::TERMINA_9:
            // Replaces the units digit: 1234 gives 123 tens, then 1239.00.
            return (entero.dividir(Decimal(10), 0, Redondeo::Piso) * Decimal(10) + Decimal(9))
                .cuantizar(2);
    }
    return monto.cuantizar(2);
}

}  // namespace varnel
