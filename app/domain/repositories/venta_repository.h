#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/enums.h"
#include "domain/entities/reportes.h"
#include "domain/entities/venta.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// Sum of `total` (unrounded, as the data base gives it) and number of sales.
struct TotalesPeriodo {
    Decimal total;
    int64_t cantidad = 0;

    friend bool operator==(const TotalesPeriodo&, const TotalesPeriodo&) = default;
};

// `veces` equal lines of confirmed sales (same product, quantity, price, discount and menu
// flag) with the name their product has now.
struct LineaVendida {
    int64_t producto_id = 0;
    std::string producto_nombre{};
    Decimal cantidad{};
    Dinero precio_unitario{};
    Decimal descuento_pct{};
    bool incluido_en_menu = false;
    int64_t veces = 1;
};

// Sum of `total` (unrounded) of the sales of one voucher type.
struct TotalComprobante {
    TipoComprobante tipo_comprobante = TipoComprobante::TICKET;
    Decimal total;
};

// Storage of sales and open table orders. Periods are local calendar days, both included.
class IVentaRepository {
  public:
    virtual ~IVentaRepository() = default;

    virtual std::optional<Venta> obtener_por_id(int64_t venta_id) = 0;
    // Every sale of that register, any state, ascending id.
    virtual std::vector<Venta> listar_por_caja(int64_t caja_id) = 0;
    // Confirmed sales of the days, newest first.
    virtual std::vector<Venta> listar_por_periodo(std::chrono::year_month_day desde,
                                                  std::chrono::year_month_day hasta) = 0;
    virtual TotalesPeriodo totales_por_periodo(std::chrono::year_month_day desde,
                                               std::chrono::year_month_day hasta) = 0;
    // Lines of the confirmed sales of the days whose product is still stored, equal lines
    // answered once with their count, in the order each was first met walking the sales newest
    // first and each sale's lines in their order.
    virtual std::vector<LineaVendida> lineas_vendidas(std::chrono::year_month_day desde,
                                                      std::chrono::year_month_day hasta) = 0;
    // The confirmed sales of the days (of that register), newest first, each with its total
    // summed in the data base: the same figures as those sales read whole (lines whose product is
    // no longer stored count nowhere).
    virtual std::vector<VentaResumida> resumir_por_periodo(std::chrono::year_month_day desde,
                                                           std::chrono::year_month_day hasta) = 0;
    virtual std::vector<VentaResumida> resumir_por_caja(int64_t caja_id) = 0;
    // Totals of the confirmed sales of that register by voucher type, ordered by its stored value.
    virtual std::vector<TotalComprobante> totales_por_comprobante(int64_t caja_id) = 0;
    // Confirmed and annulled sales of the days, newest first.
    virtual std::vector<Venta> listar_por_periodo_todas(std::chrono::year_month_day desde,
                                                        std::chrono::year_month_day hasta) = 0;
    // The open order of that table, read fresh.
    virtual std::optional<Venta> obtener_comanda_abierta(int mesa_numero) = 0;
    // Every open order with a table number, by table number, read fresh.
    virtual std::vector<Venta> listar_comandas_abiertas() = 0;
    // Deletes an order in "borrador" with its lines and payments; anything else is left alone.
    virtual void eliminar_comanda(int64_t venta_id) = 0;
    virtual Venta guardar(const Venta& venta) = 0;
    // Whether any stored sale has a payment with this reference (a provider's payment id).
    virtual bool existe_pago_con_referencia(const std::string& referencia) = 0;
    // Changes only the voucher type and the customer of a stored sale.
    virtual Venta actualizar_comprobante(int64_t venta_id, TipoComprobante tipo_comprobante,
                                         std::optional<int64_t> cliente_id) = 0;
};

}  // namespace varnel
