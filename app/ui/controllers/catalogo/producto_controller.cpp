/*
 * Runs the product catalogue page: view signals come in, the services do the work, and most
 * changes end in a new list. Each refresh opens a paged search, wraps it in a filter that tests
 * the ticked options, and gives the view callbacks that pull ids and build rows as they are
 * needed. The filter options are reloaded separately, after the dialogs that may have changed
 * them. Business errors become message boxes or, where the page can go on without the data, empty
 * lists. Saving from the product form happens inside a callback the form invokes, so a refusal is
 * shown over the form itself.
 */
#include "ui/controllers/catalogo/producto_controller.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalBlocker>

#include "domain/exceptions/errores.h"
#include "domain/value_objects/dinero.h"
#include "services/catalogo_service.h"
#include "services/importador_productos_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "ui/mensajes.h"
#include "ui/views/catalogo/administrar_catalogo_dialog.h"
#include "ui/views/catalogo/producto_form_dialog.h"
#include "ui/views/catalogo/productos_view.h"
#include "ui/widgets/lista_perezosa.h"

namespace varnel {

namespace {

// Stands for a stock that falls in none of the configured bands. pasa_filtros compares this text
// with the ticked stock states, so the view's option must carry the same value.
const QString SIN_CLASIFICAR = QStringLiteral("sin_clasificar");

void avisar(QWidget* padre, const QString& titulo, const DomainError& e) {
    mensajes().advertencia(padre, titulo, QString::fromStdString(e.mensaje()));
}

// A missing id becomes an invalid QVariant, the same value the "Sin asignar" option holds, so
// ticking that option keeps the products that have none.
QVariant id_o_nada(const std::optional<int64_t>& id) {
    return id ? QVariant::fromValue<qlonglong>(*id) : QVariant();
}

// "Sin asignar" (no id) followed by the records' (id, name) pairs.
template <class Registro, class Nombre>
QList<FiltroMultipleBoton::Opcion> opciones(const std::vector<Registro>& registros, Nombre nombre) {
    QList<FiltroMultipleBoton::Opcion> lista{{QVariant(), QStringLiteral("Sin asignar")}};
    for (const Registro& r : registros) lista.append({id_o_nada(r.id), QString::fromStdString(nombre(r))});
    return lista;
}

// A filter with nothing ticked keeps everything.
bool pasa(const QList<QVariant>& tildados, const QVariant& valor) { return tildados.isEmpty() || tildados.contains(valor); }

RangoStock rango(int desde, int hasta) { return {desde, hasta}; }

}  // namespace

// Unlike a page filled on first entry, this one is loaded on construction. The view, the
// repository and the services are used through references and must outlive the controller.
ProductoController::ProductoController(ProductosView& view, DependenciasProductos deps, Usuario usuario,
                                       QObject* parent)
    : QObject(parent),
      ejecutar_formulario([](ProductoFormDialog& f) { return f.exec() == QDialog::Accepted; }),
      ejecutar_dialogo([](QDialog& d) { d.exec(); }),
      view_(view),
      deps_(std::move(deps)),
      usuario_(std::move(usuario)) {
    connect(&view_, &ProductosView::buscar, this, [this](const QString& texto) { refrescar(texto, true); });
    // A filter change reuses the text in the search field, so search and filters apply together.
    connect(&view_, &ProductosView::filtros_cambiados, this, [this] { refrescar(texto_busqueda(), true); });
    connect(&view_, &ProductosView::solicitar_nuevo, this, &ProductoController::nuevo);
    connect(&view_, &ProductosView::solicitar_editar, this, [this](qint64 id) { editar_desde_pagina(id); });
    connect(&view_, &ProductosView::solicitar_baja, this, [this](qint64 id) { cambiar_estado(id, false); });
    connect(&view_, &ProductosView::solicitar_reactivar, this, [this](qint64 id) { cambiar_estado(id, true); });
    // Queued: the refresh that follows replaces the very cell whose check box changed.
    connect(&view_, &ProductosView::solicitar_disponibilidad_mozos, this,
            [this](qint64 id, bool disponible) { cambiar_disponibilidad(id, disponible); }, Qt::QueuedConnection);
    connect(&view_, &ProductosView::solicitar_agregar_rubro, this, [this] { administrar(QStringLiteral("rubro")); });
    connect(&view_, &ProductosView::solicitar_agregar_familia, this, [this] { administrar(QStringLiteral("familia")); });
    connect(&view_, &ProductosView::solicitar_descargar_plantilla, this, &ProductoController::descargar_plantilla);
    connect(&view_, &ProductosView::solicitar_exportar_excel, this, &ProductoController::exportar);
    connect(&view_, &ProductosView::solicitar_importar_excel, this, &ProductoController::importar);
    // The count follows the rows as their ids come in.
    const auto contar = [this] { view_.establecer_total(view_.modelo()->rowCount()); };
    // A reset covers a new list and an insertion covers each further slice, so the total shown is
    // the number of rows loaded so far and grows as ids arrive.
    connect(view_.modelo(), &QAbstractItemModel::modelReset, this, contar);
    connect(view_.modelo(), &QAbstractItemModel::rowsInserted, this, contar);
    // Options come before the list because refrescar reads the ticked filters from the view. The
    // first refresh passes false so that a user without permission gets no warning merely because
    // the page was built.
    cargar_opciones_filtros();
    refrescar(QString(), false);
}

QString ProductoController::texto_busqueda() const { return view_.busqueda_input->text().trimmed(); }

// Keeps the typed search, while restablecer drops it together with the filters.
void ProductoController::recargar() {
    cargar_opciones_filtros();
    refrescar(texto_busqueda(), true);
}

void ProductoController::restablecer() {
    view_.restablecer_busqueda_y_filtros();
    refrescar(QString(), true);
}

void ProductoController::limpiar_busqueda() {
    // With the field already empty the list is not asked again.
    if (view_.busqueda_input->text().isEmpty()) return;
    view_.busqueda_input->clear();
    refrescar(QString(), true);
}

void ProductoController::enfocar_busqueda() {
    view_.busqueda_input->setFocus();
    view_.busqueda_input->selectAll();
}

void ProductoController::cargar_opciones_filtros() {
    std::vector<Rubro> rubros;
    std::vector<Marca> marcas;
    std::vector<Proveedor> proveedores;
    // Categories and brands share one attempt: if the first is refused the second is not read.
    // Suppliers have their own, so their refusal does not cost the other two lists. Whatever was
    // obtained is handed to the view, and a list that failed offers only "Sin asignar".
    try {
        rubros = deps_.catalogo_service.listar_rubros();
        marcas = deps_.catalogo_service.listar_marcas();
    } catch (const DomainError&) {
    }
    try {
        proveedores = deps_.proveedor_service.listar(usuario_);
    } catch (const DomainError&) {
        // Without "productos.ver" the filter keeps only "Sin asignar"; nothing is shown.
    }
    view_.establecer_opciones_filtros(opciones(rubros, [](const Rubro& r) { return r.nombre; }),
                                      opciones(marcas, [](const Marca& m) { return m.nombre; }),
                                      opciones(proveedores, [](const Proveedor& p) { return p.razon_social; }));
}

namespace {

// The products the search answers and the filters keep, their ids a slice at a time; with a
// filter ticked each slice's rows are read to test them.
class ListadoFiltrado {
public:
    ListadoFiltrado(std::unique_ptr<IBusquedaProductos> busqueda, IProductoRepository& repo, FiltrosProductos filtros,
                    StockConfig bandas)
        : busqueda_(std::move(busqueda)), repo_(repo), filtros_(std::move(filtros)), bandas_(bandas) {}

