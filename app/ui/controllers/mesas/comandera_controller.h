#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QStringList>

#include "domain/entities/usuario.h"
#include "services/comandera_service.h"

namespace varnel {

class ComanderaFormDialog;
class ComanderasView;

// Drives the kitchen printers card for the signed-in user through ComanderaService; business
// errors are shown in warning boxes titled with the failed action.
class ComanderaController : public QObject {
    Q_OBJECT
public:
    // Connects the view and fills the table at once.
    ComanderaController(ComanderasView& view, ComanderaService& comandera_service, Usuario usuario_actual,
                        QObject* parent = nullptr);

    // Refills the table; a refused permission leaves it empty.
    void recargar();

    // Shows the form modally; true when accepted. Replaceable for tests.
    std::function<bool(ComanderaFormDialog&)> ejecutar_formulario;

private:
    void _on_nueva();
    void _on_editar(int64_t comandera_id);
    void _on_probar(int64_t comandera_id);
    QStringList impresoras_instaladas();
    bool intentar(const QString& titulo, const std::function<void()>& operacion);

    ComanderasView& view_;
    ComanderaService& servicio_;
    Usuario usuario_actual_;
};

}  // namespace varnel
