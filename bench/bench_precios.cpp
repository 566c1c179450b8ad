// The "Precios" page at 100,000 and 1,000,000 products: its entry (the refill to the first painted
// screen), a typed search (the last key of a text, to the first painted screen) and a header click
// on "Margen", each beside a careful hand-written Qt page over raw SQLite in the same run,
// interleaved sample by sample ("crudo_").
//
// The "antes_" counters time the page as it was before it read the catalogue in slices: every
// active product listed, formatted and put in a QTableWidget at each refill, and the rows hidden
// one by one at each key. Its code is reproduced here (main's bench build has no price list case),
// with the same service call, formatting and widget work.
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "catalogo_bench.h"
#include "catalogo_generado.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_compra_repository.h"
#include "infrastructure/repositories/sql_historial_precio_repository.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/fecha/fecha.h"
#include "medicion.h"
#include "teclado.h"
#include "services/autorizacion.h"
#include "services/catalogo_service.h"
#include "services/precio_masivo_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "services/stock_service.h"
#include "ui/busqueda.h"
#include "ui/controllers/catalogo/precios_masivos_controller.h"
#include "ui/textos_fecha.h"
#include "ui/views/catalogo/precios_masivos_view.h"
#include "ui/widgets/celda_tabla.h"

namespace {

using namespace varnel;

// Measures one action on the price page per case, chosen by catalogue size and `Medida`.
// `BM_Precios` builds the real page over `Servicios` and the raw page over the same database,
// loads both once, then times them in turn until a sample or time limit is reached. The older page
// is built only after that loop, so that its full table of widgets does not weigh on the other
// two. Each timed action ends in a repaint or goes through `teclear`, which receives both the
// field and the grid.
constexpr int PRIMERA_PANTALLA = 64;

using Base = bench::CatalogoGenerado;

// `ANALYZE` gives the query planner its statistics, and the truncating checkpoint moves the
// write-ahead log into the database file, so later reads need not look pages up in a long log.
Base& base(int productos) { return bench::catalogo_generado(productos, "ANALYZE; PRAGMA wal_checkpoint(TRUNCATE)"); }

// The services of the page on the base's context, for a user the permission checks grant.
struct Servicios {
    SqlProductoRepository productos;
    SqlCompraRepository compras;
    SqlHistorialPrecioRepository historial;
    SqlAutorizacionRepository autorizacion;
    SqlAuditoriaRepository auditoria;
    SqlRubroRepository rubros;
    SqlMarcaRepository marcas;
    SqlProveedorRepository proveedores;
    SqlStockMovimientoRepository movimientos;
    SqlUnitOfWork uow;
    // Members are initialised in declaration order, whatever the constructor's list says. This one
    // needs `autorizacion` above it, and the services below need it, so the order of these fields
    // must be kept.
    Autorizador autorizador{autorizacion};
    StockService stock;
    ProductoService producto_service;
    CatalogoService catalogo;
    ProveedorService proveedor_service;
    PrecioMasivoService precio_masivo;
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    Usuario usuario;

    explicit Servicios(Contexto& ctx)
        : productos(ctx), compras(ctx), historial(ctx), autorizacion(ctx), auditoria(ctx), rubros(ctx), marcas(ctx),
          proveedores(ctx), movimientos(ctx), uow(ctx), stock(productos, movimientos, autorizador, uow),
          producto_service(productos, stock, autorizador, uow, historial), catalogo(rubros, marcas, autorizador, uow),
          proveedor_service(proveedores, autorizador, uow),
          precio_masivo(productos, compras, historial, autorizador, uow, auditoria, rubros) {
        // Answers yes for any user and any permission, so an action that asks for elevation goes
        // ahead without a dialog or role data.
        autorizador.elevador = [](const Usuario&, const std::string&) { return true; };
        usuario.id = 1;
    }
};

// The page as the main window builds it.
struct Pagina {
    PreciosMasivosView vista;
    // Declared after the view it drives, so it is built once the view exists and destroyed before
    // it.
    PreciosMasivosController controlador;

