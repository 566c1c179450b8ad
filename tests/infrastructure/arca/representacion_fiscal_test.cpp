#include "infrastructure/arca/representacion_fiscal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/arca/nota_fiscal.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/security/base64.h"
#include "support/documento_fiscal_prueba.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using Lineas = std::vector<std::string>;
using pruebas::documento_fiscal_prueba;

const char* const INCONSISTENTE = "La instantánea fiscal está incompleta o es inconsistente";

// The invoice's lines from "Receptor" on, without the testing banner and the issuer.
const Lineas CUERPO_FACTURA = {
    "FACTURA B",
    "Código 006 · 00002-00000123",
    "Fecha: 2026-03-05",
    "Receptor: Consumidor Final",
    "CONSUMIDOR FINAL",
    "Documento 99: 0",
    "Condición: contado",
    "Yerba",
    "1.000 x 1210.00 = 1210.00",
    "Neto: 1000.00",
    "IVA 21%: 210.00",
    "TOTAL PES: 1210.00",
    "CAE: 71234567890123",
    "Vencimiento CAE: 2026-03-15",
};

const Lineas EMISOR = {
    "Almacén Sur SA", "El Sur", "CUIT: 20123456789", "Av. Siempreviva 742", "RESPONSABLE INSCRIPTO",
    "IIBB: 901-123456-7", "Inicio actividades: 2020-01-01",
};

