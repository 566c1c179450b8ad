/*
 * Feeds the stock page: recent movements, stock levels with their state counts, the inventory
 * grid, manual adjustments and the adjustments written from a physical count. View signals enter
 * through the constructor's connections; reads go through the services or the product repository,
 * and results return as formatted rows. The large lists are lazy: the view receives functions that
 * yield ids and then rows, while a zero-interval timer advances the totals. Stock changes go
 * through the stock service, and the lists are read again only after it succeeds. Permission
 * refusals arrive as DomainError, and a refresh that reads several lists warns once.
 */
#include "ui/controllers/catalogo/stock_controller.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <set>
#include <unordered_map>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QTabWidget>

#include "domain/exceptions/errores.h"
#include "domain/value_objects/precision_numerica.h"
#include "infrastructure/fecha/fecha.h"
#include "log/log.h"
#include "services/catalogo_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "services/stock_service.h"
#include "ui/busqueda.h"
#include "ui/cursor_espera.h"
#include "ui/mensajes.h"
#include "ui/resources/etiquetas.h"
#include "ui/textos_fecha.h"
#include "ui/views/catalogo/historial_movimientos_stock_dialog.h"
#include "ui/views/catalogo/stock_view.h"
#include "ui/views/catalogo/textos_stock.h"

namespace varnel {

namespace {

const QString SIN_PERMISO = QStringLiteral("Sin permiso");

QString q(const std::string& t) { return QString::fromStdString(t); }

QString error_de(const DomainError& e) { return q(e.mensaje()); }

// A missing id becomes a null QVariant, which ids_tildados turns back into nullopt when the option
// is ticked. Both ends must keep this convention, or "Sin asignar" would no longer select the
// records without an id.
QVariant id_o_nada(const std::optional<int64_t>& id) {
    return id ? QVariant::fromValue<qlonglong>(*id) : QVariant();
}


// "Sin asignar" (no id) followed by the records' (id, name) pairs.
template <class Registro, class Nombre>
StockView::Opciones opciones_con_sin_asignar(const std::vector<Registro>& registros, Nombre nombre) {
    StockView::Opciones lista{{QVariant(), QStringLiteral("Sin asignar")}};
    for (const Registro& r : registros) lista.append({id_o_nada(r.id), q(nombre(r))});
    return lista;
}

// Works in two passes, because a row can only be marked once it is known whether another movement
// annuls it. If movement 9 is an ANULACION_AJUSTE whose reference is 7, the first pass stores 7
// and the row of movement 7 is then built as not annullable. The last field of a row is true only
// for an annullable type, of local origin, that has not been annulled yet.
std::vector<FilaHistorialStock> filas_historial(const std::vector<StockMovimiento>& movimientos, bool es_pesable) {
    std::set<int64_t> anulados;
    for (const StockMovimiento& m : movimientos)
        if (m.tipo == TipoMovimientoStock::ANULACION_AJUSTE && m.referencia_id) anulados.insert(*m.referencia_id);
    std::vector<FilaHistorialStock> filas;
    for (const StockMovimiento& m : movimientos) {
        const int64_t id = m.id.value_or(0);
        filas.push_back({id, fecha_hora_texto(a_local(m.fecha)),
                         q(ETIQUETAS_TIPO_MOVIMIENTO_STOCK.etiqueta(to_string(m.tipo))), q(m.motivo.value_or("")),
                         texto_cantidad_con_signo(m, es_pesable),
                         m.stock_resultante ? texto_cantidad(*m.stock_resultante, es_pesable) : QStringLiteral("—"),
                         q(m.usuario_nombre),
                         !TIPOS_MOVIMIENTO_NO_ANULABLES.contiene(m.tipo) && m.origen == "local" && !anulados.count(id)});
    }
    return filas;
}

}  // namespace

StockController::StockController(StockView& view, StockService& stock_service, ProductoService& producto_service,
                                 IProductoRepository& producto_repo, CatalogoService& catalogo_service,
                                 ProveedorService& proveedor_service, Usuario usuario,
                                 EstadoCompartido estado_compartido, SincronizarStock sincronizar_stock,
                                 QObject* parent)
    : QObject(parent),
      ejecutar_dialogo([](QDialog& d) { d.exec(); }),
      ahora_local([] { return a_local(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now())); }),
      view_(view),
      stock_(stock_service),
      productos_(producto_service),
      producto_repo_(producto_repo),
      catalogo_(catalogo_service),
      proveedores_(proveedor_service),
      usuario_(std::move(usuario)),
      estado_compartido_(std::move(estado_compartido)),
      sincronizar_stock_(std::move(sincronizar_stock)) {
    // A single-shot timer with interval 0 fires once the event loop has dealt with its pending
    // events. seguir_contando arms it again while products are left to count, so a long count runs
    // in blocks and the window keeps responding between them.
    contar_.setSingleShot(true);
    contar_.setInterval(0);
    connect(&contar_, &QTimer::timeout, this, &StockController::seguir_contando);
    connect(&view_, &StockView::buscar, this, [this](const QString& texto) { refrescar_movimientos(texto, true); });
    connect(&view_, &StockView::buscar_existencias, this,
            [this](const QString& texto) { refrescar_existencias(texto, true); });
    // This signal brings no text, so the search field is read here; passing an empty text would
    // drop the search whenever a filter changes.
    connect(&view_, &StockView::filtros_existencias_cambiados, this,
            [this] { refrescar_existencias(view_.existencias_busqueda_input->text().trimmed(), true); });
    connect(&view_, &StockView::solicitar_historial_producto, this,
            [this](qint64 id) { on_ver_historial_producto(id); });
    connect(&view_, &StockView::texto_busqueda_movimiento_cambiado, this, &StockController::on_texto_busqueda_movimiento);
    connect(&view_, &StockView::producto_movimiento_confirmado, this, &StockController::elegir_producto);
    connect(&view_, &StockView::buscar_producto_movimiento, this, &StockController::on_buscar_producto_movimiento);
    connect(&view_, &StockView::ajuste_datos_cambiados, this, &StockController::actualizar_preview);
    connect(&view_, &StockView::registrar_movimiento_stock, this, &StockController::on_registrar_movimiento);
    connect(&view_, &StockView::solicitar_generar_ajustes_inventario, this,
            &StockController::on_generar_ajustes_inventario);
}

