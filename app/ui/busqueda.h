#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <span>

namespace varnel {

// In-memory list filter: true when every white-space separated word of `consulta` occurs, in
// lower case (no accent folding), inside at least one of the present, non-empty `campos`; a
// query without words always matches.
// The white-space separated words of `texto`, as coincide_busqueda reads them.
QStringList palabras_de_busqueda(const QString& texto);
bool coincide_busqueda(const QString& consulta, std::span<const std::optional<QString>> campos);
bool coincide_busqueda(const QString& consulta, std::initializer_list<std::optional<QString>> campos);

}  // namespace varnel
