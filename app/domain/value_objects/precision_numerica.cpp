/*
 * Reads typed numbers and checks values against the digits and decimals of a column. Text passes
 * through a plain-form reader, then the bound and sign checks, and is rounded to the column's
 * decimals last; values that are already numbers enter at the checks. The bound is tested on the
 * unrounded value and the sign on the rounded one. Refusals are DatosInvalidosError.
 */
#include "domain/value_objects/precision_numerica.h"

#include <optional>

#include "domain/exceptions/errores.h"

namespace varnel {
namespace {

// n may reach 38: 10^38 still fits a signed 128-bit integer, 10^39 does not. Zero gives 1.
int128 potencia_de_diez(int n) {
    int128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

std::string con_campo(std::string_view campo, const char* resto) {
    std::string mensaje(campo);
    mensaje += resto;
    return mensaje;
}

// Chosen by the two numbers, not by the constant passed: any precision of 12 and 2 gets the money
// text, the others the plain decimal form.
std::string texto_maximo(const PrecisionNumerica& precision) {
    if (precision.digitos == PRECISION_MONTO.digitos && precision.decimales == PRECISION_MONTO.decimales)
        return texto_maximo_monto();
    return precision.maximo().to_string();
}

bool es_blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool es_digito(char c) { return c >= '0' && c <= '9'; }

// The value of a typed number in plain form, with its decimals cut after the first one the
// column drops (rounding half up looks at no other), or none when the text has another form.
// A whole part longer than the column's gives the column's refusal.
std::optional<Decimal> leer_plano(std::string_view texto, const PrecisionNumerica& precision,
                                  std::string_view campo) {
    while (!texto.empty() && es_blanco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && es_blanco(texto.back())) texto.remove_suffix(1);
    std::size_t i = 0;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) negativo = texto[i++] == '-';
    std::string enteras;
    std::string decimales;
    bool hay_digitos = false;
    for (; i < texto.size() && es_digito(texto[i]); ++i) {
        hay_digitos = true;
        // Leading zeros are dropped so that they don't count against the column: "000123" has
        // three whole digits.
        if (!enteras.empty() || texto[i] != '0') enteras.push_back(texto[i]);
    }
    if (i < texto.size() && texto[i] == '.') {
        for (++i; i < texto.size() && es_digito(texto[i]); ++i) {
            hay_digitos = true;
            // The <= keeps one digit more than the column has: with two decimals "1.23567" is cut
            // to "1.235", which still rounds to 1.24. Later digits are read but not stored, so a
            // long tail can't exceed Decimal's limits.
            if (static_cast<int>(decimales.size()) <= precision.decimales) decimales.push_back(texto[i]);
        }
    }
    // A comma, an exponent or a second point stops the scan before the end; "." or a lone sign has
    // no digits. "5." and ".5" both pass.
    if (!hay_digitos || i != texto.size()) return std::nullopt;
    // Must come before the parse, which would refuse a 40-digit whole part with
    // std::invalid_argument instead of the column's message.
    if (static_cast<int>(enteras.size()) > precision.digitos - precision.decimales)
        throw DatosInvalidosError(con_campo(campo, " supera el máximo de ") + texto_maximo(precision));
    std::string plano = negativo ? "-" : "";
    plano += enteras.empty() ? "0" : enteras;
    if (!decimales.empty()) plano += "." + decimales;
    return Decimal::parse(plano);
}

}  // namespace

Decimal PrecisionNumerica::maximo() const {
    return Decimal::desde_coeficiente(potencia_de_diez(digitos) - 1, decimales);
}

bool PrecisionNumerica::admite(const Decimal& valor) const {
    // Below max + half a unit of the last decimal: exactly the values that round to max or less.
    const Decimal tope = Decimal::desde_coeficiente((potencia_de_diez(digitos) - 1) * 10 + 5, decimales + 1);
    return valor.abs() < tope;
}

std::string texto_maximo_monto() { return Dinero(PRECISION_MONTO.maximo()).to_string(); }

void exigir_decimal(const Decimal& valor, const PrecisionNumerica& precision, std::string_view campo,
                    SignoPermitido signo) {
    if (!precision.admite(valor))
        throw DatosInvalidosError(con_campo(campo, " supera el máximo de ") + texto_maximo(precision));
    // The sign is judged after rounding, so a money value of 0.004 becomes 0.00 and fails
    // POSITIVO.
    const Decimal guardado = valor.cuantizar(precision.decimales);
    if (signo == SignoPermitido::NO_NEGATIVO && guardado.es_negativo()) {
        // The adjective agrees with the name: "La cantidad ... negativa", "El monto ... negativo".
        const bool femenino = campo.starts_with("La ");
        throw DatosInvalidosError(con_campo(campo, femenino ? " no puede ser negativa" : " no puede ser negativo"));
    }
    if (signo == SignoPermitido::POSITIVO && guardado.signo() <= 0)
        throw DatosInvalidosError(con_campo(campo, " debe ser mayor a cero"));
}

void exigir_monto(const Dinero& monto, std::string_view campo, SignoPermitido signo) {
    exigir_decimal(monto.monto(), PRECISION_MONTO, campo, signo);
}

void exigir_maximo_monto(const Decimal& monto, std::string_view campo) {
    exigir_decimal(monto, PRECISION_MONTO, campo, SignoPermitido::CUALQUIERA);
}

Dinero leer_monto(std::string_view texto, std::string_view campo, SignoPermitido signo) {
    const std::optional<Decimal> valor = leer_plano(texto, PRECISION_MONTO, campo);
    if (!valor) throw DatosInvalidosError("'" + std::string(texto) + "' no es un monto válido");
    exigir_decimal(*valor, PRECISION_MONTO, campo, signo);
    // The value may still carry a third decimal; the constructor rounds it to cents and sets the
    // default currency.
    return Dinero(*valor);
}

Decimal leer_cantidad(std::string_view texto, std::string_view campo, SignoPermitido signo,
                      const PrecisionNumerica& precision) {
    const std::optional<Decimal> valor = leer_plano(texto, precision, campo);
    if (!valor) throw DatosInvalidosError("'" + std::string(texto) + "' no es una cantidad válida");
    exigir_decimal(*valor, precision, campo, signo);
    // Rounds away the extra digit or pads with zeros: "2.5" with three decimals returns 2.500.
    return valor->cuantizar(precision.decimales);
}

}  // namespace varnel