Lineas unir(std::initializer_list<Lineas> partes) {
    Lineas r;
    for (const Lineas& p : partes) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// The document of a credit note of 100.00 on the fixture's invoice.
DocumentoFiscal nota_credito() {
    DocumentoFiscal d = documento_fiscal_prueba();
    d.instantanea = instantanea_de_nota(d.instantanea, "Devolución", Decimal("100.00"), 3, "F-1");
    d.solicitud = construir_nota(d.solicitud, "credito", Decimal("100.00"),
                                 std::chrono::year_month_day{std::chrono::year(2026), std::chrono::March,
                                                             std::chrono::day(6)},
                                 "20123456789");
    d.solicitud.FeDetReq[0].CbteDesde = d.solicitud.FeDetReq[0].CbteHasta = 9;
    d.autorizacion.numero = 9;
    d.ambiente = "produccion";
    return d;
}

TEST(RepresentacionFiscalTest, LineasDeCadaDocumento) {
    struct Caso {
        const char* nombre;
        std::function<void(DocumentoFiscal&)> cambiar;
        Lineas esperadas;
    };
    const std::vector<Caso> casos = {
        {"homologacion con banner", [](DocumentoFiscal&) {},
         unir({{"HOMOLOGACIÓN — SIN VALIDEZ FISCAL"}, EMISOR, CUERPO_FACTURA})},
        {"produccion sin banner", [](DocumentoFiscal& d) { d.ambiente = "produccion"; },
         unir({EMISOR, CUERPO_FACTURA})},
        {"lineas vacias fuera, las rotuladas quedan",
         [](DocumentoFiscal& d) {
             d.ambiente = "produccion";
             d.instantanea.emisor.erase("nombre_fantasia");
             d.instantanea.emisor["domicilio"] = std::string("\t");
             d.instantanea.emisor["ingresos_brutos"] = std::string("");
             d.instantanea.emisor.erase("inicio_actividades");
             d.instantanea.emisor["razon_social"] = std::string("Almacén\tSur\nSA\u00A0");
         },
         unir({{"AlmacénSurSA", "CUIT: 20123456789", "RESPONSABLE INSCRIPTO", "IIBB: ", "Inicio actividades: "},
               CUERPO_FACTURA})},
        {"receptor identificado, descuentos y otros importes",
         [](DocumentoFiscal& d) {
             d.ambiente = "produccion";
             d.instantanea.receptor = {"Juan Pérez", "Calle 1", "responsable_inscripto", "CUIT", "20-1"};
             d.instantanea.condicion_venta = "cuenta_corriente";
             d.instantanea.descuento = "10.00";
             d.instantanea.items[0].descuento_pct = "5.00";
             d.instantanea.items[0].total = "1205.00";
             d.instantanea.items.push_back({.descripcion = "Bolsa", .cantidad = "1", .precio_unitario = "5", .total = "5"});
             auto& det = d.solicitud.FeDetReq[0];
             det.DocTipo = 80;
             det.DocNro = 20111111112;
             det.ImpTotConc = Decimal("5.00");
             det.ImpTrib = std::nullopt;
             det.Iva.push_back(AlicIva{7, Decimal("0"), Decimal("0")});
         },
         unir({EMISOR,
               {"FACTURA B", "Código 006 · 00002-00000123", "Fecha: 2026-03-05", "Receptor: Juan Pérez", "Calle 1",
                "RESPONSABLE INSCRIPTO", "Documento 80: 20111111112", "Condición: cuenta corriente", "Yerba",
                "1.000 x 1210.00 = 1205.00", "Descuento ítem: 5.00%", "Bolsa", "1 x 5 = 5",
                "Descuento general aplicado: 10.00", "Neto: 1000.00", "IVA 21%: 210.00", "IVA 7%: 0",
                "No gravado: 5.00", "TOTAL PES: 1210.00", "CAE: 71234567890123", "Vencimiento CAE: 2026-03-15"}})},
        {"nota de credito", [](DocumentoFiscal& d) { d = nota_credito(); },
         unir({EMISOR,
               {"NOTA DE CRÉDITO B", "Código 008 · 00002-00000009", "Fecha: 2026-03-06",
                "Receptor: Consumidor Final", "CONSUMIDOR FINAL", "Documento 99: 0",
                "Condición: Ajuste fiscal monetario", "Devolución", "1 x 100.00 = 100.00",
                "Asociado: tipo 6 00002-00000123", "Neto: 82.64", "IVA 21%: 17.36", "TOTAL PES: 100.00",
                "CAE: 71234567890123", "Vencimiento CAE: 2026-03-15"}})},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        DocumentoFiscal d = documento_fiscal_prueba();
        c.cambiar(d);
        const DatosRepresentacion datos = datos_representacion(d);
        EXPECT_EQ(datos.lineas, c.esperadas);
    }
    EXPECT_EQ(datos_representacion(nota_credito()).titulo, "NOTA DE CRÉDITO B");
    EXPECT_EQ(datos_representacion(documento_fiscal_prueba()).titulo, "FACTURA B");
}

TEST(RepresentacionFiscalTest, CadaComprobacionRechazaPorTurno) {
    using Cambio = std::function<void(DocumentoFiscal&)>;
    const auto det = [](DocumentoFiscal& d) -> FECAEDetRequest& { return d.solicitud.FeDetReq[0]; };
    const std::vector<std::pair<const char*, Cambio>> cambios = {
        {"sin detalle", [](DocumentoFiscal& d) { d.solicitud.FeDetReq.clear(); }},
        {"sin CAE", [](DocumentoFiscal& d) { d.autorizacion.cae = ""; }},
        {"CAE de 13 digitos", [](DocumentoFiscal& d) { d.autorizacion.cae = "7123456789012"; }},
        {"CAE con letra", [](DocumentoFiscal& d) { d.autorizacion.cae = "7123456789012A"; }},
        {"CUIT con guiones", [](DocumentoFiscal& d) { d.instantanea.emisor["cuit"] = std::string("20-12345678-9"); }},
        {"sin CUIT", [](DocumentoFiscal& d) { d.instantanea.emisor.erase("cuit"); }},
        {"sin razon social", [](DocumentoFiscal& d) { d.instantanea.emisor["razon_social"] = std::string(""); }},
        {"sin items", [](DocumentoFiscal& d) { d.instantanea.items.clear(); }},
        {"numero autorizado distinto", [](DocumentoFiscal& d) { d.autorizacion.numero = 124; }},
        {"sin numero autorizado", [](DocumentoFiscal& d) { d.autorizacion.numero.reset(); }},
        {"total negativo",
         [&](DocumentoFiscal& d) {
             det(d).ImpTotal = Decimal("-1.00");
             d.instantanea.items[0].total = "-1.00";
         }},
        {"items un centavo por debajo", [](DocumentoFiscal& d) { d.instantanea.items[0].total = "1209.99"; }},
        {"total de item que no es numero", [](DocumentoFiscal& d) { d.instantanea.items[0].total = "mil"; }},
        {"cotizacion cero", [&](DocumentoFiscal& d) { det(d).MonCotiz = Decimal(0); }},
        {"fecha con guiones", [&](DocumentoFiscal& d) { det(d).CbteFch = "2026-03-05"; }},
        {"fecha inexistente", [&](DocumentoFiscal& d) { det(d).CbteFch = "20260230"; }},
        {"vencimiento compacto", [](DocumentoFiscal& d) { d.autorizacion.vencimiento = "20260315"; }},
        {"vencimiento inexistente", [](DocumentoFiscal& d) { d.autorizacion.vencimiento = "2026-13-01"; }},
        {"tipo fuera de la tabla", [](DocumentoFiscal& d) { d.solicitud.FeCabReq.CbteTipo = 51; }},
        {"descuento de item ilegible", [](DocumentoFiscal& d) { d.instantanea.items[0].descuento_pct = "x"; }},
        {"descuento general ilegible", [](DocumentoFiscal& d) { d.instantanea.descuento = "diez"; }},
    };
    ASSERT_NO_THROW(datos_representacion(documento_fiscal_prueba()));
    for (const auto& [nombre, cambio] : cambios) {
        SCOPED_TRACE(nombre);
        DocumentoFiscal d = documento_fiscal_prueba();
        cambio(d);
        EXPECT_EQ(test::mensaje_de<ComprobanteInvalidoError>([&] { datos_representacion(d); }), INCONSISTENTE);
        EXPECT_EQ(test::mensaje_de<ComprobanteInvalidoError>([&] { html_documento(d); }), INCONSISTENTE);
    }
}

std::string decodificar_porcentaje(const std::string& texto) {
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '%') {
            r.push_back(static_cast<char>(std::stoi(texto.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            r.push_back(texto[i]);
        }
    }
    return r;
}

TEST(RepresentacionFiscalTest, DireccionQrConElPayloadEscritoAMano) {
    struct Caso {
        const char* nombre;
        std::function<void(DocumentoFiscal&)> cambiar;
        std::string payload;
    };
    const std::vector<Caso> casos = {
        {"factura con sus decimales", [](DocumentoFiscal&) {},
         R"({"ver":1,"fecha":"2026-03-05","cuit":20123456789,"ptoVta":2,"tipoCmp":6,"nroCmp":123,)"
         R"("importe":1210.00,"moneda":"PES","ctz":1,"tipoDocRec":99,"nroDocRec":0,"tipoCodAut":"E",)"
         R"("codAut":71234567890123})"},
        {"otra moneda, cotizacion y receptor",
         [](DocumentoFiscal& d) {
             auto& det = d.solicitud.FeDetReq[0];
             det.MonId = "DOL";
             det.MonCotiz = Decimal("1015.500000");
             det.DocTipo = 80;
             det.DocNro = 30712345678;
             det.ImpTotal = Decimal("1210.0");
         },
         R"({"ver":1,"fecha":"2026-03-05","cuit":20123456789,"ptoVta":2,"tipoCmp":6,"nroCmp":123,)"
         R"("importe":1210.0,"moneda":"DOL","ctz":1015.500000,"tipoDocRec":80,"nroDocRec":30712345678,)"
         R"("tipoCodAut":"E","codAut":71234567890123})"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        DocumentoFiscal d = documento_fiscal_prueba();
        c.cambiar(d);
        EXPECT_EQ(payload_qr(d), c.payload);
        const std::string qr = datos_representacion(d).qr;
        const std::string prefijo = std::string(DIRECCION_QR_ARCA) + "?p=";
        ASSERT_EQ(qr.substr(0, prefijo.size()), prefijo);
        const std::string p = qr.substr(prefijo.size());
        EXPECT_EQ(p.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%"),
                  std::string::npos);
        EXPECT_EQ(de_base64(decodificar_porcentaje(p)), c.payload);
    }
    EXPECT_EQ(std::string(DIRECCION_QR_ARCA), "https://www.arca.gob.ar/fe/qr/");
}

TEST(RepresentacionFiscalTest, HtmlEscapadoConLaImagenDelQr) {
    DocumentoFiscal d = documento_fiscal_prueba();
    d.ambiente = "produccion";
    d.instantanea.receptor.razon_social = "<b>Pérez & \"Hijos\"</b>";
    const std::string html = html_documento(d);
    EXPECT_EQ(html.rfind("<html><body style=\"font-family: Arial; font-size: 10pt;\">", 0), 0U);
    EXPECT_NE(html.find("<p style=\"margin-top: 3px; margin-bottom: 3px;\">Almacén Sur SA</p>"), std::string::npos);
    EXPECT_NE(html.find("<p style=\"margin-top: 3px; margin-bottom: 3px;\">Receptor: &lt;b&gt;Pérez &amp; "
                        "&quot;Hijos&quot;&lt;/b&gt;</p>"),
              std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("<p><img src=\"fiscal:qr\" width=\"150\" height=\"150\"></p></body></html>"),
              std::string::npos);
    std::size_t parrafos = 0;
    for (std::size_t i = html.find("<p style"); i != std::string::npos; i = html.find("<p style", i + 1)) ++parrafos;
    EXPECT_EQ(parrafos, datos_representacion(d).lineas.size());
}

}  // namespace
}  // namespace varnel
