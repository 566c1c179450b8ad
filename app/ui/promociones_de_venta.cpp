/*
 * Keeps which promotion a sale uses and the manual total discount that takes its place, and runs
 * the dialogs through which an operator changes either. Candidates come in through `elegir`, which
 * drops the excluded ones and settles the one in use; `texto` and `opciones_aplicacion` read the
 * state back for the screen and the record. The dialog functions take the state as const and
 * return a request, so the caller must apply it. The `manual` flag and `supervisor` are set
 * together and cleared together.
 */
#include "ui/promociones_de_venta.h"

#include <algorithm>

#include "ui/mensajes.h"
#include "ui/resources/sonidos.h"
#include "ui/views/ventas/descuento_general_dialog.h"
#include "ui/views/ventas/promociones_venta_dialog.h"

namespace varnel {

namespace {

QString q(const std::string& texto) { return QString::fromStdString(texto); }
QString q(const Dinero& monto) { return q(monto.to_string()); }
QString sin_ceros(const Decimal& valor) { return q(valor.normalizado().to_string()); }

// Hands back the code as typed; checking it is left to the caller's `codigo_valido`.
std::optional<QString> pedir_codigo(QWidget* padre, const QString& titulo) {
    return mensajes().pedir_texto(padre, titulo, QStringLiteral("Código de supervisor:"), QString(), true);
}

}  // namespace

// The returned reference is to the member, so it follows later changes of the state and must not
// outlive it.
const std::optional<PromocionCandidata>& EstadoPromociones::elegir(std::vector<PromocionCandidata> candidatas) {
    // Exclusions are matched by stored id, so a candidate without an id stays. Filtering comes
    // before storing, which keeps excluded promotions out of the stacking, the choice of the best
    // one and the count in `texto`.
    std::erase_if(candidatas, [&](const PromocionCandidata& c) {
        return c.promocion.id && promociones_excluidas.contains(*c.promocion.id);
    });
    candidatas_actuales = std::move(candidatas);
    std::optional<PromocionCandidata> en_uso;
    if (manual && promocion_seleccionada) {
        const std::optional<int64_t> elegida = promocion_seleccionada->promocion.id;
        const auto c = std::find_if(candidatas_actuales.begin(), candidatas_actuales.end(),
                                    [&](const PromocionCandidata& x) { return x.promocion.id == elegida; });
        // Rebuilt from the new candidate and not kept from the old selection, so its figures
        // belong to the list just received.
        if (c != candidatas_actuales.end()) en_uso = MotorPromocionesService::acumular(*c, candidatas_actuales);
    }
    if (!en_uso) {
        // A hand choice that no longer qualifies gives way to the best one.
        manual = false;
        supervisor.reset();
        en_uso = MotorPromocionesService::seleccionar_mejor(candidatas_actuales);
    }
    promocion_seleccionada = std::move(en_uso);
    return promocion_seleccionada;
}

// Searches the list left by the last `elegir`, so after `fijar_descuento_manual` empties it this
// answers false until candidates are loaded again. A false answer leaves the state as it was.
bool EstadoPromociones::usar_a_mano(const Promocion& promocion, const Usuario& autorizante) {
    const auto c = std::find_if(candidatas_actuales.begin(), candidatas_actuales.end(),
                                [&](const PromocionCandidata& x) { return x.promocion.id == promocion.id; });
    if (c == candidatas_actuales.end()) return false;
    promocion_seleccionada = MotorPromocionesService::acumular(*c, candidatas_actuales);
    manual = true;
    supervisor = autorizante;
    return true;
}

// Records the exclusion and ends a hand choice of it, but leaves the candidates and the selection
// alone. If 7 is in use and gets excluded, 7 stays selected until the next `elegir` filters it
// out, so that call has to follow.
void EstadoPromociones::excluir(const Promocion& promocion, const Usuario& autorizante, std::string motivo) {
    if (!promocion.id) return;
    // Excluding the same id again replaces the earlier authoriser and reason.
    promociones_excluidas[*promocion.id] = ExclusionPromocion{promocion, autorizante, std::move(motivo)};
    if (manual && promocion_seleccionada && promocion_seleccionada->promocion.id == promocion.id) {
        manual = false;
        supervisor.reset();
    }
}

void EstadoPromociones::fijar_descuento_manual(const ResultadoDescuentoGeneral& r, bool por_monto,
                                               const Decimal& valor) {
    // The percentage kept is the one applied after any cap, while the amount below is the one
    // asked. Asking 30 percent and getting 20 stores 20; asking an amount of 500 cut to 300 stores
    // 500.
    descuento_manual_pct = r.porcentaje_aplicado;
    descuento_manual_monto = por_monto ? std::optional<Decimal>(valor) : std::nullopt;
    candidatas_actuales.clear();
    promocion_seleccionada.reset();
    manual = false;
    supervisor.reset();
}

// Brings no promotion back by itself: the candidates stay empty until `elegir` runs. Exclusions
// made before the discount still count then.
void EstadoPromociones::quitar_descuento_manual() {
    descuento_manual_pct.reset();
    descuento_manual_monto.reset();
}

OpcionesAplicacion EstadoPromociones::opciones_aplicacion() const {
    OpcionesAplicacion opciones{.manual = manual, .supervisor = supervisor};
    // The map is ordered by id, so the exclusions come out in ascending id order.
    for (const auto& [id, exclusion] : promociones_excluidas) {
        opciones.excluidas.push_back(PromocionExcluida{
            .promocion = exclusion.promocion, .autorizante = exclusion.autorizante, .motivo = exclusion.motivo});
    }
    return opciones;
}

std::pair<int, std::optional<QString>> EstadoPromociones::texto(const Dinero& descuento) const {
    if (descuento_manual_pct) {
        // A discount by amount shows just the money, without the percentage also held for it. The
        // count is 0 because no promotion can be picked meanwhile.
        if (descuento_manual_monto) return {0, QStringLiteral("Descuento manual -%1").arg(q(descuento))};
        return {0, QStringLiteral("Descuento manual -%1% (-%2)").arg(sin_ceros(*descuento_manual_pct), q(descuento))};
    }
    std::optional<QString> linea;
    if (promocion_seleccionada) {
        // Both values go in one `arg` call, so a promotion name containing "%2" is not taken for a
        // placeholder. The amount is the selection's own, not `descuento`.
        linea = QStringLiteral("Promo %1 -%2")
                    .arg(q(promocion_seleccionada->nombre()), q(promocion_seleccionada->monto_descuento));
    }
    return {static_cast<int>(candidatas_actuales.size()), std::move(linea)};
}

bool codigo_supervisor_aceptado(QWidget* padre, Sonidos& sonidos, bool hay_configurado,
                                const std::function<bool()>& coincide) {
    // Comes first so that `coincide` is not run, and no error sound plays, when there is no code
    // to compare with.
    if (!hay_configurado) {
        mensajes().advertencia(
            padre, QStringLiteral("Sin código configurado"),
            QStringLiteral("No hay ningún usuario con código de supervisor configurado — cargalo en Usuarios."));
        return false;
    }
    if (!coincide()) {
        sonidos.reproducir_error();
        mensajes().advertencia(padre, QStringLiteral("Código inválido"), QStringLiteral("Código de supervisor incorrecto"));
        return false;
    }
    return true;
}

std::optional<PedidoPromocion> pedir_cambio_de_promocion(const EstadoPromociones& estado, QWidget* padre,
                                                         const std::function<bool(PromocionesVentaDialog&)>& ejecutar,
                                                         const AppConfig& config,
                                                         const std::function<bool(const QString&)>& codigo_valido) {
    PromocionesVentaDialog dialogo(estado.candidatas_actuales, estado.promocion_seleccionada, padre);
    // The answer of `ejecutar` is not needed here: `resultado()` tells whether a choice was made.
    ejecutar(dialogo);
    const std::optional<ResultadoPromocionesVenta> resultado = dialogo.resultado();
    if (!resultado) return std::nullopt;
    const Promocion& promocion = resultado->promocion;
    if (resultado->accion == QStringLiteral("usar")) {
        const std::optional<QString> codigo = pedir_codigo(padre, QStringLiteral("Cambiar promoción"));
        // A cancelled prompt stops before `codigo_valido`, so the operator gets no wrong-code
        // warning for it.
        if (!codigo || !codigo_valido(*codigo)) return std::nullopt;
        return PedidoPromocion{.excluir = false, .promocion = promocion, .motivo = {}};
    }
    // A promotion without an id ends here because exclusions are keyed by id and `excluir` would
    // ignore it.
    if (resultado->accion != QStringLiteral("excluir") || !promocion.id) return std::nullopt;
    std::string motivo;
    if (config.copia(&AppConfig::apariencia).exigir_codigo_supervisor_quitar_promo) {
        const std::optional<QString> codigo = pedir_codigo(padre, QStringLiteral("Quitar promoción"));
        if (!codigo || !codigo_valido(*codigo)) return std::nullopt;
        motivo = "Quitada con código de supervisor";
    } else {
        if (!mensajes().pregunta(padre, QStringLiteral("Quitar promoción"),
                                 QStringLiteral("¿Quitar la promoción %1?").arg(q(promocion.nombre)), false)) {
            return std::nullopt;
        }
        motivo = "Quitada sin código";
    }
    return PedidoPromocion{.excluir = true, .promocion = promocion, .motivo = std::move(motivo)};
}

std::optional<PedidoDescuento> pedir_descuento_general(const EstadoPromociones& estado, QWidget* padre,
                                                       const std::function<bool(DescuentoGeneralDialog&)>& ejecutar) {
    // The percentage is offered as a starting value just when it was what the operator asked for.
    // With 10 percent in force the dialog gets 10 and no amount; with an amount of 500 it gets 0
    // and 500.
    const Decimal pct_actual = (estado.descuento_manual_pct && !estado.descuento_manual_monto)
                                   ? *estado.descuento_manual_pct
                                   : Decimal(0);
    DescuentoGeneralDialog dialogo(pct_actual, padre, estado.descuento_manual_monto);
    if (!ejecutar(dialogo)) return std::nullopt;
    const bool por_monto = dialogo.es_monto_fijo();
    return PedidoDescuento{.por_monto = por_monto, .valor = por_monto ? dialogo.monto() : dialogo.porcentaje()};
}

std::optional<QString> aviso_descuento_recortado(const ResultadoDescuentoGeneral& r, bool por_monto,
                                                 const Decimal& valor) {
    if (!r.fue_recortado()) return std::nullopt;
    const QString motivo = q(r.motivo_recorte.value_or(std::string()));
    // Shows what was applied, the cap's reason and what was asked; `valor` stands in as money when
    // the result carries no requested amount.
    if (por_monto) {
        return QStringLiteral("Descuento recortado a %1 por el tope de %2 (se pidió %3).")
            .arg(q(r.monto), motivo, q(r.monto_solicitado.value_or(Dinero(valor))));
    }
    return QStringLiteral("Descuento recortado a %1% por el tope de %2 (se pidió %3%).")
        .arg(sin_ceros(r.porcentaje_aplicado), motivo, sin_ceros(r.porcentaje_solicitado));
}

}  // namespace varnel
