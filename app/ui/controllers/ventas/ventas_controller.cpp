/*
 * Drives the sales list: a search asks the report service for the sales of a date range, narrows
 * them with the view's filters, and hands the view its rows, per-row flags and summary line.
 * Signals from the view come back carrying sale ids, and the stored sale is read again before
 * anything is shown or done with it. Annulment, conversion, notes and the issue of invoices are
 * carried out by the services; the code here checks, asks for confirmation, shows failures as
 * warnings and searches again when the list must change. An invoice type with no stored invoice is
 * the one sign of a missing CAE, so that lookup decides both the list's marks and what may be
 * issued later.
 */
#include "ui/controllers/ventas/ventas_controller.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/fecha/fecha.h"
#include "log/log.h"
#include "ui/controllers/ventas/anular_desde_detalle.h"
#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/textos_fecha.h"
#include "ui/views/clientes/seleccionar_cliente_dialog.h"
#include "ui/views/facturacion/ajuste_fiscal_dialog.h"
#include "ui/views/facturacion/documento_fiscal_dialog.h"
#include "ui/views/ventas/detalle_venta_dialog.h"
#include "ui/views/ventas/ventas_view.h"

namespace varnel {

namespace {

QString q(const std::string& t) { return QString::fromStdString(t); }
QString dinero(const Dinero& d) { return q(d.to_string()); }
// The exception text is taken as UTF-8, so accented Spanish messages reach the dialogs intact.
QString mensaje(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString etiqueta_tipo(TipoComprobante tipo) { return q(ETIQUETAS_COMPROBANTE.etiqueta(to_string(tipo))); }

// The three cards of one period.
std::map<QString, DatoEstadistica> datos_periodo(const ResultadoPeriodo& r, const QString& anterior) {
    // The label goes in front of the earlier period's figure: "Día anterior" with 12 sales gives
    // "Día anterior: 12".
    const QString prefijo = anterior + QStringLiteral(": ");
    return {
        {QStringLiteral("monto"), {dinero(r.monto), r.variacion_monto_pct(), prefijo + dinero(r.monto_anterior)}},
        {QStringLiteral("cantidad"),
         {QString::number(r.cantidad), r.variacion_cantidad_pct(), prefijo + QString::number(r.cantidad_anterior)}},
        {QStringLiteral("promedio"),
         {dinero(r.promedio), r.variacion_promedio_pct(), prefijo + dinero(r.promedio_anterior)}},
    };
}

}  // namespace

// The dependencies struct is copied, but its members are references and pointers, so the view,
// repositories, services and configuration must outlive the controller. The note and document
// hooks get working defaults here because an empty one switches its feature off; the detail and
// picker hooks stay empty, which means the real dialog is run.
VentasController::VentasController(VentasView& view, DependenciasVentasController dependencias, Usuario usuario,
                                   QObject* parent)
    : QObject(parent), view_(view), d_(dependencias), usuario_(std::move(usuario)) {
    ejecutar_nota = [](const PedidoNotaFiscal& p, QWidget* padre) {
        AjusteFiscalDialog dialogo(p.clave, p.clase, p.ejecutor, padre, p.referencia, p.importe_fijo);
        dialogo.exec();
    };
    ejecutar_documento = [](const DocumentoFiscal& documento, QWidget* padre) {
        DocumentoFiscalDialog dialogo(documento, padre);
        dialogo.exec();
    };
    // Fills the waiter filter before the first search. The constructor itself runs no search.
    if (d_.mozo_repo) view_.poblar_mozos(opciones_mozos(d_.mozo_repo->listar_todos()));
    connect(&view_, &VentasView::buscar, this, &VentasController::buscar);
    connect(&view_, &VentasView::solicitar_detalle, this, &VentasController::abrir_detalle);
    connect(&view_, &VentasView::solicitar_convertir_a_factura, this, &VentasController::convertir_a_factura);
    connect(&view_, &VentasView::solicitar_emitir_pendientes, this, &VentasController::emitir_pendientes);
}

// Only the dates are passed on; buscar reads the type, state and waiter filters from the view
// itself, so a reload keeps what the user has chosen.
void VentasController::recargar() {
    const auto [desde, hasta] = view_.rango_actual();
    buscar(desde, hasta);
}

// Tickets and sales without an id give none without touching the repository. For any other sale,
// none means that no invoice is stored, which sin_cae reads as pending.
std::optional<Factura> VentasController::factura_de(const Venta& venta) {
    if (venta.tipo_comprobante == TipoComprobante::TICKET || !venta.id) return std::nullopt;
    return d_.factura_repo.obtener_por_venta_id(*venta.id);
}

// `factura` must be the result of factura_de for this same sale: passing none by default would
// mark a confirmed invoice as pending even when it has its CAE. Annulled sales are left out, so
// they are not offered for issue.
bool VentasController::sin_cae(const Venta& venta, const std::optional<Factura>& factura) const {
    return venta.tipo_comprobante != TipoComprobante::TICKET && venta.estado == EstadoVenta::CONFIRMADA && !factura;
}

// Once an invoice exists its number replaces the sale's own: a sale numbered 57 with invoice 12 is
// shown as 12. The point of sale comes from the sale in both cases.
QString VentasController::identificador(const Venta& venta, const std::optional<Factura>& factura) const {
    return identificador_comprobante(venta.tipo_comprobante, venta.punto_venta, factura ? factura->numero : venta.numero);
}

// A sale without a customer, and one whose customer is no longer found, both read "Consumidor
// Final".
QString VentasController::nombre_cliente(const Venta& venta) {
    if (venta.cliente_id)
        if (const auto c = d_.cliente_repo.obtener_por_id(*venta.cliente_id)) return q(c->razon_social);
    return QStringLiteral("Consumidor Final");
}

// The warning has already been shown when this returns none, so callers just return.
std::optional<Venta> VentasController::leer_venta(int64_t venta_id, QWidget* parent) {
    auto venta = d_.venta_repo.obtener_por_id(venta_id);
    if (!venta)
        mensajes().advertencia(parent, QStringLiteral("No encontrada"),
                               QStringLiteral("La venta %1 no existe").arg(venta_id));
    return venta;
}

void VentasController::buscar(const QDate& desde, const QDate& hasta) {
    std::vector<Venta> ventas;
    EstadisticasVentas estadisticas;
    // Both queries finish before the view is touched, so a denied permission leaves the previous
    // list and cards on screen.
    try {
        ventas = d_.reporte_service.ventas_por_periodo_todas(usuario_, a_fecha(desde), a_fecha(hasta));
        // The cards depend on the end date alone; changing the start date alters the list but not
        // these figures.
        estadisticas = d_.reporte_service.estadisticas_ventas(usuario_, a_fecha(hasta));
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), mensaje(e));
        return;
    }
    view_.actualizar_estadisticas({
        {QStringLiteral("dia"), datos_periodo(estadisticas.dia, QStringLiteral("Día anterior"))},
        {QStringLiteral("semana"), datos_periodo(estadisticas.semana, QStringLiteral("Semana anterior"))},
        {QStringLiteral("mes"), datos_periodo(estadisticas.mes, QStringLiteral("Mes anterior"))},
    });
    // Read again on each search so that changes to the waiters show up, and done before
    // filtro_mozo is read below, so the filter is taken from the refreshed list.
    if (d_.mozo_repo) view_.poblar_mozos(opciones_mozos(d_.mozo_repo->listar_todos()));

