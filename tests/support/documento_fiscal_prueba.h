/*
 * Builds one invoice whose amounts, date and number agree across its three parts: the snapshot of
 * the sale, the authorisation request and the authorisation itself. Each call returns a fresh
 * value, so a test may alter its own copy, but a figure changed in one part has to be changed in
 * the others too.
 */
#pragma once

#include <string>

#include "domain/arca/documento_fiscal.h"

namespace varnel::pruebas {

// A valid authorised Factura B of point of sale 2, number 123, dated 2026-03-05: one line of
// yerba (1210.00 at 21 %), base 1000.00 and VAT 210.00, paid in cash, in the testing
// environment. The sale was made at 2026-03-05 17:07:09 UTC (14:07:09 in Buenos Aires).
inline DocumentoFiscal documento_fiscal_prueba() {
    DocumentoFiscal d;
    EmpresaConfig empresa;
    empresa.razon_social = "Almacén Sur SA";
    empresa.nombre_fantasia = "El Sur";
    empresa.domicilio = "Av. Siempreviva 742";
    empresa.ingresos_brutos = "901-123456-7";
    empresa.inicio_actividades = "2020-01-01";
    // This assignment replaces the whole emisor, so the cuit entry has to be added after it.
    d.instantanea.emisor = datos_emisor(empresa);
    d.instantanea.emisor["cuit"] = std::string("20123456789");
    d.instantanea.receptor = {"Consumidor Final", std::nullopt, "consumidor_final", "DNI", std::nullopt};
    d.instantanea.venta_id = 7;
    d.instantanea.usuario_id = 1;
    d.instantanea.fecha_venta = "2026-03-05T17:07:09";
    d.instantanea.cajero_nombre = "Ana Gómez";
    d.instantanea.pagos = {{"Efectivo", "1210.00"}};
    d.instantanea.condicion_venta = "contado";
    d.instantanea.descuento = "0.00";
    d.instantanea.items = {{.producto_id = 1,
                            .descripcion = "Yerba",
                            .cantidad = "1.000",
                            .precio_unitario = "1210.00",
                            .descuento_pct = "0",
                            .tasa_iva = "21",
                            .total = "1210.00",
                            .codigo = "Y-1",
                            .neto = "1000.00",
                            .iva = "210.00"}};

    FECAEDetRequest det;
    det.DocTipo = 99;
    det.DocNro = 0;
    // A range of one voucher: both ends are 123, the number repeated in autorizacion below, and
    // CantReg is 1 to match.
    det.CbteDesde = det.CbteHasta = 123;
    det.CbteFch = "20260305";
    // The parts have to add up: 1000.00 net plus 210.00 VAT gives 1210.00, with the three other
    // amounts at zero. The Iva entry repeats the same base and tax.
    det.ImpTotal = Decimal("1210.00");
    det.ImpTotConc = det.ImpOpEx = det.ImpTrib = Decimal("0.00");
    det.ImpNeto = Decimal("1000.00");
    det.ImpIVA = Decimal("210.00");
    det.MonCotiz = Decimal(1);
    det.CondicionIVAReceptorId = 5;
    det.Iva = {AlicIva{5, Decimal("1000.00"), Decimal("210.00")}};
    d.solicitud.FeCabReq = CabeceraCae{.CantReg = 1, .PtoVta = 2, .CbteTipo = 6};
    d.solicitud.FeDetReq = {det};

    d.autorizacion = {"71234567890123", "2026-03-15", 123};
    d.ambiente = "homologacion";
    return d;
}

}  // namespace varnel::pruebas
