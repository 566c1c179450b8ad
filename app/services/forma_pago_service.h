#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/entities/forma_pago.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/value_objects/decimal.h"
#include "services/autorizacion.h"

namespace varnel {

// An instalment plan as asked for: (instalment count, coefficient) pairs in the order given.
using CuotasPedidas = std::vector<std::pair<int, Decimal>>;

// Routing words that are configured elsewhere (Mercado Pago) or fixed (current account).
inline constexpr std::array<std::string_view, 3> TIPOS_NO_GESTIONABLES{
    tipo_forma_pago::MERCADO_PAGO, tipo_forma_pago::CUENTA_CORRIENTE, tipo_forma_pago::TRANSFERENCIA_MP};

// Administration of the payment methods. Everything but `listar_activas` needs
// "configuracion.apariencia", checked first; writes commit once and roll back on any error.
class FormaPagoService {
public:
    FormaPagoService(IFormaPagoRepository& forma_pago_repo, Autorizador& autorizador, IUnitOfWork& unit_of_work);

    // Every method but the non-administered ones, ascending id.
    std::vector<FormaPago> listar(const Usuario& usuario_actual);
    // The active methods, every routing word included; no permission.
    std::vector<FormaPago> listar_activas();

    FormaPago crear(const Usuario& usuario_actual, const std::string& nombre, TipoAplicacionPago tipo_aplicacion,
                    const CuotasPedidas& cuotas);
    // Keeps the stored `tipo` and `activa`.
    FormaPago actualizar(const Usuario& usuario_actual, int64_t forma_pago_id, const std::string& nombre,
                         TipoAplicacionPago tipo_aplicacion, const CuotasPedidas& cuotas);
    FormaPago dar_de_baja(const Usuario& usuario_actual, int64_t forma_pago_id);
    FormaPago reactivar(const Usuario& usuario_actual, int64_t forma_pago_id);

private:
    FormaPago cargar_gestionable(int64_t forma_pago_id);
    std::string validar_nombre(const std::string& nombre, std::optional<int64_t> excepto);
    FormaPago cambiar_estado(const Usuario& usuario_actual, int64_t forma_pago_id, bool activa);

    IFormaPagoRepository& formas_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
};

}  // namespace varnel
