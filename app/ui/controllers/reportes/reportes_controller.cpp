/*
 * Builds the report tabs as rows of text, shows them and exports them as CSV. Each generation goes
 * through `generar`, which picks the builder for the tab, keeps its rows and passes them to the
 * view with one id per row and a summary line. The export writes those kept rows without querying
 * again, so a tab has to be generated before it can be exported. The ids come back from the view
 * when a sale or a cash register is opened, and an annulment made from the sale detail regenerates
 * the tab on screen.
 */
#include "ui/controllers/reportes/reportes_controller.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/value_objects/cantidad.h"
#include "infrastructure/exportacion/csv_reporte.h"
#include "infrastructure/fecha/fecha.h"
#include "log/log.h"
#include "services/cierre_caja.h"
#include "ui/controllers/ventas/anular_desde_detalle.h"
#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/textos_fecha.h"
#include "ui/views/reportes/reportes_view.h"
#include "ui/views/reportes/resumen_caja_dialog.h"
#include "ui/views/ventas/detalle_venta_dialog.h"
#include "ui/widgets/filtro_mozo.h"

namespace varnel {

namespace {

const QString SEPARADOR = QStringLiteral("     ");

QString q(const std::string& t) { return QString::fromStdString(t); }
QString dinero(const Dinero& d) { return q(d.to_string()); }
QString mensaje(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Instants are stored in UTC and shown in local time. A missing one gives an empty cell, as for
// the closing time of a register still open.
QString momento(const std::optional<InstanteUtc>& instante) {
    return instante ? fecha_hora_texto(a_local(*instante)) : QString();
}

QString texto_comprobante(TipoComprobante tipo, int64_t numero) {
    return q(ABREVIATURAS_COMPROBANTE.etiqueta(to_string(tipo))) + QLatin1Char(' ') + QString::number(numero);
}

// The name columns of each tab: their cells are customer or product names typed by people.
bool es_columna_nombre(int indice, int columna) {
    // The numbers are positions in the rows pushed by the builders below, so moving a column there
    // means changing it here. In the sales rows, for example, 0 is the moment, 1 the voucher and 2
    // the customer.
    switch (indice) {
        case REPORTE_VENTAS:
        case REPORTE_IVA:
            return columna == 2;
        case REPORTE_PRODUCTOS:
        case REPORTE_MENUS:
            return columna == 0;
        default:
            return false;
    }
}

// A name a spreadsheet would run as a formula gets a leading "'".
std::string celda_exportada(const QString& texto, bool nombre) {
    std::string t = texto.toStdString();
    // Limited to name columns because amounts may rightly start with a minus: "=A1" as a product
    // name becomes "'=A1", while "-10" in an amount column stays a number. The empty test comes
    // first because `t[0]` is then a real character.
    if (nombre && !t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@')) t.insert(0, 1, '\'');
    return t;
}

// The number of rows, then each summed column's label and sum, joined by five blanks.
QString linea_totales(const std::vector<QStringList>& filas, const std::vector<std::pair<int, QString>>& sumadas) {
    const std::size_t n = filas.size();
    QString r = QString::number(n) + (n == 1 ? QStringLiteral(" registro") : QStringLiteral(" registros"));
    for (const auto& [columna, etiqueta] : sumadas) {
        // The sums are read back from the formatted cells, so the total matches the amounts the
        // user sees, with whatever rounding the cells already have. Summed columns must therefore
        // hold text that `leer_celda_dinero` can read.
        Decimal suma(0);
        // A row too short to have the column adds nothing.
        for (const QStringList& fila : filas)
            if (columna < fila.size()) suma = suma + leer_celda_dinero(fila[columna]);
        r += SEPARADOR + etiqueta + QStringLiteral(": ") + dinero(Dinero(suma));
    }
    return r;
}

}  // namespace

// The services and repositories passed by reference must outlive the controller. The two pointers
// may be null. The filters are filled before the first generation because the sales tab reads them
// while it is being built.
ReportesController::ReportesController(ReportesView& view, ReporteService& reporte_service,
                                       IClienteRepository& cliente_repo, IVentaRepository& venta_repo,
                                       IFormaPagoRepository& forma_pago_repo, CajaService& caja_service,
                                       VentaService& venta_service, FacturacionService& facturacion_service,
                                       ArqueoService& arqueo_service, IImpresora& impresora,
                                       IUsuarioRepository& usuario_repo, Usuario usuario,
                                       IAuditoriaRepository* auditoria_repo, IMozoRepository* mozo_repo,
                                       QObject* parent)
    : QObject(parent),
      view_(view),
      reporte_service_(reporte_service),
      cliente_repo_(cliente_repo),
      venta_repo_(venta_repo),
      forma_pago_repo_(forma_pago_repo),
      caja_service_(caja_service),
      venta_service_(venta_service),
      facturacion_service_(facturacion_service),
      arqueo_service_(arqueo_service),
      impresora_(impresora),
      usuario_repo_(usuario_repo),
      usuario_(std::move(usuario)),
      auditoria_repo_(auditoria_repo),
      mozo_repo_(mozo_repo),
      formas_pago_(forma_pago_repo.listar()) {
    std::vector<OpcionFiltro> opciones;
    // The filter identifies a payment method by its id written as text, so one without an id
    // cannot be offered.
    for (const FormaPago& f : formas_pago_)
        if (f.id) opciones.emplace_back(QString::number(*f.id), q(f.nombre));
    view_.poblar_formas_pago(REPORTE_VENTAS, opciones);
    if (mozo_repo_) view_.poblar_mozos(REPORTE_VENTAS, opciones_mozos(mozo_repo_->listar_todos()));
    connect(&view_, &ReportesView::generar, this,
            [this](int indice, const QDate& desde, const QDate& hasta) { generar(indice, desde, hasta); });
    connect(&view_, &ReportesView::exportar, this, &ReportesController::exportar);
    connect(&view_, &ReportesView::solicitar_detalle_ticket, this, &ReportesController::abrir_detalle);
    connect(&view_, &ReportesView::solicitar_detalle_caja, this, &ReportesController::abrir_resumen_caja);
    const auto [desde, hasta] = view_.rango_actual(REPORTE_VENTAS);
    // The first generation is silent: a user without permission can open the page without a
    // warning box.
    generar(REPORTE_VENTAS, desde, hasta, true);
}

// Regenerates only the tab on screen. The others keep their last rows, on display and for export,
// until they are generated themselves.
void ReportesController::recargar() {
    const int indice = view_.indice_actual();
    const auto [desde, hasta] = view_.rango_actual(indice);
    generar(indice, desde, hasta);
}

// The builder fills a local result first, so a failure leaves the previous rows both in the view
// and in `filas_`. An index without a builder is ignored.
void ReportesController::generar(int indice, const QDate& desde, const QDate& hasta, bool silencioso) {
    Generado g;
    try {
        switch (indice) {
            case REPORTE_VENTAS: g = ventas(desde, hasta); break;
            case REPORTE_PRODUCTOS: g = productos(desde, hasta); break;
            case REPORTE_CAJAS: g = cajas(desde, hasta); break;
            case REPORTE_IVA: g = libro_iva(desde, hasta); break;
            case REPORTE_MENUS: g = menus(desde, hasta); break;
            default: return;
        }
    } catch (const PermisoDenegadoError& e) {
        // This handler has to stand before the general one, which would otherwise catch the
        // refusal too and log it as an error.
        if (!silencioso) mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), mensaje(e));
        return;
    } catch (const std::exception& e) {
        // Logged even when `silencioso` suppresses the box, so a failure of the first load still
        // leaves a trace.
        log_excepcion(e, "No se pudo generar el reporte {}", indice);
        if (!silencioso) mensajes().advertencia(&view_, QStringLiteral("No se pudo generar el reporte"), mensaje(e));
        return;
    }
    // The same rows go to the store and to the view, which keeps the export equal to the table
    // shown.
    filas_[static_cast<std::size_t>(indice)] = g.filas;
    view_.refrescar(indice, g.filas, g.ids, g.resumen);
}

