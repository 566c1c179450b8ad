/*
 * Fills the price grid lazily: a refill turns the view's search, filters and sort into a query,
 * then gives the view two callbacks, one yielding the next slice of ids and one building display
 * rows for a group of ids. The total in the counter is counted apart from the query, a slice per
 * event loop turn, and a running number lets a newer refill abandon an older count. Price edits
 * start from the same grid and end either in a full refill or in rebuilt rows. The export and the
 * labels take the ids from the view and read the products again in slices. Two flags hold back the
 * view's change signals before the first load and while the controller itself changes the filters.
 */
#include "ui/controllers/catalogo/precios_masivos_controller.h"

#include <algorithm>
#include <unordered_map>

#include <QScopedValueRollback>
#include <QStringList>
#include <QTimer>

#include "domain/exceptions/errores.h"
#include "infrastructure/exportacion/exportar_lista_precios.h"
#include "infrastructure/fecha/fecha.h"
#include "log/log.h"
#include "infrastructure/hardware/impresora_etiquetas_escpos.h"
#include "infrastructure/hardware/impresoras_windows.h"
#include "infrastructure/persistence/claves_lista_precios.h"
#include "services/catalogo_service.h"
#include "services/precio_masivo_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "ui/controllers/catalogo/edicion_rapida_precio.h"
#include "ui/busqueda.h"
#include "ui/mensajes.h"
#include "ui/impresion_etiquetas_gondola.h"
#include "ui/textos_fecha.h"
#include "ui/views/catalogo/imprimir_etiquetas_dialog.h"
#include "ui/views/catalogo/precios_masivos_view.h"