// Loads the page on the first entry only, and without warnings for a refusal. recargar sets the
// same flag, so an entry after a reload does not load again. The filter options go in before the
// stock levels because that listing reads its ticked filters from the view.
void StockController::entrar() {
    if (cargado_) return;
    cargado_ = true;
    const bool permitido = puede_listar(nullptr);
    cargar_opciones_filtros(permitido);
    refrescar_movimientos(QString(), false);
    refrescar_existencias(QString(), false);
    if (permitido) poblar_inventario();
}

void StockController::recargar() {
    cargado_ = true;
    mostrar_estado_compartido();
    QString rechazo;
    const bool permitido = puede_listar(&rechazo);
    cargar_opciones_filtros(permitido);
    // One refusal, one warning: the three listings need the same permission.
    bool avisar = refrescar_movimientos(view_.busqueda_input->text().trimmed(), true);
    // The refresh stands to the left of && so that it runs even when the movements were refused;
    // in that case it gets false and stays silent. The result is true only if both listings
    // succeeded, which means no warning has been shown yet and the inventory's refusal may still
    // be reported below.
    avisar = refrescar_existencias(view_.existencias_busqueda_input->text().trimmed(), avisar) && avisar;
    if (permitido) {
        poblar_inventario();
    } else if (avisar) {
        mensajes().advertencia(&view_, SIN_PERMISO, rechazo);
    }
}

void StockController::enfocar_busqueda() {
    view_.pestanas()->setCurrentIndex(0);
    view_.busqueda_input->setFocus();
    view_.busqueda_input->selectAll();
}

// Having no callback and having a callback that returns nothing are treated alike: the view is
// told to show no shared state. The text is worked out against ahora_local, which can be replaced
// to fix the current time.
void StockController::mostrar_estado_compartido() {
    const auto estado = estado_compartido_ ? estado_compartido_() : std::nullopt;
    if (!estado) return view_.mostrar_estado_compartido(std::nullopt);
    const TextoEstadoCompartido texto = texto_estado_compartido(*estado, ahora_local());
    view_.mostrar_estado_compartido(texto.texto, texto.advertencia);
}

// Tests the permission by making the listing call itself and discarding its result, so the answer
// follows the service's own rule instead of a copy of it. Any DomainError counts as a refusal; its
// message is stored only if the caller passed a pointer.
bool StockController::puede_listar(QString* rechazo) {
    try {
        // With no text it reads no product yet.
        productos_.paginar_para_catalogo(usuario_, "");
        return true;
    } catch (const DomainError& e) {
        if (rechazo) *rechazo = error_de(e);
        return false;
    }
}