    const QString tipo = view_.filtro_tipo_comprobante();
    const QString estado = view_.filtro_estado();
    // An empty filter lets everything through. The comparison uses the to_string code of the type
    // or state, not the label shown in the rows, so the view must supply those codes.
    std::erase_if(ventas, [&](const Venta& v) {
        return (!tipo.isEmpty() && q(to_string(v.tipo_comprobante)) != tipo) ||
               (!estado.isEmpty() && q(to_string(v.estado)) != estado);
    });
    ventas = filtrar_por_mozo(ventas, view_.filtro_mozo());

    // `filas`, `ids`, `convertibles` and `pendientes` are parallel: position i describes the same
    // sale in all four. Each pass of the loop must push exactly one element to each, or a row
    // would act on another sale.
    std::vector<FilaVenta> filas;
    std::vector<int64_t> ids;
    std::vector<bool> convertibles;
    std::vector<bool> pendientes;
    // Names already looked up during this search, keyed by customer id.
    std::map<int64_t, QString> clientes;
    Dinero total;
    int anuladas = 0;
    Dinero total_anuladas;
    for (const Venta& v : ventas) {
        const auto factura = factura_de(v);
        const bool falta_cae = sin_cae(v, factura);
        QString cliente = QStringLiteral("Consumidor Final");
        if (v.cliente_id) {
            // try_emplace reports whether the id was new, so the repository is asked once per
            // customer: three sales of customer 7 cost one lookup.
            auto [it, nuevo] = clientes.try_emplace(*v.cliente_id);
            if (nuevo) it->second = nombre_cliente(v);
            cliente = it->second;
        }
        QString estado_texto = q(ETIQUETAS_ESTADO_VENTA.etiqueta(to_string(v.estado)));
        if (falta_cae) estado_texto += QStringLiteral(" · sin CAE");
        const Dinero total_venta = v.calcular_total();
        filas.push_back({v.fecha ? fecha_hora_texto(a_local(*v.fecha)) : QString(),
                         q(ABREVIATURAS_COMPROBANTE.etiqueta(to_string(v.tipo_comprobante))),
                         numero_comprobante(v.punto_venta, factura ? factura->numero : v.numero), cliente, estado_texto,
                         dinero(total_venta)});
        ids.push_back(v.id.value_or(0));
        // The same condition that convertir_a_factura checks again on the stored sale before
        // converting.
        convertibles.push_back(v.tipo_comprobante == TipoComprobante::TICKET && v.estado == EstadoVenta::CONFIRMADA);
        pendientes.push_back(falta_cae);
        total = total + total_venta;
        if (v.estado == EstadoVenta::ANULADA) {
            ++anuladas;
            total_anuladas = total_anuladas + total_venta;
        }
    }
    const auto n = static_cast<qsizetype>(ventas.size());
    // Two confirmed sales of 100 and an annulled one of 50 give 3 ventas with a total of 250,
    // followed by a note that 1 anulada of 50 is included.
    QString resumen = QString::number(n) + (n == 1 ? QStringLiteral(" venta") : QStringLiteral(" ventas")) +
                      QStringLiteral("     Total: ") + dinero(total);
    // The total counts every listed sale; the panel's figures count confirmed sales only, so the
    // annulled part is named.
    if (anuladas > 0) {
        resumen += QStringLiteral(" (incluye ") + QString::number(anuladas) +
                   (anuladas == 1 ? QStringLiteral(" anulada: ") : QStringLiteral(" anuladas: ")) + dinero(total_anuladas) +
                   QStringLiteral(")");
    }
    view_.refrescar(filas, ids, convertibles, resumen, pendientes);
}

