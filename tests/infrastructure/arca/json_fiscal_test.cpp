/*
 * Checks the conversion of fiscal requests and document snapshots to JSON and back. Each round
 * trip goes through dump and parse, so what is compared has passed through real text, and amounts
 * are written as text to keep their decimals. Damaged input, whether a key is gone, a type is
 * wrong or the version is another, ends in one exception type with one message.
 */
#include "infrastructure/arca/json_fiscal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/arca/nota_fiscal.h"
#include "domain/exceptions/errores.h"
#include "support/documento_fiscal_prueba.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using nlohmann::json;
using pruebas::documento_fiscal_prueba;

const char* const INCONSISTENTE = "La instantánea fiscal está incompleta o es inconsistente";

// Searches arrays and objects recursively for a number stored as floating point. The test is on
// the stored type, not the value: 1210.0 is found, while 1210 and "1210.00" pass.
bool tiene_numero_con_fraccion(const json& j) {
    if (j.is_number_float()) return true;
    if (j.is_structured()) {
        for (const json& x : j) {
            if (tiene_numero_con_fraccion(x)) return true;
        }
    }
    return false;
}

TEST(JsonFiscalTest, SolicitudConImportesEnTextoYCotizacionEntera) {
    const SolicitudCae factura = documento_fiscal_prueba().solicitud;
    const json j = solicitud_a_json(factura);
    const json& det = j["FeDetReq"]["FECAEDetRequest"][0];
    EXPECT_EQ(det["ImpTotal"], "1210.00");
    EXPECT_EQ(det["ImpTotConc"], "0.00");
    EXPECT_EQ(det["Iva"]["AlicIva"][0]["BaseImp"], "1000.00");
    // A whole rate is written as an integer, whereas the 1050.25 set on the note further down goes
    // out as text.
    EXPECT_EQ(det["MonCotiz"], 1);
    EXPECT_TRUE(det["MonCotiz"].is_number_integer());
    EXPECT_FALSE(det.contains("CbtesAsoc"));
    EXPECT_FALSE(tiene_numero_con_fraccion(j));
    EXPECT_EQ(solicitud_de_json(json::parse(j.dump())), factura);

    SolicitudCae nota = construir_nota(factura, "credito", Decimal("100"),
                                       std::chrono::year_month_day{std::chrono::year(2026), std::chrono::March,
                                                                   std::chrono::day(6)},
                                       "20123456789");
    nota.FeDetReq[0].MonCotiz = Decimal("1050.25");
    nota.FeDetReq[0].Tributos = {Tributo{99, "Percepción", Decimal("1.00"), Decimal("3.00"), Decimal("0.03")}};
    // The leading zeros survive only if the value stays text. The buyer's document number on the
    // next line does not fit in 32 bits, so it needs a 64-bit field throughout.
    nota.FeDetReq[0].Opcionales = {{"2101", "0000003100012345678901"}};
    nota.FeDetReq[0].Compradores = {{80, 20123456789, Decimal("100.00")}};
    const json jn = solicitud_a_json(nota);
    EXPECT_EQ(jn["FeDetReq"]["FECAEDetRequest"][0]["MonCotiz"], "1050.25");
    EXPECT_EQ(jn["FeDetReq"]["FECAEDetRequest"][0]["CbtesAsoc"]["CbteAsoc"][0]["Nro"], 123);
    EXPECT_EQ(solicitud_de_json(json::parse(jn.dump())), nota);
}

TEST(JsonFiscalTest, LeeNumerosYRechazaLoIncompleto) {
    json j = solicitud_a_json(documento_fiscal_prueba().solicitud);
    json& det = j["FeDetReq"]["FECAEDetRequest"][0];
    // Amounts may also arrive as JSON numbers, whole or fractional. They keep the digits they came
    // with: 1210 reads back as "1210", with no decimals added.
    det["ImpTotal"] = 1210;
    det["ImpNeto"] = json::parse("1000.5");
    const FECAEDetRequest leido = solicitud_de_json(j).FeDetReq[0];
    EXPECT_EQ(leido.ImpTotal.to_string(), "1210");
    EXPECT_EQ(leido.ImpNeto.to_string(), "1000.5");

    // Each change breaks one thing in a fresh valid copy, so the error can have no other cause.
    // The leniency shown above for amounts does not run the other way: a voucher number given as
    // "123" is refused.
    const std::vector<std::pair<const char*, std::function<void(json&)>>> cambios = {
        {"sin encabezado", [](json& s) { s.erase("FeCabReq"); }},
        {"sin detalles", [](json& s) { s["FeDetReq"]["FECAEDetRequest"] = json::array(); }},
        {"total que no es numero", [](json& s) { s["FeDetReq"]["FECAEDetRequest"][0]["ImpTotal"] = "mil"; }},
        {"numero como texto", [](json& s) { s["FeDetReq"]["FECAEDetRequest"][0]["CbteDesde"] = "123"; }},
        {"sin CbteFch", [](json& s) { s["FeDetReq"]["FECAEDetRequest"][0].erase("CbteFch"); }},
        {"grupo sin importe", [](json& s) { s["FeDetReq"]["FECAEDetRequest"][0]["Iva"]["AlicIva"][0].erase("Importe"); }},
    };
    for (const auto& [nombre, cambio] : cambios) {
        SCOPED_TRACE(nombre);
        json copia = solicitud_a_json(documento_fiscal_prueba().solicitud);
        cambio(copia);
        EXPECT_EQ(test::mensaje_de<ComprobanteInvalidoError>([&] { solicitud_de_json(copia); }), INCONSISTENTE);
    }
}

