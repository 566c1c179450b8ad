#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// 128-bit integers without -Wpedantic noise (a GCC/Clang extension).
__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

// How a value is rounded when it loses decimals.
enum class Redondeo {
    MitadArriba,  // to the nearest, ties away from zero (2.345 -> 2.35, -2.345 -> -2.35)
    MitadPar,     // to the nearest, ties to the even digit
    Piso,         // toward minus infinity
    Techo,        // toward plus infinity
    Truncar,      // toward zero
};

// Exact base-10 number: a signed 128-bit coefficient and a scale (number of decimals).
// Keeps its scale like decimal arithmetic: a sum has the larger scale of its operands,
// a product the sum of both; the text form shows every decimal it carries ("20.000").
// There is deliberately no constructor from floating point.
class Decimal {
public:
    static constexpr int MAX_DIGITOS = 38;
    // Largest scale a value may carry.
    static constexpr int MAX_ESCALA = 38;

    constexpr Decimal() = default;

    template <std::integral T>
    constexpr Decimal(T entero) : coef_(static_cast<int128>(entero)), escala_(0) {}  // NOLINT

    template <std::floating_point T>
    Decimal(T) = delete;

    // Plain decimal text: optional sign, digits, optional "." and digits, optional exponent
    // ("1234.5", "-3", ".5", "1E+2"). Surrounding blanks are ignored.
    // Throws std::invalid_argument on anything else, and past 38 digits or 38 decimals.
    explicit Decimal(std::string_view texto);
    explicit Decimal(const char* texto) : Decimal(std::string_view(texto)) {}
    explicit Decimal(const std::string& texto) : Decimal(std::string_view(texto)) {}

    static Decimal parse(std::string_view texto);
    static std::optional<Decimal> try_parse(std::string_view texto);

    // coef * 10^-escala. escala in 0..MAX_ESCALA; std::overflow_error past 38 digits.
    static Decimal desde_coeficiente(int128 coeficiente, int escala);

    // Storage edge only: SQLite keeps NUMERIC columns as REAL. Rounds the binary value
    // to `escala` decimals (half up) through its shortest round-trip text.
    static Decimal desde_real(double valor, int escala);
    // Storage edge only: the nearest binary value, for binding to a REAL column.
    double a_real() const;

    int128 coeficiente() const { return coef_; }
    int escala() const { return escala_; }

    int signo() const { return coef_ > 0 ? 1 : (coef_ < 0 ? -1 : 0); }
    bool es_cero() const { return coef_ == 0; }
    bool es_negativo() const { return coef_ < 0; }

    // Rounds (or pads with zeros) to exactly `decimales` decimals.
    Decimal cuantizar(int decimales, Redondeo modo = Redondeo::MitadArriba) const;
    // Rounds to a whole number with the given mode, keeping scale 0.
    Decimal redondear_entero(Redondeo modo) const { return cuantizar(0, modo); }
    // Removes trailing zeros of the decimals (scale as small as possible, never below 0).
    Decimal normalizado() const;

    // Quotient rounded to `decimales` decimals. Division by zero throws std::domain_error.
    Decimal dividir(const Decimal& divisor, int decimales,
                    Redondeo modo = Redondeo::MitadArriba) const;
    // Quotient with `digitos` significant digits (1..37, 28 by default), trailing zeros
    // removed; never more than MAX_ESCALA decimals.
    Decimal dividir_significativas(const Decimal& divisor, int digitos = 28,
                                   Redondeo modo = Redondeo::MitadPar) const;

    Decimal abs() const;
    Decimal operator-() const;
    // Exact; throws std::overflow_error past 38 digits.
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }

    // Numeric comparison: 5, 5.0 and 5.000 are equal.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

    // Plain positional text with every decimal of the scale: "1234.50", "-0.001", "0".
    std::string to_string() const;
    // Whole part truncated toward zero; throws std::overflow_error outside int64.
    int64_t a_entero() const;

private:
    int128 coef_ = 0;
    int escala_ = 0;
};

std::string to_string(const Decimal& d);
std::ostream& operator<<(std::ostream& os, const Decimal& d);

}  // namespace varnel