// Each source fails on its own: a refusal of the suppliers still leaves the families filled, and
// the other way round. The units come from the repository, which is given no user to check, so
// `permitido` decides whether they are read at all. Both the stock levels and the inventory
// receive the same options.
void StockController::cargar_opciones_filtros(bool permitido) {
    std::vector<Rubro> rubros;
    std::vector<Proveedor> proveedores;
    try {
        rubros = catalogo_.listar_rubros();
    } catch (const DomainError&) {
    }
    try {
        proveedores = proveedores_.listar(usuario_);
    } catch (const DomainError&) {
        // Without "productos.ver" only "Sin asignar" is offered; nothing is shown.
    }
    StockView::Opciones opciones_unidades;
    if (permitido)
        for (const std::string& u : producto_repo_.unidades_de_medida()) opciones_unidades.append({q(u), texto_unidad(u)});
    const auto familias = opciones_con_sin_asignar(rubros, [](const Rubro& r) { return r.nombre; });
    const auto de_proveedores = opciones_con_sin_asignar(proveedores, [](const Proveedor& p) { return p.razon_social; });
    view_.establecer_opciones_filtros_existencias(familias, de_proveedores, opciones_unidades);
    view_.establecer_opciones_filtros_inventario(familias, de_proveedores, opciones_unidades);
}

// Returns false on a refusal, leaving the rows already shown in place; callers use the result to
// decide whether a later listing may still warn. The search narrows only the recent movements the
// service returned, so the code of a product without recent movements gives an empty table.
bool StockController::refrescar_movimientos(const QString& texto, bool avisar) {
    std::vector<StockMovimiento> movimientos;
    try {
        movimientos = stock_.listar_movimientos_recientes(usuario_);
    } catch (const DomainError& e) {
        if (avisar) mensajes().advertencia(&view_, SIN_PERMISO, error_de(e));
        return false;
    }
    const QString buscado = texto.trimmed();
    if (!buscado.isEmpty()) {
        const std::string t = buscado.toStdString();
        // An exact barcode wins over an internal code. If either finds a product, movements are
        // kept by product id and the text is not compared with names; only when both miss does the
        // name search apply.
        auto producto = producto_repo_.buscar_por_codigo_barras(t);
        if (!producto) producto = producto_repo_.obtener_por_codigo_interno(t);
        std::erase_if(movimientos, [&](const StockMovimiento& m) {
            return producto ? m.producto_id != producto->id : !coincide_busqueda(buscado, {q(m.producto_nombre)});
        });
    }
    std::vector<FilaMovimientoStock> filas;
    filas.reserve(movimientos.size());
    for (const StockMovimiento& m : movimientos) {
        filas.push_back({fecha_hora_texto(a_local(m.fecha)), q(m.producto_nombre),
                         q(ETIQUETAS_TIPO_MOVIMIENTO_STOCK.etiqueta(to_string(m.tipo))),
                         q(m.cantidad.cuantizar(3).to_string()), q(m.motivo.value_or("")), q(m.usuario_nombre)});
    }
    view_.refrescar(filas);
    return true;
}

namespace {

// Products counted at once when a list starts over (the whole of a small catalogue), and on each
// later idle turn.
constexpr std::size_t PRIMERA_CUENTA = 4096;
constexpr std::size_t CUENTA = 65536;

// Inverse of id_o_nada: a null value means "without an id" and stays in the list as nullopt. It is
// a filter value in its own right, different from an empty list, where nothing is ticked.
std::vector<std::optional<int64_t>> ids_tildados(const QList<QVariant>& tildados) {
    std::vector<std::optional<int64_t>> ids;
    for (const QVariant& v : tildados) ids.push_back(v.isNull() ? std::nullopt : std::optional<int64_t>(v.toLongLong()));
    return ids;
}

std::vector<std::string> textos_tildados(const QList<QVariant>& tildados) {
    std::vector<std::string> textos;
    for (const QVariant& v : tildados) textos.push_back(v.toString().toStdString());
    return textos;
}

// One row per id, in their order, read in one statement; a product no longer stored gives a row
// with its id alone.
template <class Fila, class Formar>
std::vector<Fila> filas_de(IProductoRepository& repo, const std::vector<int64_t>& ids, Formar formar) {
    // The map frees the result from the order in which the repository returns the products: the
    // loop over `ids` sets the order. The result has exactly one row per requested id, so the
    // caller can match rows to ids by position.
    std::unordered_map<int64_t, Producto> leidos;
    for (Producto& p : repo.obtener_por_ids(ids)) leidos.emplace(*p.id, std::move(p));
    std::vector<Fila> filas;
    filas.reserve(ids.size());
    for (int64_t id : ids) {
        const auto it = leidos.find(id);
        filas.push_back(it != leidos.end() ? formar(it->second) : Fila{.producto_id = id});
    }
    return filas;
}

FilaExistencia fila_existencia(const Producto& p) {
    return {p.id.value_or(0), q(p.codigo_interno), q(p.nombre), texto_unidad(p.unidad_medida),
            texto_cantidad(p.stock_actual, p.es_pesable), texto_cantidad(p.stock_minimo, p.es_pesable),
            q(to_string(p.estado_stock()))};
}

}  // namespace