    // Returns up to `maximo` ids in search order, reading as many slices as it takes to fill the
    // request. If 30 of every 100 products pass and 100 are asked for, four reads collect 120: 100
    // are returned and 20 wait for the next call. Fewer than `maximo` means the search has ended.
    std::vector<int64_t> siguientes(std::size_t maximo) {
        // With nothing ticked every product passes, so the ids go straight through and no product
        // is read just to be tested.
        if (filtros_.rubros.isEmpty() && filtros_.marcas.isEmpty() && filtros_.proveedores.isEmpty() &&
            filtros_.estados_stock.isEmpty())
            return busqueda_->siguientes(maximo);
        while (pendientes_.size() < maximo && !agotada_) {
            const std::vector<int64_t> ids = busqueda_->siguientes(maximo);
            // A short slice is taken as the end of the search. Without this flag, a filter that no
            // product passes would keep the loop asking forever.
            agotada_ = ids.size() < maximo;
            std::unordered_map<int64_t, Producto> leidos;
            for (Producto& p : repo_.obtener_por_ids(ids)) leidos.emplace(*p.id, std::move(p));
            // Going through `ids` keeps the order of the search, which the map does not. A product
            // no longer stored is skipped.
            for (int64_t id : ids)
                if (auto it = leidos.find(id); it != leidos.end() && pasa_filtros(it->second)) pendientes_.push_back(id);
        }
        const std::size_t n = std::min(maximo, pendientes_.size());
        std::vector<int64_t> r(pendientes_.begin(), pendientes_.begin() + static_cast<std::ptrdiff_t>(n));
        pendientes_.erase(pendientes_.begin(), pendientes_.begin() + static_cast<std::ptrdiff_t>(n));
        return r;
    }

private:
    // Within one filter any ticked value is enough; across the four filters all must agree.
    // Ticking two brands and one category keeps products of either brand in that category.
    bool pasa_filtros(const Producto& p) const {
        const QString banda = QString::fromStdString(bandas_.clasificar(p.stock_actual).value_or(SIN_CLASIFICAR.toStdString()));
        return pasa(filtros_.rubros, id_o_nada(p.rubro_id)) && pasa(filtros_.marcas, id_o_nada(p.marca_id)) &&
               pasa(filtros_.proveedores, id_o_nada(p.proveedor_id)) && pasa(filtros_.estados_stock, banda);
    }

