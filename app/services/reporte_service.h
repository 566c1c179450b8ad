#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/entities/caja.h"
#include "domain/entities/forma_pago.h"
#include "domain/entities/reportes.h"
#include "domain/entities/usuario.h"
#include "domain/entities/venta.h"
#include "domain/repositories/caja_repository.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/factura_repository.h"
#include "domain/repositories/venta_repository.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

class Autorizador;

struct DependenciasReporteService {
    IVentaRepository& venta_repo;
    ICajaRepository& caja_repo;
    IClienteRepository& cliente_repo;
    IFacturaRepository& factura_repo;
    Autorizador& autorizador;
};

// Read-only business questions over the stored sales and cash registers. Periods are local
// calendar days, both included; a period whose end precedes its start is empty. Every
// permission is checked before anything is read. Never writes.
class ReporteService {
  public:
    explicit ReporteService(DependenciasReporteService dependencias);

    using Fecha = std::chrono::year_month_day;

    // Confirmed sales of the period, newest first.
    std::vector<Venta> ventas_por_periodo(const Usuario& usuario, Fecha desde, Fecha hasta);
    // The same sales as the sales report lists them, each total summed in the data base.
    std::vector<VentaResumida> resumen_ventas_por_periodo(const Usuario& usuario, Fecha desde, Fecha hasta);
    // Confirmed and annulled sales of the period, newest first.
    std::vector<Venta> ventas_por_periodo_todas(const Usuario& usuario, Fecha desde, Fecha hasta);
    // Day, week so far and month so far against the previous day, whole week and whole month.
    EstadisticasVentas estadisticas_ventas(const Usuario& usuario, Fecha hoy);
    // Products by quantity sold, largest first; equal quantities in the order first met.
    std::vector<ProductoMasVendido> productos_mas_vendidos(const Usuario& usuario, Fecha desde,
                                                           Fecha hasta);
    RentabilidadMenus rentabilidad_menus(const Usuario& usuario, Fecha desde, Fecha hasta);
    // The open register first, then those closed in the period, latest close first.
    std::vector<Caja> cierre_de_caja(const Usuario& usuario, Fecha desde, Fecha hasta);
    std::optional<ResumenCierreCaja> resumen_de_caja(const Usuario& usuario, int64_t caja_id);
    // One row per confirmed sale of the period, newest first.
    std::vector<RenglonLibroIva> libro_iva_ventas(const Usuario& usuario, Fecha desde, Fecha hasta);
    void verificar_exportar(const Usuario& usuario);
    // Confirmed sales of the register in state "abierta", newest first, whatever their dates;
    // none when no register is open.
    std::vector<Venta> ventas_caja_abierta(const Usuario& usuario);
    // The same sales as the sales report lists them.
    std::vector<VentaResumida> resumen_ventas_caja_abierta(const Usuario& usuario);
    // The number each voucher shows: for a voucher other than a ticket with an invoice record,
    // the number of that record; otherwise the sale's own. Keyed by sale id.
    std::map<int64_t, int64_t> numeros_comprobante(const std::vector<Venta>& ventas);

    // Payment totals by the `tipo` of each payment's method, in the order each type was first
    // met; payments whose method is not among `formas_pago` are left out. The sales count as
    // given: the caller decides which states count.
    static std::vector<std::pair<std::string, Dinero>> totales_por_medio_de_pago(
        const std::vector<Venta>& ventas, const std::vector<FormaPago>& formas_pago);

  private:
    ResultadoPeriodo comparar(Fecha desde, Fecha hasta, Fecha desde_anterior, Fecha hasta_anterior);

    DependenciasReporteService d_;
};

}  // namespace varnel