// Takes the filters from the view and the text from the caller, then replaces the list and its
// count together. The search and the count are both obtained before anything is handed to the
// view, so a refusal returns false with the earlier rows, count and ticked states still in use.
bool StockController::refrescar_existencias(const QString& texto, bool avisar) {
    const FiltrosExistencias tildados = view_.filtros_existencias_seleccionados();
    FiltroStockProductos filtro{texto.trimmed().toStdString(), ids_tildados(tildados.familias),
                                ids_tildados(tildados.proveedores), textos_tildados(tildados.unidades), {}};
    for (const std::string& e : textos_tildados(tildados.estados)) filtro.estados.push_back(parse<EstadoStock>(e));
    std::unique_ptr<IBusquedaProductos> busqueda;
    try {
        // The listing's permission: with no text it reads nothing yet.
        productos_.paginar_para_catalogo(usuario_, "");
        busqueda = producto_repo_.paginar_por_nombre(filtro);
        conteo_ = producto_repo_.contar_estados_stock(filtro);
    } catch (const DomainError& e) {
        if (avisar) mensajes().advertencia(&view_, SIN_PERMISO, error_de(e));
        return false;
    }
    // Kept for mostrar_cuentas, which also runs from later timer turns. It must describe the
    // filter that conteo_ was created with, not whatever is ticked in the view at that moment, so
    // it is set only once the new count exists.
    estados_tildados_ = filtro.estados;
    IProductoRepository& repo = producto_repo_;
    // Shared ownership lets the function below be copied and keeps the search, with its current
    // position, alive for as long as the view holds that function. The repository is captured by
    // reference and must outlive the view's use of both functions.
    std::shared_ptr<IBusquedaProductos> ids(std::move(busqueda));
    view_.mostrar_existencias([ids](std::size_t maximo) { return ids->siguientes(maximo); },
                              [&repo](const std::vector<int64_t>& pedidos) {
                                  return filas_de<FilaExistencia>(repo, pedidos, fila_existencia);
                              });
    // The first block is counted right here, so a small catalogue shows its final totals
    // immediately. With 100,000 products, 4,096 are counted now, 65,536 on the first timer turn
    // and the remaining 30,368 on the second, with the totals updated after each block.
    if (conteo_->avanzar(PRIMERA_CUENTA)) contar_.start();
    mostrar_cuentas();
    return true;
}

// One timer serves both counts: each turn advances whichever of them exist by one block, shows the
// partial totals and arms the timer again if either has more to do. Replacing a count elsewhere
// needs no cancelling, because the next turn reads the current pointers.
void StockController::seguir_contando() {
    bool falta = false;
    for (auto* conteo : {&conteo_, &conteo_inventario_}) {
        if (!*conteo) continue;
        try {
            // avanzar stands to the left of || on purpose. The other way round, a first count with
            // products left would short-circuit the expression and the inventory count would not
            // move until the first had finished.
            falta = (*conteo)->avanzar(CUENTA) || falta;
        } catch (const std::exception& e) {
            // The count stays as far as it got.
            log_excepcion(e, "No se pudieron contar los productos de la página de stock");
            // The replacement is built from the totals reached so far before reset destroys the
            // failing count, so those totals are read while their owner still exists. The failure
            // leaves `falta` as it was, so this count alone does not arm the timer again.
            conteo->reset(new ConteoEnLista((*conteo)->cuentas()));
        }
    }
    if (falta) contar_.start();
    mostrar_cuentas();
}

