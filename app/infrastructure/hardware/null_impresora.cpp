/*
 * Simulates the receipt printer by writing one log entry per request with its main figures,
 * without contacting a device. Every method is noexcept, so the work that builds an entry, such as
 * totals and text conversions, happens in a lambda handed to `sin_fallar` rather than before it.
 * Values that may be absent go through `o_bien` with a replacement text, which keeps each entry's
 * fields in the same places. The replacement words differ between fields and methods, which
 * matters to anyone searching the log.
 */
#include "infrastructure/hardware/null_impresora.h"

#include <spdlog/spdlog.h>

#include "infrastructure/hardware/registro_simulado.h"

namespace varnel {

namespace {

using registro_simulado::o_bien;
using registro_simulado::sin_fallar;

// Replacement for an absent id or figure, as distinct from "ninguno" or "ninguna", which state
// that there was no withdrawal or promotion.
constexpr std::string_view SIN_DATO = "sin dato";

// Writes payment lines as a bracketed list: two lines, the second with a reference, give "[(forma,
// monto), (forma, monto, referencia)]", and no lines give "[]". A reference that is present but
// empty still adds its comma.
std::string texto_lineas_pago(const std::vector<LineaPagoRecibo>& lineas) {
    std::string texto = "[";
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        const auto& linea = lineas[i];
        if (i > 0) texto += ", ";
        texto += "(" + linea.forma_pago_nombre + ", " + linea.monto.to_string();
        if (linea.referencia) texto += ", " + *linea.referencia;
        texto += ")";
    }
    return texto + "]";
}

}  // namespace

// The cashier and the payment method names are left unnamed in the signature because the entry
// does not show them.
void NullImpresora::imprimir_ticket(const Venta& venta, const std::optional<Factura>& factura,
                                    const std::optional<Cliente>& cliente, const std::string&,
                                    const std::optional<std::map<int64_t, std::string>>&,
                                    const std::optional<std::string>& nombre_promocion) noexcept {
    sin_fallar("NullImpresora: imprimir_ticket", [&] {
        // An invoice without its CAE has no fiscal voucher yet.
        const std::string comprobante =
            o_bien(factura ? factura->cae : std::nullopt, "sin comprobante fiscal");
        // The total is computed from the sale at this moment; a missing customer is logged as "sin
        // cliente".
        spdlog::info(
            "NullImpresora: se simula impresión de venta id={} total={} factura={} cliente={} "
            "promocion={}",
            o_bien(venta.id, SIN_DATO), venta.calcular_total().to_string(), comprobante,
            cliente ? cliente->razon_social : std::string("sin cliente"),
            o_bien(nombre_promocion, "ninguna"));
    });
}

// The totals by payment method, the cash count lines and the included consumptions are accepted
// but not logged, so this entry cannot stand in for the full closing report.
void NullImpresora::imprimir_cierre_caja(
    const Caja& caja, const std::vector<std::pair<std::string, Dinero>>&,
    const std::vector<LineaArqueo>&, const std::string& operador_nombre,
    const std::optional<Dinero>& retiro_automatico,
    const std::optional<Decimal>& productos_eliminados,
    const std::optional<Dinero>& total_descuentos,
    const std::optional<std::vector<ConsumoIncluido>>&) noexcept {
    sin_fallar("NullImpresora: imprimir_cierre_caja", [&] {
        // An absent withdrawal reads "ninguno", whereas the other absent amounts read "sin dato".
        // The arguments must keep the order of the placeholders, as they are matched by position.
        spdlog::info(
            "NullImpresora: se simula impresión de cierre de caja id={} declarado={} sistema={} "
            "diferencia={} operador={} retiro_automatico={} productos_eliminados={} "
            "total_descuentos={}",
            o_bien(caja.id(), SIN_DATO), o_bien(caja.monto_final_declarado(), SIN_DATO),
            o_bien(caja.monto_final_sistema(), SIN_DATO), o_bien(caja.diferencia(), SIN_DATO),
            o_bien(operador_nombre, SIN_DATO), o_bien(retiro_automatico, "ninguno"),
            o_bien(productos_eliminados, SIN_DATO), o_bien(total_descuentos, SIN_DATO));
    });
}

