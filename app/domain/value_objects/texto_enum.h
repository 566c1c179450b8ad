#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace varnel {

// The stored text of every enumerator of one enumeration, in declaration order.
template <class E, std::size_t N>
struct TablaEnum {
    std::string_view nombre;
    std::array<std::pair<E, std::string_view>, N> valores;
};

template <class E, std::size_t N>
constexpr TablaEnum<E, N> crear_tabla_enum(std::string_view nombre,
                                           const std::pair<E, std::string_view> (&valores)[N]) {
    TablaEnum<E, N> tabla{nombre, {}};
    for (std::size_t i = 0; i < N; ++i) tabla.valores[i] = valores[i];
    return tabla;
}

// An enumeration stored as text: its namespace declares `constexpr auto tabla_enum(E)`,
// found by argument-dependent lookup.
template <class E>
concept EnumConTexto = std::is_enum_v<E> && requires(E e) {
    tabla_enum(e).valores;
};

namespace detalle {

template <EnumConTexto E>
constexpr bool tabla_en_orden() {
    const auto tabla = tabla_enum(E{});
    for (std::size_t i = 0; i < tabla.valores.size(); ++i) {
        if (static_cast<std::size_t>(tabla.valores[i].first) != i) return false;
    }
    return true;
}

[[noreturn]] void enumerador_fuera_de_rango(std::string_view nombre, long long valor);
[[noreturn]] void texto_enum_invalido(std::string_view nombre, std::string_view texto);

}  // namespace detalle

// Every enumerator with its text, in declaration order.
template <EnumConTexto E>
constexpr auto valores_enum() {
    static_assert(detalle::tabla_en_orden<E>(), "enumerators must be listed in declaration order");
    return tabla_enum(E{}).valores;
}

template <EnumConTexto E>
constexpr std::string_view texto_enum(E e) {
    constexpr auto valores = valores_enum<E>();
    const auto i = static_cast<std::size_t>(e);
    if (i >= valores.size())
        detalle::enumerador_fuera_de_rango(tabla_enum(E{}).nombre, static_cast<long long>(e));
    return valores[i].second;
}

// The stored text of an enumerator.
template <EnumConTexto E>
std::string to_string(E e) {
    return std::string(texto_enum(e));
}

// The enumerator whose stored text is exactly `texto` (case sensitive), or nothing.
template <EnumConTexto E>
constexpr std::optional<E> try_parse(std::string_view texto) {
    for (const auto& [valor, t] : valores_enum<E>()) {
        if (t == texto) return valor;
    }
    return std::nullopt;
}

// As try_parse; an unknown text throws std::invalid_argument.
template <EnumConTexto E>
E parse(std::string_view texto) {
    if (auto e = try_parse<E>(texto)) return *e;
    detalle::texto_enum_invalido(tabla_enum(E{}).nombre, texto);
}

// A fixed set of enumerators.
template <class E, std::size_t N>
struct ConjuntoEnum {
    std::array<E, N> elementos;

    constexpr bool contiene(E e) const {
        for (E x : elementos) {
            if (x == e) return true;
        }
        return false;
    }
    constexpr auto begin() const { return elementos.begin(); }
    constexpr auto end() const { return elementos.end(); }
    constexpr std::size_t size() const { return N; }
};

}  // namespace varnel