// May run with either count absent and with counts still under way, so the figures shown can be
// partial and grow on later turns. The inventory total adds all four states, whatever the stock
// levels page has ticked.
void StockController::mostrar_cuentas() {
    if (conteo_inventario_) {
        const CuentasEstadoStock& c = conteo_inventario_->cuentas();
        view_.establecer_total_inventario(int(c.normal + c.bajo + c.sin_stock + c.negativo));
    }
    if (!conteo_) return;
    const CuentasEstadoStock& c = conteo_->cuentas();
    view_.establecer_indicadores(int(c.normal), int(c.bajo), int(c.sin_stock), int(c.negativo));
    // The rows are the counted products of the ticked states.
    int64_t total = 0;
    // No ticked state means all of them. With 90 normal, 6 low, 3 without stock and 1 negative,
    // ticking low and without stock gives a total of 9, while ticking nothing gives 100; the four
    // indicators above show their own counts in both cases.
    for (EstadoStock e : {EstadoStock::NORMAL, EstadoStock::BAJO, EstadoStock::SIN_STOCK, EstadoStock::NEGATIVO})
        if (estados_tildados_.empty() ||
            std::find(estados_tildados_.begin(), estados_tildados_.end(), e) != estados_tildados_.end())
            total += c.de(e);
    view_.establecer_total_existencias(int(total));
}

namespace {

FilaInventario fila_inventario(const Producto& p) {
    return {p.id.value_or(0), q(p.codigo_interno), q(p.nombre), texto_unidad(p.unidad_medida), p.stock_actual,
            texto_cantidad(p.stock_actual, p.es_pesable), p.es_pesable, p.rubro_id, p.proveedor_id, q(p.unidad_medida)};
}

// The grid's ids for a search text: those of the filters in name order whose code or name the
// text matches, read a slice at a time.
class IdsInventario {
public:
    IdsInventario(std::unique_ptr<IBusquedaProductos> busqueda, IProductoRepository& repo, QString texto)
        : busqueda_(std::move(busqueda)), repo_(repo), texto_(std::move(texto)) {}

    // Without a text the search's slices pass straight through. With one, it keeps reading slices
    // until `maximo` matches are waiting or the search ends, so a result shorter than `maximo`
    // means the end here too. Asking for 100, a first slice with 30 matches and a second with 80
    // leave 110 waiting: 100 are returned and 10 stay for the next call.
    std::vector<int64_t> siguientes(std::size_t maximo) {
        if (texto_.isEmpty()) return busqueda_->siguientes(maximo);
        while (pendientes_.size() < maximo && !agotada_) {
            const std::vector<int64_t> ids = busqueda_->siguientes(maximo);
            // A slice shorter than requested marks the end of the search. Without this flag a text
            // with few matches would keep the loop asking an exhausted search for more.
            agotada_ = ids.size() < maximo;
            std::unordered_map<int64_t, Producto> leidos;
            for (Producto& p : repo_.obtener_por_ids(ids)) leidos.emplace(*p.id, std::move(p));
            for (int64_t id : ids)
                if (auto it = leidos.find(id);
                    it != leidos.end() && coincide_busqueda(texto_, {q(it->second.codigo_interno), q(it->second.nombre)}))
                    pendientes_.push_back(id);
        }
        const std::size_t n = std::min(maximo, pendientes_.size());
        std::vector<int64_t> r(pendientes_.begin(), pendientes_.begin() + static_cast<std::ptrdiff_t>(n));
        pendientes_.erase(pendientes_.begin(), pendientes_.begin() + static_cast<std::ptrdiff_t>(n));
        return r;
    }

private:
    std::unique_ptr<IBusquedaProductos> busqueda_;
    IProductoRepository& repo_;
    QString texto_;
    std::deque<int64_t> pendientes_;
    bool agotada_ = false;
};

}  // namespace

void StockController::poblar_inventario() {
    IProductoRepository& repo = producto_repo_;
    // The view gets a factory rather than a list: each call with a set of filters starts a new
    // search from the beginning, with its own position and waiting matches. The ids object is
    // shared so that the returned function can be copied without splitting that state.
    view_.poblar_inventario([&repo](const FiltrosInventario& f) {
        const FiltroStockProductos filtro{"", ids_tildados(f.familias), ids_tildados(f.proveedores),
                                          textos_tildados(f.unidades), {}};
        auto ids = std::make_shared<IdsInventario>(repo.paginar_por_nombre(filtro), repo, f.texto);
        return StockView::FuenteInventario{
            [ids](std::size_t maximo) { return ids->siguientes(maximo); },
            [&repo](const std::vector<int64_t>& pedidos) {
                return filas_de<FilaInventario>(repo, pedidos, fila_inventario);
            }};
    });
    // The total counts every product, also those the filters hide.
    conteo_inventario_ = producto_repo_.contar_estados_stock({});
    if (conteo_inventario_->avanzar(PRIMERA_CUENTA)) contar_.start();
    mostrar_cuentas();
}

