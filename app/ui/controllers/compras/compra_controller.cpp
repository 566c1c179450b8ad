/*
 * Turns the signals of the purchases page into CompraService calls and shows the outcome in the
 * view. A load reads the newest purchases once, filters them in memory and keeps what passes in
 * visibles_, which the export later writes as it stands. The flows that change data share one
 * path: gather the input, run the service call inside intentar, and reload without search text if
 * it succeeded. Supplier names for the filter, the rows and the summary come from
 * nombre_proveedor, which remembers them in nombres_.
 */
#include "ui/controllers/compras/compra_controller.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

#include <QFileDialog>
#include <QLineEdit>

#include "domain/exceptions/errores.h"
#include "infrastructure/exportacion/exportar_compras.h"
#include "ui/busqueda.h"
#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/textos_fecha.h"
#include "ui/views/compras/compra_form_dialog.h"
#include "ui/views/compras/compra_resumen_dialog.h"
#include "ui/views/compras/compras_view.h"

namespace varnel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Whether the purchase moves (or moved) stock: the flag and at least one product line.
bool mueve_stock(const Compra& c) { return afecta_stock_texto(c) == "Sí"; }

}  // namespace

CompraController::CompraController(ComprasView& view, CompraService& compra_service,
                                   IProveedorRepository& proveedor_repo, IProductoRepository& producto_repo,
                                   Usuario usuario, QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](CompraFormDialog& d) { return d.exec() == QDialog::Accepted; }),
      ejecutar_resumen([](CompraResumenDialog& d) { d.exec(); }),
      elegir_archivo_exportacion([this] {
          // The lambda reads view_ only when it is called, so it does not matter that view_ is
          // initialised after this member.
          return QFileDialog::getSaveFileName(&view_, QStringLiteral("Exportar compras"), QStringLiteral("compras.xlsx"),
                                              QStringLiteral("Excel (*.xlsx)"));
      }),
      view_(view),
      servicio_(compra_service),
      proveedores_(proveedor_repo),
      productos_(producto_repo),
      usuario_(std::move(usuario)) {
    connect(&view_, &ComprasView::buscar, this, [this](const QString& t) { cargar(t, true); });
    // A filter change goes through recargar, so the text in the search field keeps applying
    // together with the filters.
    connect(&view_, &ComprasView::filtros_cambiados, this, [this] { recargar(); });
    connect(&view_, &ComprasView::solicitar_nueva, this, &CompraController::nueva);
    connect(&view_, &ComprasView::solicitar_editar, this, [this](qint64 id) { editar(id); });
    connect(&view_, &ComprasView::solicitar_confirmar, this, [this](qint64 id) { confirmar(id); });
    connect(&view_, &ComprasView::solicitar_anular, this, [this](qint64 id) { anular(id); });
    connect(&view_, &ComprasView::solicitar_eliminar, this, [this](qint64 id) { eliminar(id); });
    connect(&view_, &ComprasView::solicitar_ver, this, [this](qint64 id) { ver(id); });
    connect(&view_, &ComprasView::solicitar_exportar, this, &CompraController::exportar);
    // With avisar false, a denied permission leaves the page without rows from here and opens no
    // dialog during construction.
    cargar(QString(), false);
}

void CompraController::recargar() { cargar(view_.busqueda_input->text().trimmed(), true); }

// Drops only the text: cargar still applies the state, supplier and date filters it reads from the
// view.
void CompraController::recargar_sin_texto() { cargar(QString(), true); }

void CompraController::enfocar_busqueda() { view_.busqueda_input->setFocus(Qt::ShortcutFocusReason); }

// Asks the repository the first time an id is seen and answers later calls from nombres_. A
// supplier that is not found is stored too, under the placeholder name, so it is not looked up
// again for every purchase that refers to it.
QString CompraController::nombre_proveedor(int64_t proveedor_id) {
    auto it = nombres_.find(proveedor_id);
    if (it == nombres_.end()) {
        const std::optional<Proveedor> p = proveedores_.obtener_por_id(proveedor_id);
        it = nombres_.emplace(proveedor_id, p ? p->razon_social : std::string("(proveedor eliminado)")).first;
    }
    return q(it->second);
}

