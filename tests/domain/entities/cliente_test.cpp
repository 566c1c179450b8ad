/*
 * Checks which voucher types a customer may receive. The answer depends on whether the customer
 * has a non-blank document number and on whether it is the system's final consumer, which is
 * recognised by a flag or by a legacy code. Every sample customer is tried against the full list
 * of types, so both permissions and refusals are verified.
 */
#include "domain/entities/cliente.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

using enum TipoComprobante;

TEST(Cliente, QueComprobantesPuedeRecibir) {
    Cliente sin_documento{.razon_social = "Eventual (No fiscal)"};
    // A number made only of spaces counts as no document, so this customer is limited to TICKET.
    Cliente documento_en_blanco{.razon_social = "Blanco", .nro_doc = "  "};
    Cliente con_dni{.razon_social = "Ana", .nro_doc = "30111222"};
    Cliente con_cuit{.razon_social = "Sur SA",
                     .condicion_iva = CondicionIva::RESPONSABLE_INSCRIPTO,
                     .tipo_doc = "CUIT",
                     .nro_doc = "30712345671"};
    // The system's final consumer may get FACTURA_B and FACTURA_C without a document, and adding
    // one does not widen that set: this rule wins over the document rule.
    Cliente sistema{.razon_social = "Consumidor Final", .consumidor_final_sistema = true};
    Cliente sistema_con_documento = sistema;
    sistema_con_documento.nro_doc = "20123456786";
    Cliente legado{.razon_social = "Consumidor Final", .codigo = CODIGO_CONSUMIDOR_FINAL_LEGADO};

    struct Caso {
        const char* nombre;
        // Held by reference, so the customers declared above must outlive the table.
        const Cliente& cliente;
        std::vector<TipoComprobante> admitidos;
    };
    // Serves both as the permission list of documented customers and as the set of types to try,
    // so a type missing here would go untested.
    const std::vector<TipoComprobante> todos = {TICKET,    FACTURA_A,    FACTURA_B,
                                                FACTURA_C, NOTA_CREDITO, NOTA_DEBITO};
    const Caso casos[] = {
        {"sin documento", sin_documento, {TICKET}},
        {"documento en blanco", documento_en_blanco, {TICKET}},
        {"con DNI", con_dni, todos},
        {"con CUIT", con_cuit, todos},
        {"consumidor final del sistema", sistema, {TICKET, FACTURA_B, FACTURA_C}},
        {"consumidor final con documento", sistema_con_documento, {TICKET, FACTURA_B, FACTURA_C}},
        {"código legado", legado, {TICKET, FACTURA_B, FACTURA_C}},
    };
    for (const auto& c : casos) {
        for (TipoComprobante tipo : todos) {
            SCOPED_TRACE(std::string(c.nombre) + " / " + to_string(tipo));
            const bool admitido =
                std::find(c.admitidos.begin(), c.admitidos.end(), tipo) != c.admitidos.end();
            EXPECT_EQ(c.cliente.puede_recibir(tipo), admitido);
        }
    }
}

TEST(Cliente, EsConsumidorFinalDelSistemaPorMarcaOPorCodigoLegado) {
    // Either mark is enough alone; the flag is unset in this customer and the code is absent in
    // the next.
    EXPECT_TRUE((Cliente{.codigo = CODIGO_CONSUMIDOR_FINAL_LEGADO}).es_consumidor_final_sistema());
    EXPECT_TRUE((Cliente{.consumidor_final_sistema = true}).es_consumidor_final_sistema());
    EXPECT_FALSE((Cliente{.codigo = "1"}).es_consumidor_final_sistema());
    EXPECT_FALSE(Cliente{}.es_consumidor_final_sistema());
    EXPECT_EQ(Cliente{}.tipo_doc, "DNI");
    EXPECT_EQ(Cliente{}.tope_descuento, Decimal(0));
}

}  // namespace
}  // namespace varnel