// Used after stock has changed. The second listing may warn only if the first succeeded, so one
// missing permission does not open two boxes. The inventory grid is not rebuilt here;
// on_generar_ajustes_inventario does that itself.
void StockController::refrescar_listas() {
    const bool avisar = refrescar_movimientos(view_.busqueda_input->text().trimmed(), true);
    refrescar_existencias(view_.existencias_busqueda_input->text().trimmed(), avisar);
}

void StockController::on_texto_busqueda_movimiento(const QString& texto) {
    const std::vector<Producto> candidatos = producto_repo_.buscar_para_venta(texto.toStdString(), 8);
    if (candidatos.empty()) return view_.ocultar_sugerencias_movimiento();
    view_.mostrar_sugerencias_movimiento(candidatos);
}

// Stores a copy of the product, including its stock at this moment. The preview and the later
// registration both start from this copy, so every way of choosing a product has to pass through
// here to keep the label, the preview and the stored product in step.
void StockController::elegir_producto(const Producto& producto) {
    producto_movimiento_ = producto;
    view_.mostrar_producto_movimiento(q(producto.nombre) + QStringLiteral(" (stock: ") +
                                      q(producto.stock_actual.to_string()) + QStringLiteral(")"));
    view_.limpiar_busqueda_movimiento();
    actualizar_preview();
}

// Tries the barcode, then the internal code, and finally the text search, of which the first hit
// is taken. The exact matches come first so that a typed or scanned code is not taken for part of
// a name. A blank text leaves the current choice alone.
void StockController::on_buscar_producto_movimiento(const QString& texto) {
    const QString buscado = texto.trimmed();
    if (buscado.isEmpty()) return;
    const std::string t = buscado.toStdString();
    auto producto = producto_repo_.buscar_por_codigo_barras(t);
    if (!producto) producto = producto_repo_.obtener_por_codigo_interno(t);
    if (!producto) {
        auto por_nombre = producto_repo_.buscar_por_texto(t);
        if (!por_nombre.empty()) producto = std::move(por_nombre.front());
    }
    if (producto) return elegir_producto(*producto);
    // A failed search also forgets the product chosen before. Otherwise the next registration
    // would adjust that earlier product although the user had just looked for another one.
    producto_movimiento_.reset();
    view_.mostrar_producto_movimiento(std::nullopt);
    actualizar_preview();
    mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                           QStringLiteral("No se encontró un producto para '") + buscado + QStringLiteral("'"));
}

void StockController::actualizar_preview() {
    if (!producto_movimiento_) return view_.establecer_preview_ajuste(QString());
    const QString texto = view_.movimiento_cantidad_input->text().trimmed();
    // An empty field counts as 0, so the preview shows the current stock unchanged, whereas text
    // that does not parse gives no preview at all.
    const auto cantidad = texto.isEmpty() ? std::optional<Decimal>(Decimal(0)) : Decimal::try_parse(texto.toStdString());
    // A quantity the stock column cannot hold has no preview; registering refuses it.
    if (!cantidad || !PRECISION_CANTIDAD.admite(*cantidad)) return view_.establecer_preview_ajuste(QString());
    const bool ingreso = view_.movimiento_tipo_combo->currentData().toString() == QStringLiteral("ingreso");
    const Decimal cambio = ingreso ? *cantidad : -*cantidad;
    const Decimal& actual = producto_movimiento_->stock_actual;
    const bool pesable = producto_movimiento_->es_pesable;
    // The sign is written apart and the amount is shown as an absolute value, which avoids a
    // double minus and gives a zero change a plus. With a stock of 10 and an outgoing quantity of
    // 3, the change is -3: the text shows 10, then -3, then 7.
    view_.establecer_preview_ajuste(QStringLiteral("Stock actual: ") + texto_cantidad(actual, pesable) +
                                    QStringLiteral("   →   Ajuste: ") +
                                    (cambio.es_negativo() ? QStringLiteral("-") : QStringLiteral("+")) +
                                    texto_cantidad(cambio.abs(), pesable) + QStringLiteral("   →   Nuevo stock: ") +
                                    texto_cantidad(actual + cambio, pesable));
}