namespace varnel {

namespace {

// "1.234.567" from the digits of a whole number.
QString con_miles(const QString& digitos) {
    QString r;
    const int n = int(digitos.size());
    for (int i = 0; i < n; ++i) {
        // A dot goes before a digit when the digits left, itself included, are a multiple of
        // three: "1234567" gets dots at i = 1 (6 left) and i = 4 (3 left). The i > 0 test keeps
        // "123" from starting with a dot. A sign would be counted as a digit, so the caller passes
        // the absolute value.
        if (i > 0 && (n - i) % 3 == 0) r += QLatin1Char('.');
        r += digitos[i];
    }
    return r;
}

// The id is the option's value, so a record without one cannot be offered and is skipped. No "Sin
// asignar" entry is added here.
template <class Opciones, class Nombre>
QList<FiltroMultipleBoton::Opcion> opciones_de(const Opciones& registros, Nombre&& nombre) {
    QList<FiltroMultipleBoton::Opcion> r;
    for (const auto& x : registros)
        if (x.id) r.append({QVariant::fromValue<qint64>(*x.id), QString::fromStdString(nombre(x))});
    return r;
}

}  // namespace

// Rounds before splitting off the sign, so sign and digits describe the same whole number. With
// halves to even, 1234.5 gives "$ 1.234" and 1235.5 gives "$ 1.236".
QString texto_precio_entero(const Decimal& monto) {
    const Decimal entero = monto.redondear_entero(Redondeo::MitadPar);
    const QString digitos = QString::fromStdString(entero.abs().to_string());
    return QStringLiteral("$ ") + (entero.es_negativo() ? QStringLiteral("-") : QString()) + con_miles(digitos);
}

std::optional<Decimal> margen_sobre_costo(const Decimal& costo, const Decimal& venta) {
    // The same quotient the data base sorts the column by.
    return margen_exacto(costo, venta);
}

// Only the text is rounded, for example 57.45 to "57,4%"; the decimal point becomes a comma
// afterwards. Comparisons must use the margin itself, as filas_de does.
QString texto_margen(const std::optional<Decimal>& margen) {
    if (!margen) return QStringLiteral("—");
    return QString::fromStdString(margen->cuantizar(1, Redondeo::MitadPar).to_string()).replace(QLatin1Char('.'),
                                                                                                 QLatin1Char(',')) +
           QStringLiteral("%");
}

PreciosMasivosController::PreciosMasivosController(PreciosMasivosView& view, PrecioMasivoService& precio_masivo_service,
                                                   CatalogoService& catalogo_service, ProductoService& producto_service,
                                                   IProductoRepository& producto_repo,
                                                   IHistorialPrecioRepository& historial_precio_repo,
                                                   ProveedorService& proveedor_service, Usuario usuario,
                                                   std::shared_ptr<AppConfig> config, QObject* parent)
    : QObject(parent), ejecutar_editar(ejecutar_editar_precio),
      ejecutar_imprimir_etiquetas([](ImprimirEtiquetasDialog& d) { return d.exec() == QDialog::Accepted; }),
      cola_impresion(&cola_impresion_sistema()), view_(view), precio_masivo_(precio_masivo_service),
      catalogo_(catalogo_service), producto_service_(producto_service), producto_repo_(producto_repo),
      historial_(historial_precio_repo), proveedores_(proveedor_service), usuario_(std::move(usuario)),
      config_(std::move(config)) {
    connect(&view_, &PreciosMasivosView::solicitar_editar_precio, this,
            [this](qint64 id) { editar_precio(static_cast<int64_t>(id)); });
    connect(&view_, &PreciosMasivosView::solicitar_exportar, this, &PreciosMasivosController::exportar);
    connect(&view_, &PreciosMasivosView::solicitar_imprimir_etiquetas, this,
            &PreciosMasivosController::imprimir_etiquetas);
    // The count takes no search or filter, so a changed query only needs a new answer, not a new
    // count. Before the first load, and while the controller is changing the filters, the signal
    // is ignored and the refill that follows reads the final state once.
    connect(&view_, &PreciosMasivosView::consulta_cambiada, this, [this] {
        if (cargado_ && !restableciendo_) mostrar_consulta();
    });
}

// When the supplier list is refused the exception leaves before the view's options are replaced
// and before the grid is refilled, so both stay as they were. The rollback still restores the flag
// on that path.
void PreciosMasivosController::recargar() {
    cargado_ = true;
    {
        const QScopedValueRollback<bool> sin_respuestas(restableciendo_, true);
        cargar_opciones(true);
    }
    refrescar_grilla();
}

void PreciosMasivosController::restablecer() {
    {
        // The view's own changes wait for the refill below.
        const QScopedValueRollback<bool> sin_respuestas(restableciendo_, true);
        // The options are loaded before the view is reset, and the flag is set only once they are
        // in: if the load throws, the next entry to the page tries again.
        if (!cargado_) cargar_opciones(false);
        cargado_ = true;
        view_.restablecer();
    }
    refrescar_grilla();
}

// Suppliers are read first and only their permission refusal can be absorbed, leaving an empty
// supplier list. Other errors, and those raised while reading the other two lists, reach the
// caller in both modes.
void PreciosMasivosController::cargar_opciones(bool propagar_rechazo) {
    QList<FiltroMultipleBoton::Opcion> proveedores;
    try {
        proveedores = opciones_de(proveedores_.listar(usuario_), [](const Proveedor& p) { return p.razon_social; });
    } catch (const PermisoDenegadoError&) {
        if (propagar_rechazo) throw;
    }
    view_.establecer_opciones_filtros(opciones_de(catalogo_.listar_rubros(), [](const Rubro& r) { return r.nombre; }),
                                      opciones_de(catalogo_.listar_marcas(), [](const Marca& m) { return m.nombre; }),
                                      proveedores);
}

// The first slice is counted before the query is opened, so a refusal empties the grid and puts
// its reason in the counter without running the query. Later slices are scheduled only once the
// answer is on screen.
void PreciosMasivosController::refrescar_grilla() {
    view_.olvidar_ordenes_previos();
    // Taking a new number makes the slices still queued by earlier refills stop when their turn
    // comes.
    const uint64_t conteo = ++conteo_;
    IProductoRepository::ConteoParcial primero;
    try {
        // INT64_MIN is below every possible id, so the count starts at the first product.
        primero = precio_masivo_.contar_lista_precios(usuario_, INT64_MIN, TRAMO_CONTEO);
    } catch (const DomainError& e) {
        view_.mostrar({}, {});
        view_.actualizar_contador(QString::fromUtf8(e.what()));
        return;
    }
    if (!mostrar_consulta()) {
        ++conteo_;
        return;
    }
    // The running total is shared by all refills; it can start again here because a queued slice
    // of an older one returns before adding to it.
    contados_ = 0;
    seguir_conteo(conteo, primero);
}

// Each call adds one slice and either shows the total or queues the next slice, so the counter
// never shows a partial sum. If 40000 active products came in slices of 16384, 16384 and 7232, the
// text would change only after the third.
void PreciosMasivosController::seguir_conteo(uint64_t conteo, const IProductoRepository::ConteoParcial& parcial) {
    contados_ += parcial.activos;
    if (!parcial.siguiente) {
        view_.actualizar_contador(QString::number(contados_) + QStringLiteral(" producto(s)"));
        return;
    }
    // A zero timer returns to the event loop between slices, so the window keeps responding during
    // a long count. The start of the next slice is copied because `parcial` may be gone by then,
    // and passing `this` as context drops the call if the controller is destroyed first.
    QTimer::singleShot(0, this, [this, conteo, desde = *parcial.siguiente] {
        if (conteo != conteo_) return;  // a later refill counts again
        try {
            // An exception must not escape into the Qt event loop from a timer, so it is logged
            // here. The count then ends and the counter keeps the text it had.
            seguir_conteo(conteo, precio_masivo_.contar_lista_precios(usuario_, desde, TRAMO_CONTEO));
        } catch (const std::exception& e) {
            log_excepcion(e, "No se pudieron contar los productos de la lista de precios");
        }
    });
}

bool PreciosMasivosController::mostrar_consulta() {
    const QString consulta = view_.consulta();
    ConsultaListaPrecios c;
    // The search travels twice: as lower-case words for the query and, below, as the typed text
    // captured by value in `coincide`, which can be called after this method has returned.
    for (const QString& p : palabras_de_busqueda(consulta.toLower())) c.palabras.push_back(p.toStdString());
    c.rubros = view_.tildados_familia();
    c.marcas = view_.tildados_marca();
    c.proveedores = view_.tildados_proveedor();
    c.orden = view_.orden();
    // The test the grid always made of a row's code and name, for the products the data base
    // cannot decide alone.
    c.coincide = [consulta](std::string_view codigo, std::string_view nombre) {
        // A string_view need not end in a null character, so the length is passed explicitly.
        return coincide_busqueda(consulta, {QString::fromUtf8(codigo.data(), qsizetype(codigo.size())),
                                            QString::fromUtf8(nombre.data(), qsizetype(nombre.size()))});
    };
    std::shared_ptr<IBusquedaProductos> listado;
    try {
        listado = precio_masivo_.paginar_lista_precios(usuario_, c);
    } catch (const DomainError& e) {
        view_.mostrar({}, {});
        view_.actualizar_contador(QString::fromUtf8(e.what()));
        return false;
    }
    // The threshold of this refill colours every row it shows.
    const Decimal umbral = config_->copia(&AppConfig::margen).minimo_saludable;
    // The callbacks outlive this call. The shared pointer keeps the open listing alive for as long
    // as the view holds the first one, and the second carries its own copy of the threshold, so a
    // change in the configuration shows with the next query.
    view_.mostrar([listado](std::size_t maximo) { return listado->siguientes(maximo); },
                  [this, umbral](const std::vector<int64_t>& ids) { return filas_de(ids, umbral); });
    return true;
}

// Returns exactly one row per id, in the order of `ids`, since the repository's answer is looked
// up through a map. If 3 is gone from 7, 3, 9 there are still three rows, the middle one holding
// just its id, so row positions keep matching the id list.
std::vector<FilaPrecio> PreciosMasivosController::filas_de(const std::vector<int64_t>& ids, const Decimal& umbral) {
    std::unordered_map<int64_t, Producto> leidos;
    for (Producto& p : producto_repo_.obtener_por_ids(ids)) leidos.emplace(*p.id, std::move(p));
    // The dates for the whole group are fetched in one call instead of one per row.
    const auto ultimas = historial_.obtener_ultimas_fechas(ids);
    std::vector<FilaPrecio> filas;
    filas.reserve(ids.size());
    for (const int64_t id : ids) {
        FilaPrecio& f = filas.emplace_back();
        f.producto_id = id;
        const auto leido = leidos.find(id);
        if (leido == leidos.end()) continue;  // gone since it was listed
        const Producto& p = leido->second;
        f.codigo = QString::fromStdString(p.codigo_interno);
        f.nombre = QString::fromStdString(p.nombre);
        const Decimal costo = p.precio_costo.monto();
        const Decimal venta = p.precio_venta.monto();
        f.costo = texto_precio_entero(costo);
        f.venta = texto_precio_entero(venta);
        const auto margen = margen_sobre_costo(costo, venta);
        f.margen = texto_margen(margen);
        // The comparison uses the unrounded margin: against a threshold of 30, a margin of 29.96
        // reads "30,0%" and is still red. Without a margin no colour is set.
        if (margen) f.color_margen = *margen >= umbral ? QStringLiteral("#16a34a") : QStringLiteral("#dc2626");
        const auto ultima = ultimas.find(id);
        f.ultima_actualizacion = ultima != ultimas.end() ? fecha_hora_texto(a_local(ultima->second)) : QStringLiteral("—");
        f.rubro_id = p.rubro_id;
        f.marca_id = p.marca_id;
        f.proveedor_id = p.proveedor_id;
    }
    return filas;
}

void PreciosMasivosController::editar_precio(int64_t producto_id) {
    const auto resultado =
        editar_precio_rapido(&view_, producto_id, producto_repo_, producto_service_, usuario_, ejecutar_editar);
    // The product vanished after it was listed, so the whole list is asked again to drop it. After
    // a cancelled or rejected edit nothing was saved and the grid stays as it is.
    if (resultado == ResultadoEdicionRapida::NO_ENCONTRADO) return refrescar_grilla();
    if (resultado != ResultadoEdicionRapida::GUARDADO) return;
    // Only the two prices changed: the same products answer, in the same order unless the sort
    // reads a price, so the rows shown are only built again.
    const auto& orden = view_.orden();
    // Every column other than code and name counts as depending on the prices, so a column added
    // later gets the full refill by default.
    const bool lee_precios = std::any_of(orden.begin(), orden.end(), [](const ConsultaListaPrecios::Orden& o) {
        return o.columna != ConsultaListaPrecios::Columna::CODIGO && o.columna != ConsultaListaPrecios::Columna::NOMBRE;
    });
    // The view is asked to forget earlier orders only when no sort column reads a price; in the
    // other case refrescar_grilla does it itself. A true answer also needs the refill.
    if (lee_precios || view_.olvidar_ordenes_previos()) return refrescar_grilla();
    view_.refrescar_filas();
}

void PreciosMasivosController::exportar() {
    auto ruta = mensajes().elegir_archivo_guardar(&view_, QStringLiteral("Exportar lista de precios"),
                                                  QStringLiteral("lista_de_precios.xlsx"), QStringLiteral("Excel (*.xlsx)"));
    if (!ruta) return;
    // The test ignores case: "Lista.XLSX" is kept, "lista" becomes "lista.xlsx" and "lista.xls"
    // becomes "lista.xls.xlsx".
    if (!ruta->toLower().endsWith(QStringLiteral(".xlsx"))) *ruta += QStringLiteral(".xlsx");
    // The first row holds the column titles. The cells below are the texts the grid shows, such as
    // "$ 1.234", not numbers.
    std::vector<std::vector<std::string>> filas{{"Código", "Descripción", "Precio Costo", "Precio Venta", "Margen"}};
    const std::vector<int64_t> ids = view_.ids_visibles();
    const Decimal umbral = config_->copia(&AppConfig::margen).minimo_saludable;
    try {
        // Slices bound how many products are in memory at once: 10000 ids are read as 4096, 4096
        // and 1808, the last one cut by std::min.
        for (std::size_t desde = 0; desde < ids.size(); desde += TRAMO_LECTURA) {
            const std::vector<int64_t> tramo(ids.begin() + static_cast<std::ptrdiff_t>(desde),
                                             ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), desde + TRAMO_LECTURA)));
            for (const FilaPrecio& f : filas_de(tramo, umbral))
                filas.push_back({f.codigo.toStdString(), f.nombre.toStdString(), f.costo.toStdString(),
                                 f.venta.toStdString(), f.margen.toStdString()});
        }
        exportar_lista_precios(ruta->toStdString(), filas);
    } catch (const ErrorExportacion& e) {
        mensajes().advertencia(&view_, QStringLiteral("No se pudo exportar"), QString::fromUtf8(e.what()));
        return;
    }
    mensajes().informacion(&view_, QStringLiteral("Exportado"), QStringLiteral("Lista de precios exportada a ") + *ruta);
}

