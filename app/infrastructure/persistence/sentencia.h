#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"
#include "domain/value_objects/texto_enum.h"

struct sqlite3_stmt;

namespace varnel {

class Contexto;

// A prepared statement leased from a context's cache; reset and unbound when it goes away.
// Parameters are numbered from 1, result columns from 0. Values are written and read in the
// storage forms of the schema: decimals as REAL rounded to the column's scale on reading,
// date-times as UTC text with six fraction digits, dates "YYYY-MM-DD", times of day
// "HH:MM:SS.ffffff", flags 0/1, enumerations by their stored string, absent values as NULL.
class Sentencia {
public:
    Sentencia(Sentencia&& otra) noexcept;
    Sentencia& operator=(Sentencia&&) = delete;
    Sentencia(const Sentencia&) = delete;
    ~Sentencia();

    // Parameters.
    Sentencia& vincular(int i, std::nullopt_t);
    Sentencia& vincular(int i, int64_t valor);
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, int64_t>)
    Sentencia& vincular(int i, T valor) {
        return vincular(i, static_cast<int64_t>(valor));
    }
    Sentencia& vincular(int i, bool valor);
    Sentencia& vincular(int i, std::string_view valor);
    Sentencia& vincular(int i, const std::string& valor) { return vincular(i, std::string_view(valor)); }
    Sentencia& vincular(int i, const char* valor) { return vincular(i, std::string_view(valor)); }
    Sentencia& vincular(int i, const Decimal& valor) { return vincular_real(i, valor.a_real()); }
    // Money by its amount (the currency is not stored).
    Sentencia& vincular(int i, const Dinero& valor) { return vincular(i, valor.monto()); }
    Sentencia& vincular(int i, InstanteUtc valor);
    Sentencia& vincular(int i, std::chrono::year_month_day valor);
    // Enumerations by their stored string.
    template <EnumConTexto E>
    Sentencia& vincular(int i, E valor) {
        return vincular(i, std::string_view(to_string(valor)));
    }
    // Absent -> NULL. Absent or blank text -> NULL.
    Sentencia& vincular(int i, const std::optional<std::string>& valor);
    template <class T>
    Sentencia& vincular(int i, const std::optional<T>& valor) {
        return valor ? vincular(i, *valor) : vincular(i, std::nullopt);
    }
    Sentencia& vincular_hora(int i, std::chrono::microseconds desde_medianoche);
    Sentencia& vincular_hora(int i, const std::optional<std::chrono::microseconds>& valor) {
        return valor ? vincular_hora(i, *valor) : vincular(i, std::nullopt);
    }
    // Binds the values in order to parameters 1..N.
    template <class... A>
    Sentencia& vincular_todos(const A&... valores) {
        return vincular_desde(1, valores...);
    }
    // Binds the values in order to parameters desde..desde+N-1 (one row of several).
    template <class... A>
    Sentencia& vincular_desde(int desde, const A&... valores) {
        int i = desde - 1;
        (vincular(++i, valores), ...);
        return *this;
    }
    // Binds each text to consecutive parameters from `desde` (search conditions).
    Sentencia& vincular_textos(int desde, const std::vector<std::string>& valores);

    // Runs to the next row: true when a row is available.
    bool siguiente();
    // Runs to the end (a write); returns the rows changed.
    int ejecutar();

    // Columns of the current row.
    bool es_nulo(int c) const;
    int64_t entero(int c) const;
    bool bandera(int c) const;
    std::string texto(int c) const;
    Decimal decimal(int c, int escala) const {
        if (es_entera(c)) return Decimal(entero(c)).cuantizar(escala);
        return Decimal::desde_real(real(c), escala);
    }
    // Money columns are NUMERIC(12,2): read to the cent.
    Dinero dinero(int c) const { return Dinero(decimal(c, 2)); }
    InstanteUtc instante(int c) const;
    std::chrono::year_month_day fecha(int c) const;
    std::chrono::microseconds hora(int c) const;
    template <EnumConTexto E>
    E enumerado(int c) const {
        return convertido<E>(c, [](std::string_view v) { return parse<E>(v); });
    }
    // The stored text through a parser (std::string_view -> E, throws std::invalid_argument);
    // an invalid value fails as ErrorBaseDatos naming the column.
    template <class T, class Parser>
    T convertido(int c, Parser&& parsear) const {
        std::string valor = texto(c);
        try {
            return std::forward<Parser>(parsear)(std::string_view(valor));
        } catch (const std::invalid_argument&) {
            valor_invalido(c, valor);
        }
    }

    std::optional<int64_t> entero_opcional(int c) const { return opcional(c, &Sentencia::entero); }
    std::optional<std::string> texto_opcional(int c) const { return opcional(c, &Sentencia::texto); }
    std::optional<Decimal> decimal_opcional(int c, int escala) const {
        if (es_nulo(c)) return std::nullopt;
        return decimal(c, escala);
    }
    std::optional<Dinero> dinero_opcional(int c) const { return opcional(c, &Sentencia::dinero); }
    std::optional<InstanteUtc> instante_opcional(int c) const { return opcional(c, &Sentencia::instante); }
    std::optional<std::chrono::year_month_day> fecha_opcional(int c) const { return opcional(c, &Sentencia::fecha); }
    std::optional<std::chrono::microseconds> hora_opcional(int c) const { return opcional(c, &Sentencia::hora); }
    template <EnumConTexto E>
    std::optional<E> enumerado_opcional(int c) const {
        if (es_nulo(c)) return std::nullopt;
        return enumerado<E>(c);
    }

    sqlite3_stmt* nativa() const { return stmt_; }

private:
    friend class Contexto;
    // `en_uso` null: the Sentencia owns `stmt` and finalises it.
    Sentencia(Contexto& ctx, sqlite3_stmt* stmt, bool* en_uso);

    template <class F>
    auto opcional(int c, F f) const -> std::optional<std::decay_t<decltype((this->*f)(c))>> {
        if (es_nulo(c)) return std::nullopt;
        return (this->*f)(c);
    }
    Sentencia& vincular_real(int i, double valor);
    bool es_entera(int c) const;
    double real(int c) const;
    [[noreturn]] void valor_invalido(int c, const std::string& valor) const;
    void revisar(int rc, int i);

    Contexto* ctx_;
    sqlite3_stmt* stmt_;
    bool* en_uso_;
};

}  // namespace varnel
