#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "domain/config/app_config.h"
#include "domain/entities/promocion.h"
#include "domain/entities/usuario.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"
#include "services/motor_promociones_service.h"
#include "services/venta_service.h"

class QWidget;

namespace varnel {

class DescuentoGeneralDialog;
class PromocionesVentaDialog;
class Sonidos;

// The promotions and the manual total discount of one sale on screen (a counter tab, a table),
// shared by the counter and the salon.

// A promotion taken off the sale by hand, who allowed it and why.
struct ExclusionPromocion {
    Promocion promocion;
    std::optional<Usuario> autorizante;
    std::string motivo;
};

// In memory only. While a manual discount is in force (`descuento_manual_pct` set) there are no
// candidates and no promotion in use.
struct EstadoPromociones {
    std::vector<PromocionCandidata> candidatas_actuales;
    std::optional<PromocionCandidata> promocion_seleccionada;
    bool manual = false;  // the promotion in use was chosen by hand
    std::optional<Usuario> supervisor;
    std::map<int64_t, ExclusionPromocion> promociones_excluidas;
    std::optional<Decimal> descuento_manual_pct;
    std::optional<Decimal> descuento_manual_monto;  // the amount asked for, when by amount

    // Takes the engine's candidates: the excluded ones go; a hand choice that still qualifies
    // stays in use with what stacks on it, else the best one is used and the hand choice ends.
    // Answers the promotion in use.
    const std::optional<PromocionCandidata>& elegir(std::vector<PromocionCandidata> candidatas);
    // Uses a current candidate by hand (with what stacks on it), allowed by `autorizante`;
    // false when it is none of them.
    bool usar_a_mano(const Promocion& promocion, const Usuario& autorizante);
    // Takes a stored promotion off the sale; a hand choice of it ends.
    void excluir(const Promocion& promocion, const Usuario& autorizante, std::string motivo);
    // A manual discount now in force, the answer to asking `valor` (an amount when `por_monto`):
    // no candidates, no promotion.
    void fijar_descuento_manual(const ResultadoDescuentoGeneral& r, bool por_monto, const Decimal& valor);
    void quitar_descuento_manual();
    // The options of the record of use.
    OpcionesAplicacion opciones_aplicacion() const;
    // The candidates to count and the text of the promotions line, `descuento` being the discount
    // the sale holds.
    std::pair<int, std::optional<QString>> texto(const Dinero& descuento) const;
};

// A wrong or missing supervisor code told to the operator: with no user holding a code, the
// warning "Sin código configurado"; when `coincide` says no, the error sound and "Código
// inválido". Whether the code is accepted.
bool codigo_supervisor_aceptado(QWidget* padre, Sonidos& sonidos, bool hay_configurado,
                                const std::function<bool()>& coincide);

// What the operator asked for in the promotions dialog, once allowed.
struct PedidoPromocion {
    bool excluir = false;  // else: use it by hand
    Promocion promocion;
    std::string motivo;  // of an exclusion
};

// The promotions dialog over `estado` (run by `ejecutar`) and the step its choice needs: using
// another promotion asks for a supervisor code; excluding one asks for it when
// `apariencia.exigir_codigo_supervisor_quitar_promo`, else for a confirmation. `codigo_valido`
// checks a typed code and tells a wrong one. None when closed, cancelled or refused.
std::optional<PedidoPromocion> pedir_cambio_de_promocion(const EstadoPromociones& estado, QWidget* padre,
                                                         const std::function<bool(PromocionesVentaDialog&)>& ejecutar,
                                                         const AppConfig& config,
                                                         const std::function<bool(const QString&)>& codigo_valido);

// The manual total discount asked in its dialog (run by `ejecutar`), starting from the one in
// force: by amount or by percent, and its value (0 takes it off). None when cancelled.
struct PedidoDescuento {
    bool por_monto = false;
    Decimal valor;
};
std::optional<PedidoDescuento> pedir_descuento_general(const EstadoPromociones& estado, QWidget* padre,
                                                       const std::function<bool(DescuentoGeneralDialog&)>& ejecutar);

// The notice of a manual discount cut by a cap ("Descuento recortado a ..."), `valor` being the
// amount asked when `por_monto`; none when it was not cut.
std::optional<QString> aviso_descuento_recortado(const ResultadoDescuentoGeneral& r, bool por_monto,
                                                 const Decimal& valor);

}  // namespace varnel
