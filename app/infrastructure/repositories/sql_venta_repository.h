#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/repositories/producto_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/repositories/venta_repository.h"

namespace varnel {

class Contexto;
class Sentencia;

// How a period's sales are read.
struct OpcionesLecturaVentas {
    // A period read (of sales, of the lines sold, or of the sales report's summaries) outside a
    // transaction that holds at least this many sales reads contiguous slices of them on several
    // connections at once, in one snapshot; the answer is the same.
    int64_t ventas_en_paralelo = 4096;
    // Connections reading the slices; 0: as many as hardware threads, at most 4; 1: never.
    int conexiones = 0;
};

// Sales and open table orders on one data base context. Line products are read through
// `productos`, which must work on the same context. Never commits.
class SqlVentaRepository : public IVentaRepository {
  public:
    SqlVentaRepository(Contexto& contexto, IProductoRepository& productos,
                       OpcionesLecturaVentas opciones = {})
        : ctx_(contexto), productos_(productos), opciones_(opciones) {}

    std::optional<Venta> obtener_por_id(int64_t venta_id) override;
    std::vector<Venta> listar_por_caja(int64_t caja_id) override;
    std::vector<Venta> listar_por_periodo(std::chrono::year_month_day desde,
                                          std::chrono::year_month_day hasta) override;
    TotalesPeriodo totales_por_periodo(std::chrono::year_month_day desde,
                                       std::chrono::year_month_day hasta) override;
    std::vector<Venta> listar_por_periodo_todas(std::chrono::year_month_day desde,
                                                std::chrono::year_month_day hasta) override;
    std::vector<LineaVendida> lineas_vendidas(std::chrono::year_month_day desde,
                                              std::chrono::year_month_day hasta) override;
    std::vector<VentaResumida> resumir_por_periodo(std::chrono::year_month_day desde,
                                                   std::chrono::year_month_day hasta) override;
    std::vector<VentaResumida> resumir_por_caja(int64_t caja_id) override;
    std::vector<TotalComprobante> totales_por_comprobante(int64_t caja_id) override;
    std::optional<Venta> obtener_comanda_abierta(int mesa_numero) override;
    std::vector<Venta> listar_comandas_abiertas() override;
    void eliminar_comanda(int64_t venta_id) override;
    bool existe_pago_con_referencia(const std::string& referencia) override;
    Venta guardar(const Venta& venta) override;
    Venta actualizar_comprobante(int64_t venta_id, TipoComprobante tipo_comprobante,
                                 std::optional<int64_t> cliente_id) override;

  private:
    using CacheProductos = std::map<int64_t, std::optional<Producto>>;

    // Runs a header query ("... WHERE" + condicion) with the given binder and builds the sales.
    template <class Vincular>
    std::vector<Venta> leer(const std::string& condicion, Vincular&& vincular);
    std::vector<Venta> leer_por_periodo(const char* estados, std::chrono::year_month_day desde,
                                        std::chrono::year_month_day hasta);
    // The connections a read of the period's sales in those states spreads over; 0: it stays on
    // this context (inside a transaction, or a period of few sales).
    int conexiones_en_paralelo(const char* estados, InstanteUtc inicio, InstanteUtc fin);
    // The period read spread over several connections; none when it runs on this context.
    std::optional<std::vector<Venta>> leer_por_periodo_en_paralelo(const char* estados, InstanteUtc inicio,
                                                                   InstanteUtc fin);
    std::optional<EstadoVenta> estado_guardado(int64_t venta_id);

    // Row ids of the lines and payments written, in the record's order.
    struct IdsEscritos {
        std::vector<int64_t> lineas;
        std::vector<int64_t> pagos;
    };
    Venta insertar(const Venta& venta);
    Venta reescribir(int64_t venta_id, const Venta& venta, bool fechar);
    IdsEscritos escribir_lineas_y_pagos(int64_t venta_id, const Venta& venta);
    Venta como_guardada(Venta cabecera, const Venta& venta, const IdsEscritos& escritos);
    Venta releer(int64_t venta_id);

    Contexto& ctx_;
    IProductoRepository& productos_;
    OpcionesLecturaVentas opciones_;
};

}  // namespace varnel