void VentasController::abrir_detalle(qint64 venta_id) {
    const auto venta = leer_venta(venta_id, &view_);
    if (!venta) return;
    const auto factura = factura_de(*venta);
    // Without a note dialog an invoice offers neither notes nor its annulment, which is a note.
    const bool con_notas = static_cast<bool>(ejecutar_nota);
    // The last two arguments say whether annulment and notes are offered. A ticket can be annulled
    // without the note dialog, while an invoice needs it.
    DetalleVentaDialog detalle(*venta, nombre_cliente(*venta), identificador(*venta, factura),
                               d_.forma_pago_repo.listar(), &view_,
                               con_notas || venta->tipo_comprobante == TipoComprobante::TICKET, con_notas);
    const int64_t id = venta_id;
    // The handlers hold `detalle` by reference. That holds because the dialog lives on this stack
    // frame, is run before the function returns, and Qt drops its connections when it is
    // destroyed.
    connect(&detalle, &DetalleVentaDialog::solicitar_anular, this, [this, id, &detalle] { anular(id, detalle); });
    connect(&detalle, &DetalleVentaDialog::solicitar_reimprimir, this, [this, id, &detalle] { reimprimir(id, &detalle); });
    if (ejecutar_nota)
        connect(&detalle, &DetalleVentaDialog::solicitar_nota, this,
                [this, id, &detalle](const QString& clase) { nota(id, detalle, clase.toStdString()); });
    if (ejecutar_documento)
        connect(&detalle, &DetalleVentaDialog::solicitar_documento_fiscal, this,
                [this, id, &detalle](const QString& clave) { documento(id, detalle, clave); });
    // Loaded before the dialog runs, so the fiscal summary, or the reason it is lacking, is there
    // when it opens. Tickets have none.
    if (venta->tipo_comprobante != TipoComprobante::TICKET) cargar_resumen(*venta, detalle);
    if (ejecutar_detalle)
        ejecutar_detalle(detalle);
    else
        detalle.exec();
}