    explicit Pagina(Servicios& s)
        : controlador(vista, s.precio_masivo, s.catalogo, s.producto_service, s.productos, s.historial,
                      s.proveedor_service, s.usuario, s.config) {
        vista.resize(1280, 800);
        vista.show();
        // Lets the pending show, layout and paint events run now, so they do not fall into the
        // first sample.
        QCoreApplication::processEvents();
    }
};

// The page before: every active product in a QTableWidget at each refill, the rows hidden in
// memory at each key.
struct PaginaAntes {
    Servicios& s;
    // The window must be declared before its children. They are then destroyed first and detach
    // themselves from it; otherwise the window would delete widgets that are members and not heap
    // objects.
    QWidget ventana;
    QLineEdit campo{&ventana};
    QTableWidget grilla{0, 5, &ventana};

    explicit PaginaAntes(Servicios& servicios) : s(servicios) {
        campo.setGeometry(0, 0, 1280, 30);
        grilla.setGeometry(0, 40, 1280, 760);
        grilla.horizontalHeader()->setSortIndicatorShown(true);
        // Section -1 means no sort column. It is set before sorting is enabled because enabling it
        // sorts at once by the current indicator.
        grilla.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        grilla.setSortingEnabled(true);
        ventana.resize(1280, 800);
        ventana.show();
        // `textChanged` fires for typed and programmatic changes alike, so each change of the text
        // filters the rows again.
        QObject::connect(&campo, &QLineEdit::textChanged, &ventana, [this] { filtrar(); });
        QCoreApplication::processEvents();
    }

    // Refills the whole grid: reads the candidates, asks for the last price dates of all their ids
    // in one call, builds five cells per product, then sorts, filters and paints. The cost grows
    // with the catalogue and not with what fits on the screen.
    void entrar() {
        const std::vector<Producto> candidatos = s.precio_masivo.listar_candidatos(s.usuario, FiltrosPrecio{});
        std::map<int64_t, Producto> por_id;
        std::vector<int64_t> ids;
        for (const Producto& p : candidatos) {
            por_id.emplace(*p.id, p);
            ids.push_back(*p.id);
        }
        const auto ultimas = s.historial.obtener_ultimas_fechas(ids);
        const Decimal umbral = s.config->copia(&AppConfig::margen).minimo_saludable;
        // With sorting on, setting a cell in the sort column can move its row at once, and the
        // remaining cells of row `f` would land on another product.
        grilla.setSortingEnabled(false);
        // Dropping to zero rows deletes the old items, so each refill pays for creating all of
        // them again.
        grilla.setRowCount(0);
        grilla.setRowCount(static_cast<int>(candidatos.size()));
        QFont negrita = grilla.font();
        negrita.setBold(true);
        for (int f = 0; f < static_cast<int>(candidatos.size()); ++f) {
            const Producto& p = candidatos[std::size_t(f)];
            const Decimal costo = p.precio_costo.monto();
            const Decimal venta = p.precio_venta.monto();
            const auto margen = margen_sobre_costo(costo, venta);
            auto* codigo = new CeldaTabla(QString::fromStdString(p.codigo_interno));
            codigo->setData(Qt::UserRole, QVariant::fromValue<qint64>(*p.id));
            // A product without this id stores an invalid `QVariant`, which stays distinct from an
            // id of 0. The next two roles follow the same rule.
            codigo->setData(Qt::UserRole + 1, p.rubro_id ? QVariant::fromValue<qint64>(*p.rubro_id) : QVariant());
            codigo->setData(Qt::UserRole + 2, p.marca_id ? QVariant::fromValue<qint64>(*p.marca_id) : QVariant());
            codigo->setData(Qt::UserRole + 3, p.proveedor_id ? QVariant::fromValue<qint64>(*p.proveedor_id) : QVariant());
            const auto ultima = ultimas.find(*p.id);
            codigo->setData(Qt::UserRole + 4, ultima != ultimas.end() ? fecha_hora_texto(a_local(ultima->second))
                                                                      : QStringLiteral("—"));
            // The table takes ownership of the item, so nothing here deletes it.
            grilla.setItem(f, 0, codigo);
            grilla.setItem(f, 1, new CeldaTabla(QString::fromStdString(p.nombre), true));
            grilla.setItem(f, 2, new CeldaTabla(texto_precio_entero(costo), costo));
            auto* celda_venta = new CeldaTabla(texto_precio_entero(venta), venta);
            celda_venta->setFont(negrita);
            celda_venta->setForeground(QColor(QStringLiteral("#16a34a")));
            grilla.setItem(f, 3, celda_venta);
            auto* celda_margen = new CeldaTabla(texto_margen(margen), margen);
            // A product with no margin keeps the plain font and colour. Otherwise a margin equal
            // to the threshold already counts as healthy and is green; only a lower one is red.
            if (margen) {
                celda_margen->setFont(negrita);
                celda_margen->setForeground(QColor(*margen >= umbral ? QStringLiteral("#16a34a") : QStringLiteral("#dc2626")));
            }
            grilla.setItem(f, 4, celda_margen);
        }
        grilla.setSortingEnabled(true);
        // The new rows start out visible, so the text still in the field has to be applied to them
        // again.
        filtrar();
        // `repaint` paints before it returns, whereas `update` would only queue the work and leave
        // it outside the sample.
        grilla.viewport()->repaint();
    }

