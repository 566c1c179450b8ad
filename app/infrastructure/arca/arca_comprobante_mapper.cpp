/*
 * Builds the authorisation request for one sale: receiver document, amounts, tax groups by rate,
 * date and header. The amounts come from the sale's own total and tax breakdown, and this code
 * only groups and copies them. Anything that has no code in the tables is refused with an
 * exception, except document types, which have a fallback.
 */
#include "infrastructure/arca/arca_comprobante_mapper.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "infrastructure/fecha/fecha.h"

namespace varnel {

namespace {

const Decimal CERO_DINERO = Decimal("0.00");

int codigo_comprobante(TipoComprobante tipo) {
    switch (tipo) {
        case TipoComprobante::FACTURA_A:
            return 1;
        case TipoComprobante::FACTURA_B:
            return 6;
        case TipoComprobante::FACTURA_C:
            return 11;
        default:
            throw std::invalid_argument("Tipo de comprobante no soportado para ARCA: " +
                                        to_string(tipo));
    }
}

// Changes ASCII letters alone, independent of the locale.
std::string mayusculas(std::string texto) {
    for (char& c : texto) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return texto;
}

int codigo_documento(const std::string& tipo_doc) {
    const std::string tipo = mayusculas(tipo_doc);
    if (tipo == "CUIT") return 80;
    if (tipo == "CUIL") return 86;
    // Any other document type, the empty one included, is sent as 96.
    return 96;
}

int64_t numero_documento(const std::string& nro_doc) {
    int64_t numero = 0;
    for (const char c : nro_doc) {
        // Separators are skipped: "20-12345678-6" gives 20123456786. Text without digits gives 0.
        if (c < '0' || c > '9') continue;
        // The limit leaves room for ten times the number plus a digit of 9, so the step below
        // cannot overflow.
        if (numero > (INT64_MAX - 9) / 10) {
            throw std::invalid_argument("El número de documento del cliente es demasiado largo");
        }
        numero = numero * 10 + (c - '0');
    }
    return numero;
}

int codigo_condicion(CondicionIva condicion) {
    switch (condicion) {
        case CondicionIva::RESPONSABLE_INSCRIPTO:
            return 1;
        case CondicionIva::EXENTO:
            return 4;
        case CondicionIva::MONOTRIBUTISTA:
            return 6;
        case CondicionIva::CONSUMIDOR_FINAL:
            return 5;
    }
    return 5;
}

int id_alicuota(const Decimal& tasa) {
    // Rates are compared as Decimal values, not by their spelling in the table.
    for (const auto& [id, texto] : ALICUOTAS_IVA) {
        if (Decimal(texto) == tasa) return id;
    }
    // desglose_impuestos has refused any other rate already.
    throw std::invalid_argument("Alícuota IVA sin código ARCA: " + tasa.to_string());
}

}  // namespace

SolicitudCae ArcaComprobanteMapper::a_solicitud_cae(const Venta& venta, const Cliente& cliente,
                                                    const IReloj& reloj) {
    // Done first, so an unsupported type is refused before any amount is worked out.
    const int cbte_tipo = codigo_comprobante(venta.tipo_comprobante);

    FECAEDetRequest det;
    det.Concepto = 1;
    if (!cliente.nro_doc || cliente.nro_doc->empty()) {
        det.DocTipo = 99;
        det.DocNro = 0;
    } else {
        det.DocTipo = codigo_documento(cliente.tipo_doc);
        det.DocNro = numero_documento(*cliente.nro_doc);
    }

    const Dinero total = venta.calcular_total();
    // Type C carries the whole total as net and no list of rates; the tax breakdown is not even
    // asked for.
    if (venta.tipo_comprobante == TipoComprobante::FACTURA_C) {
        det.ImpNeto = total.monto();
        det.ImpIVA = CERO_DINERO;
    } else {
        Dinero neto = Dinero::cero(total.moneda());
        Dinero iva = Dinero::cero(total.moneda());
        // Runs parallel to det.Iva: the rate at an index belongs to the group at the same index,
        // so both must grow together.
        std::vector<Decimal> tasas;
        for (const LineaDesgloseIva& linea : venta.desglose_impuestos()) {
            neto = neto + linea.neto;
            iva = iva + linea.iva;
            auto it = std::find(tasas.begin(), tasas.end(), linea.alicuota);
            if (it == tasas.end()) {
                tasas.push_back(linea.alicuota);
                det.Iva.push_back(AlicIva{id_alicuota(linea.alicuota), linea.neto.monto(),
                                          linea.iva.monto()});
            } else {
                // Adds to the group of the same rate: lines of 100.00 with 21.00 tax and 50.00
                // with 10.50 end as one entry of 150.00 and 31.50.
                AlicIva& grupo = det.Iva[static_cast<std::size_t>(it - tasas.begin())];
                grupo.BaseImp = (Dinero(grupo.BaseImp) + linea.neto).monto();
                grupo.Importe = (Dinero(grupo.Importe) + linea.iva).monto();
            }
        }
        det.ImpNeto = neto.monto();
        det.ImpIVA = iva.monto();
    }
    det.ImpTotal = total.monto();
    det.ImpTotConc = CERO_DINERO;
    det.ImpOpEx = CERO_DINERO;
    det.ImpTrib = CERO_DINERO;

    // The request holds a single voucher, so the range starts and ends at its number; CantReg
    // below is 1 for the same reason.
    det.CbteDesde = venta.numero;
    det.CbteHasta = venta.numero;
    // The day is taken after conversion to local time, since near midnight the UTC date may be
    // another one.
    const FechaHoraLocal local = a_local(venta.fecha ? *venta.fecha : reloj.ahora_utc());
    det.CbteFch = fecha_aaaammdd(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(local)});
    det.MonId = "PES";
    det.MonCotiz = Decimal(1);
    det.CondicionIVAReceptorId = codigo_condicion(cliente.condicion_iva);

    SolicitudCae solicitud;
    solicitud.FeCabReq = CabeceraCae{.CantReg = 1, .PtoVta = venta.punto_venta, .CbteTipo = cbte_tipo};
    solicitud.FeDetReq = {std::move(det)};
    return solicitud;
}

}  // namespace varnel
