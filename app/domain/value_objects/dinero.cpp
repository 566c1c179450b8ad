/*
 * Keeps amounts tagged with a currency and held at two decimals. Sums, differences and products go
 * back through the constructor, so one helper rounds them all to cents. Addition, subtraction and
 * the orderings compare currencies first and throw when they differ, while equality just answers
 * false. The text form depends on the two decimals that construction sets.
 */
#include "domain/value_objects/dinero.h"

#include <ostream>
#include <stdexcept>

#include "domain/exceptions/errores.h"

namespace varnel {
namespace {

void exigir_misma_moneda(const Dinero& a, const Dinero& b) {
    if (a.moneda() != b.moneda())
        throw std::invalid_argument("No se pueden operar montos de distinta moneda: " + a.moneda() +
                                    " vs " + b.moneda());
}

// An amount whose cents take more than the 38 digits of a Decimal comes from outside (a typed or
// imported figure): it is refused as data, not as an arithmetic fault.
Decimal en_centavos(const Decimal& monto) {
    // Padding can overflow too: a 37-digit whole number fits a Decimal, but needs 39 digits once
    // it carries two decimals.
    try {
        return monto.cuantizar(2, Redondeo::MitadArriba);
    } catch (const std::overflow_error&) {
        throw DatosInvalidosError("El monto " + monto.to_string() + " está fuera de rango");
    }
}

}  // namespace

Dinero::Dinero(const Decimal& monto, std::string moneda)
    : monto_(en_centavos(monto)), moneda_(std::move(moneda)) {}

Dinero::Dinero(std::string_view texto, std::string moneda)
    : Dinero(Decimal::parse(texto), std::move(moneda)) {}

Dinero Dinero::sumar(const Dinero& otro) const {
    exigir_misma_moneda(*this, otro);
    return Dinero(monto_ + otro.monto_, moneda_);
}

Dinero Dinero::restar(const Dinero& otro) const {
    exigir_misma_moneda(*this, otro);
    return Dinero(monto_ - otro.monto_, moneda_);
}

std::strong_ordering Dinero::comparar(const Dinero& a, const Dinero& b) {
    exigir_misma_moneda(a, b);
    return a.monto_ <=> b.monto_;
}

// The exact product is rounded once: 10.05 * 1.5 = 15.075 gives 15.08. A product past 38 digits
// throws std::overflow_error before en_centavos runs.
Dinero Dinero::multiplicar(const Decimal& factor) const { return Dinero(monto_ * factor, moneda_); }

bool operator<(const Dinero& a, const Dinero& b) { return Dinero::comparar(a, b) < 0; }

bool operator<=(const Dinero& a, const Dinero& b) { return Dinero::comparar(a, b) <= 0; }

bool operator>(const Dinero& a, const Dinero& b) { return Dinero::comparar(a, b) > 0; }

bool operator>=(const Dinero& a, const Dinero& b) { return Dinero::comparar(a, b) >= 0; }

bool operator==(const Dinero& a, const Dinero& b) {
    return a.monto_ == b.monto_ && a.moneda_ == b.moneda_;
}

std::string Dinero::to_string() const {
    // Always two decimals: "1234.56" -> "1.234,56", grouped by hand (never the locale).
    const std::string plano = monto_.abs().to_string();
    // Two decimals are certain here, so the point sits three characters from the end: index 4 in
    // "1234.56".
    const std::size_t punto = plano.size() - 3;
    std::string texto = "$ ";
    if (monto_.es_negativo()) texto += '-';
    for (std::size_t i = 0; i < punto; ++i) {
        // A dot goes where the digits left are a multiple of three; i > 0 stops "123456" from
        // starting with one.
        if (i > 0 && (punto - i) % 3 == 0) texto += '.';
        texto += plano[i];
    }
    texto += ',';
    texto.append(plano, punto + 1, 2);
    return texto;
}

std::string to_string(const Dinero& d) { return d.to_string(); }

std::ostream& operator<<(std::ostream& os, const Dinero& d) {
    return os << d.to_string() << ' ' << d.moneda();
}

}  // namespace varnel