    // Visits each row of the grid, hidden or not, so one key costs 100,000 comparisons with
    // 100,000 products. It reads columns 0 and 1 without a null check, relying on `entrar` to have
    // filled both in each row.
    void filtrar() {
        const QString consulta = campo.text().trimmed().toLower();
        for (int f = 0; f < grilla.rowCount(); ++f)
            grilla.setRowHidden(f, !coincide_busqueda(consulta, {grilla.item(f, 0)->text(), grilla.item(f, 1)->text()}));
    }
};

// The careful hand-written page: the first screen's rows read straight from SQLite (the first
// slice of ids, then the columns the grid shows of its first screen) into a plain model.
struct PaginaCruda {
    // Borrowed: this page finalises its own statements but leaves the connection open, so the
    // connection must outlive it.
    sqlite3* db;
    QWidget ventana;
    QLineEdit campo{&ventana};
    QStandardItemModel modelo{0, 5};
    QTableView tabla{&ventana};
    sqlite3_stmt* ids_todos = nullptr;
    sqlite3_stmt* ids_palabra = nullptr;
    sqlite3_stmt* ids_margen = nullptr;
    sqlite3_stmt* filas = nullptr;
    sqlite3_stmt* cuenta = nullptr;

    explicit PaginaCruda(sqlite3* conexion) : db(conexion) {
        // Starts after a given id instead of using an offset, so the cost of a slice does not
        // depend on the rows skipped. Binding the smallest integer gives the first slice.
        ids_todos = preparar("SELECT id FROM productos WHERE activo = 1 AND id > ? ORDER BY id LIMIT 128");
        // Up to two words, each in the code or the name.
        ids_palabra = preparar(
            "SELECT id FROM productos WHERE activo = 1 AND (instr(lower(codigo_interno), ?1) > 0 OR "
            "instr(lower(nombre), ?1) > 0) AND (instr(lower(codigo_interno), ?2) > 0 OR "
            "instr(lower(nombre), ?2) > 0) AND id > ?3 ORDER BY id LIMIT 128");
        // The first sort key is 0 for a product with a cost and 1 for one without, which puts zero
        // costs last; dividing by zero gives NULL in SQLite and not an error. The id settles ties.
        ids_margen = preparar(
            "SELECT id FROM productos WHERE activo = 1 ORDER BY precio_costo = 0, "
            "(precio_venta - precio_costo) / precio_costo, id LIMIT 128");
        // `json_each` turns one bound JSON array into rows, so a single prepared statement serves
        // a list of any length.
        filas = preparar(
            "SELECT id, codigo_interno, nombre, precio_costo, precio_venta FROM productos WHERE id IN "
            "(SELECT value FROM json_each(?))");
        // The counter's first slice, as the page counts it.
        cuenta = preparar(
            "SELECT COUNT(*), COALESCE(SUM(activo = 1), 0), MAX(id) FROM (SELECT id, activo FROM productos "
            "WHERE id >= -9223372036854775807 ORDER BY id LIMIT 16384)");
        tabla.setModel(&modelo);
        campo.setGeometry(0, 0, 1280, 30);
        tabla.setGeometry(0, 40, 1280, 760);
        ventana.resize(1280, 800);
        ventana.show();
        // `textEdited` fires for edits by the user and not for `setText`.
        QObject::connect(&campo, &QLineEdit::textEdited, &ventana, [this](const QString& texto) {
            const QStringList palabras = palabras_de_busqueda(texto.toLower());
            const std::string primera = palabras.value(0).toStdString();
            // A single word is bound twice, so both conditions of the query test the same thing:
            // "yerba suave" binds "yerba" and "suave", while "a" binds "a" and "a".
            const std::string segunda = palabras.value(palabras.size() > 1 ? 1 : 0).toStdString();
            // SQLite keeps its own copy of the text, so the binding does not point at a local
            // string once this slot returns. Binding works here because `mostrar` leaves the
            // statement reset after each use.
            sqlite3_bind_text(ids_palabra, 1, primera.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ids_palabra, 2, segunda.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ids_palabra, 3, INT64_MIN);
            mostrar(ids_palabra);
        });
        QCoreApplication::processEvents();
    }
    // Must run before the connection is closed, since an open statement would keep it from
    // closing.
    ~PaginaCruda() {
        for (sqlite3_stmt* s : {ids_todos, ids_palabra, ids_margen, filas, cuenta}) sqlite3_finalize(s);
    }