// Checks the product, the quantity and the reason in that order, and each failure returns before
// the service is called. A refusal by the service also returns early, so the chosen product and
// the typed data remain for another attempt; they are cleared only after the movement is
// registered.
void StockController::on_registrar_movimiento(const QString& direccion, const QString& cantidad_texto,
                                              const QString& motivo, const QString& observacion) {
    if (!producto_movimiento_) {
        return mensajes().advertencia(&view_, QStringLiteral("Ningún producto"),
                                      QStringLiteral("Buscá y seleccioná un producto primero"));
    }
    const auto cantidad = Decimal::try_parse(cantidad_texto.toStdString());
    // The field takes 0 to 99999: a negative text is no quantity either.
    if (!cantidad || cantidad->es_negativo()) {
        return mensajes().advertencia(&view_, QStringLiteral("Cantidad inválida"),
                                      "'" + cantidad_texto + QStringLiteral("' no es una cantidad válida"));
    }
    if (motivo == QStringLiteral("Otro") && observacion.isEmpty()) {
        return mensajes().advertencia(&view_, QStringLiteral("Falta la observación"),
                                      QStringLiteral("El motivo \"Otro\" necesita una observación que explique el ajuste"));
    }
    // The quantity arrives without a sign and the direction supplies it: "ingreso" adds and any
    // other value subtracts. An outgoing quantity of 3 reaches the service as -3.
    const Decimal cambio = direccion == QStringLiteral("ingreso") ? *cantidad : -*cantidad;
    const QString concepto = observacion.isEmpty() ? motivo : motivo + QStringLiteral(" — ") + observacion;
    // A copy: the chosen product keeps the stock read at its choice until it is forgotten.
    Producto producto = *producto_movimiento_;
    try {
        stock_.ajustar_manual(producto, cambio, concepto.toStdString(), usuario_, tipo_de_motivo(motivo));
    } catch (const DomainError& e) {
        return mensajes().advertencia(&view_, QStringLiteral("No se pudo registrar el movimiento"), error_de(e));
    }
    producto_movimiento_.reset();
    view_.limpiar_movimiento_stock();
    refrescar_listas();
}

void StockController::on_ver_historial_producto(int64_t producto_id) {
    const auto producto = producto_repo_.obtener_por_id(producto_id);
    if (!producto) {
        return mensajes().advertencia(&view_, QStringLiteral("No encontrado"),
                                      QStringLiteral("El producto %1 no existe").arg(producto_id));
    }
    std::vector<StockMovimiento> movimientos;
    try {
        movimientos = stock_.listar_movimientos_de_producto(producto_id, usuario_);
    } catch (const DomainError& e) {
        return mensajes().advertencia(&view_, SIN_PERMISO, error_de(e));
    }
    HistorialMovimientosStockDialog dialogo(q(producto->nombre), filas_historial(movimientos, producto->es_pesable),
                                            &view_);
    connect(&dialogo, &HistorialMovimientosStockDialog::solicitar_anular, this,
            [this](qint64 id) { on_anular_movimiento(id); });
    // The dialog lives on this method's stack, so the pointer is valid only while ejecutar_dialogo
    // runs. on_anular_movimiento uses it to refresh the open history; both members are cleared
    // afterwards so that it cannot reach a destroyed dialog.
    historial_ = &dialogo;
    historial_producto_id_ = producto_id;
    ejecutar_dialogo(dialogo);
    historial_ = nullptr;
    historial_producto_id_.reset();
}

// Asks for confirmation and then for a reason; cancelling either one, or giving a blank reason,
// ends without a change or a message. After the annulment the page's lists are read again, and
// then the history dialog if one is open, so that the annulled row loses its option.
void StockController::on_anular_movimiento(int64_t movimiento_id) {
    const QString titulo = QStringLiteral("Anular movimiento");
    if (!mensajes().pregunta(&view_, titulo,
                             QStringLiteral("Vas a anular este movimiento de stock — se va a generar un movimiento "
                                            "inverso, el original queda en el historial sin modificarse.\n\n"
                                            "Esta acción no se puede deshacer. ¿Continuar?"),
                             false))
        return;
    const auto [motivo, aceptado] = mensajes().pedir_motivo(&view_, titulo, QStringLiteral("Motivo de la anulación:"));
    if (!aceptado || motivo.trimmed().isEmpty()) return;
    try {
        stock_.anular_movimiento(movimiento_id, motivo.toStdString(), usuario_);
    } catch (const PermisoDenegadoError& e) {
        return mensajes().advertencia(&view_, SIN_PERMISO, error_de(e));
    } catch (const DomainError& e) {
        return mensajes().advertencia(&view_, QStringLiteral("No se pudo anular el movimiento"), error_de(e));
    }
    refrescar_listas();
    if (!historial_ || !historial_producto_id_) return;
    const auto producto = producto_repo_.obtener_por_id(*historial_producto_id_);
    if (!producto) return;
    try {
        historial_->refrescar(
            filas_historial(stock_.listar_movimientos_de_producto(*historial_producto_id_, usuario_), producto->es_pesable));
    } catch (const DomainError& e) {
        mensajes().advertencia(&view_, SIN_PERMISO, error_de(e));
    }
}

