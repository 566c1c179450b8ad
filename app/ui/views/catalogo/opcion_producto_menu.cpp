/*
 * Counts the marked products, and the distinct families among them, in one pass over the options,
 * and words both as a short Spanish summary.
 */
#include "ui/views/catalogo/opcion_producto_menu.h"

#include <algorithm>
#include <set>

namespace varnel {

// Going by option, an id listed twice counts once and an id without an option not at all.
QString resumen_corto(const std::vector<OpcionProductoMenu>& opciones, const std::vector<int64_t>& ids) {
    if (ids.empty()) return QStringLiteral("Sin productos marcados: se incluye todo lo que se cargue en la mesa.");
    int productos = 0;
    std::set<QString> familias;
    for (const OpcionProductoMenu& o : opciones) {
        if (std::find(ids.begin(), ids.end(), o.id) == ids.end()) continue;
        ++productos;
        familias.insert(o.familia);
    }
    const auto s = [](std::size_t n) { return n == 1 ? QString() : QStringLiteral("s"); };
    return QStringLiteral("%1 producto%2 incluido%2 · %3 familia%4")
        .arg(productos)
        .arg(s(std::size_t(productos)))
        .arg(familias.size())
        .arg(s(familias.size()));
}

}  // namespace varnel