    sqlite3_stmt* preparar(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return s;
    }

    void entrar() {
        // An aggregate without GROUP BY yields exactly one row, even over an empty table, so one
        // step is enough.
        sqlite3_step(cuenta);
        benchmark::DoNotOptimize(sqlite3_column_int64(cuenta, 0));
        sqlite3_reset(cuenta);
        sqlite3_bind_int64(ids_todos, 1, INT64_MIN);
        mostrar(ids_todos);
        tabla.viewport()->repaint();
    }

    void ordenar_por_margen() {
        mostrar(ids_margen);
        tabla.viewport()->repaint();
    }

    // The ids the statement gives, then the first screen's rows by id, into the model.
    void mostrar(sqlite3_stmt* ids) {
        // Builds a JSON array by hand. The ids are integers, so nothing needs quoting: ids 5 and 9
        // give "[5,9]", and no ids give "[]", which selects no rows.
        std::string lista = "[";
        int n = 0;
        while (sqlite3_step(ids) == SQLITE_ROW) {
            // `n` has already been raised when the comma is chosen, so the first id, with `n` at
            // 1, gets none. From the 65th id on the test fails, yet the loop goes on to read the
            // rest of the slice.
            if (n++ < PRIMERA_PANTALLA) lista += (n > 1 ? "," : "") + std::to_string(sqlite3_column_int64(ids, 0));
        }
        sqlite3_reset(ids);
        lista += "]";
        sqlite3_bind_text(filas, 1, lista.c_str(), -1, SQLITE_TRANSIENT);
        std::map<int64_t, QList<QStandardItem*>> por_id;
        while (sqlite3_step(filas) == SQLITE_ROW) {
            QList<QStandardItem*> celdas;
            // The pointer from SQLite holds only until the next step or reset; `fromUtf8` copies
            // the text before that.
            celdas.append(new QStandardItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(filas, 1)))));
            celdas.append(new QStandardItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(filas, 2)))));
            const double costo = sqlite3_column_double(filas, 3);
            const double venta = sqlite3_column_double(filas, 4);
            celdas.append(new QStandardItem(QStringLiteral("$ %1").arg(costo, 0, 'f', 0)));
            celdas.append(new QStandardItem(QStringLiteral("$ %1").arg(venta, 0, 'f', 0)));
            // A cost of zero shows a dash, which also avoids the division. Cost 100 and price 150
            // give (150 - 100) * 100 / 100, shown as "50.0%".
            celdas.append(new QStandardItem(costo == 0 ? QStringLiteral("—")
                                                       : QStringLiteral("%1%").arg((venta - costo) * 100 / costo, 0, 'f', 1)));
            por_id.emplace(sqlite3_column_int64(filas, 0), celdas);
        }
        sqlite3_reset(filas);
        // Deletes the items of the previous screen. Each `appendRow` then hands the new ones to
        // the model, which owns them from there on.
        modelo.setRowCount(0);
        for (auto& [id, celdas] : por_id) modelo.appendRow(celdas);
    }
};

using bench::teclear;

// The values index `NOMBRES` and `TEXTOS` directly through the second benchmark argument, so a new
// case must be added to all three in the same position.
enum class Medida : int64_t { entrada, tecla_a, tecla_palabras, tecla_nada, orden_margen };
const char* const NOMBRES[] = {"entrada", "tecla/a", "tecla/yerba suave", "tecla/zzz", "orden/margen"};
// The first and last entries belong to cases that never reach `teclear`.
const char* const TEXTOS[] = {"", "a", "yerba suave", "zzz", ""};

