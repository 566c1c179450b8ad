/*
 * Builds the request for a credit or debit note by splitting its amount over the components of the
 * original invoice. construir_nota first refuses invoices that a proportional split does not
 * cover, then checks that their figures add up, subtracts earlier credits, shares out the amount
 * in whole cents and writes the shares into a copy of the invoice's detail. The component order
 * set by componentes links these steps, since balances, shares and the final fields are matched by
 * position. Refusals are thrown through rechazar.
 */
#include "domain/arca/nota_fiscal.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "domain/exceptions/errores.h"

namespace varnel {

namespace {

// Since this never returns, code after a failed check can rely on the condition, for instance when
// dereferencing an optional.
[[noreturn]] void rechazar(const char* mensaje) { throw ComprobanteInvalidoError(mensaje); }

// The components of a detail in their fixed order: non-taxed, exempt, then each VAT group's
// base and VAT (or the net alone without groups). Each read as an amount.
std::vector<Decimal> componentes(const FECAEDetRequest& det) {
    // Passing each figure through monto_decimal guarantees at most two decimals, so centavos loses
    // nothing later. Absent optional amounts count as zero but keep their place in the list.
    std::vector<Decimal> lista;
    lista.push_back(monto_decimal(det.ImpTotConc.value_or(Decimal(0))));
    lista.push_back(monto_decimal(det.ImpOpEx.value_or(Decimal(0))));
    if (det.Iva.empty()) {
        lista.push_back(monto_decimal(det.ImpNeto));
    } else {
        for (const AlicIva& grupo : det.Iva) {
            lista.push_back(monto_decimal(grupo.BaseImp));
            lista.push_back(monto_decimal(grupo.Importe));
        }
    }
    return lista;
}

// Whole cents of an amount of at most two decimals.
int128 centavos(const Decimal& monto) { return monto.cuantizar(2).coeficiente(); }

Decimal de_centavos(int128 c) { return Decimal::desde_coeficiente(c, 2); }

}  // namespace

std::optional<int> tipo_nota(std::string_view clase, int cbte_tipo_factura) {
    for (const TipoNota& t : TIPOS_NOTA) {
        if (clase == t.clase && cbte_tipo_factura == t.factura) return t.nota;
    }
    return std::nullopt;
}

Decimal monto_decimal(const Decimal& valor) {
    // Trailing zeros are dropped only for the test; the value is returned with the scale it came
    // with.
    if (valor.es_negativo() || valor.normalizado().escala() > 2) {
        rechazar("El importe debe ser positivo y tener hasta dos decimales");
    }
    return valor;
}

Decimal monto_decimal(std::string_view valor) {
    const std::optional<Decimal> decimal = Decimal::try_parse(valor);
    if (!decimal) rechazar("El importe debe ser positivo y tener hasta dos decimales");
    return monto_decimal(*decimal);
}

SolicitudCae construir_nota(const SolicitudCae& original, std::string_view clase,
                            const Decimal& importe, std::chrono::year_month_day fecha,
                            const std::string& cuit, const std::vector<FECAEDetRequest>& creditos) {
    // 1. The note's code.
    const std::optional<int> codigo = tipo_nota(clase, original.FeCabReq.CbteTipo);
    // The empty-detail test must come before front(), which needs an element. Only the first
    // detail is adjusted.
    if (!codigo || original.FeDetReq.empty()) rechazar("Solo se ajustan facturas A, B o C");
    const FECAEDetRequest& factura = original.FeDetReq.front();
    // tipo_nota has accepted the class by now, so false means a debit note.
    const bool credito = clase == "credito";

    // 2 to 4. What a plain pro-rata adjustment covers.
    if (factura.Concepto != 1 || factura.MonId != "PES") {
        rechazar("Este ajuste admite productos en pesos");
    }
    const std::string fecha_nota = fecha_aaaammdd(fecha);
    // Both dates are year-first digit texts of equal length, so text order is date order. The
    // invoice's own day is allowed.
    if (fecha_nota < factura.CbteFch) rechazar("La nota no puede ser anterior a la factura");
    if (!factura.Opcionales.empty() || !factura.Compradores.empty()) {
        rechazar("El comprobante requiere un ajuste con reglas especiales");
    }

    // 5. The invoice's components.
    const std::vector<Decimal> originales = componentes(factura);
    // The shares are computed from the groups, but the note also carries net and VAT totals, so
    // both views of the invoice must agree before splitting.
    if (!factura.Iva.empty()) {
        Decimal bases(0);
        Decimal ivas(0);
        for (const AlicIva& grupo : factura.Iva) {
            bases += grupo.BaseImp;
            ivas += grupo.Importe;
        }
        if (bases != factura.ImpNeto) rechazar("La base imponible original no coincide con el IVA");
        if (ivas != factura.ImpIVA) rechazar("El IVA original no coincide con su desglose");
    } else if (!factura.ImpIVA.es_cero()) {
        rechazar("Falta el desglose de IVA del comprobante original");
    }
    if (!monto_decimal(factura.ImpTrib.value_or(Decimal(0))).es_cero() ||
        !factura.Tributos.empty()) {
        rechazar("Los ajustes con tributos requieren detalle específico");
    }
    const Decimal suma = std::accumulate(originales.begin(), originales.end(), Decimal(0));
    if (suma != factura.ImpTotal) rechazar("Los importes originales no cierran con el total");

    // 6. What is left of each component.
    std::vector<int128> restos;
    restos.reserve(originales.size());
    for (const Decimal& c : originales) restos.push_back(centavos(c));
    if (credito) {
        // Earlier credits are subtracted by position, which requires their VAT groups in the
        // invoice's order; notes built here keep it because they copy the invoice's detail.
        for (const FECAEDetRequest& previa : creditos) {
            const std::vector<Decimal> partes = componentes(previa);
            for (std::size_t i = 0; i < restos.size() && i < partes.size(); ++i) {
                restos[i] -= centavos(partes[i]);
            }
        }
        for (const int128 resto : restos) {
            if (resto < 0) rechazar("El historial de créditos supera el componente original");
        }
    }

    // 7. The balance and the amount.
    const int128 saldo = std::accumulate(restos.begin(), restos.end(), int128(0));
    const int128 monto = centavos(monto_decimal(importe));
    // A positive balance also protects the division below. Debit notes ignore earlier credits and
    // may exceed the invoice total, since they only use its proportions.
    if (monto <= 0 || saldo <= 0 || (credito && monto > saldo)) {
        rechazar("El importe supera el saldo disponible o no es positivo");
    }

    // 8. Exact shares (as a whole quotient and a remainder over the balance), cut to cents;
    // the missing cents go to the largest cut-off fractions, the first listed on a tie.
    std::vector<int128> partes(restos.size());
    std::vector<int128> fracciones(restos.size());
    int128 repartido = 0;
    // For net 100.00 and VAT 21.00, a note of 10.00 gives 1000 * 10000 / 12100 = 826 remainder
    // 5400, and 1000 * 2100 / 12100 = 173 remainder 6700. That shares out 999 of 1000 cents.
    for (std::size_t i = 0; i < restos.size(); ++i) {
        const int128 producto = monto * restos[i];
        partes[i] = producto / saldo;
        fracciones[i] = producto % saldo;
        repartido += partes[i];
    }
    std::vector<std::size_t> orden(restos.size());
    std::iota(orden.begin(), orden.end(), std::size_t{0});
    std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) {
        return fracciones[a] > fracciones[b];
    });
    // In that example the missing cent goes to VAT, giving 8.26 and 1.74. The remainders add up to
    // the missing cents times the balance and each is below the balance, so k stays inside the
    // list and a component with nothing left gets no cent.
    for (int128 faltan = monto - repartido, k = 0; faltan > 0; --faltan, ++k) {
        partes[orden[static_cast<std::size_t>(k)]] += 1;
    }

    // 9. The note's detail.
    FECAEDetRequest nota = factura;
    nota.ImpTotConc = de_centavos(partes[0]);
    nota.ImpOpEx = de_centavos(partes[1]);
    if (factura.Iva.empty()) {
        nota.ImpNeto = de_centavos(partes[2]);
    } else {
        // Group g sits at positions 2 + 2g and 3 + 2g, after the non-taxed and exempt amounts. Net
        // and VAT are summed from the rounded shares so they match the groups to the cent.
        int128 bases = 0;
        int128 ivas = 0;
        for (std::size_t g = 0; g < nota.Iva.size(); ++g) {
            const int128 base = partes[2 + 2 * g];
            const int128 iva = partes[3 + 2 * g];
            nota.Iva[g].BaseImp = de_centavos(base);
            nota.Iva[g].Importe = de_centavos(iva);
            bases += base;
            ivas += iva;
        }
        nota.ImpNeto = de_centavos(bases);
        nota.ImpIVA = de_centavos(ivas);
    }
    nota.ImpTotal = de_centavos(monto);
    nota.CbteFch = fecha_nota;
    // The copied invoice number is cleared from the note; the associated voucher below takes it
    // from factura, which is untouched.
    nota.CbteDesde = 0;
    nota.CbteHasta = 0;
    nota.CbtesAsoc = {CbteAsoc{.Tipo = original.FeCabReq.CbteTipo,
                               .PtoVta = original.FeCabReq.PtoVta,
                               .Nro = factura.CbteDesde,
                               .Cuit = cuit,
                               .CbteFch = factura.CbteFch}};

    // 10. The request.
    SolicitudCae solicitud;
    solicitud.FeCabReq = CabeceraCae{.CantReg = 1, .PtoVta = original.FeCabReq.PtoVta, .CbteTipo = *codigo};
    solicitud.FeDetReq = {std::move(nota)};
    return solicitud;
}

}  // namespace varnel