    std::unique_ptr<IBusquedaProductos> busqueda_;
    IProductoRepository& repo_;
    // The filters and the bands are copies taken at the refresh, so ticking another option in the
    // middle of a list cannot mix two criteria; the change takes effect with the next refresh.
    FiltrosProductos filtros_;
    StockConfig bandas_;
    // Ids that passed the filters but exceeded what the last call asked for. They are handed out
    // first by the next one.
    std::deque<int64_t> pendientes_;
    bool agotada_ = false;
};

// The stock goes in twice, as the exact number and as text with two decimals, so what is shown can
// be rounded without losing the value itself.
FilaProducto fila_de(const Producto& p) {
    return {p.id.value_or(0), QString::fromStdString(p.codigo_interno), QString::fromStdString(p.nombre),
            p.es_pesable, QString::fromStdString(p.precio_venta.to_string()), p.stock_actual,
            QString::fromStdString(p.stock_actual.cuantizar(2).to_string()), p.activo, p.disponible_mozos};
}

// The stored products of `ids`, in their order; ids no longer stored are left out.
std::vector<Producto> en_orden(IProductoRepository& repo, const std::vector<int64_t>& ids) {
    // The map restores the order asked for, whatever order the repository answers in. Products are
    // moved out of it, so `ids` must not contain repeats.
    std::unordered_map<int64_t, Producto> leidos;
    for (Producto& p : repo.obtener_por_ids(ids)) leidos.emplace(*p.id, std::move(p));
    std::vector<Producto> r;
    r.reserve(ids.size());
    for (int64_t id : ids)
        if (auto it = leidos.find(id); it != leidos.end()) r.push_back(std::move(it->second));
    return r;
}

}  // namespace

// Replaces the list with the answer for `texto` and the filters now ticked. On a refusal the rows
// already shown stay, and `aviso` decides whether the user is told why.
void ProductoController::refrescar(const QString& texto, bool aviso) {
    // The table mode is read again on each refresh, so a change in the configuration reaches the
    // page without rebuilding it.
    view_.establecer_modo_mesas(deps_.config->copia(&AppConfig::mesas).habilitado);
    std::unique_ptr<IBusquedaProductos> busqueda;
    try {
        busqueda = deps_.producto_service.paginar_para_catalogo(usuario_, texto.toStdString());
    } catch (const DomainError& e) {
        if (aviso) avisar(&view_, QStringLiteral("Sin permiso"), e);
        return;
    }
    // The same copy of the bands serves the stock filter and the ranges given to the view, so a
    // row's band and the filter that kept it cannot disagree.
    const StockConfig bandas = deps_.config->copia(&AppConfig::stock);
    // Shared because the callback given to the view outlives this call and must keep the search
    // and its pending ids alive between slices.
    auto listado = std::make_shared<ListadoFiltrado>(std::move(busqueda), deps_.producto_repo,
                                                     view_.filtros_seleccionados(), bandas);
    // The row builder captures the repository and not the controller, so it depends only on the
    // repository staying alive.
    IProductoRepository& repo = deps_.producto_repo;
    view_.mostrar([listado](std::size_t maximo) { return listado->siguientes(maximo); },
                  [&repo](const std::vector<int64_t>& ids) {
                      std::unordered_map<int64_t, Producto> leidos;
                      for (Producto& p : repo.obtener_por_ids(ids)) leidos.emplace(*p.id, std::move(p));
                      std::vector<FilaProducto> filas;
                      for (int64_t id : ids) {
                          const auto it = leidos.find(id);
                          // A product gone since it was listed still gets a row holding just its
                          // id, because the answer must have one row per id. That is why en_orden,
                          // which leaves such ids out, does not serve here.
                          filas.push_back(it != leidos.end() ? fila_de(it->second) : FilaProducto{.id = id});
                      }
                      return filas;
                  },
                  rango(bandas.bajo_desde, bandas.bajo_hasta), rango(bandas.revisar_desde, bandas.revisar_hasta),
                  rango(bandas.optimo_desde, bandas.optimo_hasta));
}

// Returns the products behind the whole list, not just the rows scrolled into view. The reference
// points to a member that the next call clears and fills again, so it must not be kept.
const std::vector<Producto>& ProductoController::productos_mostrados() {
    ModeloListaPerezosa& modelo = *view_.modelo();
    // Brings in the ids the list has not asked for yet; without it only the part already loaded
    // would be returned.
    modelo.completar();
    mostrados_.clear();
    constexpr std::size_t POR_LECTURA = 1000;
    const std::vector<int64_t>& ids = modelo.ids();
    // Reads at most 1000 products at a time: 2500 ids take reads of 1000, 1000 and 500. Since
    // en_orden leaves out products no longer stored, the result can be shorter than the list.
    for (std::size_t desde = 0; desde < ids.size(); desde += POR_LECTURA) {
        const std::vector<int64_t> tramo(ids.begin() + static_cast<std::ptrdiff_t>(desde),
                                         ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), desde + POR_LECTURA)));
        for (Producto& p : en_orden(deps_.producto_repo, tramo)) mostrados_.push_back(std::move(p));
    }
    return mostrados_;
}

