/*
 * Builds credit and debit notes from sample invoices and checks how the note's amount is split
 * over the invoice's components. The split is proportional, in whole cents, with leftover cents
 * going to the largest fractions; credits work on what earlier credits left, while debits work on
 * the full components. The helper nota() fills in the arguments that rarely change, and partes()
 * flattens a request into a list of texts for comparison. Fixed examples come first, then the
 * rejections with their messages, and finally randomly generated chains of credits that must use
 * up the invoice exactly.
 */
#include "domain/arca/nota_fiscal.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using namespace std::chrono;
using test::mensaje_de;

// Must stay the same day as CbteFch in factura_b(): the date check accepts this day and refuses
// the one before.
const year_month_day DIA_FACTURA = 2026y / March / 5;

// An invoice B of 1210.00: one 21 % group, base 1000.00 and VAT 210.00.
SolicitudCae factura_b() {
    FECAEDetRequest det;
    det.DocTipo = 99;
    // First and last number are equal because the request holds a single voucher, in line with
    // CantReg = 1.
    det.CbteDesde = det.CbteHasta = 123;
    det.CbteFch = "20260305";
    det.ImpTotal = Decimal("1210.00");
    det.ImpTotConc = det.ImpOpEx = det.ImpTrib = Decimal("0.00");
    det.ImpNeto = Decimal("1000.00");
    det.ImpIVA = Decimal("210.00");
    det.Iva = {AlicIva{5, Decimal("1000.00"), Decimal("210.00")}};
    SolicitudCae s;
    s.FeCabReq = CabeceraCae{.CantReg = 1, .PtoVta = 2, .CbteTipo = 6};
    s.FeDetReq = {det};
    return s;
}

// Starts from the invoice B and drops the VAT groups, so the whole total sits in the net amount
// and VAT is zero.
SolicitudCae factura_c(const char* total) {
    SolicitudCae s = factura_b();
    s.FeCabReq.CbteTipo = 11;
    FECAEDetRequest& det = s.FeDetReq[0];
    det.Iva.clear();
    det.ImpTotal = det.ImpNeto = Decimal(total);
    det.ImpIVA = Decimal("0.00");
    return s;
}

// Without further arguments this is a first note, with no earlier credits, dated the same day as
// the invoice.
SolicitudCae nota(const SolicitudCae& f, const char* clase, const char* importe,
                  const std::vector<FECAEDetRequest>& creditos = {},
                  year_month_day fecha = DIA_FACTURA) {
    return construir_nota(f, clase, Decimal(importe), fecha, "20123456789", creditos);
}

// Components as text, in order: non-taxed, exempt, then base and VAT of each group (or the net).
std::vector<std::string> partes(const SolicitudCae& s) {
    // An invoice with n groups gives 2 + 2n texts and one without groups gives 3. The two side
    // components are optional fields and are dereferenced here, so a request passed in must have
    // them set.
    const FECAEDetRequest& d = s.FeDetReq.at(0);
    std::vector<std::string> r = {d.ImpTotConc->to_string(), d.ImpOpEx->to_string()};
    if (d.Iva.empty()) r.push_back(d.ImpNeto.to_string());
    for (const AlicIva& g : d.Iva) {
        r.push_back(g.BaseImp.to_string());
        r.push_back(g.Importe.to_string());
    }
    return r;
}

