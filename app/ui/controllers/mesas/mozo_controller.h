#pragma once

#include <cstdint>
#include <functional>

#include <QObject>

#include "domain/entities/usuario.h"
#include "services/mozo_service.h"

namespace varnel {

class MozoFormDialog;
class MozosView;

// Drives the waiters card for the signed-in user through MozoService; refusals are shown in
// warning boxes titled with the failed action. Codes pass from the form to the service only.
class MozoController : public QObject {
    Q_OBJECT
public:
    // Connects the view and fills the list at once.
    MozoController(MozosView& view, MozoService& mozo_service, Usuario usuario_actual, QObject* parent = nullptr);

    // Refills the list; a refused permission leaves it empty.
    void recargar();

    // Shows the form modally; true when accepted. Replaceable for tests.
    std::function<bool(MozoFormDialog&)> ejecutar_formulario;

private:
    void nuevo();
    void editar(int64_t mozo_id);
    // Runs a service call; a DomainError is shown under `titulo`, its message after `prefijo`.
    // True when it succeeded.
    bool intentar(const QString& titulo, const std::function<void()>& operacion, const QString& prefijo = {});

    MozosView& view_;
    MozoService& servicio_;
    Usuario usuario_actual_;
};

}  // namespace varnel
