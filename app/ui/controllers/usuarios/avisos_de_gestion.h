#pragma once

#include <optional>
#include <type_traits>

#include <QString>

#include "domain/exceptions/errores.h"

class QWidget;

namespace varnel {

// The warnings of the users and roles screens.

// The error's message in a warning titled `titulo`.
void avisar(QWidget* padre, const QString& titulo, const DomainError& e);

// A refused permission is shown as "Sin permiso", any other refusal under the action's title.
void avisar_fallo(QWidget* padre, const QString& accion, const DomainError& e);

// What `leer` answers; a refusal is told by `avisar_fallo` under `accion` and answers none.
template <class Leer>
auto leido_o_aviso(QWidget* padre, const QString& accion, Leer&& leer) -> std::optional<std::invoke_result_t<Leer&>> {
    try {
        return leer();
    } catch (const DomainError& e) {
        avisar_fallo(padre, accion, e);
        return std::nullopt;
    }
}

}  // namespace varnel