// Rebuilds the supplier options, the table and visibles_ from one read of the service. On a denied
// permission it returns before touching them, so the previous list stays; avisar decides only
// whether that denial is shown. Other exceptions reach the caller.
void CompraController::cargar(const QString& texto, bool avisar) {
    std::vector<Compra> compras;
    try {
        compras = servicio_.listar_recientes(usuario_, LIMITE_LISTA);
    } catch (const PermisoDenegadoError& e) {
        if (avisar) mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), q(e.mensaje()));
        return;
    }

    // The options come from all the purchases read, before any filter is applied. Built from the
    // filtered rows, choosing one supplier would remove the others from the list of choices.
    QList<FiltroMultipleBoton::Opcion> opciones;
    std::set<int64_t> vistos;
    for (const Compra& c : compras) {
        // insert(...).second is true only the first time an id appears: purchases of suppliers 7,
        // 3 and 7 give two options, 7 and 3.
        if (vistos.insert(c.proveedor_id).second)
            opciones.append({QVariant::fromValue<qint64>(c.proveedor_id), nombre_proveedor(c.proveedor_id)});
    }
    // Sorted by name regardless of case; names that compare equal keep the order in which they
    // first appeared.
    std::stable_sort(opciones.begin(), opciones.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.second, b.second, Qt::CaseInsensitive) < 0;
    });
    // The view receives the options only when an id, a name or the order differs from the last
    // list it was given.
    if (opciones != opciones_proveedor_) {
        opciones_proveedor_ = opciones;
        view_.establecer_proveedores(opciones);
    }

    // Read after establecer_proveedores, so the filters are those the view holds once it has the
    // new options.
    const FiltrosCompras f = view_.filtros();
    visibles_.clear();
    std::vector<FilaCompra> filas;
    // Not const, because a purchase that passes the filters is moved into visibles_ at the end of
    // the pass.
    for (Compra& c : compras) {
        // An empty selection means no restriction, here and for the suppliers.
        if (!f.estados.empty() && !f.estados.contains(to_string(c.estado))) continue;
        if (!f.proveedores.empty() && !f.proveedores.contains(c.proveedor_id)) continue;
        const QDate fecha = a_qdate(c.fecha);
        // Both limits are inclusive and optional: from 01/03 to 31/03 keeps purchases of either
        // day.
        if (f.desde && fecha < *f.desde) continue;
        if (f.hasta && fecha > *f.hasta) continue;
        const QString proveedor = nombre_proveedor(c.proveedor_id);
        if (!coincide_busqueda(texto, {proveedor, q(c.nro_comprobante)})) continue;
        // The row has to be built before the purchase is moved below, since it reads the id, the
        // number, the total and the state from it. The id must be set, because it is dereferenced
        // without a check.
        filas.push_back({*c.id, q(c.nro_comprobante), proveedor, fecha.toString(QStringLiteral("dd/MM/yyyy")),
                         q(c.calcular_total().to_string()), q(ETIQUETAS_ESTADO_COMPRA.etiqueta(to_string(c.estado)))});
        visibles_.emplace_back(std::move(c), proveedor.toStdString());
    }
    view_.refrescar(filas);
}

// Only a DomainError becomes a warning and a false result; any other exception passes through to
// the caller.
bool CompraController::intentar(const QString& titulo, const std::function<void()>& operacion) {
    try {
        operacion();
        return true;
    } catch (const DomainError& e) {
        mensajes().advertencia(&view_, titulo, q(e.mensaje()));
        return false;
    }
}

std::optional<Compra> CompraController::leer(int64_t compra_id) {
    std::optional<Compra> compra;
    try {
        compra = servicio_.obtener_por_id(usuario_, compra_id);
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&view_, QStringLiteral("Sin permiso"), q(e.mensaje()));
        return std::nullopt;
    }
    if (!compra) {
        mensajes().advertencia(&view_, QStringLiteral("No encontrada"),
                               QStringLiteral("La compra %1 no existe").arg(compra_id));
        // The reload brings the table in line with the data after an id that no longer exists. A
        // denied permission returns earlier, without reloading.
        recargar_sin_texto();
    }
    return compra;
}

// Needs at least one active supplier to offer, otherwise the form is not opened. Cancelling the
// form changes nothing; a refused creation shows its warning and leaves the list as it was.
void CompraController::nueva() {
    std::vector<Proveedor> activos = proveedores_.listar_activos();
    if (activos.empty()) {
        mensajes().advertencia(&view_, QStringLiteral("Sin proveedores"),
                               QStringLiteral("Cargá al menos un proveedor antes de registrar una compra"));
        return;
    }
    CompraFormDialog form(std::move(activos), productos_, &view_);
    if (!ejecutar_formulario(form)) return;
    const DatosCompra datos = form.datos();
    if (intentar(QStringLiteral("No se pudo crear la compra"), [&] { servicio_.crear(usuario_, datos); }))
        recargar_sin_texto();
}

