/*
 * Checks the printed fiscal voucher row by row, and its QR code by reading the raster back with a
 * barcode reader. Each document starts from documento_fiscal_prueba and changes only what its case
 * needs; the expected tables are joined from the blocks that the cases share. The fixture prints a
 * document and decodes the last job left in the file printer. An invalid document or a printer
 * that breaks midway must not throw: both are recognised by an error line in the log and by the
 * state of the queue. The final test covers the line wrapping on its own.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "escpos_prueba.h"
#include "infrastructure/arca/representacion_fiscal.h"
#include "infrastructure/hardware/null_impresora.h"
#include "infrastructure/security/base64.h"
#include "lector_qr.h"
#include "support/documento_fiscal_prueba.h"
#include "support/log_capturado.h"

namespace varnel {
namespace {

using Tabla = std::vector<std::string>;
using pruebas::documento_fiscal_prueba;

// Both failure tests look for this text at the start of the first log line, after the level.
const char* const FALLO = "No se pudo imprimir el comprobante fiscal histórico";

// A production Factura A to a registered receiver: two lines of the same product, 10.5 % listed
// before 21 % in the request, sold at 23:30 local time of the day before the voucher's date.
DocumentoFiscal factura_a() {
    DocumentoFiscal d = documento_fiscal_prueba();
    d.ambiente = "produccion";
    InstantaneaFiscal& i = d.instantanea;
    i.receptor = {"Juan Pérez SRL", "Calle 1 234", "responsable_inscripto", "CUIT", "20-11111111-2"};
    // Three hours behind UTC this is 23:30 on 4 March, while the voucher is dated 5 March.
    // Printing that hour beside the voucher's date would be misleading, so the expected ticket
    // shows the date alone.
    i.fecha_venta = "2026-03-05T02:30:00";
    // Without a cashier the ticket has no "Cajero/a" row at all.
    i.cajero_nombre = "";
    i.pagos = {{"Tarjeta", "1431.00"}};
    // Quantity 1 and no discount make each line's total equal to its price.
    const auto item = [](std::optional<int64_t> id, const char* desc, const char* precio, const char* tasa) {
        return ItemInstantaneaFiscal{.producto_id = id, .descripcion = desc, .cantidad = "1.000",
                                     .precio_unitario = precio, .descuento_pct = "0", .tasa_iva = tasa,
                                     .total = precio};
    };
    // The totals add up to 605 + 221 + 605 = 1431, the document's total. The two lines of product
    // 1 are not adjacent, yet they print as one line of 2.000 for 1.210,00 in the place of the
    // first.
    i.items = {item(1, "Yerba", "605.00", "21"), item(2, "Pan", "221.00", "10.5"), item(1, "Yerba", "605.00", "21")};
    d.solicitud.FeCabReq.CbteTipo = 1;
    FECAEDetRequest& det = d.solicitud.FeDetReq[0];
    det.DocTipo = 80;
    // The ticket shows the number without hyphens, as it is here, not as the snapshot writes it.
    det.DocNro = 20111111112;
    det.CondicionIVAReceptorId = 1;
    det.ImpTotal = Decimal("1431.00");
    det.ImpNeto = Decimal("1200.00");
    det.ImpIVA = Decimal("231.00");
    // 200.00 at 10.5 % gives 21.00 and 1000.00 at 21 % gives 210.00. Together they make ImpIVA,
    // 231.00, and with the net of 1200.00 the total of 1431.00.
    det.Iva = {AlicIva{4, Decimal("200.00"), Decimal("21.00")}, AlicIva{5, Decimal("1000.00"), Decimal("210.00")}};
    return d;
}

// A Factura C in dollars with a general discount, a non-taxed part and a payment without name.
DocumentoFiscal factura_c_dolares() {
    DocumentoFiscal d = documento_fiscal_prueba();
    d.ambiente = "produccion";
    // The discount is already inside the total, so it prints as information and the total remains
    // 1.210,00.
    d.instantanea.descuento = "50.00";
    // A payment without a name prints as "Pago".
    d.instantanea.pagos = {{"", "1210.00"}};
    d.instantanea.emisor["condicion_iva"] = std::string("monotributista");
    d.solicitud.FeCabReq.CbteTipo = 11;
    FECAEDetRequest& det = d.solicitud.FeDetReq[0];
    det.MonId = "DOL";
    det.MonCotiz = Decimal("1050.25");
    // With no IVA entries the ticket leaves out the net row too, and shows just the non-taxed
    // 10.00. The amounts still add up: 1200.00 + 10.00 + 0.00 = 1210.00.
    det.Iva.clear();
    det.ImpNeto = Decimal("1200.00");
    det.ImpTotConc = Decimal("10.00");
    det.ImpIVA = Decimal("0.00");
    return d;
}

// Tabs and non-breaking spaces in every text the snapshot brings.
DocumentoFiscal con_caracteres_invisibles() {
    // These characters are removed, not replaced by a space: this description prints as
    // "YerbaMateSuave" and the cashier as "AnaGómez".
    DocumentoFiscal d = documento_fiscal_prueba();
    d.instantanea.items[0].descripcion = "Yerba\tMate\u00A0Suave";
    d.instantanea.receptor.razon_social = "Consumidor\u00A0Final\t";
    d.instantanea.cajero_nombre = "Ana\tGómez";
    d.instantanea.pagos[0].nombre = "\u00A0Efectivo\u200B";
    return d;
}

// The opening rows common to every case. The issuer's tax condition comes right after them and is
// left out because it changes with the document.
const Tabla CABECERA = {
    "[página CP850]",
    "CN  Almacén Sur SA",
    "C   El Sur",
    "C   Av. Siempreviva 742",
    "C   CUIT: 20-12345678-9",
    "C   IIBB: 901-123456-7",
    "C   Inicio de actividades: 2020-01-01",
};

// Joins the blocks in the order given, so an expected ticket reads from top to bottom.
Tabla unir(std::initializer_list<Tabla> partes) {
    Tabla r;
    for (const Tabla& p : partes) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// The empty line of the configured footer does not print. Its second sentence wraps after "de",
// which ends exactly at column 32.
const Tabla PIE = {
    "I   --------------------------------",
    "C   Gracias por su compra",
    "C   Vuelva pronto a nuestro local de",
    "C   siempre",
    "[corte]",
};

// The QR is 308 dots square, with a white border of 16. Centred on 384 dots it starts at 38, so
// its first black dot is at 54, the margin shown. The raster ends at 38 + 308 = 346, rounded up to
// whole bytes: 352.
const Tabla CAE = {
    "I   CAE: 71234567890123",
    "I   Vto CAE: 15/03/2026",
    "[imagen 352x308 margen 54]",
};

const std::string REGLA = "I   --------------------------------";

class DocumentoFiscalImpresionTest : public EscposPrueba {
protected:
    // The footer has an empty line and a sentence longer than the paper, so every case also
    // exercises both. The heading prints after the issuer's tax condition.
    DocumentoFiscalImpresionTest() {
        config->ticket->pie = "Gracias por su compra\n\nVuelva pronto a nuestro local de siempre";
        config->ticket->encabezado = "Lunes a sábado";
    }

    pruebas::Impreso imprimir(const DocumentoFiscal& d) {
        impresora.imprimir_documento_fiscal(d);
        return ultimo();
    }

    // The QR codes zbar reads from the printed raster images.
    static std::vector<std::string> qr_impresos(const pruebas::Impreso& impreso) {
        std::vector<std::string> textos;
        // Other rows are skipped, so a ticket without a readable code gives an empty list and the
        // comparison fails.
        for (const pruebas::Renglon& r : impreso.renglones) {
            if (r.tipo != pruebas::TipoRenglon::IMAGEN) continue;
            for (std::string& t : pruebas::leer_qr(r)) textos.push_back(std::move(t));
        }
        return textos;
    }
};

TEST_F(DocumentoFiscalImpresionTest, DisposicionPorCaso) {
    struct Caso {
        const char* nombre;
        DocumentoFiscal documento;
        Tabla esperada;
    };
    // Outside production the ticket carries a warning, which is 33 characters long and so wraps on
    // 32 columns. The tax rows follow the rate upwards, and an amount in another currency carries
    // its code before the sign.
    const std::vector<Caso> casos = {
        {"homologacion, factura B del dia con hora", documento_fiscal_prueba(),
         unir({CABECERA,
               {"C   IVA RESPONSABLE INSCRIPTO", "C   Lunes a sábado", REGLA,
                "CN  HOMOLOGACIÓN - SIN VALIDEZ", "CN  FISCAL", "CN  FACTURA B", "CN  Código 006", REGLA,
                "I   P.V. 00002-00000123", "I   Fecha 05/03/2026  Hora 14:07:09", "I   Cajero/a: Ana Gómez",
                REGLA, "I   Consumidor Final", "I   CONSUMIDOR FINAL", REGLA,
                "I   1.000x Yerba          $ 1.210,00", REGLA, "I   Neto                  $ 1.000,00",
                "I   IVA 21%                 $ 210,00", "C   TOTAL", "CN2 $ 1.210,00", REGLA,
                "I   Efectivo              $ 1.210,00", REGLA},
               CAE, PIE})},
        {"produccion, factura A con dos alicuotas, venta de otro dia local", factura_a(),
         unir({CABECERA,
               {"C   IVA RESPONSABLE INSCRIPTO", "C   Lunes a sábado", REGLA, "CN  FACTURA A", "CN  Código 001",
                REGLA, "I   P.V. 00002-00000123", "I   Fecha 05/03/2026", REGLA, "I   Juan Pérez SRL",
                "I   Calle 1 234", "I   CUIT: 20111111112", "I   IVA RESPONSABLE INSCRIPTO", REGLA,
                "I   2.000x Yerba          $ 1.210,00", "I   1.000x Pan              $ 221,00", REGLA,
                "I   Neto                  $ 1.200,00", "I   IVA 10.5%                $ 21,00",
                "I   IVA 21%                 $ 210,00", "C   TOTAL", "CN2 $ 1.431,00", REGLA,
                "I   Tarjeta               $ 1.431,00", REGLA},
               CAE, PIE})},
        {"factura C en dolares: sin filas de IVA", factura_c_dolares(),
         unir({CABECERA,
               {"C   MONOTRIBUTISTA", "C   Lunes a sábado", REGLA, "CN  FACTURA C", "CN  Código 011", REGLA,
                "I   P.V. 00002-00000123", "I   Fecha 05/03/2026  Hora 14:07:09", "I   Cajero/a: Ana Gómez",
                REGLA, "I   Consumidor Final", "I   CONSUMIDOR FINAL", REGLA,
                "I   1.000x Yerba      DOL $ 1.210,00", "I   Descuento incluido: DOL $ 50,00", REGLA,
                "I   No gravado           DOL $ 10,00", "C   TOTAL", "CN2 DOL $ 1.210,00", REGLA,
                "I   Pago              DOL $ 1.210,00", REGLA},
               CAE, PIE})},
        {"tabulaciones y espacios duros fuera", con_caracteres_invisibles(),
         unir({CABECERA,
               {"C   IVA RESPONSABLE INSCRIPTO", "C   Lunes a sábado", REGLA,
                "CN  HOMOLOGACIÓN - SIN VALIDEZ", "CN  FISCAL", "CN  FACTURA B", "CN  Código 006", REGLA,
                "I   P.V. 00002-00000123", "I   Fecha 05/03/2026  Hora 14:07:09", "I   Cajero/a: AnaGómez",
                REGLA, "I   ConsumidorFinal", "I   CONSUMIDOR FINAL", REGLA,
                "I   1.000x YerbaMateSuave $ 1.210,00", REGLA, "I   Neto                  $ 1.000,00",
                "I   IVA 21%                 $ 210,00", "C   TOTAL", "CN2 $ 1.210,00", REGLA,
                "I   Efectivo              $ 1.210,00", REGLA},
               CAE, PIE})},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const pruebas::Impreso impreso = imprimir(c.documento);
        EXPECT_EQ(impreso.tabla(), c.esperada);
        // Comparing with a list of one also proves that the QR is printed once.
        EXPECT_EQ(qr_impresos(impreso), Tabla{datos_representacion(c.documento).qr});
    }
}

TEST_F(DocumentoFiscalImpresionTest, PapelDe42Columnas) {
    config->ticket->ancho_caracteres = 42;
    // An empty footer adds no rows, so the cut follows the QR directly.
    config->ticket->pie = "";
    const std::string regla = "I   " + std::string(42, '-');
    const pruebas::Impreso impreso = imprimir(documento_fiscal_prueba());
    // With ten more columns the warning fits on one line and the amounts move right. The QR keeps
    // its size: on 42 x 12 = 504 dots it starts at 98, which with its border of 16 gives the
    // margin of 114.
    EXPECT_EQ(impreso.tabla(),
              unir({CABECERA,
                    {"C   IVA RESPONSABLE INSCRIPTO", "C   Lunes a sábado", regla,
                     "CN  HOMOLOGACIÓN - SIN VALIDEZ FISCAL", "CN  FACTURA B", "CN  Código 006", regla,
                     "I   P.V. 00002-00000123", "I   Fecha 05/03/2026  Hora 14:07:09", "I   Cajero/a: Ana Gómez",
                     regla, "I   Consumidor Final", "I   CONSUMIDOR FINAL", regla,
                     "I   1.000x Yerba                    $ 1.210,00", regla,
                     "I   Neto                            $ 1.000,00",
                     "I   IVA 21%                           $ 210,00", "C   TOTAL", "CN2 $ 1.210,00", regla,
                     "I   Efectivo                        $ 1.210,00", regla, "I   CAE: 71234567890123",
                     "I   Vto CAE: 15/03/2026", "[imagen 408x308 margen 114]", "[corte]"}}));
    EXPECT_EQ(qr_impresos(impreso), Tabla{datos_representacion(documento_fiscal_prueba()).qr});
}

// The raster that the voucher prints, read by zbar, gives the address; its "p" value, percent-
// and base64-decoded, gives the payload with the decimals' own digits.
TEST_F(DocumentoFiscalImpresionTest, QrDeExtremoAExtremo) {
    const pruebas::Impreso impreso = imprimir(documento_fiscal_prueba());
    // Modules of 4 dots: the first row of the top-left finder pattern is 7 modules of black.
    for (const pruebas::Renglon& r : impreso.renglones) {
        if (r.tipo != pruebas::TipoRenglon::IMAGEN) continue;
        // The white border is 4 modules of 4 dots, so row 16 is the first one with black in it.
        const std::string& fila = r.puntos[16];
        const std::size_t inicio = fila.find('#');
        // 7 modules of 4 dots make 28. A different width would mean the raster had been scaled.
        EXPECT_EQ(fila.find('.', inicio) - inicio, 28U);
    }
    const std::vector<std::string> leidos = qr_impresos(impreso);
    ASSERT_EQ(leidos.size(), 1U);
    const std::string prefijo = "https://www.arca.gob.ar/fe/qr/?p=";
    ASSERT_EQ(leidos[0].substr(0, prefijo.size()), prefijo);
    std::string p = leidos[0].substr(prefijo.size());
    std::string base;
    // Percent-decoding comes first, because base64 characters such as "=" may be escaped in an
    // address. Each "%" takes the two hexadecimal digits after it, and the index jumps over them.
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%') {
            base.push_back(static_cast<char>(std::stoi(p.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            base.push_back(p[i]);
        }
    }
    EXPECT_EQ(de_base64(base),
              R"({"ver":1,"fecha":"2026-03-05","cuit":20123456789,"ptoVta":2,"tipoCmp":6,"nroCmp":123,)"
              R"("importe":1210.00,"moneda":"PES","ctz":1,"tipoDocRec":99,"nroDocRec":0,"tipoCodAut":"E",)"
              R"("codAut":71234567890123})");
}

TEST_F(DocumentoFiscalImpresionTest, DocumentoInvalidoNoImprimeNada) {
    // Each change breaks one rule of an otherwise valid document: a CAE one digit short, and an
    // item of 1209.99 under a total of 1210.00.
    const std::vector<std::pair<const char*, std::function<void(DocumentoFiscal&)>>> cambios = {
        {"CAE de 13 digitos", [](DocumentoFiscal& d) { d.autorizacion.cae = "7123456789012"; }},
        {"items que no dan el total", [](DocumentoFiscal& d) { d.instantanea.items[0].total = "1209.99"; }},
    };
    for (const auto& [nombre, cambio] : cambios) {
        SCOPED_TRACE(nombre);
        pruebas::LogCapturado log;
        DocumentoFiscal d = documento_fiscal_prueba();
        cambio(d);
        impresora.imprimir_documento_fiscal(d);
        // The check happens before the printer is opened, so there is not even an empty job.
        EXPECT_EQ(cola.cantidad_trabajos(), 0U);
        ASSERT_FALSE(log.lineas().empty());
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // line.
        EXPECT_EQ(log.lineas()[0].rfind(std::string("error ") + FALLO, 0), 0U) << log.lineas()[0];
    }
}

TEST_F(DocumentoFiscalImpresionTest, FallaAMitadSeRegistraYCierraElTrabajo) {
    pruebas::LogCapturado log;
    // The queue takes 200 bytes and then fails, which leaves the voucher unfinished.
    cola.fallar_tras_bytes(200);
    impresora.imprimir_documento_fiscal(documento_fiscal_prueba());
    ASSERT_EQ(cola.cantidad_trabajos(), 1U);
    // The job must be closed in spite of the error; otherwise it would stay open in the queue.
    EXPECT_TRUE(cola.trabajos()[0].cerrado);
    EXPECT_EQ(cola.bytes_trabajo(0).size(), 200U);
    ASSERT_FALSE(log.lineas().empty());
    EXPECT_EQ(log.lineas()[0].rfind(std::string("error ") + FALLO, 0), 0U) << log.lineas()[0];
}

TEST_F(DocumentoFiscalImpresionTest, SoloLaImpresoraEscposOfreceElComprobanteFiscal) {
    IImpresora& escpos = impresora;
    // The capability is the same object seen through another interface, not a copy. A printer
    // without it answers null, which callers must check before printing a voucher.
    EXPECT_EQ(escpos.capacidad<IImpresionDocumentoFiscal>(),
              static_cast<IImpresionDocumentoFiscal*>(&impresora));
    NullImpresora nula;
    EXPECT_EQ(static_cast<IImpresora&>(nula).capacidad<IImpresionDocumentoFiscal>(), nullptr);
}

TEST(LineasTextoTest, EnvuelveEnBlancosOTrasGuionYCortaPalabrasLargas) {
    // A break uses up the blank but keeps the hyphen: "auto-servicio" gives "auto-" and
    // "servicio". A word longer than the width starts on the current line, so "ab " leaves room
    // for 7 of its letters in 10 columns. A double space inside a line is kept, text made only of
    // blanks gives no lines, and a newline is dropped without breaking.
    const struct {
        const char* texto;
        int ancho;
        Tabla esperadas;
    } casos[] = {
        {"HOMOLOGACIÓN - SIN VALIDEZ FISCAL", 32, {"HOMOLOGACIÓN - SIN VALIDEZ", "FISCAL"}},
        {"Fecha 05/03/2026  Hora 14:07:09", 32, {"Fecha 05/03/2026  Hora 14:07:09"}},
        {"auto-servicio rapido", 10, {"auto-", "servicio", "rapido"}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10, {"ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ"}},
        {"ab ABCDEFGHIJKL", 10, {"ab ABCDEFG", "HIJKL"}},
        {"  \t\u00A0 ", 10, {}},
        {"", 10, {}},
        {"uno\ndos", 10, {"unodos"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(_lineas_texto(c.texto, c.ancho), c.esperadas);
    }
}

}  // namespace
}  // namespace varnel
