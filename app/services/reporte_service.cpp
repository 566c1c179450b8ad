/*
 * Builds the sales, menu, register and VAT reports by reading the repositories and adding up or
 * reshaping what they return. A method that takes a user calls the authoriser first, and one that
 * takes a period then tests for a reversed range before it asks for sales. Sums that come from a
 * repository as Decimal pass through a_centavos, while sums over whole sales use the sale's own
 * calculations. Grouped reports share one pattern, a vector of rows plus a map from id to row
 * position. The service keeps no state between calls beyond its references.
 */
#include "services/reporte_service.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

#include "domain/permisos/permisos.h"
#include "services/autorizacion.h"

namespace varnel {

namespace {

using namespace std::chrono;

// Rounds a repository sum to two decimals, halves upwards, so 10.125 becomes 10.13. It is meant
// for a finished total, since rounding parts and rounding their sum can differ by a cent.
Dinero a_centavos(const Decimal& suma) { return Dinero(suma.cuantizar(2, Redondeo::MitadArriba)); }

// Compares serial days, so a period that starts and ends on the same day is not empty and covers
// that one day.
bool vacio(const year_month_day& desde, const year_month_day& hasta) {
    return sys_days{hasta} < sys_days{desde};
}

// Case-insensitive order of names (ASCII letters folded).
bool antes_por_nombre(const std::string& a, const std::string& b) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of accented letters would be where plain char is signed.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

// Calendar dates have no day arithmetic of their own, so the step goes through sys_days, which
// crosses month and year ends: 1 March gives the last day of February.
year_month_day dia_antes(year_month_day dia) { return year_month_day{sys_days{dia} - days{1}}; }

}  // namespace

// The copied struct holds references, so the repositories and the authoriser must outlive this
// service.
ReporteService::ReporteService(DependenciasReporteService dependencias) : d_(dependencias) {}

std::vector<Venta> ReporteService::ventas_por_periodo(const Usuario& usuario, Fecha desde,
                                                      Fecha hasta) {
    // No result is tested here, so a refusal can stop the report only by throwing. The check also
    // comes before the empty-period return, so a reversed range does not hide a missing
    // permission.
    d_.autorizador.requiere(usuario, permisos::REPORTES_VER);
    if (vacio(desde, hasta)) return {};
    return d_.venta_repo.listar_por_periodo(desde, hasta);
}

std::vector<VentaResumida> ReporteService::resumen_ventas_por_periodo(const Usuario& usuario, Fecha desde,
                                                                    Fecha hasta) {
    d_.autorizador.requiere(usuario, permisos::REPORTES_VER);
    if (vacio(desde, hasta)) return {};
    return d_.venta_repo.resumir_por_periodo(desde, hasta);
}

std::vector<Venta> ReporteService::ventas_por_periodo_todas(const Usuario& usuario, Fecha desde,
                                                            Fecha hasta) {
    // This list and estadisticas_ventas ask for VENTAS_VER, unlike the other reports here, which
    // ask for REPORTES_VER.
    d_.autorizador.requiere(usuario, permisos::VENTAS_VER);
    if (vacio(desde, hasta)) return {};
    return d_.venta_repo.listar_por_periodo_todas(desde, hasta);
}

// Reads the totals of both ranges and rounds each sum to cents before crear compares them, so the
// comparison works on the amounts as shown. It checks no permission itself; the caller must have
// done so.
ResultadoPeriodo ReporteService::comparar(Fecha desde, Fecha hasta, Fecha desde_anterior,
                                          Fecha hasta_anterior) {
    const TotalesPeriodo actual = d_.venta_repo.totales_por_periodo(desde, hasta);
    const TotalesPeriodo anterior =
        d_.venta_repo.totales_por_periodo(desde_anterior, hasta_anterior);
    return ResultadoPeriodo::crear(a_centavos(actual.total), actual.cantidad,
                                   a_centavos(anterior.total), anterior.cantidad);
}

EstadisticasVentas ReporteService::estadisticas_ventas(const Usuario& usuario, Fecha hoy) {
    d_.autorizador.requiere(usuario, permisos::VENTAS_VER);
    const sys_days dia{hoy};
    // Subtracting weekdays gives 0 to 6 days, wrapping round the week: Monday gives 0, Wednesday 2
    // and Sunday 6. The result is therefore the Monday on or before today.
    const sys_days lunes = dia - (weekday{dia} - Monday);
    const year_month_day primero_mes = hoy.year() / hoy.month() / 1;
    // The month is subtracted before the day is attached, so January rolls back to December of the
    // previous year and the date always exists. Taking a month from a full date such as 31 March
    // would give an invalid 31 February.
    const year_month_day primero_mes_anterior = (hoy.year() / hoy.month() - months{1}) / 1;

    EstadisticasVentas e;
    e.dia = comparar(hoy, hoy, dia_antes(hoy), dia_antes(hoy));
    // The earlier week runs from its Monday to its Sunday, the day before this week's Monday. On a
    // Wednesday, three days stand against seven.
    e.semana = comparar(year_month_day{lunes}, hoy, year_month_day{lunes - days{7}},
                        year_month_day{lunes - days{1}});
    // Ending at the day before the first of this month covers the whole previous month without
    // knowing its length.
    e.mes = comparar(primero_mes, hoy, primero_mes_anterior, dia_antes(primero_mes));
    return e;
}

std::vector<ProductoMasVendido> ReporteService::productos_mas_vendidos(const Usuario& usuario,
                                                                       Fecha desde, Fecha hasta) {
    d_.autorizador.requiere(usuario, permisos::REPORTES_VER);
    if (vacio(desde, hasta)) return {};
    std::vector<ProductoMasVendido> productos;
    // Maps a product id to its position in productos. Positions stay valid when push_back
    // reallocates the vector, which pointers to its elements would not.
    std::map<int64_t, std::size_t> indice;
    for (const LineaVendida& linea : d_.venta_repo.lineas_vendidas(desde, hasta)) {
        // A temporary sale line is built so that subtotal() applies the same price, discount and
        // menu rules here as it does on a sale.
        const VentaDetalle detalle{.cantidad = linea.cantidad,
                                   .precio_unitario = linea.precio_unitario,
                                   .descuento_pct = linea.descuento_pct,
                                   .incluido_en_menu = linea.incluido_en_menu};
        // The size is taken before the push_back, so it is the position the new row is about to
        // get. For a product already seen, emplace leaves the stored position alone and nuevo is
        // false.
        auto [it, nuevo] = indice.emplace(linea.producto_id, productos.size());
        if (nuevo)
            productos.push_back({.producto_id = linea.producto_id,
                                 .producto_nombre = linea.producto_nombre,
                                 .cantidad_total = Decimal("0.000"),
                                 .monto_total = Dinero::cero()});
        ProductoMasVendido& p = productos[it->second];
        const Decimal veces(linea.veces);
        // One LineaVendida stands for `veces` equal lines: a quantity of 2.000 with veces 3 adds
        // 6.000. The amount likewise takes the subtotal of a single line first and multiplies it
        // afterwards.
        p.cantidad_total = p.cantidad_total + linea.cantidad * veces;
        p.monto_total = p.monto_total + detalle.subtotal().multiplicar(veces);
    }
    std::stable_sort(productos.begin(), productos.end(), [](const auto& a, const auto& b) {
        return a.cantidad_total > b.cantidad_total;
    });
    return productos;
}

// Goes through the sales once and splits their lines: those included in a menu feed the
// consumption rows with reference value and cost, menu products feed the count and income, and
// other lines are skipped. The overall value and cost are then summed from the rows.
RentabilidadMenus ReporteService::rentabilidad_menus(const Usuario& usuario, Fecha desde,
                                                     Fecha hasta) {
    d_.autorizador.requiere(usuario, permisos::REPORTES_VER);
    RentabilidadMenus r;
    // Set before the empty-period return, so that result also carries a quantity of 0.000.
    r.cantidad_menus = Decimal("0.000");
    if (vacio(desde, hasta)) return r;
    std::map<int64_t, std::size_t> indice;
    std::vector<std::string> sin_costo;
    for (const Venta& venta : d_.venta_repo.listar_por_periodo(desde, hasta)) {
        // The breakdown is read by the same index as venta.items, so it must hold one entry per
        // line in the same order.
        const auto desglose = venta.desglose_impuestos();
        for (std::size_t i = 0; i < venta.items.size(); ++i) {
            const VentaDetalle& linea = venta.items[i];
            if (linea.incluido_en_menu) {
                // Relies on the line having its product loaded and on that product having an id,
                // as both are dereferenced untested.
                auto [it, nuevo] = indice.emplace(*linea.producto->id, r.consumos.size());
                if (nuevo)
                    r.consumos.push_back({.producto_nombre = linea.producto->nombre,
                                          .cantidad = Decimal("0.000"),
                                          .valor_referencia = Dinero::cero(),
                                          .costo = Dinero::cero()});
                ConsumoIncluidoMenu& c = r.consumos[it->second];
                c.cantidad = c.cantidad + linea.cantidad;
                c.valor_referencia = c.valor_referencia + linea.subtotal_referencia();
                // A unit cost of 150.00 with a quantity of 2 adds 300.00.
                c.costo = c.costo + linea.producto->precio_costo.multiplicar(linea.cantidad);
                // A product with a cost of zero or less still gets its row, but its name is listed
                // so the reader knows the estimate lacks its cost. The search is by name, so a
                // product is listed once however many lines it has, and two products of the same
                // name share one entry.
                if (linea.producto->precio_costo.monto() <= Decimal(0) &&
                    std::find(sin_costo.begin(), sin_costo.end(), linea.producto->nombre) ==
                        sin_costo.end())
                    sin_costo.push_back(linea.producto->nombre);
            } else if (linea.producto->es_menu) {
                r.cantidad_menus = r.cantidad_menus + linea.cantidad;
                // Income comes from the menu line alone; its included lines went through the
                // branch above and add nothing here.
                r.ingreso_menus = r.ingreso_menus + desglose[i].bruto;
            }
        }
    }
    std::stable_sort(r.consumos.begin(), r.consumos.end(), [](const auto& a, const auto& b) {
        return antes_por_nombre(a.producto_nombre, b.producto_nombre);
    });
    for (const auto& c : r.consumos) {
        r.valor_referencia = r.valor_referencia + c.valor_referencia;
        r.costo_estimado = r.costo_estimado + c.costo;
    }
    std::stable_sort(sin_costo.begin(), sin_costo.end(), antes_por_nombre);
    r.productos_sin_costo = std::move(sin_costo);
    return r;
}

std::vector<Caja> ReporteService::cierre_de_caja(const Usuario& usuario, Fecha desde, Fecha hasta) {
    d_.autorizador.requiere(usuario, permisos::REPORTES_VER);
    std::vector<Caja> cajas;
    // The open register is added whatever the period, even a reversed one, so it comes before that
    // test.
    if (auto abierta = d_.caja_repo.obtener_abierta()) cajas.push_back(std::move(*abierta));
    if (vacio(desde, hasta)) return cajas;
    // The open register, if there is one, sits at the front, so comparing with the front is enough
    // to keep it from appearing twice. With none open, the first register of the period takes the
    // front and later ones are compared with it.
    for (Caja& caja : d_.caja_repo.listar_por_periodo(desde, hasta))
        if (cajas.empty() || caja.id() != cajas.front().id()) cajas.push_back(std::move(caja));
    return cajas;
}

// Returns nullopt for an id that matches no register; otherwise it joins the register's own
// movements with the sales totals of its voucher types.
std::optional<ResumenCierreCaja> ReporteService::resumen_de_caja(const Usuario& usuario,
                                                                 int64_t caja_id) {
    d_.autorizador.requiere(usuario, permisos::REPORTES_VER);
    const std::optional<Caja> caja = d_.caja_repo.obtener_por_id(caja_id);
    if (!caja) return std::nullopt;
    ResumenCierreCaja r;
    r.caja_id = caja_id;
    r.estado = to_string(caja->estado());
    r.fecha_apertura = caja->fecha_apertura();
    r.fecha_cierre = caja->fecha_cierre();
    r.saldo_inicial = caja->monto_inicial();
    for (const TotalComprobante& t : d_.venta_repo.totales_por_comprobante(caja_id)) {
        // Each voucher type is rounded before it is added, so total_ventas equals the sum of the
        // rows shown. Two totals of 10.004 give 10.00 each and 20.00 together, where rounding
        // their sum would give 20.01.
        const Dinero total = a_centavos(t.total);
        r.total_ventas = r.total_ventas + total;
        r.ventas_por_comprobante.emplace_back(to_string(t.tipo_comprobante), total);
    }
    for (const MovimientoCaja& m : caja->movimientos()) {
        if (m.tipo == TipoMovimientoCaja::INGRESO) r.total_ingresos = r.total_ingresos + m.monto;
        if (m.tipo == TipoMovimientoCaja::EGRESO) r.total_egresos = r.total_egresos + m.monto;
    }
    r.monto_esperado = caja->calcular_monto_esperado();
    // An open register has no final count yet, so the declared amount and the difference keep
    // their defaults.
    if (caja->estado() != EstadoCaja::ABIERTA) {
        r.monto_declarado = caja->monto_final_declarado();
        r.diferencia = caja->diferencia();
    }
    return r;
}

std::vector<RenglonLibroIva> ReporteService::libro_iva_ventas(const Usuario& usuario, Fecha desde,
                                                              Fecha hasta) {
    d_.autorizador.requiere(usuario, permisos::REPORTES_VER);
    if (vacio(desde, hasta)) return {};
    // Remembers each customer looked up, including an id that was not found, so many sales to one
    // customer cost a single query.
    std::map<int64_t, std::optional<Cliente>> clientes;
    std::vector<RenglonLibroIva> renglones;
    const std::vector<Venta> ventas = d_.venta_repo.listar_por_periodo(desde, hasta);
    // Invoice numbers are read once for the whole period and keyed by sale id, which avoids a
    // query per sale in the loop.
    const std::map<int64_t, int64_t> numeros_factura =
        d_.factura_repo.numeros_por_periodo(desde, hasta);
    for (const Venta& venta : ventas) {
        const NetoIva neto_iva = venta.calcular_neto_y_iva();
        // The row starts with the final-consumer name and no document, and keeps them when the
        // sale has no customer id or the id finds nobody. A sale without a date takes the default
        // instant.
        RenglonLibroIva r{.venta_id = *venta.id,
                          .fecha = venta.fecha.value_or(InstanteUtc{}),
                          .tipo_comprobante = venta.tipo_comprobante,
                          .numero = venta.numero,
                          .cliente_nombre = "Consumidor Final",
                          .cliente_documento = std::nullopt,
                          .neto = neto_iva.neto,
                          .iva = neto_iva.iva,
                          .total = venta.calcular_total()};
        if (venta.cliente_id) {
            auto it = clientes.find(*venta.cliente_id);
            if (it == clientes.end())
                it = clientes
                         .emplace(*venta.cliente_id,
                                  d_.cliente_repo.obtener_por_id(*venta.cliente_id))
                         .first;
            if (const auto& cliente = it->second) {
                r.cliente_nombre = cliente->razon_social;
                // The document appears only when there is a number: type "DNI" and number "123"
                // give "DNI 123".
                if (cliente->nro_doc)
                    r.cliente_documento = cliente->tipo_doc + " " + *cliente->nro_doc;
            }
        }
        // Follows the same rule as numeros_comprobante: without an invoice in the map, the row
        // keeps the sale's own number.
        if (venta.tipo_comprobante != TipoComprobante::TICKET)
            if (auto numero = numeros_factura.find(*venta.id); numero != numeros_factura.end())
                r.numero = numero->second;
        renglones.push_back(std::move(r));
    }
    return renglones;
}

// Checks the export permission on its own, without building a report, so a caller can ask before
// it starts to export.
void ReporteService::verificar_exportar(const Usuario& usuario) {
    d_.autorizador.requiere(usuario, permisos::REPORTES_EXPORTAR);
}

std::vector<Venta> ReporteService::ventas_caja_abierta(const Usuario& usuario) {
    d_.autorizador.requiere(usuario, permisos::REPORTES_VER);
    const std::optional<Caja> caja = d_.caja_repo.obtener_abierta();
    if (!caja || !caja->id()) return {};
    std::vector<Venta> ventas = d_.venta_repo.listar_por_caja(*caja->id());
    std::erase_if(ventas, [](const Venta& v) { return v.estado != EstadoVenta::CONFIRMADA; });
    // Newest first: by time, then by id for sales of the same instant.
    std::stable_sort(ventas.begin(), ventas.end(), [](const Venta& a, const Venta& b) {
        // An empty optional orders below any value, so in this descending order sales without a
        // date come last.
        if (a.fecha != b.fecha) return a.fecha > b.fecha;
        return a.id > b.id;
    });
    return ventas;
}

std::vector<VentaResumida> ReporteService::resumen_ventas_caja_abierta(const Usuario& usuario) {
    d_.autorizador.requiere(usuario, permisos::REPORTES_VER);
    const std::optional<Caja> caja = d_.caja_repo.obtener_abierta();
    if (!caja || !caja->id()) return {};
    // Neither state nor order is handled here, so resumir_por_caja has to supply both for this
    // list to match ventas_caja_abierta.
    return d_.venta_repo.resumir_por_caja(*caja->id());
}

// Makes one invoice query per sale that is not a ticket, so the cost grows with the list. Sales
// not yet stored have no id to serve as key and are left out. No permission is checked here.
std::map<int64_t, int64_t> ReporteService::numeros_comprobante(const std::vector<Venta>& ventas) {
    std::map<int64_t, int64_t> numeros;
    for (const Venta& venta : ventas) {
        if (!venta.id) continue;
        int64_t numero = venta.numero;
        if (venta.tipo_comprobante != TipoComprobante::TICKET)
            if (const auto factura = d_.factura_repo.obtener_por_venta_id(*venta.id))
                numero = factura->numero;
        numeros[*venta.id] = numero;
    }
    return numeros;
}

std::vector<std::pair<std::string, Dinero>> ReporteService::totales_por_medio_de_pago(
    const std::vector<Venta>& ventas, const std::vector<FormaPago>& formas_pago) {
    // The pointers refer to elements of formas_pago and are used only during this call.
    std::map<int64_t, const FormaPago*> por_id;
    for (const auto& forma : formas_pago)
        if (forma.id) por_id.emplace(*forma.id, &forma);

    std::vector<std::pair<std::string, Dinero>> totales;
    for (const auto& venta : ventas) {
        for (const auto& pago : venta.pagos) {
            const auto forma = por_id.find(pago.forma_pago_id);
            if (forma == por_id.end()) continue;
            const std::string& tipo = forma->second->tipo;
            // A linear search in a vector keeps the order in which types were first met, which a
            // map would lose. Methods that share a type fall together: payments of 100 and 50
            // through two such methods give one entry of 150.
            auto total = std::find_if(totales.begin(), totales.end(),
                                      [&](const auto& entrada) { return entrada.first == tipo; });
            if (total == totales.end())
                totales.emplace_back(tipo, pago.monto);
            else
                total->second = total->second + pago.monto;
        }
    }
    return totales;
}

}  // namespace varnel
