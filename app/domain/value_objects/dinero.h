#pragma once

#include <compare>
#include <concepts>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "domain/value_objects/decimal.h"

namespace varnel {

// Immutable money: every construction quantises the amount to cents, half up (ties away
// from zero). Never built from floating point (no such constructor exists).
class Dinero {
public:
    Dinero() : Dinero(Decimal(0)) {}
    explicit Dinero(const Decimal& monto, std::string moneda = "ARS");
    // Plain decimal text ("1234.5", "-3"); throws std::invalid_argument otherwise.
    explicit Dinero(std::string_view texto, std::string moneda = "ARS");
    explicit Dinero(const char* texto, std::string moneda = "ARS")
        : Dinero(std::string_view(texto), std::move(moneda)) {}
    template <std::integral T>
    explicit Dinero(T entero, std::string moneda = "ARS") : Dinero(Decimal(entero), std::move(moneda)) {}
    template <std::floating_point T>
    Dinero(T, std::string = "ARS") = delete;

    static Dinero cero(std::string moneda = "ARS") { return Dinero(Decimal(0), std::move(moneda)); }

    const Decimal& monto() const { return monto_; }
    const std::string& moneda() const { return moneda_; }

    // Same currency required: std::invalid_argument
    // "No se pueden operar montos de distinta moneda: ARS vs USD".
    Dinero sumar(const Dinero& otro) const;
    Dinero restar(const Dinero& otro) const;
    // monto * factor quantised to cents half up; no currency check.
    Dinero multiplicar(const Decimal& factor) const;
    bool es_negativo() const { return monto_.es_negativo(); }

    friend Dinero operator+(const Dinero& a, const Dinero& b) { return a.sumar(b); }
    friend Dinero operator-(const Dinero& a, const Dinero& b) { return a.restar(b); }
    // Orderings require the same currency (same message as above).
    friend bool operator<(const Dinero& a, const Dinero& b);
    friend bool operator<=(const Dinero& a, const Dinero& b);
    friend bool operator>(const Dinero& a, const Dinero& b);
    friend bool operator>=(const Dinero& a, const Dinero& b);
    // Amount and currency; never fails.
    friend bool operator==(const Dinero& a, const Dinero& b);

    // "$ 1.234,56", negative "$ -1.234,56".
    std::string to_string() const;

private:
    // Amounts of the same currency; otherwise the currency error.
    static std::strong_ordering comparar(const Dinero& a, const Dinero& b);

    Decimal monto_;
    std::string moneda_;
};

std::string to_string(const Dinero& d);
// "$ 1.234,56 ARS" (for test output and logs).
std::ostream& operator<<(std::ostream& os, const Dinero& d);

}  // namespace varnel
