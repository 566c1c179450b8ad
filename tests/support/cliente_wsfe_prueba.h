#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "domain/entities/cliente.h"
#include "domain/entities/venta.h"
#include "infrastructure/arca/arca_wsaa_client.h"
#include "infrastructure/arca/arca_wsfev1_client.h"
#include "infrastructure/arca/registro_fiscal.h"

namespace varnel::pruebas {

// A stored Factura B sale of point of sale 2, number `id`: one yerba at 1210.00 with 21 % VAT,
// made on 2026-03-06 at 15:00 UTC.
inline Venta venta_factura_b(int64_t id) {
    using namespace std::chrono;
    Producto p;
    p.id = 1;
    p.nombre = "Yerba";
    Venta v;
    v.id = id;
    v.numero = id;
    v.punto_venta = 2;
    v.tipo_comprobante = TipoComprobante::FACTURA_B;
    v.items = {VentaDetalle{.producto = p,
                            .cantidad = Decimal("1.000"),
                            .precio_unitario = Dinero("1210.00"),
                            .alicuota_iva = Decimal("21")}};
    v.fecha = sys_days{2026y / March / 6} + 15h;
    return v;
}

inline Cliente consumidor_final() {
    Cliente c;
    c.razon_social = "Consumidor Final";
    c.tipo_doc = "DNI";
    c.condicion_iva = CondicionIva::CONSUMIDOR_FINAL;
    return c;
}

// The WSFEv1 client of "Almacén Sur SA", tax id "20-12345678-9", on `registro`, signing in with
// a WSAA client of the same section and surroundings.
inline std::shared_ptr<ArcaWsfeV1Client> cliente_wsfe_prueba(std::shared_ptr<const FacturacionConfig> facturacion,
                                                             EntornoArca entorno,
                                                             std::shared_ptr<RegistroFiscal> registro) {
    auto wsaa = std::make_shared<ArcaWsaaClient>(facturacion, std::move(entorno));
    return std::make_shared<ArcaWsfeV1Client>(facturacion, "20-12345678-9", wsaa, std::move(registro), [] {
        EmpresaConfig e;
        e.razon_social = "Almacén Sur SA";
        e.cuit = "20-12345678-9";
        return e;
    });
}

}  // namespace varnel::pruebas