void PreciosMasivosController::imprimir_etiquetas() {
    // The products shown, in screen order, read a slice at a time.
    const std::vector<int64_t> ids = view_.ids_visibles();
    std::vector<EtiquetaGondola> etiquetas;
    for (std::size_t desde = 0; desde < ids.size(); desde += TRAMO_LECTURA) {
        const std::vector<int64_t> tramo(ids.begin() + static_cast<std::ptrdiff_t>(desde),
                                         ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), desde + TRAMO_LECTURA)));
        std::unordered_map<int64_t, Producto> leidos;
        for (Producto& p : producto_repo_.obtener_por_ids(tramo)) leidos.emplace(*p.id, std::move(p));
        std::vector<Producto> visibles;
        visibles.reserve(tramo.size());
        // Walks the ids, not the map, to restore the screen order. Unlike filas_de, a product that
        // is gone is left out, so it yields no label. Each product is moved out of the map, which
        // relies on an id appearing once in the slice.
        for (const int64_t id : tramo)
            if (auto p = leidos.find(id); p != leidos.end()) visibles.push_back(std::move(p->second));
        for (EtiquetaGondola& e : construir_etiquetas(visibles)) etiquetas.push_back(std::move(e));
    }
    if (etiquetas.empty()) {
        mensajes().informacion(&view_, QStringLiteral("Sin productos"),
                               QStringLiteral("No hay productos para imprimir con los filtros actuales"));
        return;
    }
    // One copy of the printer settings serves both the port handed to the dialog and the code page
    // used for the roll.
    const ImpresoraConfig impresora = config_->copia(&AppConfig::hardware).impresora;
    ImprimirEtiquetasDialog dialogo(static_cast<int>(etiquetas.size()), listar_impresoras_windows(*cola_impresion),
                                    QString::fromStdString(impresora.puerto), &view_);
    if (!ejecutar_imprimir_etiquetas(dialogo)) return;
    // The A4 route ends in a preview, so it returns without the "sent" message that closes the
    // roll route.
    if (dialogo.formato() == ImprimirEtiquetasDialog::FORMATO_A4) {
        try {
            mostrar_vista_previa_etiquetas_a4(&view_, etiquetas, dialogo.copias(), dialogo.incluir_codigo_barras());
        } catch (const ImpresoraNoDisponibleError& e) {
            mensajes().advertencia(&view_, QStringLiteral("No se pudo imprimir"), QString::fromUtf8(e.what()));
        }
        return;
    }
    const QString nombre = dialogo.impresora_termica();
    // Accepting the dialog does not guarantee a chosen printer; with no name there is nowhere to
    // send the job.
    if (nombre.isEmpty()) {
        mensajes().advertencia(&view_, QStringLiteral("Falta la impresora"),
                               QStringLiteral("Elegí la impresora térmica de etiquetas"));
        return;
    }
    try {
        ImpresoraEtiquetasEscpos(nombre.toStdString(), dialogo.ancho_caracteres(), impresora.codepage, *cola_impresion)
            .imprimir(etiquetas, dialogo.copias(), dialogo.cortar_por_etiqueta(), dialogo.incluir_codigo_barras());
    } catch (const std::exception& e) {
        mensajes().advertencia(&view_, QStringLiteral("No se pudo imprimir"), QString::fromUtf8(e.what()));
        return;
    }
    // Counts printed pieces, not products: 120 labels with 2 copies are reported as 240.
    mensajes().informacion(&view_, QStringLiteral("Etiquetas enviadas"),
                           QStringLiteral("%1 etiqueta(s) enviada(s) a %2")
                               .arg(etiquetas.size() * static_cast<std::size_t>(dialogo.copias()))
                               .arg(nombre));
}

}  // namespace varnel