// Offers the active products that are not menus themselves, minus `excluido`, sorted by name. A
// refusal at any point yields an empty list, never a partial one.
std::vector<OpcionProductoMenu> ProductoController::opciones_menu(std::optional<int64_t> excluido) {
    std::vector<OpcionProductoMenu> lista;
    try {
        std::map<int64_t, QString> rubros;
        for (const Rubro& r : deps_.catalogo_service.listar_todos_rubros())
            if (r.id) rubros[*r.id] = QString::fromStdString(r.nombre);
        for (const Producto& p : deps_.producto_service.listar(usuario_)) {
            // The check for a missing id comes before the comparison: with no `excluido`, a
            // product without an id would otherwise count as equal to it.
            if (!p.activo || p.es_menu || !p.id || p.id == excluido) continue;
            OpcionProductoMenu o;
            o.id = *p.id;
            o.nombre = QString::fromStdString(p.nombre);
            o.codigo = QString::fromStdString(p.codigo_interno);
            // The count test keeps the subscript from adding an empty entry for an unknown
            // category, in which case the field stays empty.
            if (p.rubro_id && rubros.count(*p.rubro_id)) o.familia = rubros[*p.rubro_id];
            o.precio = p.precio_venta.monto();
            lista.push_back(std::move(o));
        }
    } catch (const DomainError&) {
        return {};
    }
    // Names that differ only in case compare as equal and keep the order in which the service
    // listed them.
    std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) {
        return a.nombre.compare(b.nombre, Qt::CaseInsensitive) < 0;
    });
    return lista;
}

