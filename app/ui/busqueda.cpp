/*
 * Filters lists held in memory by the words of a query. The query and the fields are lowercased,
 * the query is split at white space, and each word is then looked up in the fields.
 */
#include "ui/busqueda.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace varnel {

QStringList palabras_de_busqueda(const QString& texto) {
    QStringList lista;
    QString actual;
    for (const QChar c : texto) {
        if (c.isSpace()) {
            // Runs of spaces, and spaces at either end, produce no empty words.
            if (!actual.isEmpty()) lista.push_back(actual);
            actual.clear();
        } else {
            actual.push_back(c);
        }
    }
    if (!actual.isEmpty()) lista.push_back(actual);
    return lista;
}

bool coincide_busqueda(const QString& consulta, std::span<const std::optional<QString>> campos) {
    const QStringList buscadas = palabras_de_busqueda(consulta.toLower());
    if (buscadas.isEmpty()) return true;
    std::vector<QString> textos;
    for (const auto& campo : campos)
        if (campo && !campo->isEmpty()) textos.push_back(campo->toLower());
    // Words may match in different fields and in any order: "lac pan" accepts an item with the
    // fields "Panadería" and "Leche láctea lac".
    return std::all_of(buscadas.begin(), buscadas.end(), [&](const QString& palabra) {
        return std::any_of(textos.begin(), textos.end(),
                           [&](const QString& t) { return t.contains(palabra); });
    });
}

bool coincide_busqueda(const QString& consulta, std::initializer_list<std::optional<QString>> campos) {
    return coincide_busqueda(consulta, std::span<const std::optional<QString>>(campos.begin(), campos.size()));
}

}  // namespace varnel
