#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>

#include "domain/entities/usuario.h"
#include "services/forma_pago_service.h"

namespace varnel {

class FormasPagoView;
class FormaPagoFormDialog;

// Drives the payment methods card for the signed-in user through FormaPagoService; refusals
// are shown in warning boxes titled with the failed action.
class FormaPagoController : public QObject {
    Q_OBJECT
public:
    // Connects the view and fills the list at once.
    FormaPagoController(FormasPagoView& view, FormaPagoService& forma_pago_service, Usuario usuario_actual,
                        QObject* parent = nullptr);

    // Refills the list; a refused permission leaves it empty.
    void recargar();

    // Shows the form modally; true when accepted. Replaceable for tests.
    std::function<bool(FormaPagoFormDialog&)> ejecutar_formulario;

private:
    void nueva();
    void editar(int64_t forma_pago_id);
    // Runs a service call; a DomainError is shown under `titulo`. True when it succeeded.
    bool intentar(const QString& titulo, const std::function<void()>& operacion);

    FormasPagoView& view_;
    FormaPagoService& servicio_;
    Usuario usuario_actual_;
};

}  // namespace varnel