TEST(JsonFiscalTest, InstantaneaConCadaClave) {
    const InstantaneaFiscal factura = documento_fiscal_prueba().instantanea;
    const json j = instantanea_a_json(factura);
    EXPECT_EQ(j["version"], 1);
    EXPECT_EQ(j["emisor"]["cuit"], "20123456789");
    EXPECT_EQ(j["emisor"]["punto_venta_default"], 1);
    EXPECT_EQ(j["emisor"]["exigir_codigo_admin_eliminar_item"], false);
    // j is const, so operator[] requires the key to exist: a missing address is written as null,
    // not left out. The motivo key, by contrast, is absent from an invoice.
    EXPECT_TRUE(j["receptor"]["direccion"].is_null());
    EXPECT_EQ(j["fecha_venta"], "2026-03-05T17:07:09");
    EXPECT_EQ(j["pagos"], json::parse(R"([{"nombre":"Efectivo","monto":"1210.00"}])"));
    // Texts keep their scale, so "1.000" and "0" are not normalised. The line adds up as 1000.00
    // net plus 210.00 tax, 1210.00 in total.
    EXPECT_EQ(j["items"][0], json::parse(R"({"renglon":0,"detalle_id":null,"producto_id":1,"codigo":"Y-1",
        "descripcion":"Yerba","cantidad":"1.000","precio_unitario":"1210.00","descuento_pct":"0","tasa_iva":"21",
        "neto":"1000.00","iva":"210.00","total":"1210.00"})"));
    EXPECT_FALSE(j.contains("motivo"));
    EXPECT_FALSE(tiene_numero_con_fraccion(j));
    EXPECT_EQ(instantanea_de_json(json::parse(j.dump())), factura);

    const InstantaneaFiscal nota = instantanea_de_nota(factura, "Devolución", Decimal("100.00"), 3, "F-1");
    const json jn = instantanea_a_json(nota);
    // A note has a single line made from its reason and amount. The two ids stay as null, but the
    // code, discount and tax keys are omitted.
    EXPECT_EQ(jn["items"], json::parse(R"([{"renglon":0,"detalle_id":null,"producto_id":null,
        "descripcion":"Devolución","cantidad":"1","precio_unitario":"100.00","total":"100.00"}])"));
    EXPECT_EQ(jn["motivo"], "Devolución");
    EXPECT_EQ(jn["original_clave"], "F-1");
    EXPECT_EQ(jn["condicion_venta"], "Ajuste fiscal monetario");
    EXPECT_EQ(instantanea_de_json(json::parse(jn.dump())), nota);

    for (const char* clave : {"emisor", "receptor", "items", "version"}) {
        SCOPED_TRACE(clave);
        json copia = j;
        copia.erase(clave);
        EXPECT_EQ(test::mensaje_de<ComprobanteInvalidoError>([&] { instantanea_de_json(copia); }), INCONSISTENTE);
    }
    // A complete snapshot with an unknown version is refused as well, so raising the version
    // number means teaching the reader about it first.
    json otra_version = j;
    otra_version["version"] = 2;
    EXPECT_EQ(test::mensaje_de<ComprobanteInvalidoError>([&] { instantanea_de_json(otra_version); }), INCONSISTENTE);
    json total_ilegible = j;
    total_ilegible["items"][0]["total"] = json::array();
    EXPECT_EQ(test::mensaje_de<ComprobanteInvalidoError>([&] { instantanea_de_json(total_ilegible); }), INCONSISTENTE);
}

}  // namespace
}  // namespace varnel
