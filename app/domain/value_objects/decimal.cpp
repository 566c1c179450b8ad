#include "domain/value_objects/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <system_error>

namespace varnel {
namespace {

constexpr std::array<uint128, 39> crear_potencias() {
    std::array<uint128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}

constexpr std::array<uint128, 39> POT10 = crear_potencias();
// Every coefficient stays strictly below 10^38.
constexpr uint128 LIMITE = POT10[38];
constexpr uint128 MAX_U128 = ~uint128(0);

[[noreturn]] void desborde() {
    throw std::overflow_error("Decimal fuera de rango: más de 38 dígitos");
}

uint128 magnitud(int128 v) { return v < 0 ? uint128(0) - uint128(v) : uint128(v); }

int128 con_signo(uint128 m, bool negativo) {
    if (m >= LIMITE) desborde();
    return negativo ? -int128(m) : int128(m);
}

int cantidad_digitos(uint128 m) {
    int n = 1;
    while (n < 39 && m >= POT10[n]) ++n;
    return n;
}

// m * 10^n, refusing anything past 38 digits.
uint128 escalar(uint128 m, int n) {
    if (m == 0 || n == 0) return m;
    uint128 r;
    if (n > 38 || __builtin_mul_overflow(m, POT10[n], &r) || r >= LIMITE) desborde();
    return r;
}

// Whether the truncated quotient q (remainder r of a division by d, 0 <= r < d) moves one
// unit away from zero under `modo`.
bool alejar(uint128 q, uint128 r, uint128 d, bool negativo, Redondeo modo) {
    if (r == 0) return false;
    const uint128 falta = d - r;
    switch (modo) {
        case Redondeo::Truncar:
            return false;
        case Redondeo::Piso:
            return negativo;
        case Redondeo::Techo:
            return !negativo;
        case Redondeo::MitadArriba:
            return r >= falta;
        case Redondeo::MitadPar:
            return r > falta || (r == falta && (q & 1) != 0);
    }
    return false;
}

// Magnitude of n * 10^k / d rounded by `modo` (d > 0, k of either sign). The sign of the
// exact quotient is `negativo`. Never overflows internally: a result of 39 digits or more
// either throws here or is caught by con_signo.
uint128 dividir_escalado(uint128 n, int k, uint128 d, bool negativo, Redondeo modo) {
    if (n == 0) return 0;
    if (d == 1 && k >= 0 && k <= 38) {
        // Only scaling up: exact, nothing to round, and no 128-bit division.
        uint128 x;
        if (!__builtin_mul_overflow(n, POT10[k], &x)) return x;
    }
    uint128 q;
    uint128 r;
    if (k <= 0) {
        uint128 den;
        if (-k > 38 || __builtin_mul_overflow(d, POT10[-k], &den)) {
            // den > 2^128 > 2n: the quotient is a non-zero amount below one half.
            return (modo == Redondeo::Piso && negativo) || (modo == Redondeo::Techo && !negativo)
                       ? 1
                       : 0;
        }
        q = n / den;
        r = n % den;
        d = den;
    } else {
        uint128 x;
        if (k <= 38 && !__builtin_mul_overflow(n, POT10[k], &x)) {
            q = x / d;
            r = x % d;
        } else {
            // Long division, one decimal digit at a time.
            q = n / d;
            r = n % d;
            for (int i = 0; i < k; ++i) {
                if (q > (LIMITE - 1) / 10) desborde();
                uint128 digito = 0;
                if (r <= MAX_U128 / 10) {
                    const uint128 t = r * 10;
                    digito = t / d;
                    r = t % d;
                } else {
                    // 10r = digito * d + acc, accumulated without overflow (r < d).
                    uint128 acc = 0;
                    for (int j = 0; j < 10; ++j) {
                        if (acc >= d - r) {
                            acc -= d - r;
                            ++digito;
                        } else {
                            acc += r;
                        }
                    }
                    r = acc;
                }
                q = q * 10 + digito;
            }
        }
    }
    return alejar(q, r, d, negativo, modo) ? q + 1 : q;
}

void validar_decimales(int decimales) {
    if (decimales < 0) throw std::invalid_argument("Cantidad de decimales negativa");
    if (decimales > Decimal::MAX_ESCALA) desborde();
}

// A number read from text: (-1)^negativo * digitos * 10^exponente.
struct Partes {
    bool negativo = false;
    uint128 digitos = 0;
    int exponente = 0;
};

bool es_blanco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool es_digito(char c) { return c >= '0' && c <= '9'; }

std::optional<Partes> leer_partes(std::string_view t) {
    while (!t.empty() && es_blanco(t.front())) t.remove_prefix(1);
    while (!t.empty() && es_blanco(t.back())) t.remove_suffix(1);
    Partes p;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) p.negativo = t[i++] == '-';
    int significativos = 0;
    int decimales = 0;
    bool hay_digitos = false;
    bool en_decimales = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && !en_decimales) {
            en_decimales = true;
            continue;
        }
        if (!es_digito(c)) break;
        hay_digitos = true;
        if (en_decimales) ++decimales;
        if (significativos > 0 || c != '0') {
            if (++significativos > Decimal::MAX_DIGITOS) return std::nullopt;
            p.digitos = p.digitos * 10 + static_cast<unsigned>(c - '0');
        }
    }
    if (!hay_digitos) return std::nullopt;
    long exponente = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool exp_negativo = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negativo = t[i++] == '-';
        if (i >= t.size() || !es_digito(t[i])) return std::nullopt;
        for (; i < t.size() && es_digito(t[i]); ++i) {
            if (exponente < 100000) exponente = exponente * 10 + (t[i] - '0');
        }
        if (exp_negativo) exponente = -exponente;
    }
    if (i != t.size()) return std::nullopt;
    p.exponente = static_cast<int>(exponente - decimales);
    return p;
}

