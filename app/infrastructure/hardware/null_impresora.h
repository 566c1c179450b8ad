/*
 * Declares an IImpresora implementation whose print, drawer and connection-test overrides are all
 * noexcept. Arguments arrive as const references or plain integers, and the class declares no data
 * members, so no call depends on an earlier one and no order of calls is needed. An exception
 * leaving an override would end the program through std::terminate instead of reaching the caller.
 */
#pragma once

#include "domain/hardware/impresora.h"

namespace varnel {

// The ticket printer when none is enabled: logs each print it is asked for, prints nothing.
// Offers no fiscal voucher print.
class NullImpresora final : public IImpresora {
public:
    // The sale and the cashier's name are required; invoice, customer, payment names and promotion
    // may each be nullopt.
    void imprimir_ticket(const Venta& venta, const std::optional<Factura>& factura,
                         const std::optional<Cliente>& cliente, const std::string& cajero_nombre,
                         const std::optional<std::map<int64_t, std::string>>& nombres_formas_pago,
                         const std::optional<std::string>& nombre_promocion) noexcept override;
    // Totals come as a vector of pairs, which keeps the caller's order and repeated names, as a
    // map would not. In the last four arguments nullopt is distinct from a zero amount or an empty
    // list.
    void imprimir_cierre_caja(const Caja& caja,
                              const std::vector<std::pair<std::string, Dinero>>& totales_por_medio_pago,
                              const std::vector<LineaArqueo>& arqueo,
                              const std::string& operador_nombre,
                              const std::optional<Dinero>& retiro_automatico,
                              const std::optional<Decimal>& productos_eliminados,
                              const std::optional<Dinero>& total_descuentos,
                              const std::optional<std::vector<ConsumoIncluido>>& consumos_incluidos)
        noexcept override;
    void imprimir_movimiento_caja(const Caja& caja, const MovimientoCaja& movimiento,
                                  const std::string& operador_nombre) noexcept override;
    void imprimir_informe_cierre(const Caja& caja, const std::string& titulo,
                                 const std::vector<FilaInforme>& filas,
                                 const std::string& operador_nombre) noexcept override;
    void imprimir_recibo_pago_parcial(int mesa_numero, const Dinero& monto,
                                      const Dinero& saldo_pendiente,
                                      const std::string& forma_pago_nombre) noexcept override;
    void imprimir_recibo_cobranza(int64_t numero, const std::string& cliente_nombre,
                                  const std::vector<LineaPagoRecibo>& lineas_pago,
                                  const std::vector<AplicacionRecibo>& aplicaciones,
                                  const Dinero& total, const Dinero& excedente) noexcept override;
    void imprimir_resumen_mesa(const Venta& venta, int mesa_numero,
                               const std::optional<std::string>& nombre_promocion,
                               const std::optional<std::string>& mozo_nombre) noexcept override;
    void abrir_cajon() noexcept override;
    // The one override that returns a result: being noexcept, it can report a failure only as
    // false.
    bool probar_conexion() noexcept override;
};

}  // namespace varnel