TEST(NotaFiscalTest, EjemploResueltoYSusVariantes) {
    const SolicitudCae f = factura_b();
    // 100 out of 1210.00 gives 82.644 of base and 17.355 of VAT. Cut to cents that is 82.64 +
    // 17.35 = 99.99, and the missing cent goes to VAT because its cut-off fraction is the larger
    // one.
    const SolicitudCae primera = nota(f, "credito", "100.00");

    // Each case builds its note lazily, so a failure inside construir_nota is reported under the
    // name traced in the loop.
    struct Caso {
        const char* nombre;
        std::function<SolicitudCae()> construir;
        std::vector<std::string> esperadas;
    };
    // The second credit asks for exactly what is left, 917.36 + 192.64 = 1110.00, and takes both
    // remainders whole. The debit of 2420 is twice the invoice and doubles each component, showing
    // that debits have no balance limit.
    const std::vector<Caso> casos = {
        {"credito de 100: el centavo faltante va al IVA", [&] { return primera; },
         {"0.00", "0.00", "82.64", "17.36"}},
        {"segundo credito sobre los restos 917.36 y 192.64",
         [&] { return nota(f, "credito", "1110.00", {primera.FeDetReq[0]}); },
         {"0.00", "0.00", "917.36", "192.64"}},
        {"debito siempre sobre los componentes completos",
         [&] { return nota(f, "debito", "100.00", {primera.FeDetReq[0]}); },
         {"0.00", "0.00", "82.64", "17.36"}},
        {"debito por encima del saldo", [&] { return nota(f, "debito", "2420"); },
         {"0.00", "0.00", "2000.00", "420.00"}},
        {"factura C sin grupos: el neto toma todo", [&] { return nota(factura_c("500.00"), "credito", "120.5"); },
         {"0.00", "0.00", "120.50"}},
        {"mismo dia que la factura", [&] { return nota(f, "credito", "1210"); },
         {"0.00", "0.00", "1000.00", "210.00"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(partes(c.construir()), c.esperadas);
    }
}

TEST(NotaFiscalTest, EmpateDeFraccionVaAlPrimerComponenteListado) {
    // Two groups of equal base and VAT 0: 0.01 over four equal shares of 0.0025 each; the cent
    // goes to the first base.
    SolicitudCae f = factura_b();
    // The reference stays bound to the invoice inside f, so the later changes to d also reach the
    // second note.
    FECAEDetRequest& d = f.FeDetReq[0];
    d.Iva = {AlicIva{3, Decimal("10.00"), Decimal("0.00")}, AlicIva{3, Decimal("10.00"), Decimal("0.00")}};
    d.ImpNeto = Decimal("20.00");
    d.ImpIVA = Decimal("0.00");
    d.ImpTotal = Decimal("20.00");
    // The cut-off fractions are equal here, so the order of the components decides who gets the
    // cent.
    EXPECT_EQ(partes(nota(f, "credito", "0.01")),
              (std::vector<std::string>{"0.00", "0.00", "0.01", "0.00", "0.00", "0.00"}));
    // Non-taxed and exempt listed before the groups.
    d.ImpTotConc = Decimal("10.00");
    // Four components of 10.00 in a total of 40.00 get 0.005 each from 0.02. All are cut to zero
    // and the two cents go to the first two in the list, non-taxed and exempt.
    d.ImpOpEx = Decimal("10.00");
    d.ImpTotal = Decimal("40.00");
    EXPECT_EQ(partes(nota(f, "credito", "0.02")),
              (std::vector<std::string>{"0.01", "0.01", "0.00", "0.00", "0.00", "0.00"}));
}

TEST(NotaFiscalTest, ArmaElDetalleYElEncabezadoSinTocarLaFactura) {
    const SolicitudCae f = factura_b();
    // Kept to show that building a note leaves the invoice as it was.
    const SolicitudCae copia = f;
    const SolicitudCae n = nota(f, "credito", "100", {}, 2026y / March / 9);
    EXPECT_EQ(f, copia);

    // Point of sale and record count are carried over from the invoice; just the voucher type
    // changes, from 6 to 8.
    EXPECT_EQ(n.FeCabReq, (CabeceraCae{.CantReg = 1, .PtoVta = 2, .CbteTipo = 8}));
    ASSERT_EQ(n.FeDetReq.size(), 1U);
    const FECAEDetRequest& d = n.FeDetReq[0];
    EXPECT_EQ(d.ImpNeto.to_string(), "82.64");
    EXPECT_EQ(d.ImpIVA.to_string(), "17.36");
    EXPECT_EQ(d.ImpTotal.to_string(), "100.00");
    EXPECT_EQ(d.CbteFch, "20260309");
    // The note leaves here without a number of its own; the invoice's 123 must not be copied into
    // it.
    EXPECT_EQ(d.CbteDesde, 0);
    EXPECT_EQ(d.CbteHasta, 0);
    // The reference back to the invoice holds its type, point of sale, number and date, plus the
    // CUIT passed to construir_nota.
    EXPECT_EQ(d.CbtesAsoc, (std::vector<CbteAsoc>{{6, 2, 123, "20123456789", "20260305"}}));
    EXPECT_EQ(d.DocTipo, 99);
    EXPECT_EQ(d.MonId, "PES");
    EXPECT_EQ(d.MonCotiz, Decimal(1));
    EXPECT_EQ(d.ImpTrib, Decimal("0.00"));

    // The note's type depends on both the class and the invoice's type; each invoice type has its
    // own pair of codes.
    const struct {
        const char* clase;
        int factura;
        int esperado;
    } codigos[] = {{"credito", 1, 3}, {"credito", 6, 8}, {"credito", 11, 13},
                   {"debito", 1, 2},  {"debito", 6, 7},  {"debito", 11, 12}};
    for (const auto& c : codigos) {
        // Type 11 needs the invoice without VAT groups; types 1 and 6 can share the one with a 21
        // % group.
        SolicitudCae otra = c.factura == 11 ? factura_c("1210.00") : factura_b();
        otra.FeCabReq.CbteTipo = c.factura;
        EXPECT_EQ(construir_nota(otra, c.clase, Decimal(10), DIA_FACTURA, "1").FeCabReq.CbteTipo,
                  c.esperado);
    }
}

TEST(NotaFiscalTest, CadaRechazoConSuMensaje) {
    // A credit for the whole invoice. Given once as history it leaves a balance of zero; given
    // twice it exceeds each component.
    const SolicitudCae primera = nota(factura_b(), "credito", "1210.00");
    // cambiar spoils a fresh invoice before the call, while the remaining fields are the arguments
    // of the call. A case normally breaks one of the two and keeps the other valid.
    struct Caso {
        const char* nombre;
        std::function<void(SolicitudCae&)> cambiar;
        std::string clase;
        std::string importe;
        std::vector<FECAEDetRequest> creditos;
        year_month_day fecha;
        std::string mensaje;
    };
    const auto sin_cambio = [](SolicitudCae&) {};
    // The order of the checks shows in the messages. A changed component, such as a net of 999.99
    // or taxes of 5.00, also stops the sum from matching the total of 1210.00, yet the specific
    // message is expected. The comparison with the total therefore has to come after those checks.
    const std::vector<Caso> casos = {
        {"clase desconocida", sin_cambio, "reintegro", "10", {}, DIA_FACTURA, "Solo se ajustan facturas A, B o C"},
        {"una nota no se ajusta", [](SolicitudCae& s) { s.FeCabReq.CbteTipo = 8; }, "credito", "10", {}, DIA_FACTURA,
         "Solo se ajustan facturas A, B o C"},
        {"servicios", [](SolicitudCae& s) { s.FeDetReq[0].Concepto = 2; }, "credito", "10", {}, DIA_FACTURA,
         "Este ajuste admite productos en pesos"},
        {"dolares", [](SolicitudCae& s) { s.FeDetReq[0].MonId = "DOL"; }, "credito", "10", {}, DIA_FACTURA,
         "Este ajuste admite productos en pesos"},
        {"dia anterior a la factura", sin_cambio, "credito", "10", {}, 2026y / March / 4,
         "La nota no puede ser anterior a la factura"},
        {"opcionales", [](SolicitudCae& s) { s.FeDetReq[0].Opcionales = {{"2101", "x"}}; }, "credito", "10", {},
         DIA_FACTURA, "El comprobante requiere un ajuste con reglas especiales"},
        {"compradores", [](SolicitudCae& s) { s.FeDetReq[0].Compradores = {{80, 1, Decimal(100)}}; }, "credito",
         "10", {}, DIA_FACTURA, "El comprobante requiere un ajuste con reglas especiales"},
        {"componente con tres decimales", [](SolicitudCae& s) { s.FeDetReq[0].ImpOpEx = Decimal("0.001"); },
         "credito", "10", {}, DIA_FACTURA, "El importe debe ser positivo y tener hasta dos decimales"},
        {"componente negativo", [](SolicitudCae& s) { s.FeDetReq[0].ImpTotConc = Decimal("-1"); }, "credito",
         "10", {}, DIA_FACTURA, "El importe debe ser positivo y tener hasta dos decimales"},
        {"bases que no dan el neto", [](SolicitudCae& s) { s.FeDetReq[0].ImpNeto = Decimal("999.99"); },
         "credito", "10", {}, DIA_FACTURA, "La base imponible original no coincide con el IVA"},
        {"IVA que no da su desglose", [](SolicitudCae& s) { s.FeDetReq[0].ImpIVA = Decimal("210.01"); },
         "credito", "10", {}, DIA_FACTURA, "El IVA original no coincide con su desglose"},
        {"factura C con IVA", [](SolicitudCae& s) { s = factura_c("1210.00"); s.FeDetReq[0].ImpIVA = Decimal(1); },
         "credito", "10", {}, DIA_FACTURA, "Falta el desglose de IVA del comprobante original"},
        {"tributos", [](SolicitudCae& s) { s.FeDetReq[0].ImpTrib = Decimal("5.00"); }, "credito", "10", {},
         DIA_FACTURA, "Los ajustes con tributos requieren detalle específico"},
        {"lista de tributos", [](SolicitudCae& s) { s.FeDetReq[0].Tributos = {Tributo{}}; }, "credito", "10", {},
         DIA_FACTURA, "Los ajustes con tributos requieren detalle específico"},
        {"total que no cierra", [](SolicitudCae& s) { s.FeDetReq[0].ImpTotal = Decimal("1210.01"); }, "credito",
         "10", {}, DIA_FACTURA, "Los importes originales no cierran con el total"},
        {"creditos por encima de un componente", sin_cambio, "credito", "10", {primera.FeDetReq[0], primera.FeDetReq[0]},
         DIA_FACTURA, "El historial de créditos supera el componente original"},
        {"importe con tres decimales", sin_cambio, "credito", "1.005", {}, DIA_FACTURA,
         "El importe debe ser positivo y tener hasta dos decimales"},
        {"importe cero", sin_cambio, "credito", "0", {}, DIA_FACTURA,
         "El importe supera el saldo disponible o no es positivo"},
        {"credito por encima del saldo", sin_cambio, "credito", "1210.01", {}, DIA_FACTURA,
         "El importe supera el saldo disponible o no es positivo"},
        {"saldo agotado", sin_cambio, "credito", "0.01", {primera.FeDetReq[0]}, DIA_FACTURA,
         "El importe supera el saldo disponible o no es positivo"},
        {"segundo credito por encima de 1110", sin_cambio, "credito", "1110.01",
         {nota(factura_b(), "credito", "100").FeDetReq[0]}, DIA_FACTURA,
         "El importe supera el saldo disponible o no es positivo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        SolicitudCae f = factura_b();
        c.cambiar(f);
        // Taken after the change, so it proves that a refused call leaves the invoice untouched.
        const SolicitudCae antes = f;
        EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] {
                      construir_nota(f, c.clase, Decimal(c.importe), c.fecha, "20123456789", c.creditos);
                  }),
                  c.mensaje);
        EXPECT_EQ(f, antes);
    }
}