// The suggested code is a convenience: if it cannot be obtained the form opens with none. The id
// of the new product comes out through `creado`, which the save callback fills by reference; this
// holds because the form lives and runs inside this method.
void ProductoController::nuevo() {
    QString codigo;
    try {
        codigo = QString::fromStdString(deps_.producto_service.proximo_codigo());
    } catch (const DomainError&) {
    }
    std::optional<int64_t> creado;
    ProductoFormDialog form(std::nullopt, deps_.catalogo_service, deps_.proveedor_service, usuario_, &view_,
                            {.codigo_sugerido = codigo,
                             .opciones_menu = opciones_menu(std::nullopt),
                             .guardar = [this, &creado](ProductoFormDialog& f) {
                                 try {
                                     creado = deps_.producto_service.crear(f.datos(), f.stock_inicial(), usuario_).id;
                                     return true;
                                 } catch (const DomainError& e) {
                                     avisar(&f, QStringLiteral("No se pudo crear el producto"), e);
                                     return false;
                                 }
                             }});
    // The dialog's result is not needed, since `creado` is set only when the service really stored
    // the product.
    ejecutar_formulario(form);
    // Runs after a cancel too, so the filters match the catalogue as it stands once the form is
    // closed.
    cargar_opciones_filtros();
    if (!creado) return;
    refrescar(texto_busqueda(), true);
    // The new product may not match the current search or filters, as when "Azúcar" is created
    // while "yerba" is searched. Selecting it then fails, so the page is reset to show everything
    // and the selection is tried again.
    if (view_.seleccionar_producto(*creado)) return;
    restablecer();
    view_.seleccionar_producto(*creado);
}

// Reads the product fresh by id instead of trusting the row, and returns true only when the form
// was accepted. It does not refresh the list; that is left to the caller, as editar_desde_pagina
// does.
bool ProductoController::editar_producto(int64_t producto_id, QWidget* parent) {
    const auto producto = deps_.producto_repo.obtener_por_id(producto_id);
    if (!producto) {
        mensajes().advertencia(parent, QStringLiteral("No encontrado"),
                               QStringLiteral("El producto %1 no existe").arg(producto_id));
        return false;
    }
    ProductoFormDialog form(producto, deps_.catalogo_service, deps_.proveedor_service, usuario_, parent,
                            {.opciones_menu = opciones_menu(producto_id),
                             .guardar = [this, producto_id](ProductoFormDialog& f) {
                                 const QString motivo = f.motivo_ajuste();
                                 try {
                                     // The product's data and the stock adjustment go in a single
                                     // call. A blank reason is replaced by a default text.
                                     deps_.producto_service.actualizar(
                                         producto_id, f.datos(), usuario_, f.ajuste_stock(),
                                         motivo.isEmpty() ? "Ajuste manual desde Productos" : motivo.toStdString());
                                     return true;
                                 } catch (const DomainError& e) {
                                     avisar(&f, QStringLiteral("No se pudo actualizar el producto"), e);
                                     return false;
                                 }
                             }});
    const bool guardado = ejecutar_formulario(form);
    cargar_opciones_filtros();
    return guardado;
}

// Refreshes whatever the outcome, so a product that turned out to be missing also leaves the list.
void ProductoController::editar_desde_pagina(int64_t producto_id) {
    editar_producto(producto_id, &view_);
    refrescar(texto_busqueda(), true);
}

// On a refusal nothing changed, so the method returns without refreshing.
void ProductoController::cambiar_estado(int64_t producto_id, bool activo) {
    try {
        if (activo) {
            deps_.producto_service.reactivar(producto_id, usuario_);
        } else {
            deps_.producto_service.dar_de_baja(producto_id, usuario_);
        }
    } catch (const DomainError& e) {
        return avisar(&view_, activo ? QStringLiteral("No se pudo reactivar") : QStringLiteral("No se pudo dar de baja"), e);
    }
    refrescar(texto_busqueda(), true);
}