void VentasController::cargar_resumen(const Venta& venta, DetalleVentaDialog& detalle) {
    // A domain failure is handed to the dialog as text instead of a warning box, so the detail
    // still opens and its other actions remain usable.
    try {
        detalle.cargar_fiscal(d_.facturacion_service.resumen_fiscal_venta(usuario_, venta));
    } catch (const DomainError& e) {
        detalle.cargar_fiscal(std::nullopt, mensaje(e));
    }
}

void VentasController::reimprimir(int64_t venta_id, QWidget* parent) {
    const auto venta = leer_venta(venta_id, parent);
    if (!venta) return;
    avisar_si_falla(parent, QStringLiteral("Sin permiso"),
                    [&] { d_.facturacion_service.reimprimir(usuario_, *venta); });
}

// `accion` is "credito", "debito" or "anular". The service supplies the invoice's data and the
// operation that issues the note; the dialog receives that operation and this method does not call
// it itself.
void VentasController::nota(int64_t venta_id, DetalleVentaDialog& detalle, const std::string& accion) {
    const auto venta = leer_venta(venta_id, &detalle);
    if (!venta) return;
    try {
        auto [resumen, ejecutor] = d_.facturacion_service.preparar_nota_venta(usuario_, *venta, accion);
        // Anything but "debito" becomes a credit note, so "anular" is a credit note with its
        // amount fixed. With a balance of 1500, "anular" gives class "credito" and a fixed 1500,
        // while "credito" leaves the amount open. The balance is rounded to two decimals only in
        // the reference text; the fixed amount keeps the value as it came.
        PedidoNotaFiscal pedido{
            .clave = resumen.clave,
            .clase = accion == "debito" ? "debito" : "credito",
            .ejecutor = std::move(ejecutor),
            .referencia = q(ABREVIATURAS_COMPROBANTE.etiqueta(to_string(venta->tipo_comprobante))) + QLatin1Char(' ') +
                          numero_comprobante(resumen.punto_venta, resumen.numero) +
                          QStringLiteral(" · Saldo disponible para NC: $ ") + q(resumen.saldo.cuantizar(2).to_string()),
            .importe_fijo = accion == "anular" ? std::optional<Decimal>(resumen.saldo) : std::nullopt,
        };
        if (ejecutar_nota) ejecutar_nota(pedido, &detalle);
        // The dialog's outcome is not reported back, so the summary is asked for again whether or
        // not a note was issued.
        cargar_resumen(*venta, detalle);
    } catch (const DomainError& e) {
        mensajes().advertencia(&detalle, QStringLiteral("No se pudo generar la nota"), mensaje(e));
    }
}

void VentasController::documento(int64_t venta_id, DetalleVentaDialog& detalle, const QString& clave) {
    const auto venta = leer_venta(venta_id, &detalle);
    if (!venta) return;
    try {
        const DocumentoFiscal doc = d_.facturacion_service.documento_fiscal_venta(usuario_, *venta, clave.toStdString());
        if (ejecutar_documento) ejecutar_documento(doc, &detalle);
    } catch (const DomainError& e) {
        mensajes().advertencia(&detalle, QStringLiteral("Comprobante fiscal"), mensaje(e));
    }
}

void VentasController::anular(int64_t venta_id, DetalleVentaDialog& detalle) {
    const auto venta = leer_venta(venta_id, &detalle);
    if (!venta) return;
    // An invoice is annulled by a note for its whole balance, and only a ticket goes on to the
    // direct annulment below.
    if (venta->tipo_comprobante != TipoComprobante::TICKET) {
        nota(venta_id, detalle, "anular");
        return;
    }
    // A ticket has no invoice, hence none for the identifier. The list is searched again only when
    // the helper returns true.
    if (anular_ticket_desde_detalle(d_.venta_service, d_.caja_service, *venta, identificador(*venta, std::nullopt), usuario_, detalle,
                                    &view_))
        recargar();
}

