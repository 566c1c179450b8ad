#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <QObject>
#include <QString>

#include "domain/entities/promocion.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/producto_repository.h"

namespace varnel {

class CatalogoService;
class MotorPromocionesService;
class PromocionFormDialog;
class PromocionesView;
struct FilaPromocion;

// Drives the promotions page for the signed-in user through MotorPromocionesService; refusals
// are shown in warning boxes titled with the failed action.
class PromocionController : public QObject {
    Q_OBJECT
public:
    // Connects the view and loads the list at once, silently when the permission is refused.
    PromocionController(PromocionesView& view, MotorPromocionesService& motor, CatalogoService& catalogo,
                        IProductoRepository& producto_repo, IClienteRepository& cliente_repo,
                        IFormaPagoRepository& forma_pago_repo, Usuario usuario, QObject* parent = nullptr);

    // F5 and page entry: reloads the list; a refused permission is warned about.
    void recargar();

    // The rows of the promotions as the list shows them on `hoy`.
    static std::vector<FilaPromocion> filas(const std::vector<Promocion>& promociones,
                                            std::chrono::year_month_day hoy);

    // Shows the form modally; true when accepted. Replaceable for tests.
    std::function<bool(PromocionFormDialog&)> ejecutar_formulario;
    // Today's local date. Replaceable for tests.
    std::function<std::chrono::year_month_day()> hoy;

private:
    void refrescar(bool avisar);
    void nueva();
    void editar(int64_t promocion_id);
    void eliminar(int64_t promocion_id);
    // Runs a service call; a DomainError is shown under `titulo`. True when it succeeded.
    bool intentar(const QString& titulo, const std::function<void()>& operacion);
    // Opens the form; the promotion typed when it was accepted.
    std::optional<Promocion> formulario(const std::optional<Promocion>& promocion);

    PromocionesView& view_;
    MotorPromocionesService& motor_;
    CatalogoService& catalogo_;
    IProductoRepository& productos_;
    IClienteRepository& clientes_;
    IFormaPagoRepository& formas_pago_;
    Usuario usuario_;
};

}  // namespace varnel
