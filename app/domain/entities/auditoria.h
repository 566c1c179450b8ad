#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/decimal.h"

namespace varnel {

// One row of the audit log.
struct RegistroAuditoria {
    std::optional<int64_t> id;
    int64_t usuario_id = 0;
    std::string accion;
    std::string entidad;
    int64_t entidad_id = 0;  // 0 when the action concerns no single record
    InstanteUtc fecha{};
    std::optional<std::string> detalle_json;

    friend bool operator==(const RegistroAuditoria&, const RegistroAuditoria&) = default;
};

class ValorDetalle;
using ListaDetalle = std::vector<ValorDetalle>;

// The free detail of an audit row: a map that keeps its keys in insertion order.
// Setting a key that is already there replaces its value in place.
class DetalleAuditoria {
public:
    using Miembro = std::pair<std::string, ValorDetalle>;

    DetalleAuditoria();
    DetalleAuditoria(std::initializer_list<Miembro> miembros);
    DetalleAuditoria(const DetalleAuditoria&);
    DetalleAuditoria(DetalleAuditoria&&) noexcept;
    DetalleAuditoria& operator=(const DetalleAuditoria&);
    DetalleAuditoria& operator=(DetalleAuditoria&&) noexcept;
    ~DetalleAuditoria();

    DetalleAuditoria& poner(std::string clave, ValorDetalle valor);
    const ValorDetalle* buscar(std::string_view clave) const;
    bool vacio() const { return miembros_.empty(); }
    std::size_t tamano() const { return miembros_.size(); }
    const std::vector<Miembro>& miembros() const { return miembros_; }

    // One JSON object: ", " between members, ": " after keys, non-ASCII text as is.
    std::string a_json() const;

    friend bool operator==(const DetalleAuditoria&, const DetalleAuditoria&);

private:
    std::vector<Miembro> miembros_;
};

// A value of the detail. Decimals are written as JSON strings holding their plain text.
class ValorDetalle {
public:
    using Variante = std::variant<std::nullptr_t, bool, int64_t, Decimal, std::string,
                                  ListaDetalle, DetalleAuditoria>;

    ValorDetalle() : valor_(nullptr) {}
    ValorDetalle(std::nullptr_t) : valor_(nullptr) {}  // NOLINT
    ValorDetalle(bool b) : valor_(b) {}                // NOLINT
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    ValorDetalle(T entero) : valor_(static_cast<int64_t>(entero)) {}  // NOLINT
    ValorDetalle(Decimal d) : valor_(std::move(d)) {}                   // NOLINT
    ValorDetalle(std::string texto) : valor_(std::move(texto)) {}       // NOLINT
    ValorDetalle(std::string_view texto) : valor_(std::string(texto)) {}  // NOLINT
    ValorDetalle(const char* texto) : valor_(std::string(texto)) {}     // NOLINT
    ValorDetalle(ListaDetalle lista) : valor_(std::move(lista)) {}      // NOLINT
    ValorDetalle(DetalleAuditoria objeto) : valor_(std::move(objeto)) {}  // NOLINT
    template <class T>
        requires std::constructible_from<ValorDetalle, const T&>
    ValorDetalle(const std::vector<T>& valores)  // NOLINT
        : valor_(ListaDetalle(valores.begin(), valores.end())) {}

    const Variante& valor() const { return valor_; }
    // Text value, if this is one.
    const std::string* texto() const { return std::get_if<std::string>(&valor_); }

    std::string a_json() const;

    friend bool operator==(const ValorDetalle&, const ValorDetalle&) = default;

private:
    Variante valor_;
};

// The stored form of a detail: NULL (none) for an absent or empty map.
std::optional<std::string> detalle_json(const std::optional<DetalleAuditoria>& detalle);

}  // namespace varnel