// The exact value of the parts, with the scale its text shows (never below 0).
std::optional<Decimal> construir_exacto(const Partes& p) {
    if (p.exponente >= 0) {
        if (p.digitos != 0 && (p.exponente > 38 || cantidad_digitos(p.digitos) + p.exponente > 38))
            return std::nullopt;
        const uint128 m = p.digitos == 0 ? 0 : p.digitos * POT10[p.exponente];
        return Decimal::desde_coeficiente(con_signo(m, p.negativo), 0);
    }
    if (-p.exponente > Decimal::MAX_ESCALA) return std::nullopt;
    return Decimal::desde_coeficiente(con_signo(p.digitos, p.negativo), -p.exponente);
}

std::string texto_invalido(std::string_view texto) {
    return "Número decimal inválido: '" + std::string(texto) + "'";
}

// Writes the decimal digits of m ending at `fin`; returns where they begin.
char* escribir_digitos(uint128 m, char* fin) {
    constexpr uint64_t BLOQUE = 10000000000000000000ULL;  // 10^19
    do {
        uint64_t trozo = static_cast<uint64_t>(m % BLOQUE);
        m /= BLOQUE;
        const int minimo = m != 0 ? 19 : 1;
        int escritos = 0;
        do {
            *--fin = static_cast<char>('0' + trozo % 10);
            trozo /= 10;
            ++escritos;
        } while (trozo != 0 || escritos < minimo);
    } while (m != 0);
    return fin;
}

}  // namespace

Decimal::Decimal(std::string_view texto) : Decimal(parse(texto)) {}

Decimal Decimal::parse(std::string_view texto) {
    if (auto d = try_parse(texto)) return *d;
    throw std::invalid_argument(texto_invalido(texto));
}

std::optional<Decimal> Decimal::try_parse(std::string_view texto) {
    const auto partes = leer_partes(texto);
    if (!partes) return std::nullopt;
    return construir_exacto(*partes);
}

Decimal Decimal::desde_coeficiente(int128 coeficiente, int escala) {
    validar_decimales(escala);
    if (magnitud(coeficiente) >= LIMITE) desborde();
    Decimal d;
    d.coef_ = coeficiente;
    d.escala_ = escala;
    return d;
}