// A sale without a customer and one whose customer is no longer found both read "Consumidor
// Final".
QString ReportesController::nombre_cliente(const Venta& venta) {
    if (venta.cliente_id)
        if (const auto c = cliente_repo_.obtener_por_id(*venta.cliente_id)) return q(c->razon_social);
    return QStringLiteral("Consumidor Final");
}

// The service takes a list of sales, so the single one is wrapped. When the result has an entry
// for its id, that number is used; otherwise the sale's own number is. With an entry of 57 for a
// sale numbered 12, the text ends in 57.
QString ReportesController::comprobante(const Venta& venta) {
    const auto numeros = reporte_service_.numeros_comprobante({venta});
    const auto it = venta.id ? numeros.find(*venta.id) : numeros.end();
    return texto_comprobante(venta.tipo_comprobante, it != numeros.end() ? it->second : venta.numero);
}

// Names keep the order of first appearance, and repeats are dropped by name, not by id: ids 1, 2,
// 1 give two names joined by " + ". An id not in the loaded list shows as "?", and no ids at all
// as a dash.
QString ReportesController::nombres_formas_pago(const std::vector<int64_t>& formas_pago_ids) const {
    if (formas_pago_ids.empty()) return QStringLiteral("—");
    QStringList nombres;
    for (int64_t id : formas_pago_ids) {
        const auto f = std::find_if(formas_pago_.begin(), formas_pago_.end(),
                                    [&](const FormaPago& x) { return x.id == id; });
        const QString nombre = f != formas_pago_.end() ? q(f->nombre) : QStringLiteral("?");
        if (!nombres.contains(nombre)) nombres << nombre;
    }
    return nombres.join(QStringLiteral(" + "));
}