// The concept is logged exactly as received, while the type and amount are converted to text
// first.
void NullImpresora::imprimir_movimiento_caja(const Caja& caja, const MovimientoCaja& movimiento,
                                             const std::string& operador_nombre) noexcept {
    sin_fallar("NullImpresora: imprimir_movimiento_caja", [&] {
        spdlog::info(
            "NullImpresora: se simula impresión de movimiento de caja id={} tipo={} monto={} "
            "concepto={} operador={}",
            o_bien(caja.id(), SIN_DATO), to_string(movimiento.tipo), movimiento.monto.to_string(),
            movimiento.concepto, o_bien(operador_nombre, SIN_DATO));
    });
}

// Logs how many rows the report has, not their contents; an empty report is still logged, with
// filas=0.
void NullImpresora::imprimir_informe_cierre(const Caja& caja, const std::string& titulo,
                                            const std::vector<FilaInforme>& filas,
                                            const std::string& operador_nombre) noexcept {
    sin_fallar("NullImpresora: imprimir_informe_cierre", [&] {
        spdlog::info(
            "NullImpresora: se simula impresión de informe '{}' de la caja id={} filas={} "
            "operador={}",
            titulo, o_bien(caja.id(), SIN_DATO), filas.size(), o_bien(operador_nombre, SIN_DATO));
    });
}

// These four values are mandatory, so the entry needs no replacement texts.
void NullImpresora::imprimir_recibo_pago_parcial(int mesa_numero, const Dinero& monto,
                                                 const Dinero& saldo_pendiente,
                                                 const std::string& forma_pago_nombre) noexcept {
    sin_fallar("NullImpresora: imprimir_recibo_pago_parcial", [&] {
        spdlog::info("NullImpresora: se simula recibo de pago parcial mesa={} monto={} saldo={} forma={}",
                     mesa_numero, monto.to_string(), saldo_pendiente.to_string(), forma_pago_nombre);
    });
}

// Spells out the payment lines but leaves out how the money was applied, whose parameter is
// unnamed.
void NullImpresora::imprimir_recibo_cobranza(int64_t numero, const std::string& cliente_nombre,
                                             const std::vector<LineaPagoRecibo>& lineas_pago,
                                             const std::vector<AplicacionRecibo>&,
                                             const Dinero& total, const Dinero& excedente) noexcept {
    sin_fallar("NullImpresora: imprimir_recibo_cobranza", [&] {
        spdlog::info(
            "NullImpresora: se simula recibo de cobranza numero={} cliente={} total={} "
            "excedente={} lineas={}",
            numero, cliente_nombre, total.to_string(), excedente.to_string(),
            texto_lineas_pago(lineas_pago));
    });
}

// An absent promotion is logged as empty text here, unlike the "ninguna" of `imprimir_ticket`. The
// waiter's name is not logged.
void NullImpresora::imprimir_resumen_mesa(const Venta& venta, int mesa_numero,
                                          const std::optional<std::string>& nombre_promocion,
                                          const std::optional<std::string>&) noexcept {
    sin_fallar("NullImpresora: imprimir_resumen_mesa", [&] {
        spdlog::info("NullImpresora: se simula resumen de mesa={} venta id={} total={} promo={}",
                     mesa_numero, o_bien(venta.id, SIN_DATO), venta.calcular_total().to_string(),
                     nombre_promocion.value_or(""));
    });
}

// Separate from `NullCajonMonedero`: this is the drawer pulse requested through the printer, and
// its log text differs accordingly.
void NullImpresora::abrir_cajon() noexcept {
    sin_fallar("NullImpresora: abrir_cajon", [] {
        spdlog::info("NullImpresora: se simula pulso de apertura de cajón monedero");
    });
}

bool NullImpresora::probar_conexion() noexcept {
    sin_fallar("NullImpresora: probar_conexion", [] {
        spdlog::info("NullImpresora: probar_conexion() -> True (sin hardware real conectado)");
    });
    // Returned outside the wrapper, so the answer does not depend on what the logging did.
    return true;
}

}  // namespace varnel