Decimal Decimal::desde_real(double valor, int escala) {
    validar_decimales(escala);
    if (!std::isfinite(valor)) throw std::invalid_argument("Valor real no finito");
    // Fast path: a whole number of units of the scale that reads back as the same double is the
    // value's shortest text padded to the scale (below 2^52 units, two such numbers lie more than
    // an ulp apart, so no other one reads back as it).
    if (escala <= 15) {
        const double potencia = static_cast<double>(static_cast<int64_t>(POT10[static_cast<std::size_t>(escala)]));
        const double escalado = std::nearbyint(valor * potencia);
        if (std::fabs(escalado) < 4503599627370496.0 && escalado / potencia == valor)
            return desde_coeficiente(static_cast<int128>(static_cast<int64_t>(escalado)), escala);
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, valor);
    const auto partes = leer_partes(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    if (res.ec != std::errc() || !partes) throw std::invalid_argument("Valor real ilegible");
    const uint128 m = dividir_escalado(partes->digitos, partes->exponente + escala, 1,
                                       partes->negativo, Redondeo::MitadArriba);
    return desde_coeficiente(con_signo(m, partes->negativo), escala);
}

double Decimal::a_real() const {
    const std::string texto = to_string();
    double valor = 0;
    std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    return valor;
}

Decimal Decimal::cuantizar(int decimales, Redondeo modo) const {
    validar_decimales(decimales);
    const bool negativo = coef_ < 0;
    const uint128 m = dividir_escalado(magnitud(coef_), decimales - escala_, 1, negativo, modo);
    return desde_coeficiente(con_signo(m, negativo), decimales);
}

Decimal Decimal::normalizado() const {
    Decimal d = *this;
    if (d.coef_ == 0) d.escala_ = 0;
    while (d.escala_ > 0 && d.coef_ % 10 == 0) {
        d.coef_ /= 10;
        --d.escala_;
    }
    return d;
}

Decimal Decimal::dividir(const Decimal& divisor, int decimales, Redondeo modo) const {
    if (divisor.es_cero()) throw std::domain_error("División por cero");
    validar_decimales(decimales);
    const bool negativo = (coef_ < 0) != (divisor.coef_ < 0);
    const uint128 m = dividir_escalado(magnitud(coef_), decimales + divisor.escala_ - escala_,
                                       magnitud(divisor.coef_), negativo, modo);
    return desde_coeficiente(con_signo(m, negativo), decimales);
}

Decimal Decimal::dividir_significativas(const Decimal& divisor, int digitos, Redondeo modo) const {
    if (divisor.es_cero()) throw std::domain_error("División por cero");
    // One digit of headroom below the 38 for the carry of a rounding (9.99 -> 10.0).
    if (digitos < 1 || digitos > MAX_DIGITOS - 1)
        throw std::invalid_argument("Cantidad de dígitos significativos fuera de rango");
    if (es_cero()) return Decimal(0);
    const bool negativo = (coef_ < 0) != (divisor.coef_ < 0);
    const uint128 n = magnitud(coef_);
    const uint128 d = magnitud(divisor.coef_);
    // Rounds the quotient to 10^-decimales (decimales may be negative).
    auto cociente = [&](int decimales) {
        return dividir_escalado(n, decimales + divisor.escala_ - escala_, d, negativo, modo);
    };
    // The exact quotient's leading digit sits at 10^e: 10^e0 when the divisor's leading
    // digits do not exceed the dividend's, else 10^(e0-1). Both sides are padded to the same
    // number of digits (at most 38, so the comparison never overflows).
    const int dn = cantidad_digitos(n);
    const int dd = cantidad_digitos(d);
    const bool baja = dn >= dd ? n < d * POT10[dn - dd] : n * POT10[dd - dn] < d;
    const int e = (dn - 1 - escala_) - (dd - 1 - divisor.escala_) - (baja ? 1 : 0);
    // One rounding only, at the digit asked for; a carry to the next power of ten
    // (9.96 -> 10.0) keeps the number of digits by dropping a zero.
    int decimales = std::min(digitos - 1 - e, MAX_ESCALA);
    uint128 q = cociente(decimales);
    if (cantidad_digitos(q) > digitos) {
        q /= 10;
        --decimales;
    }
    if (decimales < 0) {
        q = escalar(q, -decimales);
        decimales = 0;
    }
    return desde_coeficiente(con_signo(q, negativo), decimales).normalizado();
}

Decimal Decimal::abs() const { return desde_coeficiente(coef_ < 0 ? -coef_ : coef_, escala_); }

Decimal Decimal::operator-() const { return desde_coeficiente(-coef_, escala_); }

namespace {

int128 alinear(const Decimal& d, int escala) {
    return con_signo(escalar(magnitud(d.coeficiente()), escala - d.escala()), d.es_negativo());
}

Decimal sumar(const Decimal& a, const Decimal& b, bool restar) {
    const int escala = std::max(a.escala(), b.escala());
    const int128 x = alinear(a, escala);
    const int128 y = restar ? -alinear(b, escala) : alinear(b, escala);
    int128 s;
    if (__builtin_add_overflow(x, y, &s)) desborde();
    return Decimal::desde_coeficiente(s, escala);
}

}  // namespace

Decimal operator+(const Decimal& a, const Decimal& b) { return sumar(a, b, false); }

Decimal operator-(const Decimal& a, const Decimal& b) { return sumar(a, b, true); }

Decimal operator*(const Decimal& a, const Decimal& b) {
    const int escala = a.escala_ + b.escala_;
    if (escala > Decimal::MAX_ESCALA) desborde();
    int128 p;
    if (__builtin_mul_overflow(a.coef_, b.coef_, &p)) desborde();
    return Decimal::desde_coeficiente(p, escala);
}

bool operator==(const Decimal& a, const Decimal& b) {
    return (a <=> b) == std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    if (a.signo() != b.signo()) return a.signo() <=> b.signo();
    uint128 x = magnitud(a.coef_);
    uint128 y = magnitud(b.coef_);
    // Align the scales; a magnitude that no longer fits in 128 bits is the larger one.
    std::strong_ordering r = std::strong_ordering::equal;
    if (a.escala_ < b.escala_) {
        r = __builtin_mul_overflow(x, POT10[b.escala_ - a.escala_], &x)
                ? std::strong_ordering::greater
                : x <=> y;
    } else {
        r = __builtin_mul_overflow(y, POT10[a.escala_ - b.escala_], &y) ? std::strong_ordering::less
                                                                        : x <=> y;
    }
    return a.signo() < 0 ? 0 <=> r : r;
}

std::string Decimal::to_string() const {
    char buf[96];
    char* const fin = buf + sizeof buf;
    char* p = escribir_digitos(magnitud(coef_), fin);
    if (escala_ > 0) {
        // Pad to at least one whole digit, then place the point.
        while (fin - p <= escala_) *--p = '0';
        char* const punto = fin - escala_;
        std::string s;
        s.reserve(static_cast<std::size_t>(fin - p) + 2);
        if (coef_ < 0) s += '-';
        s.append(p, punto);
        s += '.';
        s.append(punto, fin);
        return s;
    }
    if (coef_ < 0) *--p = '-';
    return std::string(p, fin);
}

int64_t Decimal::a_entero() const {
    const uint128 entero = magnitud(coef_) / POT10[escala_];
    const uint128 tope = coef_ < 0 ? uint128(1) << 63 : (uint128(1) << 63) - 1;
    if (entero > tope) throw std::overflow_error("Decimal fuera del rango de un entero de 64 bits");
    return static_cast<int64_t>(con_signo(entero, coef_ < 0));
}

std::string to_string(const Decimal& d) { return d.to_string(); }

std::ostream& operator<<(std::ostream& os, const Decimal& d) { return os << d.to_string(); }

}  // namespace varnel
