/*
 * Keeps an audit detail as key and value pairs in insertion order and turns it into JSON text.
 * Both a_json() methods start an empty string and hand it by reference to writers that call each
 * other: escribir_objeto() sends each member's value to escribir(), which goes back to it for a
 * nested map and calls itself for list items. Keys and texts all end in escribir_texto(), so
 * escaping is done in one place.
 */
#include "domain/entities/auditoria.h"

#include <algorithm>
#include <cstdio>

namespace varnel {

// The copy, move and destroy members are defined here because ValorDetalle is still incomplete
// where the header declares this class, and the vector needs the full type for them.
DetalleAuditoria::DetalleAuditoria() = default;
DetalleAuditoria::DetalleAuditoria(std::initializer_list<Miembro> miembros) {
    // Going through poner() makes a repeated key keep its first place and its last value: {a:1,
    // b:2, a:3} becomes a:3, b:2.
    for (const auto& [clave, valor] : miembros) poner(clave, valor);
}
DetalleAuditoria::DetalleAuditoria(const DetalleAuditoria&) = default;
DetalleAuditoria::DetalleAuditoria(DetalleAuditoria&&) noexcept = default;
DetalleAuditoria& DetalleAuditoria::operator=(const DetalleAuditoria&) = default;
DetalleAuditoria& DetalleAuditoria::operator=(DetalleAuditoria&&) noexcept = default;
DetalleAuditoria::~DetalleAuditoria() = default;

DetalleAuditoria& DetalleAuditoria::poner(std::string clave, ValorDetalle valor) {
    auto it = std::find_if(miembros_.begin(), miembros_.end(),
                           [&](const Miembro& m) { return m.first == clave; });
    if (it != miembros_.end())
        it->second = std::move(valor);
    else
        miembros_.emplace_back(std::move(clave), std::move(valor));
    return *this;
}

// Returns null when the key is absent. The pointer goes into the vector, so a later poner() that
// adds a key can leave it dangling.
const ValorDetalle* DetalleAuditoria::buscar(std::string_view clave) const {
    for (const auto& m : miembros_)
        if (m.first == clave) return &m.second;
    return nullptr;
}

// Order counts: the same members inserted in another order compare as different.
bool operator==(const DetalleAuditoria& a, const DetalleAuditoria& b) {
    return a.miembros_ == b.miembros_;
}

namespace {

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t largo_utf8(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n;
    // Only the second byte has limits that depend on the lead byte; they shut out overlong forms,
    // surrogates and values past U+10FFFF. For example E0 80 80 fails because E0 needs at least A0
    // next.
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) min2 = 0xA0;
        if (c == 0xED) max2 = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) min2 = 0x90;
        if (c == 0xF4) max2 = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, since indexing a string_view is not bounds checked and the
    // text may end in mid-sequence.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < min2 || b(i + 1) > max2) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

// JSON string literal; characters outside ASCII stay as they are, malformed UTF-8 becomes
// U+FFFD so the stored text is always valid JSON.
void escribir_texto(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    if (c < 0x20) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", c);
                        out += buf;
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const std::size_t n = largo_utf8(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Skips just the bad byte, so a good character right after it survives: C3 followed by
            // "A" gives U+FFFD and then "A".
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    out += '"';
}

void escribir(std::string& out, const ValorDetalle& v);

void escribir_objeto(std::string& out, const DetalleAuditoria& d) {
    out += '{';
    bool primero = true;
    for (const auto& [clave, valor] : d.miembros()) {
        if (!primero) out += ", ";
        primero = false;
        escribir_texto(out, clave);
        out += ": ";
        escribir(out, valor);
    }
    out += '}';
}

void escribir(std::string& out, const ValorDetalle& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += x ? "true" : "false";
            } else if constexpr (std::is_same_v<T, int64_t>) {
                out += std::to_string(x);
            } else if constexpr (std::is_same_v<T, Decimal>) {
                // Written as a quoted string so a JSON reader does not round it through a binary
                // float.
                escribir_texto(out, x.to_string());
            } else if constexpr (std::is_same_v<T, std::string>) {
                escribir_texto(out, x);
            } else if constexpr (std::is_same_v<T, ListaDetalle>) {
                out += '[';
                for (std::size_t i = 0; i < x.size(); ++i) {
                    if (i) out += ", ";
                    escribir(out, x[i]);
                }
                out += ']';
            } else {
                // Whatever the branches above did not take is a nested map; a new alternative in
                // Variante needs its own branch before this one.
                escribir_objeto(out, x);
            }
        },
        v.valor());
}

}  // namespace

std::string DetalleAuditoria::a_json() const {
    std::string out;
    escribir_objeto(out, *this);
    return out;
}

std::string ValorDetalle::a_json() const {
    std::string out;
    escribir(out, *this);
    return out;
}

std::optional<std::string> detalle_json(const std::optional<DetalleAuditoria>& detalle) {
    if (!detalle || detalle->vacio()) return std::nullopt;
    return detalle->a_json();
}

}  // namespace varnel