// With the open-register option set, the dates are not used. The payment method and mozo filters
// are applied here to the sales returned, so the count and total below cover only the rows that
// passed.
ReportesController::Generado ReportesController::ventas(const QDate& desde, const QDate& hasta) {
    const std::vector<VentaResumida> lista =
        view_.solo_caja_abierta(REPORTE_VENTAS)
            ? reporte_service_.resumen_ventas_caja_abierta(usuario_)
            : reporte_service_.resumen_ventas_por_periodo(usuario_, a_fecha(desde), a_fecha(hasta));
    const QString forma = view_.filtro_forma_pago_actual(REPORTE_VENTAS);
    // An empty filter converts to 0, but that value is not compared because the loop tests for an
    // empty filter first.
    const qint64 forma_id = forma.toLongLong();
    // The list is refilled at each generation so that new entries can be chosen. The choice is
    // read after that, so the filter applied is the one the view holds once refilled.
    if (mozo_repo_) view_.poblar_mozos(REPORTE_VENTAS, opciones_mozos(mozo_repo_->listar_todos()));
    const QString mozo = view_.filtro_mozo_actual(REPORTE_VENTAS);

    std::map<int64_t, QString> clientes;
    Generado g;
    for (const VentaResumida& v : lista) {
        // A sale paid with several methods passes if one of them is the chosen one, and its full
        // total is then counted, not just the part paid that way.
        if (!forma.isEmpty() && std::find(v.formas_pago_ids.begin(), v.formas_pago_ids.end(), forma_id) ==
                                    v.formas_pago_ids.end())
            continue;
        if (!pasa_filtro_mozo(v.mozo_id, mozo)) continue;
        QString cliente = QStringLiteral("Consumidor Final");
        if (v.cliente_id) {
            // Each customer is looked up once per generation: 200 sales to 3 customers cost 3
            // queries. The fallback text goes in first, so a customer that is not found is
            // remembered as well.
            auto [it, nuevo] = clientes.try_emplace(*v.cliente_id, cliente);
            if (nuevo)
                if (const auto c = cliente_repo_.obtener_por_id(*v.cliente_id)) it->second = q(c->razon_social);
            cliente = it->second;
        }
        g.filas.push_back({momento(v.fecha), texto_comprobante(v.tipo_comprobante, v.numero_comprobante), cliente,
                           nombres_formas_pago(v.formas_pago_ids), dinero(v.total)});
        // Added only after the filters, in step with the row, since row and id are matched by
        // position.
        g.ids.emplace_back(v.venta_id);
    }
    g.resumen = linea_totales(g.filas, {{4, QStringLiteral("Total")}});
    return g;
}

ReportesController::Generado ReportesController::productos(const QDate& desde, const QDate& hasta) {
    Generado g;
    for (const ProductoMasVendido& p : reporte_service_.productos_mas_vendidos(usuario_, a_fecha(desde), a_fecha(hasta))) {
        g.filas.push_back({q(p.producto_nombre), q(p.cantidad_total.cuantizar(3).to_string()), dinero(p.monto_total)});
        // A product row has nothing to open, but an empty id is still added to keep both lists the
        // same length.
        g.ids.emplace_back();
    }
    // The amounts are the lines' (their own discounts included); the promotion or manual discount
    // of each sale applies to the whole sale and is not spread over them, so this total is above
    // the sales tab's by those discounts, and says so.
    g.resumen = linea_totales(g.filas, {{2, QStringLiteral("Total sin promociones ni descuentos generales")}});
    return g;
}