void VentasController::convertir_a_factura(qint64 venta_id) {
    const auto venta = leer_venta(venta_id, &view_);
    if (!venta) return;
    // Checked on the sale just read, since its state may have changed after the list was drawn.
    if (venta->tipo_comprobante != TipoComprobante::TICKET || venta->estado != EstadoVenta::CONFIRMADA) {
        mensajes().advertencia(&view_, QStringLiteral("No se puede convertir"),
                               QStringLiteral("Solo se puede convertir a factura un comprobante Ticket ya confirmado."));
        return;
    }
    // Declared outside the block because the picker dialog is destroyed at its end, while the
    // customer is needed until the invoice is issued.
    std::optional<Cliente> cliente;
    try {
        SeleccionarClienteDialog selector(d_.cliente_service, usuario_, &view_);
        const bool aceptado = ejecutar_selector_cliente ? ejecutar_selector_cliente(selector)
                                                        : selector.exec() == QDialog::Accepted;
        if (!aceptado) return;
        cliente = selector.cliente_seleccionado();
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), mensaje(e));
        return;
    }
    if (!cliente) return;
    const QString nombre = q(cliente->razon_social);
    // What can be issued depends on the company's IVA condition as well as on the customer. Each
    // option pairs a label with its type.
    const auto opciones =
        opciones_factura_disponibles(d_.config.copia(&AppConfig::empresa).condicion_iva, cliente);
    if (opciones.empty()) {
        mensajes().advertencia(&view_, QStringLiteral("No se puede convertir"),
                               nombre + QStringLiteral(" no puede recibir ninguna factura electrónica (falta CUIT/DNI, o "
                                                       "la condición IVA no lo permite)."));
        return;
    }
    // A single option is taken without asking. With several, the first is also the one at index 0
    // given to the chooser.
    TipoComprobante nuevo_tipo = opciones.front().second;
    if (opciones.size() > 1) {
        QStringList etiquetas;
        for (const auto& [etiqueta, tipo] : opciones) etiquetas << q(etiqueta);
        const auto elegida = mensajes().elegir_opcion(&view_, QStringLiteral("Convertir a factura"),
                                                      QStringLiteral("Comprobante a emitir para ") + nombre +
                                                          QLatin1Char(':'),
                                                      etiquetas, 0);
        if (!elegida) return;
        // Maps the chosen label back to its type by position: the third label has index 2 and
        // picks the third option. A label not found gives -1, which is raised to 0 and so picks
        // the first option instead of indexing out of range.
        nuevo_tipo = opciones[static_cast<std::size_t>(std::max<qsizetype>(0, etiquetas.indexOf(*elegida)))].second;
    }
    // Built while the sale is still a ticket, so the later messages can name what it was before
    // the conversion.
    const QString anterior = identificador(*venta, std::nullopt);
    const QString etiqueta = etiqueta_tipo(nuevo_tipo);
    if (!mensajes().pregunta(&view_, QStringLiteral("Convertir a factura"),
                             QStringLiteral("Vas a convertir ") + anterior + QStringLiteral(" en ") + etiqueta +
                                 QStringLiteral(" a nombre de ") + nombre +
                                 QStringLiteral("\n\nEsto va a pedir el CAE ante ARCA y no se puede deshacer. ¿Continuar?"),
                             false))
        return;
    // Conversion and issue have separate try blocks because their failures mean different things:
    // in the first the user is told that the sale could not be converted, in the second the sale
    // is already an invoice and must be reported as such.
    Venta convertida;
    try {
        convertida = d_.venta_service.convertir_a_factura(*venta, *cliente, nuevo_tipo, usuario_);
    } catch (const DomainError& e) {
        mensajes().advertencia(&view_, QStringLiteral("No se pudo convertir"), mensaje(e));
        return;
    }
    try {
        d_.facturacion_service.emitir_comprobante(convertida, cliente);
    } catch (const std::exception& e) {
        // Catches std::exception rather than just domain errors, because the conversion has
        // already been made and the user must learn of it whatever stopped the issue. The reload
        // then shows the sale under its new type, marked "sin CAE" if no invoice was stored.
        log_excepcion(e, "Venta convertida, falló la emisión del comprobante");
        mensajes().advertencia(&view_, QStringLiteral("Convertida: revisar comprobante"),
                               anterior + QStringLiteral(" ya se convirtió en ") + etiqueta +
                                   QStringLiteral(", pero no se pudo completar la emisión ante ARCA ni la impresión: ") +
                                   mensaje(e));
        recargar();
        return;
    }
    mensajes().informacion(&view_, QStringLiteral("Comprobante emitido"),
                           anterior + QStringLiteral(" se convirtió en ") + etiqueta + QStringLiteral(" a nombre de ") +
                               nombre + QLatin1Char('.'));
    recargar();
}