void BM_Precios(benchmark::State& state) {
    const int productos = static_cast<int>(state.range(0));
    const auto medida = static_cast<Medida>(state.range(1));
    Base& b = base(productos);
    Servicios servicios(*b.ctx);
    Pagina pagina(servicios);
    PaginaCruda cruda(b.crudo);
    // Both pages are loaded once before timing, so the first sample does not carry the cost of a
    // cold start and a typed key has a filled page to act on.
    pagina.controlador.restablecer();
    cruda.entrar();
    const std::string texto = TEXTOS[state.range(1)];
    // A header click on "Margen", then back to no sort for the next sample.
    const auto ordenar = [&] {
        pagina.vista.grilla()->sortByColumn(4, Qt::AscendingOrder);
        pagina.vista.grilla()->viewport()->repaint();
    };
    // Up to 1,000 samples a side, fewer where a sample is slow: about 20 s of the two together.
    bench::Muestras m_proyecto, m_crudo, m_antes;
    double gastado = 0;
    for (auto _ : state) {
        // At least five pairs are taken however slow they are. With 2,500 ms a pair the sum
        // reaches 20,000 after eight and the loop stops; with 6,000 ms it has passed the limit
        // after four, but the fifth still runs.
        for (std::size_t k = 0; k < bench::MUESTRAS_PARA_P99 && (k < 5 || gastado < 20000); ++k) {
            switch (medida) {
                case Medida::entrada:
                    m_proyecto.agregar(bench::cronometrar([&] {
                        pagina.controlador.restablecer();
                        pagina.vista.grilla()->viewport()->repaint();
                    }));
                    m_crudo.agregar(bench::cronometrar([&] { cruda.entrar(); }));
                    break;
                case Medida::orden_margen:
                    m_proyecto.agregar(bench::cronometrar(ordenar));
                    m_crudo.agregar(bench::cronometrar([&] { cruda.ordenar_por_margen(); }));
                    // Clearing the sort stays outside the timer. Without it the next click would
                    // ask for an order the grid already has.
                    pagina.vista.grilla()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
                    break;
                default:
                    m_proyecto.agregar(
                        bench::cronometrar([&] { teclear(*pagina.vista.busqueda(), *pagina.vista.grilla(), texto); }));
                    m_crudo.agregar(bench::cronometrar([&] { teclear(cruda.campo, cruda.tabla, texto); }));
            }
            // Adds the two samples just taken, in milliseconds; untimed work between them does not
            // count towards the limit.
            gastado += m_proyecto.valores().back() + m_crudo.valores().back();
        }
    }
    state.counters["filas"] = static_cast<double>(pagina.vista.grilla()->model()->rowCount());
    // The page before, fewer samples: it reads the whole catalogue.
    if (medida != Medida::orden_margen) {
        PaginaAntes antes(servicios);
        // This first fill is not timed: it gives the typing cases rows to hide and the entry case
        // a full grid to replace.
        antes.entrar();
        const int veces = productos >= 1000000 ? 1 : 5;
        for (int k = 0; k < veces; ++k) {
            if (medida == Medida::entrada) m_antes.agregar(bench::cronometrar([&] { antes.entrar(); }));
            else m_antes.agregar(bench::cronometrar([&] { teclear(antes.campo, antes.grilla, texto); }));
        }
        bench::informar_lado(state, "antes_", m_antes);
    }
    bench::informar(state, m_proyecto, &m_crudo);
    // The label joins the case and the size, as in "tecla/a/100000".
    state.SetLabel(std::string(NOMBRES[state.range(1)]) + "/" + std::to_string(productos));
}

// Gives ten cases, the size first and the measure second, as `BM_Precios` reads them. Size is the
// outer loop, so the five cases of one catalogue run together.
void casos(benchmark::internal::Benchmark* b) {
    for (int64_t productos : {100000, 1000000})
        for (Medida m : {Medida::entrada, Medida::tecla_a, Medida::tecla_palabras, Medida::tecla_nada,
                         Medida::orden_margen})
            b->Args({productos, static_cast<int64_t>(m)});
}

}  // namespace

// One iteration is enough because `BM_Precios` takes its many samples inside the loop.
BENCHMARK(BM_Precios)->Apply(casos)->Iterations(1)->Unit(benchmark::kMillisecond);

// The pages are real widgets on Qt's offscreen platform.
int main(int argc, char** argv) {
    // Qt picks its platform when the application object is built, so the variable has to be set
    // before that. A value already in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before any widget. It also removes the options Qt knows from `argv`, and the
    // benchmark library parses what is left.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
