/*
 * Issues, prints and adjusts the voucher of a sale, and works out which invoice type a customer
 * can get. emitir_comprobante asks the agency client for an authorisation, stores the invoice and
 * only then prints, while reimprimir works from what is already stored. Optional features of the
 * client and the printer are looked up through capacidad at each use, and their absence leads
 * either to a simpler path or to an exception. Notes take two steps: preparar_nota_venta checks
 * permissions and balance, then returns a function that issues the note later. The free functions
 * at the end need neither repositories nor the client.
 */
#include "services/facturacion_service.h"

#include <map>
#include <memory>
#include <set>

#include "domain/arca/capacidades_arca.h"
#include "domain/arca/instantanea_fiscal.h"
#include "domain/arca/nota_fiscal.h"
#include "domain/exceptions/errores.h"
#include "domain/hardware/impresion_documento_fiscal.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"
#include "domain/value_objects/dinero.h"
#include "services/autorizacion.h"

namespace varnel {

namespace {

constexpr const char* ACCION_ANULAR = "anular";
constexpr const char* ACCION_CREDITO = "credito";
constexpr const char* ACCION_DEBITO = "debito";

// Being noreturn, it can stand alone after a null check: the code that follows may use the
// capability without an else branch.
[[noreturn]] void sin_arca() {
    throw ComprobanteInvalidoError("ARCA no está disponible para esta venta");
}

}  // namespace

// Any other state, EMITIENDO among them, counts as not authorised. That blocks both a reprint and
// a second issue for the same sale.
bool factura_autorizada(const Factura& factura) {
    return factura.estado == EstadoFactura::AUTORIZADA_CAE ||
           factura.estado == EstadoFactura::AUTORIZADA_CAEA ||
           factura.estado == EstadoFactura::REGULARIZADA;
}

// The struct holds references, so copying it copies no repository; the objects behind them must
// outlive this service.
FacturacionService::FacturacionService(DependenciasFacturacionService dependencias)
    : d_(dependencias) {}

// Missing records are tolerated: an unknown user leaves the cashier's name empty, and an unknown
// payment method simply has no entry in the map. Payments with methods 1, 2 and 1 cause two reads,
// since the set refuses the second 1.
FacturacionService::DatosTicket FacturacionService::datos_ticket(const Venta& venta) {
    DatosTicket datos;
    if (auto usuario = d_.usuario_repo.obtener_por_id(venta.usuario_id))
        datos.cajero_nombre = usuario->nombre_completo;
    std::set<int64_t> leidas;
    for (const auto& pago : venta.pagos) {
        if (!leidas.insert(pago.forma_pago_id).second) continue;  // one read per method
        if (auto forma = d_.forma_pago_repo.obtener_por_id(pago.forma_pago_id))
            datos.nombres_formas_pago[pago.forma_pago_id] = forma->nombre;
    }
    return datos;
}

void FacturacionService::imprimir(const Venta& venta, const std::optional<Factura>& factura,
                                  const std::optional<Cliente>& cliente,
                                  const std::optional<std::string>& nombre_promocion) {
    if (factura) {
        auto documentos = d_.arca_client.capacidad<ICapacidadDocumentoFiscal>();
        auto* impresion = d_.impresora.capacidad<IImpresionDocumentoFiscal>();
        // Both sides are needed: the client to supply the document and the printer to print it. If
        // either is missing, the invoice goes out through the ticket path below, which is also the
        // only one that uses nombre_promocion.
        if (documentos && impresion) {
            impresion->imprimir_documento_fiscal(documentos->documento_venta(venta));
            return;
        }
    }
    std::optional<Cliente> receptor = cliente;
    // A customer given by the caller wins; otherwise the sale's own is read. Reprints rely on
    // this, as they pass no customer.
    if (!receptor && venta.cliente_id) receptor = d_.cliente_repo.obtener_por_id(*venta.cliente_id);
    const DatosTicket datos = datos_ticket(venta);
    d_.impresora.imprimir_ticket(venta, factura, receptor, datos.cajero_nombre,
                                 datos.nombres_formas_pago, nombre_promocion);
}

std::optional<Factura> FacturacionService::emitir_comprobante(
    const Venta& venta, const std::optional<Cliente>& cliente, bool imprimir_ticket,
    const std::optional<std::string>& nombre_promocion) {
    // A ticket returns here, before the customer checks, the agency and the invoice repository, so
    // it needs no customer and leaves no invoice record.
    if (venta.tipo_comprobante == TipoComprobante::TICKET) {
        if (imprimir_ticket) imprimir(venta, std::nullopt, cliente, nombre_promocion);
        return std::nullopt;
    }
    if (!cliente || !cliente->puede_recibir(venta.tipo_comprobante)) {
        throw ComprobanteInvalidoError("El cliente no puede recibir un comprobante de tipo " +
                                       to_string(venta.tipo_comprobante));
    }
    if (!venta.id) throw ComprobanteInvalidoError("La venta debe estar guardada para emitir su comprobante");

    // This makes a repeated call harmless: an authorised invoice is returned, and printed if
    // asked, without requesting another authorisation. A record in any other state stops the call,
    // because a new request could duplicate an operation whose outcome is still open.
    if (auto existente = d_.factura_repo.obtener_por_venta_id(*venta.id)) {
        if (!factura_autorizada(*existente)) {
            throw ComprobanteInvalidoError(
                "La venta tiene una operación fiscal pendiente. Consultá su estado antes de emitir.");
        }
        if (imprimir_ticket) imprimir(venta, existente, cliente, nombre_promocion);
        return existente;
    }

    // If the request or the save throws, the exception leaves the transaction and no invoice is
    // returned or printed. The number 0 is a placeholder that is replaced before saving.
    const Factura factura = en_transaccion(d_.unit_of_work, [&] {
        Factura nueva{.venta_id = *venta.id,
                      .tipo_comprobante = venta.tipo_comprobante,
                      .punto_venta = venta.punto_venta,
                      .numero = 0,
                      .estado = EstadoFactura::EMITIENDO};
        ResultadoAutorizacion autorizacion;
        // A client with this capability also receives the cashier and payment method names as they
        // are at the time of issue; any other client gets just the sale and the customer.
        if (auto con_contexto = d_.arca_client.capacidad<ICapacidadEmisionConContexto>()) {
            DatosTicket datos = datos_ticket(venta);
            const ContextoInstantanea contexto{.cajero_nombre = std::move(datos.cajero_nombre),
                                               .nombres_formas_pago =
                                                   std::move(datos.nombres_formas_pago)};
            autorizacion = con_contexto->solicitar_cae_con_contexto(venta, *cliente, contexto);
        } else {
            autorizacion = d_.arca_client.solicitar_cae(venta, *cliente);
        }
        nueva.autorizar_con_cae(autorizacion.cae, autorizacion.cae_vencimiento);
        // The number returned with the authorisation takes precedence. The repository's next
        // number, counted per point of sale and voucher type, is used only when none came back.
        nueva.numero = autorizacion.numero_comprobante
                           ? *autorizacion.numero_comprobante
                           : d_.factura_repo.siguiente_numero(venta.punto_venta,
                                                              venta.tipo_comprobante);
        return d_.factura_repo.guardar(nueva);
    });
    // Printing stays outside the transaction so that a printer failure cannot undo the stored
    // invoice. A later call then finds that invoice and prints it.
    if (imprimir_ticket) imprimir(venta, factura, cliente, nombre_promocion);
    return factura;
}

void FacturacionService::reimprimir(const Usuario& usuario_actual, const Venta& venta) {
    d_.autorizador.requiere(usuario_actual, permisos::VENTAS_VER);
    std::optional<Factura> factura;
    if (venta.tipo_comprobante != TipoComprobante::TICKET) {
        if (venta.id) factura = d_.factura_repo.obtener_por_venta_id(*venta.id);
        // An unsaved sale has no id to look up, so it ends in the same error as a sale without an
        // authorised invoice.
        if (!factura || !factura_autorizada(*factura))
            throw ComprobanteInvalidoError("No hay un comprobante fiscal autorizado para reimprimir.");
    }
    imprimir(venta, factura, std::nullopt, std::nullopt);
}

ResumenAjustes FacturacionService::resumen(const Venta& venta) {
    auto ajustes = d_.arca_client.capacidad<ICapacidadAjustesFiscales>();
    if (!ajustes) sin_arca();
    return ajustes->resumen_venta(venta);
}

ResumenAjustes FacturacionService::resumen_fiscal_venta(const Usuario& usuario, const Venta& venta) {
    d_.autorizador.requiere(usuario, permisos::VENTAS_VER);
    return resumen(venta);
}

std::pair<ResumenAjustes, EjecutorNota> FacturacionService::preparar_nota_venta(
    const Usuario& usuario, const Venta& venta, const std::string& accion) {
    if (accion != ACCION_ANULAR && accion != ACCION_CREDITO && accion != ACCION_DEBITO)
        throw ComprobanteInvalidoError("Acción fiscal inválida");
    const bool anular = accion == ACCION_ANULAR;
    const bool debito = accion == ACCION_DEBITO;
    d_.autorizador.requiere(usuario, permisos::VENTAS_VER);
    // The permissions add up: a debit note needs view and debit note, a credit note needs view and
    // credit note, and an annulment needs view, credit note and annul.
    d_.autorizador.requiere(usuario, debito ? permisos::FISCAL_NOTA_DEBITO : permisos::FISCAL_NOTA_CREDITO);
    if (anular) d_.autorizador.requiere(usuario, permisos::VENTAS_ANULAR);

    ResumenAjustes resumen_factura = resumen(venta);
    // Credit notes and annulments draw on the remaining balance, so at zero or below there is
    // nothing left to credit. A debit note skips this check.
    if (!debito && resumen_factura.saldo <= Decimal(0))
        throw ComprobanteInvalidoError("La factura no tiene saldo disponible para otra NC");
    // Only an annulment is held back by pending notes, since it must cover the whole balance in
    // one go.
    if (anular && resumen_factura.pendiente != Decimal(0))
        throw ComprobanteInvalidoError("Primero resolvé las notas de crédito pendientes");
    auto ajustes = d_.arca_client.capacidad<ICapacidadAjustesFiscales>();
    if (!ajustes || !usuario.id) throw ComprobanteInvalidoError("No está disponible la emisión de notas");

    // Everything is captured by value, with no reference to this, venta or usuario, so the
    // function can run after this call has returned and on another thread. The balance is the one
    // read during preparation and is not refreshed here.
    EjecutorNota ejecutor = [ajustes, clave_factura = resumen_factura.clave,
                             clase = std::string(debito ? ACCION_DEBITO : ACCION_CREDITO),
                             usuario_id = *usuario.id, anular, saldo = resumen_factura.saldo](
                                const std::string& clave, const std::string& importe,
                                const std::string& motivo, const std::string& identificador) {
        if (clave != clave_factura)
            throw ComprobanteInvalidoError("La nota debe asociarse a la factura seleccionada");
        // An annulment has to match the balance exactly: with 1500 left, an importe of 1500 goes
        // through and 1499 is refused. Partial amounts belong to the "credito" action.
        if (anular && monto_decimal(importe) != saldo)
            throw ComprobanteInvalidoError("La anulación requiere todo el saldo disponible");
        return ajustes->emitir_ajuste(clave_factura, clase, importe, motivo, identificador,
                                      usuario_id, anular);
    };
    // Moving the summary is fine at this point because the executor has already copied the key and
    // the balance out of it.
    return {std::move(resumen_factura), std::move(ejecutor)};
}

DocumentoFiscal FacturacionService::documento_fiscal_venta(const Usuario& usuario,
                                                           const Venta& venta,
                                                           const std::string& clave) {
    const ResumenAjustes resumen_factura = resumen_fiscal_venta(usuario, venta);
    bool propia = clave == resumen_factura.clave;
    // The key must be that of the sale's invoice or of one of its notes; otherwise permission to
    // view sales would open any document whose key is known.
    for (const auto& nota : resumen_factura.notas) propia = propia || nota.clave == clave;
    if (!propia) throw ComprobanteInvalidoError("El comprobante no pertenece a la venta seleccionada");
    auto documentos = d_.arca_client.capacidad<ICapacidadDocumentoFiscal>();
    if (!documentos) sin_arca();
    return documentos->documento_fiscal(clave);
}

std::vector<std::pair<std::string, TipoComprobante>> opciones_factura_disponibles(
    const std::string& empresa_condicion_iva, const std::optional<Cliente>& cliente) {
    using enum TipoComprobante;
    if (!cliente) return {};
    // The issuer is decided first: these two conditions can only yield a Factura C. Any other
    // value goes on to the choice between B and A, which depends on the customer.
    if (empresa_condicion_iva == "monotributista" || empresa_condicion_iva == "exento") {
        if (cliente->puede_recibir(FACTURA_C)) return {{"Factura C electrónica", FACTURA_C}};
        return {};
    }
    if (cliente->condicion_iva == CondicionIva::CONSUMIDOR_FINAL ||
        cliente->condicion_iva == CondicionIva::EXENTO) {
        if (cliente->puede_recibir(FACTURA_B)) return {{"Factura B electrónica", FACTURA_B}};
        return {};
    }
    // Customers who are neither final consumers nor exempt get a Factura A, but only with a CUIT
    // that is present and not blank. Without it the list is empty and comprobante_por_defecto
    // falls back to a ticket.
    if (cliente->nro_doc && !es_blanco(*cliente->nro_doc) && cliente->tipo_doc == "CUIT")
        return {{"Factura A electrónica", FACTURA_A}};
    return {};
}

TipoComprobante comprobante_por_defecto(const std::string& empresa_condicion_iva,
                                        const std::optional<Cliente>& cliente) {
    const auto opciones = opciones_factura_disponibles(empresa_condicion_iva, cliente);
    return opciones.size() == 1 ? opciones.front().second : TipoComprobante::TICKET;
}

std::string resumen_impuestos(const Venta& venta) {
    // Computed before the Factura C branch, so an error in the breakdown is raised for that type
    // too, although its text does not use the result.
    const std::vector<LineaDesgloseIva> desglose = venta.desglose_impuestos();
    std::string texto;
    auto linea = [&texto](const std::string& l) {
        if (!texto.empty()) texto += "\n";
        texto += l;
    };
    if (venta.descuento.monto() != Decimal(0)) linea("Descuento: " + venta.descuento.to_string());
    if (venta.tipo_comprobante == TipoComprobante::FACTURA_C) {
        linea("Factura C: no discrimina IVA");
        return texto;
    }
    Dinero neto = Dinero::cero();
    std::map<Decimal, Dinero> iva_por_tasa;
    for (const auto& l : desglose) {
        neto = neto + l.neto;
        // Zero-rated lines count towards the net but get no VAT line. With nets of 100 and 200 at
        // 21% and 50 at 0%, the net is 350 and the single VAT line shows 21 + 42 = 63. The map
        // keeps the rates in ascending order.
        if (l.alicuota == Decimal(0)) continue;
        auto [it, nuevo] = iva_por_tasa.try_emplace(l.alicuota, l.iva);
        if (!nuevo) it->second = it->second + l.iva;
    }
    linea("Neto: " + neto.to_string());
    for (const auto& [tasa, iva] : iva_por_tasa)
        linea("IVA " + tasa.normalizado().to_string() + "% incluido: " + iva.to_string());
    return texto;
}

}  // namespace varnel