void VentasController::emitir_pendientes(const QList<qint64>& venta_ids) {
    // Sorting brings equal ids together, which std::unique needs to remove them: 9, 4, 9 becomes
    // 4, 9. Without this a repeated sale would pass the pending check twice, as that check runs
    // before anything is issued, and would be requested twice.
    std::vector<int64_t> ordenados(venta_ids.begin(), venta_ids.end());
    std::sort(ordenados.begin(), ordenados.end());
    ordenados.erase(std::unique(ordenados.begin(), ordenados.end()), ordenados.end());
    std::vector<Venta> ventas;
    // The view's ids are only candidates. Sales that no longer exist, or that are not pending any
    // more, are dropped without a message, and if none remain the method ends quietly.
    for (int64_t id : ordenados)
        if (auto v = d_.venta_repo.obtener_por_id(id); v && sin_cae(*v, factura_de(*v))) ventas.push_back(std::move(*v));
    if (ventas.empty()) return;
    const auto pedidas = static_cast<qsizetype>(ventas.size());
    // A single sale is named by its own number, since a pending one has no invoice number yet.
    const QString cuales = pedidas == 1 ? identificador(ventas.front(), std::nullopt)
                                        : QString::number(pedidas) + QStringLiteral(" facturas pendientes");
    const QString titulo = QStringLiteral("Emitir factura pendiente");
    if (!mensajes().pregunta(&view_, titulo,
                             QStringLiteral("Vas a pedir el CAE ante ARCA para ") + cuales +
                                 QStringLiteral(", con el cliente y los importes con que se cobró y la fecha de hoy. No "
                                                "se imprime: después podés reimprimirla desde el detalle.\n\n¿Continuar?"),
                             false))
        return;
    const IReloj& reloj = d_.reloj ? *d_.reloj : reloj_sistema_;
    qsizetype emitidas = 0;
    // Issued one by one in ascending id order, stopping at the first failure. Those already issued
    // stay issued: if the second of three fails, the message says 1 of 3 and names the failed
    // sale, and the third is not tried.
    for (const Venta& v : ventas) {
        try {
            std::optional<Cliente> cliente;
            if (v.cliente_id) cliente = d_.cliente_repo.obtener_por_id(*v.cliente_id);
            Venta pedido = v;
            pedido.fecha = reloj.ahora_utc();  // for this request only; the stored sale keeps its date
            // The final false asks for no printing, as the confirmation text told the user.
            d_.facturacion_service.emitir_comprobante(pedido, cliente, false);
        } catch (const std::exception& e) {
            log_excepcion(e, "Falló la emisión pendiente de la venta {}", *v.id);
            mensajes().advertencia(&view_, titulo,
                                   QStringLiteral("Se emitieron %1 de %2. No se pudo emitir la venta %3: ")
                                           .arg(emitidas)
                                           .arg(pedidas)
                                           .arg(*v.id) +
                                       mensaje(e));
            // Earlier sales in the batch may have received their CAE, so the list is refreshed
            // even after a failure.
            recargar();
            return;
        }
        ++emitidas;
    }
    mensajes().informacion(&view_, titulo,
                           QStringLiteral("Se emitieron ") + QString::number(emitidas) +
                               (emitidas == 1 ? QStringLiteral(" factura") : QStringLiteral(" facturas")) +
                               QStringLiteral(" con su CAE."));
    recargar();
}

}  // namespace varnel