ReportesController::Generado ReportesController::cajas(const QDate& desde, const QDate& hasta) {
    Generado g;
    for (const Caja& c : reporte_service_.cierre_de_caja(usuario_, a_fecha(desde), a_fecha(hasta))) {
        std::optional<Dinero> sistema = c.monto_final_sistema();
        // An open register has no final amount stored, so the expected amount so far is shown. One
        // in any other state that lacks the figure keeps an empty cell.
        if (!sistema && c.estado() == EstadoCaja::ABIERTA) sistema = c.calcular_monto_esperado();
        const auto opcional = [](const std::optional<Dinero>& d) { return d ? dinero(*d) : QString(); };
        g.filas.push_back({momento(c.fecha_apertura()), momento(c.fecha_cierre()), dinero(c.monto_inicial()),
                           opcional(c.monto_final_declarado()), opcional(sistema), opcional(c.diferencia()),
                           q(ETIQUETAS_ESTADO_CAJA.etiqueta(to_string(c.estado())))});
        g.ids.push_back(c.id());
    }
    // No column is summed, so the line is only the count, such as "3 registros".
    g.resumen = linea_totales(g.filas, {});
    return g;
}

ReportesController::Generado ReportesController::libro_iva(const QDate& desde, const QDate& hasta) {
    Generado g;
    for (const RenglonLibroIva& r : reporte_service_.libro_iva_ventas(usuario_, a_fecha(desde), a_fecha(hasta))) {
        g.filas.push_back({momento(r.fecha), texto_comprobante(r.tipo_comprobante, r.numero), q(r.cliente_nombre),
                           r.cliente_documento ? q(*r.cliente_documento) : QString(), dinero(r.neto), dinero(r.iva),
                           dinero(r.total)});
        g.ids.emplace_back(r.venta_id);
    }
    // Positions 4, 5 and 6 follow the order of the cells pushed above; the customer's document at
    // 3 may be empty.
    g.resumen = linea_totales(g.filas, {{4, QStringLiteral("Neto")}, {5, QStringLiteral("IVA")}, {6, QStringLiteral("Total")}});
    return g;
}

// A single service result feeds both parts: its consumed products become the rows, and its overall
// figures replace the usual count and totals in the summary.
ReportesController::Generado ReportesController::menus(const QDate& desde, const QDate& hasta) {
    const RentabilidadMenus r = reporte_service_.rentabilidad_menus(usuario_, a_fecha(desde), a_fecha(hasta));
    Generado g;
    for (const ConsumoIncluidoMenu& c : r.consumos) {
        g.filas.push_back({q(c.producto_nombre), q(texto_cantidad(c.cantidad)), dinero(c.valor_referencia), dinero(c.costo)});
        g.ids.emplace_back();
    }
    QString porcentaje = QStringLiteral("—");
    // Without a percentage the dash stays. Otherwise it is rounded half up to one decimal and
    // written with a comma, so 32.45 reads "32,5%".
    if (const auto p = r.porcentaje_costo())
        porcentaje = q(p->cuantizar(1, Redondeo::MitadArriba).to_string()).replace(QLatin1Char('.'), QLatin1Char(',')) +
                     QLatin1Char('%');
    QStringList partes{QStringLiteral("Menús vendidos: ") + q(texto_cantidad(r.cantidad_menus)),
                       QStringLiteral("Ingreso por menús: ") + dinero(r.ingreso_menus),
                       QStringLiteral("Valor de referencia del consumo: ") + dinero(r.valor_referencia),
                       QStringLiteral("Costo estimado: ") + dinero(r.costo_estimado),
                       QStringLiteral("Margen bruto estimado: ") + dinero(r.margen_bruto()),
                       QStringLiteral("Costo de mercadería: ") + porcentaje};
    if (!r.productos_sin_costo.empty())
        partes << QStringLiteral("⚠ ") + QString::number(r.productos_sin_costo.size()) +
                      QStringLiteral(" producto(s) sin costo cargado: el margen real es menor");
    g.resumen = partes.join(SEPARADOR);
    resumen_menus_ = g.resumen;
    return g;
}

