#pragma once

#include <string>
#include <string_view>

#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// The precision of a NUMERIC(p, s) column: at most `digitos` digits, `decimales` of them after
// the point. SQLite keeps these columns as REAL, so a value past the precision would be stored
// inexactly: every service refuses it before it reaches the data base.
struct PrecisionNumerica {
    int digitos;
    int decimales;

    // The largest magnitude the column holds: 9999999999.99 for NUMERIC(12, 2).
    Decimal maximo() const;
    // Whether `valor`, rounded half up to the column's decimals, fits the column.
    bool admite(const Decimal& valor) const;
};

inline constexpr PrecisionNumerica PRECISION_MONTO{12, 2};        // money
inline constexpr PrecisionNumerica PRECISION_CANTIDAD{12, 3};     // quantities and stock
inline constexpr PrecisionNumerica PRECISION_PORCENTAJE{5, 2};    // percentages and VAT rates
inline constexpr PrecisionNumerica PRECISION_COEFICIENTE{6, 4};   // instalment coefficients

// Which sign a value may take, judged on the value as it would be stored (so "-0" and -0.001
// are zero for money).
enum class SignoPermitido { CUALQUIERA, NO_NEGATIVO, POSITIVO };

// The bound and sign checks of a value bound for a column. `campo` names the value at the start
// of a sentence ("El monto inicial"). Refusals are DatosInvalidosError:
//   "{campo} supera el máximo de $ 9.999.999.999,99" (a quantity: "... de 999999999.999"),
//   "{campo} no puede ser negativo" ("negativa" after a name with "La "), "{campo} debe ser
//   mayor a cero".
void exigir_monto(const Dinero& monto, std::string_view campo,
                  SignoPermitido signo = SignoPermitido::NO_NEGATIVO);
void exigir_decimal(const Decimal& valor, const PrecisionNumerica& precision, std::string_view campo,
                    SignoPermitido signo = SignoPermitido::NO_NEGATIVO);
// The bound refusal alone, for a caller with a message of its own for the sign.
void exigir_maximo_monto(const Decimal& monto, std::string_view campo);

// The largest amount of a money column as money text ("$ 9.999.999.999,99").
std::string texto_maximo_monto();

// A money amount or a quantity as a person types it: blanks around, an optional sign, digits
// and at most one decimal point "."; no exponent and no thousands separator (a screen that reads
// "," as the point replaces it first). Beyond the form it must pass the checks above. DatosInvalidosError "'{texto}' no es un monto válido"
// ("... no es una cantidad válida") for any other text, the empty one included.
Dinero leer_monto(std::string_view texto, std::string_view campo,
                  SignoPermitido signo = SignoPermitido::NO_NEGATIVO);
Decimal leer_cantidad(std::string_view texto, std::string_view campo,
                      SignoPermitido signo = SignoPermitido::CUALQUIERA,
                      const PrecisionNumerica& precision = PRECISION_CANTIDAD);

}  // namespace varnel
