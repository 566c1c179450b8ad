/*
 * Turns the criteria chosen in the view into a preview of new prices and, on request, has the
 * service apply them. View signals drive the flow: a change of filter or modification runs
 * `recalcular`, which asks the service for a preview and fills both tables, the totals and the
 * notices. `aplicar` asks for its own preview before writing, then ends in `recalcular` so the
 * tables show the stored prices. `rubros_`, filled by `cargar_opciones`, gives `recalcular` the
 * family names, so the options have to be loaded first.
 */
#include "ui/controllers/catalogo/cambio_precio_masivo_controller.h"

#include "domain/exceptions/errores.h"
#include "services/caja_service.h"
#include "services/catalogo_service.h"
#include "services/precio_masivo_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "ui/controllers/catalogo/edicion_rapida_precio.h"
#include "ui/mensajes.h"
#include "ui/views/catalogo/cambio_precio_masivo_view.h"
#include "ui/views/catalogo/historial_cambios_masivos_dialog.h"
#include "ui/views/catalogo/precios_masivos_preview_dialog.h"

namespace varnel {

namespace {

// Whether the error is one of the business refusals the screen reports.
template <class F>
bool capturar(F&& operacion, QString* mensaje) {
    // The result is true when the operation ran to its end and false when one of these four types
    // was caught, with its text in `mensaje`. Any other exception passes through to the caller.
    // The operation's return value is dropped, so callers hand results out through their captures.
    try {
        operacion();
        return true;
    } catch (const DatosInvalidosError& e) {
        *mensaje = QString::fromUtf8(e.what());
    } catch (const PermisoDenegadoError& e) {
        *mensaje = QString::fromUtf8(e.what());
    } catch (const RegistroDuplicadoError& e) {
        *mensaje = QString::fromUtf8(e.what());
    } catch (const RegistroNoEncontradoError& e) {
        *mensaje = QString::fromUtf8(e.what());
    }
    return false;
}

// "+ $ 10,00" / "- $ 10,00".
QString signo_de(const Decimal& d) { return d.es_negativo() ? QStringLiteral("-") : QStringLiteral("+"); }

// Only swaps the decimal point for a comma, as in "12.50" to "12,50"; no thousands separator is
// added.
QString porcentaje_coma(const Decimal& valor) {
    return QString::fromStdString(valor.to_string()).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

// The view, the services and the repositories are held by reference and not owned, so they must
// outlive the controller. The three `ejecutar_` members start as real modal runs.
CambioPrecioMasivoController::CambioPrecioMasivoController(
    CambioPrecioMasivoView& view, PrecioMasivoService& precio_masivo_service, CatalogoService& catalogo_service,
    ProveedorService& proveedor_service, CajaService& caja_service, IUsuarioRepository& usuario_repo,
    ProductoService& producto_service, IProductoRepository& producto_repo, Usuario usuario, int punto_venta,
    QObject* parent)
    : QObject(parent), ejecutar_preview([](PreciosMasivosPreviewDialog& d) { return d.exec() == QDialog::Accepted; }),
      ejecutar_historial([](HistorialCambiosMasivosDialog& d) { d.exec(); }), ejecutar_editar(ejecutar_editar_precio),
      view_(view), precio_masivo_(precio_masivo_service), catalogo_(catalogo_service), proveedores_(proveedor_service),
      caja_(caja_service), usuario_repo_(usuario_repo), producto_service_(producto_service),
      producto_repo_(producto_repo), usuario_(std::move(usuario)), punto_venta_(punto_venta) {
    connect(&view_, &CambioPrecioMasivoView::filtros_cambiaron, this, &CambioPrecioMasivoController::recalcular);
    connect(&view_, &CambioPrecioMasivoView::modificacion_cambiada, this, &CambioPrecioMasivoController::recalcular);
    connect(&view_, &CambioPrecioMasivoView::solicitar_cambio, this, &CambioPrecioMasivoController::aplicar);
    connect(&view_, &CambioPrecioMasivoView::solicitar_historial, this, &CambioPrecioMasivoController::abrir_historial);
    connect(&view_, &CambioPrecioMasivoView::solicitar_recargar, this, &CambioPrecioMasivoController::recargar);
    // `this` is the context object, so the connection ends with the controller and the lambda
    // can't run on a destroyed one.
    connect(&view_, &CambioPrecioMasivoView::solicitar_editar_producto, this,
            [this](qint64 id) { editar_producto(static_cast<int64_t>(id)); });
}

// The order matters: `recalcular` looks up family names in the map that `cargar_opciones`
// rebuilds.
void CambioPrecioMasivoController::recargar() {
    cargar_opciones();
    recalcular();
}

void CambioPrecioMasivoController::cargar_opciones() {
    cargado_ = true;
    // Cleared first because `emplace` keeps an existing entry, so a renamed rubro would go on
    // showing its old name after a reload.
    rubros_.clear();
    OpcionesMasivo familias;
    for (const Rubro& r : catalogo_.listar_rubros()) {
        if (!r.id) continue;
        rubros_.emplace(*r.id, r);
        // Only rubros without a parent are offered as families, while the map above keeps the
        // children too, so that a product's rubro can be traced to its parent.
        if (!r.padre_id) familias.append({QVariant::fromValue<qint64>(*r.id), QString::fromStdString(r.nombre)});
    }
    OpcionesMasivo marcas;
    for (const Marca& m : catalogo_.listar_marcas())
        if (m.id) marcas.append({QVariant::fromValue<qint64>(*m.id), QString::fromStdString(m.nombre)});
    OpcionesMasivo proveedores;
    try {
        for (const Proveedor& p : proveedores_.listar(usuario_))
            if (p.id) proveedores.append({QVariant::fromValue<qint64>(*p.id), QString::fromStdString(p.razon_social)});
    } catch (const PermisoDenegadoError&) {
        // Without "productos.ver" the supplier options stay empty.
    }
    // The price list has a single choice, carried with a null id.
    view_.poblar_opciones(familias, marcas, proveedores, {{QVariant(), QStringLiteral("Lista General")}});
    // The expected amount is a snapshot taken here; applying prices or changing criteria does not
    // refresh it, only `recargar` does after the first entry.
    const auto caja = caja_.obtener_caja_abierta();
    const QString texto_caja =
        caja ? QStringLiteral("caja abierta (") + QString::fromStdString(caja->calcular_monto_esperado().to_string()) +
                   QStringLiteral(")")
             : QStringLiteral("caja cerrada");
    view_.set_contexto(punto_venta_, QStringLiteral("Usuario: ") + QString::fromStdString(usuario_.nombre_completo) +
                                         QStringLiteral("   |   ") + texto_caja);
}

// The explicit recomputation at the end means the tables don't depend on the view announcing its
// own reset.
void CambioPrecioMasivoController::restablecer() {
    if (!cargado_) cargar_opciones();
    view_.restablecer();
    recalcular();
}

void CambioPrecioMasivoController::mostrar_vacio() {
    view_.refrescar_afectados({}, {});
    view_.refrescar_preview({}, {});
    view_.actualizar_afectados_label(0);
    view_.actualizar_resumen(0, 0, 0, 0, Decimal(0), Decimal(0));
    view_.actualizar_informacion({});
}

void CambioPrecioMasivoController::recalcular() {
    const FiltrosPrecio filtros = view_.filtros();
    const ModificacionPrecio m = view_.modificacion();
    std::vector<VistaPreviaPrecio> preview;
    QString mensaje;
    // A refusal is silent here because this runs at each change of the criteria: `mensaje` is
    // discarded and the page goes blank. `aplicar` is where the user gets to read the reason.
    if (!capturar([&] { preview = precio_masivo_.previsualizar(usuario_, filtros, m); }, &mensaje)) {
        mostrar_vacio();
        return;
    }
    // Chooses the price that the counts, totals and change rows compare: cost when the
    // modification targets the cost, otherwise the sale price.
    const bool compara_costo = m.que_precio == QuePrecio::COSTO;
    std::vector<QStringList> afectados;
    std::vector<int64_t> ids_afectados;
    std::vector<QStringList> cambios;
    std::vector<int64_t> ids_cambios;
    int aumentan = 0;
    int disminuyen = 0;
    int cambian = 0;
    int bajo_costo = 0;
    Decimal total_actual{0};
    Decimal total_nuevo{0};
    for (const VistaPreviaPrecio& v : preview) {
        QString familia = QStringLiteral("—");
        // `end()` stands for "no rubro", which covers both a product without one and an id missing
        // from the map; such rows keep the dash.
        const auto rubro = v.rubro_id ? rubros_.find(*v.rubro_id) : rubros_.end();
        if (rubro != rubros_.end()) {
            // Climbs one level only: a product in "Gaseosas" under "Bebidas" shows "Bebidas", and
            // one whose rubro has no known parent shows that rubro's own name.
            const auto padre = rubro->second.padre_id ? rubros_.find(*rubro->second.padre_id) : rubros_.end();
            familia = QString::fromStdString(padre != rubros_.end() ? padre->second.nombre : rubro->second.nombre);
        }
        afectados.push_back({QString::fromStdString(v.codigo_interno), QString::fromStdString(v.nombre), familia,
                             texto_dinero(v.precio_costo_actual), texto_dinero(v.precio_venta_actual)});
        ids_afectados.push_back(v.producto_id);

        const Decimal actual = compara_costo ? v.precio_costo_actual : v.precio_venta_actual;
        // A preview without a new cost falls back to the current one, so the product counts as
        // unchanged.
        const Decimal nuevo = compara_costo ? v.precio_costo_nuevo.value_or(v.precio_costo_actual) : v.precio_venta_nuevo;
        total_actual += actual;
        total_nuevo += nuevo;
        if (nuevo > actual) ++aumentan;
        else if (nuevo < actual) ++disminuyen;
        // Unchanged products stop here: they are already in the affected table and in both totals,
        // but get no row in the change table. Each row and its id are pushed together, which keeps
        // the two lists aligned by index.
        if (!v.hay_cambio()) continue;
        ++cambian;
        // Checked only when sale prices are being compared, against the current cost. A cost of 0
        // is skipped, since it would say nothing about margin; a new price equal to the cost does
        // count, so cost 100 with new price 100 is flagged.
        if (!compara_costo && v.precio_costo_actual > Decimal(0) && v.precio_venta_nuevo <= v.precio_costo_actual)
            ++bajo_costo;
        const Decimal diferencia = nuevo - actual;
        // A current price of zero has no percentage and would divide by zero, so it shows 0.
        // Otherwise 80 to 60 gives -20 * 100 / 80 = -25, and `abs` leaves 25 because `signo_de`
        // writes the sign separately.
        const Decimal porcentaje =
            actual.es_cero() ? Decimal(0).cuantizar(2) : (diferencia * Decimal(100)).dividir(actual, 2).abs();
        cambios.push_back({QString::fromStdString(v.nombre), texto_dinero(actual), texto_dinero(nuevo),
                           signo_de(diferencia) + QStringLiteral(" ") + texto_dinero(diferencia.abs()),
                           signo_de(diferencia) + QStringLiteral(" ") + porcentaje_coma(porcentaje) + QStringLiteral("%")});
        ids_cambios.push_back(v.producto_id);
    }
    const int total = int(preview.size());
    view_.refrescar_afectados(afectados, ids_afectados);
    view_.refrescar_preview(cambios, ids_cambios);
    view_.actualizar_afectados_label(total);
    // The unchanged count is what remains: 10 products with 6 rising and 1 falling leave 3.
    view_.actualizar_resumen(total, aumentan, disminuyen, total - aumentan - disminuyen, total_actual, total_nuevo);
    std::vector<std::pair<QString, QString>> info;
    if (cambian > 0) {
        info.emplace_back(QStringLiteral("info"), QStringLiteral("El cambio se aplicará únicamente a los %1 producto%2 que "
                                                                 "cambian de precio.")
                                                      .arg(cambian)
                                                      .arg(cambian == 1 ? QString() : QStringLiteral("s")));
    }
    // The suffix carries the plural and the verb together: "1 producto quedaría con..." against "3
    // productos quedarían con...".
    if (bajo_costo > 0) {
        info.emplace_back(QStringLiteral("warning"),
                          QStringLiteral("%1 producto%2 con precio de venta inferior o igual a su costo.")
                              .arg(bajo_costo)
                              .arg(bajo_costo > 1 ? QStringLiteral("s quedarían") : QStringLiteral(" quedaría")));
    }
    if (cambian > 0)
        info.emplace_back(QStringLiteral("success"), QStringLiteral("Los precios de la lista «Lista General» serán modificados."));
    view_.actualizar_informacion(info);
}

// The criteria are read once and used for the check, the dialog and the write, so all three work
// from the same filters and modification.
void CambioPrecioMasivoController::aplicar() {
    const FiltrosPrecio filtros = view_.filtros();
    const ModificacionPrecio m = view_.modificacion();
    std::vector<VistaPreviaPrecio> preview;
    QString mensaje;
    if (!capturar([&] { preview = precio_masivo_.previsualizar(usuario_, filtros, m); }, &mensaje)) {
        mensajes().advertencia(&view_, QStringLiteral("No se pudo calcular la previsualización"), mensaje);
        return;
    }
    // Covers an empty preview as well, since `none_of` is true for an empty range; neither the
    // dialog nor the write is reached.
    if (std::none_of(preview.begin(), preview.end(), [](const VistaPreviaPrecio& v) { return v.hay_cambio(); })) {
        mensajes().informacion(&view_, QStringLiteral("Sin cambios"),
                               QStringLiteral("No hay productos que cumplan los criterios y vayan a cambiar de precio."));
        return;
    }
    // The confirmation table is optional. Rejecting it returns before anything is written and
    // without a message.
    if (view_.previsualizar_activado()) {
        PreciosMasivosPreviewDialog dialogo(preview, &view_);
        if (!ejecutar_preview(dialogo)) return;
    }
    ResultadoAplicacion resultado;
    // The service receives the criteria, not the preview rows, and its result supplies the count
    // reported below.
    if (!capturar([&] { resultado = precio_masivo_.aplicar(usuario_, filtros, m); }, &mensaje)) {
        mensajes().advertencia(&view_, QStringLiteral("No se pudo aplicar el cambio"), mensaje);
        return;
    }
    mensajes().informacion(&view_, QStringLiteral("Precios actualizados"),
                           QStringLiteral("Se actualizaron %1 producto(s).").arg(resultado.cantidad_afectados));
    // The criteria stay as they were, so the tables now show the same change computed on top of
    // the updated prices.
    recalcular();
}

void CambioPrecioMasivoController::abrir_historial() {
    HistorialCambiosMasivosDialog dialogo(precio_masivo_, usuario_, usuario_repo_, &view_);
    ejecutar_historial(dialogo);
}

void CambioPrecioMasivoController::editar_producto(int64_t producto_id) {
    const auto resultado =
        editar_precio_rapido(&view_, producto_id, producto_repo_, producto_service_, usuario_, ejecutar_editar);
    // These two outcomes mean the tables no longer match storage: the price was saved or the
    // product is gone. After a cancelled or refused edit the rows stay as they are.
    if (resultado == ResultadoEdicionRapida::NO_ENCONTRADO || resultado == ResultadoEdicionRapida::GUARDADO)
        recalcular();
}

}  // namespace varnel