// The checks run from cheapest to most intrusive: a valid tab, rows to write, the permission, and
// only then the file dialog.
void ReportesController::exportar(int indice) {
    if (indice < 0 || indice >= CANTIDAD_REPORTES) return;
    const auto& filas = filas_[static_cast<std::size_t>(indice)];
    // Empty here means the tab was never generated. A generation that found nothing holds an empty
    // list, passes this test and exports the headings alone.
    if (!filas) {
        mensajes().informacion(&view_, QStringLiteral("Nada para exportar"), QStringLiteral("Generá el reporte primero"));
        return;
    }
    try {
        // Asked before the file dialog, so a user without permission does not pick a name for
        // nothing.
        reporte_service_.verificar_exportar(usuario_);
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), mensaje(e));
        return;
    }
    auto ruta = mensajes().elegir_archivo_guardar(&view_, QStringLiteral("Exportar CSV"), QString(),
                                                  QStringLiteral("CSV (*.csv)"));
    // A cancelled dialog ends the export without a message.
    if (!ruta || ruta->isEmpty()) return;
    // The comparison ignores case: "ventas" becomes "ventas.csv", while "VENTAS.CSV" is left
    // alone.
    if (!ruta->endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) *ruta += QStringLiteral(".csv");

    std::vector<std::string> encabezados;
    for (const QString& c : columnas_reporte(indice)) encabezados.push_back(c.toStdString());
    std::vector<std::vector<std::string>> salida;
    salida.reserve(filas->size());
    for (const QStringList& fila : *filas) {
        std::vector<std::string> celdas;
        // The column number is needed because only the name columns of this tab get the leading
        // quote.
        for (int c = 0; c < fila.size(); ++c) celdas.push_back(celda_exportada(fila[c], es_columna_nombre(indice, c)));
        salida.push_back(std::move(celdas));
    }
    try {
        // `encodeName` turns the path into the encoding the system uses for file names, which
        // matters for accents.
        escribir_csv(std::filesystem::path(QFile::encodeName(*ruta).toStdString()), encabezados, salida);
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo exportar el reporte {}", indice);
        mensajes().advertencia(&view_, QStringLiteral("No se pudo exportar"), mensaje(e));
        return;
    }
    mensajes().informacion(&view_, QStringLiteral("Exportado"), QStringLiteral("Reporte exportado a ") + *ruta);
}

// The dialog lives on the stack and the slots capture it by reference. They are called while it
// runs, and its destruction on return also removes the connections.
void ReportesController::abrir_detalle(qint64 venta_id) {
    const auto venta = venta_repo_.obtener_por_id(venta_id);
    if (!venta) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrada"),
                               QStringLiteral("La venta %1 no existe").arg(venta_id));
        return;
    }
    DetalleVentaDialog detalle(*venta, nombre_cliente(*venta), comprobante(*venta), forma_pago_repo_.listar(), &view_);
    const int64_t id = venta_id;
    connect(&detalle, &DetalleVentaDialog::solicitar_anular, this, [this, id, &detalle] { anular(id, detalle); });
    connect(&detalle, &DetalleVentaDialog::solicitar_reimprimir, this, [this, id, &detalle] {
        // The sale is read again because it may have changed since the dialog opened, for instance
        // by being annulled from it.
        const auto v = venta_repo_.obtener_por_id(id);
        if (!v) {
            mensajes().advertencia(&detalle, QStringLiteral("No encontrada"), QStringLiteral("La venta %1 no existe").arg(id));
            return;
        }
        avisar_si_falla(&detalle, QStringLiteral("Sin permiso"), [&] { facturacion_service_.reimprimir(usuario_, *v); });
    });
    if (ejecutar_detalle)
        ejecutar_detalle(detalle);
    else
        detalle.exec();
}

// Works on a fresh copy of the sale, not on the one the dialog was opened with. The report is
// regenerated only when the annulment is reported as done.
void ReportesController::anular(int64_t venta_id, DetalleVentaDialog& detalle) {
    const auto venta = venta_repo_.obtener_por_id(venta_id);
    if (!venta) {
        mensajes().advertencia(&detalle, QStringLiteral("No encontrada"),
                               QStringLiteral("La venta %1 no existe").arg(venta_id));
        return;
    }
    if (anular_ticket_desde_detalle(venta_service_, caja_service_, *venta, comprobante(*venta), usuario_, detalle,
                                    &view_))
        recargar();
}

void ReportesController::abrir_resumen_caja(qint64 caja_id) {
    std::optional<ResumenCierreCaja> resumen;
    try {
        // Two outcomes are told apart: a refused permission arrives as an exception, and an
        // unknown register as an empty result.
        resumen = reporte_service_.resumen_de_caja(usuario_, caja_id);
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), mensaje(e));
        return;
    }
    if (!resumen) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrada"), QStringLiteral("La caja %1 no existe").arg(caja_id));
        return;
    }
    ResumenCajaDialog dialogo(*resumen, &view_);
    const int64_t id = caja_id;
    // The reprint gets the id and the repositories, not the summary on screen. The audit
    // repository is passed on as it is, even when null.
    connect(&dialogo, &ResumenCajaDialog::solicitar_reimprimir, this, [this, id] {
        reimprimir_cierre_de_caja(id, caja_service_, venta_repo_, forma_pago_repo_, arqueo_service_, usuario_repo_,
                                  impresora_, auditoria_repo_);
    });
    if (ejecutar_resumen_caja)
        ejecutar_resumen_caja(dialogo);
    else
        dialogo.exec();
}

}  // namespace varnel
