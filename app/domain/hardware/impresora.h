#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "domain/entities/caja.h"
#include "domain/entities/cliente.h"
#include "domain/entities/factura.h"
#include "domain/entities/movimiento_caja.h"
#include "domain/entities/venta.h"
#include "domain/hardware/lineas_impresion.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// Base of the optional operations that only some printers offer. Each is an abstract interface
// deriving virtually from this one; a printer offers it by implementing it.
class ICapacidadImpresora {
public:
    virtual ~ICapacidadImpresora() = default;
};

// The ticket printer. It reads nothing: callers pass every name and figure. What it prints is
// already committed, so no print lets a failure out: an implementation logs it and returns.
class IImpresora {
public:
    virtual ~IImpresora() = default;

    // `nombres_formas_pago`: payment-method id to its name.
    virtual void imprimir_ticket(const Venta& venta, const std::optional<Factura>& factura,
                                 const std::optional<Cliente>& cliente = std::nullopt,
                                 const std::string& cajero_nombre = "",
                                 const std::optional<std::map<int64_t, std::string>>&
                                     nombres_formas_pago = std::nullopt,
                                 const std::optional<std::string>& nombre_promocion =
                                     std::nullopt) noexcept = 0;

    // `totales_por_medio_pago` keeps the caller's order.
    virtual void imprimir_cierre_caja(
        const Caja& caja, const std::vector<std::pair<std::string, Dinero>>& totales_por_medio_pago,
        const std::vector<LineaArqueo>& arqueo, const std::string& operador_nombre = "",
        const std::optional<Dinero>& retiro_automatico = std::nullopt,
        const std::optional<Decimal>& productos_eliminados = std::nullopt,
        const std::optional<Dinero>& total_descuentos = std::nullopt,
        const std::optional<std::vector<ConsumoIncluido>>& consumos_incluidos =
            std::nullopt) noexcept = 0;

    virtual void imprimir_movimiento_caja(const Caja& caja, const MovimientoCaja& movimiento,
                                          const std::string& operador_nombre = "") noexcept = 0;

    virtual void imprimir_informe_cierre(const Caja& caja, const std::string& titulo,
                                         const std::vector<FilaInforme>& filas,
                                         const std::string& operador_nombre = "") noexcept = 0;

    // `mesa_numero` 0 is the counter.
    virtual void imprimir_recibo_pago_parcial(int mesa_numero, const Dinero& monto,
                                              const Dinero& saldo_pendiente,
                                              const std::string& forma_pago_nombre) noexcept = 0;

    // `excedente`: the part left as the customer's credit.
    virtual void imprimir_recibo_cobranza(int64_t numero, const std::string& cliente_nombre,
                                          const std::vector<LineaPagoRecibo>& lineas_pago,
                                          const std::vector<AplicacionRecibo>& aplicaciones,
                                          const Dinero& total, const Dinero& excedente) noexcept = 0;

    // `venta` is the table's order; `mesa_numero` 0 is the counter.
    virtual void imprimir_resumen_mesa(const Venta& venta, int mesa_numero,
                                       const std::optional<std::string>& nombre_promocion =
                                           std::nullopt,
                                       const std::optional<std::string>& mozo_nombre =
                                           std::nullopt) noexcept = 0;

    // Pulses the cash drawer wired to the printer.
    virtual void abrir_cajon() noexcept = 0;

    // Whether the printer could be reached; false instead of failing.
    virtual bool probar_conexion() noexcept = 0;

    // The optional operation T of this printer, or null when it does not offer it. The pointer
    // lives as long as the printer.
    template <class T>
    T* capacidad() {
        static_assert(std::is_base_of_v<ICapacidadImpresora, T> && std::is_abstract_v<T>,
                      "an optional operation is an abstract interface deriving from "
                      "ICapacidadImpresora");
        return dynamic_cast<T*>(this);
    }
};

}  // namespace varnel