TEST(NotaFiscalTest, MontoDecimal) {
    // Decimals count by value and not by digits written: 1250.500 passes because its third decimal
    // is zero. Zero is accepted here, although construir_nota refuses it as an amount.
    for (const char* valido : {"1250.5", "1250.50", "1250.500", "0", "1.000", "1E+2"}) {
        SCOPED_TRACE(valido);
        EXPECT_EQ(monto_decimal(valido), Decimal(valido));
    }
    // 1250.505 has a real third decimal. Negative amounts, infinities, NaN, empty text and a
    // decimal comma share the same message.
    for (const char* invalido : {"1250.505", "-1", "-0.01", "abc", "inf", "Infinity", "NaN", "", "1,5"}) {
        SCOPED_TRACE(invalido);
        EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>([&] { monto_decimal(invalido); }),
                  "El importe debe ser positivo y tener hasta dos decimales");
    }
    EXPECT_EQ(CENTAVO, Decimal("0.01"));
}

// Generated invoices with up to four groups and both side components, credit notes one after
// another: each note's shares add up to its amount, never pass what is left of a component,
// and the last note takes the balance to zero.
TEST(NotaFiscalTest, RepartosGeneradosCierranYNoSuperanLosRestos) {
    // The fixed seed repeats the same sequence on each run with a given standard library, so a
    // failing round can be reproduced.
    std::mt19937 azar(37);
    // Returns a random amount from 0.00 to hasta cents; with hasta = 0 it is always 0.00.
    const auto centavos = [&](int hasta) {
        return Decimal::desde_coeficiente(std::uniform_int_distribution<int>(0, hasta)(azar), 2);
    };
    for (int vuelta = 0; vuelta < 300; ++vuelta) {
        SolicitudCae f = factura_b();
        FECAEDetRequest& d = f.FeDetReq[0];
        // Every third round has a non-taxed amount and every fifth an exempt one, up to 500.00
        // each. Rounds divisible by 15 may have both.
        d.ImpTotConc = centavos(vuelta % 3 == 0 ? 50000 : 0);
        d.ImpOpEx = centavos(vuelta % 5 == 0 ? 50000 : 0);
        d.Iva.clear();
        const int grupos = std::uniform_int_distribution<int>(1, 4)(azar);
        Decimal bases(0), ivas(0);
        for (int g = 0; g < grupos; ++g) {
            // Base and VAT are drawn independently, up to 20000.00 and 4000.00. The VAT need not
            // be 21 % of the base, because construir_nota compares the groups' sums with the
            // invoice's figures and not the rate.
            d.Iva.push_back(AlicIva{5, centavos(2000000), centavos(400000)});
            bases += d.Iva.back().BaseImp;
            ivas += d.Iva.back().Importe;
        }
        d.ImpNeto = bases;
        d.ImpIVA = ivas;
        d.ImpTotal = *d.ImpTotConc + *d.ImpOpEx + bases + ivas;
        // With a zero total no credit is possible, since a note's amount must be positive.
        if (d.ImpTotal.es_cero()) continue;

        std::vector<Decimal> restos;
        // Remainders are kept in the order of partes(), so index i means the same component in the
        // invoice and in each note.
        for (const std::string& p : partes(f)) restos.push_back(Decimal(p));
        std::vector<FECAEDetRequest> creditos;
        Decimal saldo = d.ImpTotal;
        while (saldo.signo() > 0) {
            // The first three credits take a random amount between one cent and the balance, and a
            // fourth takes whatever is left. The loop ends after four notes at the latest, or
            // sooner if a draw hits the whole balance.
            const Decimal importe =
                creditos.size() == 3 ? saldo
                                     : Decimal::desde_coeficiente(
                                           std::uniform_int_distribution<int64_t>(
                                               1, static_cast<int64_t>(saldo.cuantizar(2).coeficiente()))(azar),
                                           2);
            const SolicitudCae n = construir_nota(f, "credito", importe, DIA_FACTURA, "1", creditos);
            const std::vector<std::string> repartidas = partes(n);
            Decimal suma(0);
            for (std::size_t i = 0; i < restos.size(); ++i) {
                const Decimal parte(repartidas[i]);
                EXPECT_LE(parte, restos[i]);
                EXPECT_FALSE(parte.es_negativo());
                restos[i] -= parte;
                suma += parte;
            }
            // Stops the test at once, because later notes would build on a wrong split.
            ASSERT_EQ(suma, importe);
            EXPECT_EQ(n.FeDetReq[0].ImpTotal, importe);
            // Also checks the note's own summary fields, which partes() does not read when there
            // are groups.
            EXPECT_EQ(n.FeDetReq[0].ImpNeto + n.FeDetReq[0].ImpIVA + *n.FeDetReq[0].ImpTotConc +
                          *n.FeDetReq[0].ImpOpEx,
                      importe);
            // Added after the call: a note is split against the credits before it, and the next
            // one must see it as history.
            creditos.push_back(n.FeDetReq[0]);
            saldo -= importe;
        }
        for (const Decimal& resto : restos) EXPECT_TRUE(resto.es_cero());
        // Once the balance is used up, even a single cent is refused.
        EXPECT_EQ(mensaje_de<ComprobanteInvalidoError>(
                      [&] { construir_nota(f, "credito", CENTAVO, DIA_FACTURA, "1", creditos); }),
                  "El importe supera el saldo disponible o no es positivo");
    }
}

}  // namespace
}  // namespace varnel