// Runs in a fixed order: parse every count, synchronise, look for differences, confirm, write. One
// invalid or negative count stops the whole run before anything is written, and the typed counts
// stay in the grid until the service has succeeded.
void StockController::on_generar_ajustes_inventario() {
    const auto conteo = view_.conteo_inventario();
    if (conteo.empty()) {
        return mensajes().informacion(&view_, QStringLiteral("Nada para generar"),
                                      QStringLiteral("Contá al menos un producto primero"));
    }
    std::vector<ConteoInventario> conteos;
    for (const auto& [producto_id, texto] : conteo) {
        auto producto = producto_repo_.obtener_por_id(producto_id);
        // A product that no longer exists is skipped instead of stopping the rest. If every
        // counted product is gone, `conteos` stays empty and the run ends at the "Sin diferencias"
        // message.
        if (!producto) continue;
        QString numero = texto;
        // Accepts a decimal comma: "1,5" is parsed as 1.5. The original text is kept for the
        // warning, so the user sees what was typed.
        numero.replace(QLatin1Char(','), QLatin1Char('.'));
        const auto contado = Decimal::try_parse(numero.toStdString());
        const QString nombre = q(producto->nombre);
        if (!contado) {
            return mensajes().advertencia(&view_, QStringLiteral("Cantidad inválida"),
                                          "'" + texto + QStringLiteral("' no es una cantidad válida para ") + nombre);
        }
        if (contado->es_negativo()) {
            return mensajes().advertencia(&view_, QStringLiteral("Cantidad inválida"),
                                          QStringLiteral("La cantidad contada de ") + nombre +
                                              QStringLiteral(" no puede ser negativa"));
        }
        conteos.emplace_back(std::move(*producto), *contado);
    }
    if (sincronizar_stock_) {
        std::optional<bool> sincronizado;
        {
            // The inner block ends the wait cursor as soon as the synchronisation returns, before
            // a warning box can open.
            const CursorEspera ocupado;
            sincronizado = sincronizar_stock_();
        }
        // Only a definite failure stops the run. An empty optional does not compare equal to
        // false, so a callback that returns no result lets the inventory go on, just as having no
        // callback does.
        if (sincronizado == false) {
            return mensajes().advertencia(
                &view_, QStringLiteral("Sin sincronizar"),
                QStringLiteral("No se pudo sincronizar el stock con las otras cajas del depósito. Para no contar dos "
                               "veces sus ventas, el inventario de un depósito compartido necesita estar al día: "
                               "revisá la conexión y volvé a intentar."));
        }
    }
    // Compares with the stock read now, after the synchronisation, because the products in
    // `conteos` were read before it and may hold an older figure. Differences are taken to three
    // decimals: a count of 12 against 12.0004 gives -0.0004, which becomes zero and is not
    // reported as a difference.
    const auto difieren = std::count_if(conteos.begin(), conteos.end(), [this](const ConteoInventario& c) {
        return !(c.second - producto_repo_.obtener_stock(*c.first.id)).cuantizar(3).es_cero();
    });
    if (difieren == 0) {
        return mensajes().informacion(&view_, QStringLiteral("Sin diferencias"),
                                      QStringLiteral("Ninguno de los productos contados difiere del sistema"));
    }
    if (!mensajes().pregunta(&view_, QStringLiteral("Generar ajustes por inventario"),
                             QStringLiteral("Se van a generar %1 ajuste(s) de stock a partir de las diferencias "
                                            "encontradas.\n\nEsta acción no se puede deshacer. ¿Continuar?")
                                 .arg(difieren),
                             false))
        return;
    std::vector<StockMovimiento> escritos;
    try {
        escritos = stock_.generar_ajustes_por_inventario(conteos, usuario_);
    } catch (const DomainError& e) {
        return mensajes().advertencia(&view_, QStringLiteral("No se pudo generar el inventario"), error_de(e));
    }
    // The typed counts are cleared before the grid is rebuilt, so they cannot be submitted again
    // against the adjusted stock. The closing message uses the number of movements actually
    // written, not the number announced in the question.
    view_.limpiar_conteo_inventario();
    QString rechazo;
    if (puede_listar(&rechazo)) poblar_inventario();
    refrescar_listas();
    mensajes().informacion(&view_, QStringLiteral("Inventario generado"),
                           QStringLiteral("Se generaron %1 ajuste(s) de stock.").arg(escritos.size()));
}

}  // namespace varnel