void ProductoController::cambiar_disponibilidad(int64_t producto_id, bool disponible) {
    try {
        deps_.producto_service.establecer_disponibilidad_mozos(producto_id, disponible, usuario_);
    } catch (const DomainError& e) {
        avisar(&view_, QStringLiteral("No se pudo cambiar la disponibilidad"), e);
    }
    // Runs after a refusal as well: the check box in the cell has already changed, and reading the
    // list again brings back the stored value.
    refrescar(texto_busqueda(), true);
}

// Only the filter options are read again; the product list is left as it is.
void ProductoController::administrar(const QString& tipo) {
    AdministrarCatalogoDialog dialogo(tipo, deps_.catalogo_service, usuario_, &view_);
    ejecutar_dialogo(dialogo);
    cargar_opciones_filtros();
}

void ProductoController::descargar_plantilla(const QString& ruta) {
    try {
        deps_.importador.descargar_plantilla(ruta.toStdString(), usuario_);
    } catch (const DomainError& e) {
        return avisar(&view_, QStringLiteral("No se pudo generar la plantilla"), e);
    }
    mensajes().informacion(&view_, QStringLiteral("Plantilla generada"), QStringLiteral("Plantilla guardada en ") + ruta);
}

void ProductoController::exportar(const QString& ruta) {
    try {
        // Exports what the search and filters keep, in list order. The products are gathered
        // inside the try, so a business error while reading them is reported like one from the
        // export.
        deps_.importador.exportar_a_excel(ruta.toStdString(), productos_mostrados(), usuario_);
    } catch (const DomainError& e) {
        return avisar(&view_, QStringLiteral("No se pudo exportar"), e);
    }
    mensajes().informacion(&view_, QStringLiteral("Productos exportados"), QStringLiteral("Listado guardado en ") + ruta);
}

void ProductoController::importar(const QString& ruta) {
    // Minimum and maximum both 0 show a busy bar until the first callback supplies the total.
    QProgressDialog progreso(QStringLiteral("Importando productos..."), QString(), 0, 0, &view_);
    progreso.setWindowTitle(QStringLiteral("Importar Excel"));
    progreso.setWindowModality(Qt::WindowModal);
    // Removes the button, since nothing here could stop an import halfway.
    progreso.setCancelButton(nullptr);
    progreso.setMinimumDuration(0);
    // By default the dialog resets and hides itself when the value reaches the maximum. With both
    // switched off it stays until it is closed explicitly, after the import has returned.
    progreso.setAutoClose(false);
    progreso.setAutoReset(false);
    progreso.show();
    ResultadoImportacionProductos resultado;
    try {
        resultado = deps_.importador.importar_desde_excel(ruta.toStdString(), usuario_, [&progreso](int indice, int total) {
            // The maximum is set before the value so that the value falls inside the range.
            progreso.setMaximum(total);
            progreso.setValue(indice);
            progreso.setLabelText(QStringLiteral("Importando fila %1 de %2...").arg(indice).arg(total));
            // The import runs on this thread, so events must be processed by hand for the window
            // to repaint. Counting from 1 to 45, this happens at 20, 40 and 45.
            if (indice % 20 == 0 || indice == total) QCoreApplication::processEvents();
        });
    } catch (const DomainError& e) {
        // Closed before the warning, so the progress window does not stay up behind the message.
        progreso.close();
        return avisar(&view_, QStringLiteral("No se pudo importar"), e);
    }
    progreso.close();
    QString texto = QStringLiteral("Importación finalizada: %1 productos nuevos, %2 actualizados.")
                        .arg(resultado.creados)
                        .arg(resultado.actualizados);
    // Failed rows come back in the result instead of as an exception, so the summary can report
    // created, updated and failed rows together.
    if (!resultado.errores.empty()) {
        texto += QStringLiteral("\n%1 fila(s) con error — el detalle quedó registrado en logs/tolvek.log.")
                     .arg(resultado.errores.size());
    }
    mensajes().informacion(&view_, QStringLiteral("Importación de productos"), texto);
    {
        // The list shows everything imported; the field must not claim a search.
        const QSignalBlocker silencio(view_.busqueda_input);
        view_.busqueda_input->clear();
    }
    refrescar(QString(), true);
}

}  // namespace varnel
