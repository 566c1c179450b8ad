/*
 * Records what a customer pays and spreads it over the pending sales on account. Registration
 * validates the payment lines, works out the split from balances read at that moment, and then
 * stores the collection, its ledger payment and the cash incomes in one transaction. The
 * collection goes first because the later entries carry its id and number. A failure at any step
 * undoes the earlier ones.
 */
#include "services/cobranza_service.h"

#include <algorithm>
#include <string>
#include <utility>

#include "domain/entities/forma_pago.h"
#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/value_objects/precision_numerica.h"
#include "services/caja_vigente.h"

namespace varnel {

// Walks the sales in the order received, so the caller's order sets who is paid first. With a
// total of 100 and balances of 60, 30 and 50, the result is 60, 30 and 10. With the last two
// ticked it is 30 and 50, and the remaining 20 appears in no application.
std::vector<AplicacionCobranza> repartir_cobranza(const std::vector<ComprobantePendienteCobranza>& pendientes,
                                                  const std::vector<int64_t>& seleccionadas, const Dinero& total) {
    std::vector<AplicacionCobranza> aplicaciones;
    Dinero resto = total;
    for (const ComprobantePendienteCobranza& p : pendientes) {
        // Once the money is used up the later sales get no entry; a total of zero gives an empty
        // result.
        if (resto.monto().signo() <= 0) break;
        if (!seleccionadas.empty() &&
            std::find(seleccionadas.begin(), seleccionadas.end(), p.venta_id) == seleccionadas.end()) {
            continue;
        }
        const Dinero monto = std::min(resto, p.saldo());
        // A sale without a positive balance is passed over and takes nothing from the remainder.
        if (monto.monto().signo() <= 0) continue;
        aplicaciones.push_back({.venta_id = p.venta_id, .monto = monto});
        resto = resto - monto;
    }
    return aplicaciones;
}

CobranzaService::CobranzaService(ICobranzaRepository& cobranza_repo, ICuentaCorrienteRepository& cc_repo,
                                 IClienteRepository& cliente_repo, IFormaPagoRepository& forma_pago_repo,
                                 CajaService& caja_service, Autorizador& autorizador, IUnitOfWork& unit_of_work)
    : cobranzas_(cobranza_repo),
      movimientos_(cc_repo),
      clientes_(cliente_repo),
      formas_(forma_pago_repo),
      caja_service_(caja_service),
      autorizador_(autorizador),
      uow_(unit_of_work) {}

std::vector<ComprobantePendienteCobranza> CobranzaService::listar_comprobantes_pendientes(const Usuario& usuario,
                                                                                          int64_t cliente_id) {
    // In a transaction, so that a supervisor authorisation's record is committed.
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COBRANZAS_VER);
        return cobranzas_.listar_comprobantes_pendientes(cliente_id);
    });
}

std::unordered_map<int64_t, std::vector<int64_t>> CobranzaService::listar_aplicaciones_de_cliente(
    const Usuario& usuario, int64_t cliente_id) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COBRANZAS_VER);
        return cobranzas_.listar_aplicaciones_de_cliente(cliente_id);
    });
}

Cobranza CobranzaService::registrar(int64_t cliente_id, const std::vector<LineaPagoCobranza>& lineas,
                                    const std::optional<Caja>& caja, const Usuario& usuario,
                                    const std::optional<std::vector<int64_t>>& ventas_seleccionadas) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::COBRANZAS_REGISTRAR);
        const std::optional<Cliente> cliente = clientes_.obtener_por_id(cliente_id);
        if (!cliente) throw RegistroNoEncontradoError("El cliente " + std::to_string(cliente_id) + " no existe");
        if (lineas.empty()) throw DatosInvalidosError("La cobranza necesita al menos una línea de pago");

        // Filled in step with `lineas`, so index i means the same line in both; the cash loop
        // below depends on it.
        std::vector<FormaPago> formas;  // one per line; inactive methods are accepted
        for (const LineaPagoCobranza& linea : lineas) {
            if (linea.monto.monto().signo() <= 0)
                throw DatosInvalidosError("El monto de cada línea debe ser mayor a cero");
            exigir_maximo_monto(linea.monto.monto(), "El monto de cada línea");
            std::optional<FormaPago> forma = formas_.obtener_por_id(linea.forma_pago_id);
            if (!forma) {
                throw DatosInvalidosError("La forma de pago " + std::to_string(linea.forma_pago_id) +
                                          " no existe");
            }
            // A collection lowers the debt on the account, so paying it with the account itself
            // would settle nothing.
            if (forma->tipo == tipo_forma_pago::CUENTA_CORRIENTE) {
                throw DatosInvalidosError(
                    "No se puede registrar una cobranza con forma de pago 'Cuenta Corriente'");
            }
            formas.push_back(*std::move(forma));
        }
        const bool hay_efectivo = std::any_of(formas.begin(), formas.end(), [](const FormaPago& f) {
            return f.tipo == tipo_forma_pago::EFECTIVO;
        });
        // The register is required for cash alone: a collection paid entirely by other methods
        // goes through without one.
        if (hay_efectivo && !caja)
            throw DatosInvalidosError("Necesitás una caja abierta para registrar la porción en efectivo");

        // The number 0 is provisional; the texts and links below use the number and id of the
        // stored collection.
        Cobranza cobranza{.numero = 0, .cliente_id = cliente_id, .usuario_id = usuario.id.value(), .pagos = lineas};
        // Checked apart from the lines, because several amounts within the limit can add up to
        // more than it.
        exigir_maximo_monto(cobranza.total().monto(), "El total de la cobranza");
        // Read now, not taken from the caller: a sale collected or annulled meanwhile is left out.
        cobranza.aplicaciones = repartir_cobranza(cobranzas_.listar_comprobantes_pendientes(cliente_id),
                                                  ventas_seleccionadas.value_or(std::vector<int64_t>{}),
                                                  cobranza.total());

        Cobranza guardada = cobranzas_.registrar(cobranza);
        const std::string concepto = "Cobranza #" + std::to_string(guardada.numero);
        // The ledger receives the full total, including a part that found no sale to be applied
        // to. Example: 100 collected against a single balance of 80 records a payment of 100 and
        // an application of 80.
        movimientos_.registrar({.cliente_id = cliente_id,
                                .tipo = TipoMovimientoCuentaCorriente::PAGO,
                                .monto = guardada.total(),
                                .concepto = concepto,
                                .usuario_id = usuario.id.value(),
                                .cobranza_id = guardada.id});
        if (hay_efectivo) {
            // `vigente` is replaced by the result of each movement, so a second cash line builds
            // on the register that already holds the first.
            Caja vigente = caja_vigente(caja_service_, *caja);
            for (std::size_t i = 0; i < lineas.size(); ++i) {
                // Other methods leave no cash movement: 100 in cash plus 50 by card makes one
                // income of 100.
                if (formas[i].tipo != tipo_forma_pago::EFECTIVO) continue;
                // The stored register carries the ids of the movements already written.
                vigente = caja_service_.registrar_movimiento(
                    vigente, TipoMovimientoCaja::INGRESO, lineas[i].monto,
                    concepto + " — " + cliente->razon_social + " — " + formas[i].nombre, usuario);
            }
        }
        return guardada;
    });
}

}  // namespace varnel
