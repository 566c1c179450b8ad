/*
 * Gathers the figures of a cash-register close and sends them to the printer. `armar_cierre_caja`
 * loads the register's sales and payment forms once and derives the totals, discounts and included
 * consumptions from them, while deleted products come from the audit log. There are two ways in:
 * `imprimir_cierre` uses a count passed by the caller, and `reimprimir_cierre_de_caja` reloads the
 * register and its stored count by id. Both end in `enviar`, so a reprint has the same layout of
 * data as the first print. Only confirmed sales enter the figures.
 */
#include "services/cierre_caja.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "domain/etiquetas.h"
#include "services/reporte_service.h"

namespace varnel {

namespace {

constexpr const char* ACCION_ELIMINAR_ITEM = "eliminar_item_venta";

// Every figure taken from sales filters through here, so sales in other states count in none of
// them. The original order is kept.
std::vector<Venta> confirmadas(const std::vector<Venta>& ventas) {
    std::vector<Venta> r;
    std::copy_if(ventas.begin(), ventas.end(), std::back_inserter(r),
                 [](const Venta& v) { return v.estado == EstadoVenta::CONFIRMADA; });
    return r;
}

// Position of a type in the display-label table; the table's size for types outside it.
std::size_t posicion_tipo(const std::string& tipo) {
    const auto& tabla = detalle_etiquetas::TIPO_FORMA_PAGO;
    const auto it = std::find_if(tabla.begin(), tabla.end(),
                                 [&](const EntradaEtiqueta& e) { return e.valor == tipo; });
    return static_cast<std::size_t>(it - tabla.begin());
}

// A type missing from the table is shown by its raw value, so its money still appears on the
// report.
std::string etiqueta_tipo(const std::string& tipo) {
    const std::size_t i = posicion_tipo(tipo);
    const auto& tabla = detalle_etiquetas::TIPO_FORMA_PAGO;
    return i < tabla.size() ? std::string(tabla[i].etiqueta) : tipo;
}

// Sort key that ignores case. Accents are kept, so compared by bytes "Árbol" still comes after
// "zumo".
std::string plegado(const std::string& texto) {
    std::string r;
    icu::UnicodeString::fromUTF8(texto).foldCase().toUTF8String(r);
    return r;
}

// The quantity of an audit detail: 0 when missing or empty, none when unreadable.
std::optional<Decimal> cantidad_eliminada(const std::optional<std::string>& detalle_json) {
    if (!detalle_json) return std::nullopt;
    // The last argument turns exceptions off: malformed text gives a discarded value, and one bad
    // audit record cannot stop the report.
    const nlohmann::json detalle = nlohmann::json::parse(*detalle_json, nullptr, false);
    if (detalle.is_discarded() || !detalle.is_object()) return std::nullopt;
    const auto cantidad = detalle.find("cantidad");
    if (cantidad == detalle.end() || cantidad->is_null()) return Decimal(0);
    if (cantidad->is_string()) {
        const auto& texto = cantidad->get_ref<const std::string&>();
        if (texto.empty()) return Decimal(0);
        return Decimal::try_parse(texto);
    }
    if (cantidad->is_number_integer()) return Decimal(cantidad->get<int64_t>());
    // Goes through the printed form so that a stored 0.1 is read as decimal 0.1 and not as its
    // binary approximation.
    if (cantidad->is_number()) return Decimal::try_parse(cantidad->dump());
    return std::nullopt;
}

void enviar(IImpresora& impresora, const ArgumentosCierreCaja& a) {
    impresora.imprimir_cierre_caja(a.caja, a.totales_por_medio_pago, a.arqueo, a.operador_nombre,
                                   a.retiro_automatico, a.productos_eliminados,
                                   a.total_descuentos, a.consumos_incluidos);
}

}  // namespace

// One row per payment type, not per form: two active forms of the same type share a row. Active
// types appear even with no sales, at zero, and a type that has money is listed even if its forms
// are no longer active.
std::vector<std::pair<std::string, Dinero>> totales_cierre_por_medio_de_pago(
    const std::vector<Venta>& ventas, const std::vector<FormaPago>& formas_pago) {
    const auto totales = ReporteService::totales_por_medio_de_pago(confirmadas(ventas), formas_pago);

    std::vector<std::string> tipos;
    const auto agregar = [&](const std::string& tipo) {
        if (std::find(tipos.begin(), tipos.end(), tipo) == tipos.end()) tipos.push_back(tipo);
    };
    for (const auto& forma : formas_pago)
        if (forma.activa) agregar(forma.tipo);
    for (const auto& [tipo, total] : totales) agregar(tipo);
    // Table order first, then name. With a table of 4 entries, a type at position 1 sorts before
    // two unknown ones, which both get 4 and are ordered by their text. The tuples refer to
    // temporary positions that live only until the comparison ends, so they must not be stored.
    std::sort(tipos.begin(), tipos.end(), [](const std::string& a, const std::string& b) {
        return std::forward_as_tuple(posicion_tipo(a), a) < std::forward_as_tuple(posicion_tipo(b), b);
    });

    std::vector<std::pair<std::string, Dinero>> r;
    for (const auto& tipo : tipos) {
        const auto total = std::find_if(totales.begin(), totales.end(),
                                        [&](const auto& e) { return e.first == tipo; });
        r.emplace_back(etiqueta_tipo(tipo), total == totales.end() ? Dinero::cero() : total->second);
    }
    return r;
}

// An empty result means that the figure cannot be known, because there is no audit log or no
// opening time. Zero means that the log was read and nothing was counted.
std::optional<Decimal> productos_eliminados_de_caja(const Caja& caja,
                                                    IAuditoriaRepository* auditoria_repo,
                                                    const IReloj& reloj) {
    if (!auditoria_repo || !caja.fecha_apertura()) return std::nullopt;
    // A register that is still open is counted up to the present moment.
    const InstanteUtc hasta = caja.fecha_cierre().value_or(reloj.ahora_utc());
    Decimal suma(0);
    for (const auto& registro :
         auditoria_repo->listar_por_accion(ACCION_ELIMINAR_ITEM, *caja.fecha_apertura(), hasta)) {
        // Records with an unreadable quantity are left out of the sum; the rest still count.
        if (const auto cantidad = cantidad_eliminada(registro.detalle_json)) suma += *cantidad;
    }
    return suma;
}

// Adds the discount on the whole sale to those on its lines. A sale discount of 15 and a line with
// a reference subtotal of 200 and a subtotal of 180 give 15 + 20 = 35.
Dinero total_descuentos_de_ventas(const std::vector<Venta>& ventas) {
    Dinero total;
    for (const auto& venta : confirmadas(ventas)) {
        total = total + venta.descuento;
        // The percentage decides, not the gap between subtotals: a line whose two subtotals differ
        // for another reason is not reported as a discount.
        for (const auto& linea : venta.items)
            if (linea.descuento_pct.signo() > 0)
                total = total + (linea.subtotal_referencia() - linea.subtotal());
    }
    return total;
}

// Groups by product and unit price. Product 5 at 100, taken as 2 and then 1, gives one row with
// quantity 3; the same product at 120 gets a row of its own, so each row shows a single reference
// price.
std::vector<ConsumoIncluido> consumos_incluidos_de_ventas(const std::vector<Venta>& ventas) {
    std::vector<std::pair<std::pair<int64_t, Decimal>, ConsumoIncluido>> grupos;
    for (const auto& venta : confirmadas(ventas)) {
        for (const auto& linea : venta.consumos_incluidos()) {
            const std::pair<int64_t, Decimal> clave{linea.producto->id.value_or(0),
                                                    linea.precio_unitario.monto()};
            auto grupo = std::find_if(grupos.begin(), grupos.end(),
                                      [&](const auto& g) { return g.first == clave; });
            if (grupo == grupos.end()) {
                grupos.push_back({clave, ConsumoIncluido{.nombre = linea.producto->nombre,
                                                         .cantidad = linea.cantidad,
                                                         .precio_unitario_referencia = linea.precio_unitario,
                                                         .total = linea.subtotal_referencia()}});
                // The new row already holds this line's quantity and total, and `grupo` no longer
                // points to anything usable after the `push_back`.
                continue;
            }
            grupo->second.cantidad += linea.cantidad;
            grupo->second.total = grupo->second.total + linea.subtotal_referencia();
        }
    }
    // Each name is folded once here instead of at every comparison. Rows with equal folded names
    // stay in the order in which they first appeared.
    std::vector<std::pair<std::string, ConsumoIncluido>> ordenados;
    for (auto& [clave, consumo] : grupos) ordenados.emplace_back(plegado(consumo.nombre), std::move(consumo));
    std::stable_sort(ordenados.begin(), ordenados.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ConsumoIncluido> r;
    for (auto& [clave, consumo] : ordenados) r.push_back(std::move(consumo));
    return r;
}

// Works for closed and open registers alike, and only reads. A register without an id has no
// stored sales, so its sales figures come out empty or zero.
ArgumentosCierreCaja armar_cierre_caja(const Caja& caja, std::vector<LineaArqueo> arqueo,
                                       std::string operador_nombre,
                                       std::optional<Dinero> retiro_automatico,
                                       const FuentesCierreCaja& fuentes) {
    const RelojSistema reloj_sistema;
    const IReloj& reloj = fuentes.reloj ? *fuentes.reloj : reloj_sistema;
    const std::vector<Venta> ventas =
        caja.id() ? fuentes.venta_repo.listar_por_caja(*caja.id()) : std::vector<Venta>{};
    const std::vector<FormaPago> formas_pago = fuentes.forma_pago_repo.listar();

    // A closed register prints the figures it was stored with. One without a closing date is
    // rebuilt with its expected amount calculated now; the passed register is not altered.
    Caja impresa = caja;
    if (!caja.fecha_cierre()) {
        // Not closed yet: its figures as they stand.
        impresa = Caja::reconstruir(caja.id(), caja.monto_inicial(), caja.usuario_apertura_id(),
                                    caja.estado(), caja.fecha_apertura(), std::nullopt,
                                    caja.usuario_cierre_id(), std::nullopt,
                                    caja.calcular_monto_esperado(), std::nullopt, caja.movimientos());
    }
    // Only the local copy is moved away, so `caja` is still whole when the deleted products are
    // counted below.
    return ArgumentosCierreCaja{
        .caja = std::move(impresa),
        .totales_por_medio_pago = totales_cierre_por_medio_de_pago(ventas, formas_pago),
        .arqueo = std::move(arqueo),
        .operador_nombre = std::move(operador_nombre),
        .retiro_automatico = std::move(retiro_automatico),
        .productos_eliminados = productos_eliminados_de_caja(caja, fuentes.auditoria_repo, reloj),
        .total_descuentos = total_descuentos_de_ventas(ventas),
        .consumos_incluidos = consumos_incluidos_de_ventas(ventas),
    };
}

void imprimir_cierre(const Caja& caja, const std::vector<ConteoDenominacion>& conteo,
                     const std::optional<Dinero>& retiro_automatico,
                     const std::string& operador_nombre, const FuentesCierreCaja& fuentes) {
    // A register that was never stored is skipped silently, with nothing printed.
    if (!caja.id()) return;
    enviar(fuentes.impresora,
           armar_cierre_caja(caja, fuentes.arqueo_service.lineas_arqueo_completo(conteo),
                             operador_nombre, retiro_automatico, fuentes));
}

// Returns false only when the register does not exist; true means that the report was handed to
// the printer without an exception.
bool reimprimir_cierre_de_caja(int64_t caja_id, CajaService& caja_service,
                               IVentaRepository& venta_repo, IFormaPagoRepository& forma_pago_repo,
                               ArqueoService& arqueo_service, IUsuarioRepository& usuario_repo,
                               IImpresora& impresora, IAuditoriaRepository* auditoria_repo,
                               const IReloj* reloj) {
    const std::optional<Caja> caja = caja_service.obtener_por_id(caja_id);
    if (!caja) return false;
    // Names whoever closed the register, or whoever opened it if nobody has closed it yet. If that
    // user is no longer found, the name is left blank and the report still prints.
    const int64_t operador_id = caja->usuario_cierre_id().value_or(caja->usuario_apertura_id());
    const std::optional<Usuario> operador = usuario_repo.obtener_por_id(operador_id);
    const FuentesCierreCaja fuentes{.venta_repo = venta_repo,
                                    .forma_pago_repo = forma_pago_repo,
                                    .arqueo_service = arqueo_service,
                                    .impresora = impresora,
                                    .auditoria_repo = auditoria_repo,
                                    .reloj = reloj};
    // The automatic withdrawal is not passed on a reprint; its movement, if there was one, is
    // still among the register's own movements.
    enviar(impresora, armar_cierre_caja(*caja, arqueo_service.lineas_arqueo_completo_de_caja(caja_id),
                                        operador ? operador->nombre_completo : "", std::nullopt, fuentes));
    return true;
}

}  // namespace varnel