// Reads the purchase again instead of using the listed copy, so the draft check sees the current
// state and not that of the last load.
void CompraController::editar(int64_t compra_id) {
    const std::optional<Compra> compra = leer(compra_id);
    if (!compra) return;
    if (compra->estado != EstadoCompra::BORRADOR) {
        mensajes().advertencia(&view_, QStringLiteral("No se puede editar"),
                               QStringLiteral("Solo se puede editar una compra en borrador"));
        return;
    }
    std::vector<Proveedor> ofrecidos = proveedores_.listar_activos();
    // The supplier may have stopped being active since the draft was made. With 3 and 5 active and
    // a draft of supplier 7, the form is offered 3, 5 and 7, so the purchase can keep its
    // supplier. If 7 cannot be found either, only the active ones are offered.
    const bool presente = std::any_of(ofrecidos.begin(), ofrecidos.end(),
                                      [&](const Proveedor& p) { return p.id == compra->proveedor_id; });
    if (!presente) {
        if (std::optional<Proveedor> propio = proveedores_.obtener_por_id(compra->proveedor_id))
            ofrecidos.push_back(*std::move(propio));
    }
    CompraFormDialog form(std::move(ofrecidos), productos_, &view_, compra);
    if (!ejecutar_formulario(form)) return;
    const DatosCompra datos = form.datos();
    if (intentar(QStringLiteral("No se pudo editar la compra"), [&] { servicio_.actualizar(compra_id, usuario_, datos); }))
        recargar_sin_texto();
}

void CompraController::confirmar(int64_t compra_id) {
    // Filled inside the lambda, so it may be dereferenced only after intentar has returned true.
    std::optional<Compra> confirmada;
    if (!intentar(QStringLiteral("No se pudo confirmar la compra"),
                  [&] { confirmada = servicio_.confirmar(compra_id, usuario_); }))
        return;
    // The text depends on the purchase returned by the service, not on the listed row.
    mensajes().informacion(&view_, QStringLiteral("Compra confirmada"),
                           mueve_stock(*confirmada) ? QStringLiteral("Se actualizó el stock.")
                                                    : QStringLiteral("La compra no afecta el stock."));
    recargar_sin_texto();
}

void CompraController::eliminar(int64_t compra_id) {
    // Asked before the service is called; a negative answer ends the flow with nothing changed.
    if (!mensajes().pregunta(&view_, QStringLiteral("Eliminar compra"),
                             QStringLiteral("Se elimina esta compra en borrador. No se puede deshacer.\n\n¿Continuar?"),
                             false))
        return;
    if (intentar(QStringLiteral("No se pudo eliminar la compra"), [&] { servicio_.eliminar_borrador(compra_id, usuario_); }))
        recargar_sin_texto();
}

void CompraController::anular(int64_t compra_id) {
    const auto [motivo, aceptado] =
        mensajes().pedir_motivo(&view_, QStringLiteral("Anular compra"), QStringLiteral("Motivo de la anulación:"));
    // A reason made only of spaces counts as cancelling, without a warning. The trim serves this
    // check alone: the service receives the text as it was typed.
    if (!aceptado || motivo.trimmed().isEmpty()) return;
    std::optional<Compra> anulada;
    if (!intentar(QStringLiteral("No se pudo anular la compra"),
                  [&] { anulada = servicio_.anular(compra_id, motivo.toStdString(), usuario_); }))
        return;
    mensajes().informacion(&view_, QStringLiteral("Compra anulada"),
                           mueve_stock(*anulada) ? QStringLiteral("Se revirtió el stock ingresado.")
                                                 : QStringLiteral("La compra no afecta el stock."));
    recargar_sin_texto();
}

// Goes through leer, so the summary shows the purchase as stored now, and a denied or missing one
// has already been reported there.
void CompraController::ver(int64_t compra_id) {
    const std::optional<Compra> compra = leer(compra_id);
    if (!compra) return;
    CompraResumenDialog resumen(*compra, nombre_proveedor(compra->proveedor_id), &view_);
    ejecutar_resumen(resumen);
}

// Writes the purchases kept by the last successful load. Text typed in the search field but not
// yet searched has no effect on the result.
void CompraController::exportar() {
    const QString titulo = QStringLiteral("Exportar compras");
    if (visibles_.empty()) {
        mensajes().informacion(&view_, titulo, QStringLiteral("No hay compras para exportar."));
        return;
    }
    QString ruta = elegir_archivo_exportacion();
    if (ruta.isEmpty()) return;
    // "enero" becomes "enero.xlsx", while "enero.XLSX" is left alone.
    if (!ruta.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) ruta += QStringLiteral(".xlsx");
    try {
        // Writing a file can fail for reasons outside the domain, so this catches std::exception
        // instead of going through intentar.
        exportar_compras(ruta.toStdString(), visibles_);
    } catch (const std::exception& e) {
        mensajes().advertencia(&view_, QStringLiteral("No se pudo exportar"), QString::fromUtf8(e.what()));
        return;
    }
    mensajes().informacion(&view_, QStringLiteral("Exportación completa"),
                           QStringLiteral("Se exportaron %1 compra(s).").arg(visibles_.size()));
}

}  // namespace varnel
