// The stock page's "Existencias" tab on 100,000 and 1,000,000 generated products (families, units,
// stocks and minimums as the product screens store them), offscreen, interleaved:
//   Entrada/<n>          the page's first entry with "Existencias" showing, until its table has
//                        painted its first screen (the page built before, as the main window
//                        builds it at the login)
//   Tecla/<n>/<familia>  the key that completes a query typed in the search field of
//                        "Existencias", until the table has painted its first screen
// Beside each, a careful hand-written Qt page: a field and a table over a plain item model, filled
// with the first screen of the products by name (holding every word of the query) read straight
// from SQLite, painted. 1,000 samples a side unless VARNEL_BENCH_MUESTRAS says otherwise; the
// queries of a family are taken in turn, so no sample repeats the one before.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>  // what the tab's table was before it listed lazily
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "catalogo_bench.h"
#include "catalogo_generado.h"
#include "teclado.h"
#include "domain/texto.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_historial_precio_repository.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "medicion.h"
#include "services/autorizacion.h"
#include "services/catalogo_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "services/stock_service.h"
#include "ui/controllers/catalogo/stock_controller.h"
#include "ui/views/catalogo/stock_view.h"

namespace {

using namespace varnel;

constexpr int FILAS_POR_PANTALLA = 64;
constexpr int PESTANA_EXISTENCIAS = 1;

struct Familia {
    const char* nombre;
    std::array<const char*, 8> textos;
};
const std::array<Familia, 3> FAMILIAS = {{
    {"una_letra", {"a", "e", "o", "i", "s", "l", "n", "r"}},
    {"comun", {"leche", "yerba", "arroz", "fideos", "aceite", "harina", "queso", "jugo"}},
    {"dos_palabras", {"leche entera", "yerba suave", "arroz largo", "fideos extra", "aceite girasol",
                      "harina 0000", "queso cremoso", "jugo naranja"}},
}};

int muestras(int por_defecto) {
    if (const char* v = std::getenv("VARNEL_BENCH_MUESTRAS")) return std::max(1, std::atoi(v));
    return por_defecto;
}

using Catalogo = bench::CatalogoGenerado;

Catalogo& catalogo(int productos) { return bench::catalogo_generado(productos, "PRAGMA wal_checkpoint(TRUNCATE)"); }

// The services of the stock page on the catalogue's context, for a user the checks grant.
struct Servicios {
    SqlProductoRepository productos;
    SqlRubroRepository rubros;
    SqlMarcaRepository marcas;
    SqlProveedorRepository proveedores;
    SqlStockMovimientoRepository movimientos;
    SqlHistorialPrecioRepository historial;
    SqlAutorizacionRepository autorizacion;
    Autorizador autorizador{autorizacion};
    SqlUnitOfWork uow;
    StockService stock;
    ProductoService producto_service;
    CatalogoService catalogo;
    ProveedorService proveedor_service;
    Usuario usuario;

    explicit Servicios(Contexto& ctx)
        : productos(ctx), rubros(ctx), marcas(ctx), proveedores(ctx), movimientos(ctx), historial(ctx),
          autorizacion(ctx), uow(ctx), stock(productos, movimientos, autorizador, uow),
          producto_service(productos, stock, autorizador, uow, historial), catalogo(rubros, marcas, autorizador, uow),
          proveedor_service(proveedores, autorizador, uow) {
        autorizador.elevador = [](const Usuario&, const std::string&) { return true; };
        usuario.id = 1;
    }
};

// The stock page as the main window builds it, "Existencias" showing, before its first entry.
struct PaginaStock {
    StockView vista;
    StockController controlador;

    explicit PaginaStock(Servicios& s)
        : controlador(vista, s.stock, s.producto_service, s.productos, s.catalogo, s.proveedor_service, s.usuario) {
        vista.resize(1280, 800);
        vista.pestanas()->setCurrentIndex(PESTANA_EXISTENCIAS);
        vista.show();
        QCoreApplication::processEvents();
    }
};

// The careful page's first screen: the products by name and id (holding every word of the text),
// their columns as the tab shows them, straight from SQLite.
class PrimeraPantallaCruda {
public:
    explicit PrimeraPantallaCruda(sqlite3* db) : db_(db) {}
    ~PrimeraPantallaCruda() {
        for (auto& [sql, s] : preparadas_) sqlite3_finalize(s);
    }

    std::vector<std::array<QString, 6>> filas(const std::string& texto) {
        const auto cond = condicion_todas_las_palabras(texto, {"nombre"});
        sqlite3_stmt* s = preparada(
            "SELECT codigo_interno, nombre, unidad_medida, stock_actual, stock_minimo, es_pesable FROM productos WHERE " +
            cond.sql + " ORDER BY nombre, id LIMIT " + std::to_string(FILAS_POR_PANTALLA));
        int i = 0;
        for (const auto& v : cond.valores) sqlite3_bind_text(s, ++i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        std::vector<std::array<QString, 6>> r;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::array<QString, 6> f;
            for (int c = 0; c < 3; ++c) f[static_cast<size_t>(c)] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            const double stock = sqlite3_column_double(s, 3), minimo = sqlite3_column_double(s, 4);
            const bool pesable = sqlite3_column_int(s, 5) != 0;
            f[3] = pesable ? QString::number(stock, 'f', 3) : QString::number(static_cast<long long>(stock));
            f[4] = pesable ? QString::number(minimo, 'f', 3) : QString::number(static_cast<long long>(minimo));
            f[5] = stock < 0 ? "⚫ Stock negativo" : stock == 0 ? "🔴 Sin stock" : stock <= minimo ? "🟡 Stock bajo" : "🟢 Normal";
            r.push_back(f);
        }
        sqlite3_reset(s);
        return r;
    }

private:
    sqlite3_stmt* preparada(const std::string& sql) {
        auto& s = preparadas_[sql];
        if (!s) sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
        return s;
    }
    sqlite3* db_;
    std::map<std::string, sqlite3_stmt*> preparadas_;
};

struct PaginaCruda {
    QWidget ventana;
    QLineEdit campo{&ventana};
    QStandardItemModel modelo{0, 6};
    QTableView tabla{&ventana};
    PrimeraPantallaCruda& crudo;

    explicit PaginaCruda(PrimeraPantallaCruda& c) : crudo(c) {
        tabla.setModel(&modelo);
        campo.setGeometry(0, 0, 1280, 30);
        tabla.setGeometry(0, 40, 1280, 760);
        ventana.resize(1280, 800);
        ventana.show();
        QObject::connect(&campo, &QLineEdit::textEdited, &ventana, [this](const QString& t) { llenar(t); });
        QCoreApplication::processEvents();
    }
    void llenar(const QString& texto) {
        const auto filas = crudo.filas(recortar(texto.toStdString()));
        modelo.setRowCount(0);
        for (const auto& f : filas) {
            QList<QStandardItem*> celdas;
            for (const QString& c : f) celdas.append(new QStandardItem(c));
            modelo.appendRow(celdas);
        }
    }
};

using bench::teclear;

void BM_Entrada(benchmark::State& state) {
    const int productos = static_cast<int>(state.range(0));
    Catalogo& c = catalogo(productos);
    Servicios servicios(*c.ctx);
    PrimeraPantallaCruda crudo(c.crudo);
    bench::Muestras m_proyecto, m_crudo;
    int filas = 0;
    const int n = muestras(1000);
    for (auto _ : state) {
        for (int k = 0; k < n; ++k) {
            {
                auto pagina = std::make_unique<PaginaStock>(servicios);
                QTableView& tabla = *pagina->vista.tabla_existencias();
                m_proyecto.agregar(bench::cronometrar([&] {
                    pagina->controlador.entrar();
                    tabla.viewport()->repaint();
                }));
                filas = tabla.model()->rowCount();
            }
            auto pagina = std::make_unique<PaginaCruda>(crudo);
            m_crudo.agregar(bench::cronometrar([&] {
                pagina->llenar(QString());
                pagina->tabla.viewport()->repaint();
            }));
        }
    }
    state.counters["filas"] = filas;
    bench::informar(state, m_proyecto, &m_crudo);
    state.SetLabel("Entrada/" + std::to_string(productos));
}

void BM_Tecla(benchmark::State& state) {
    const int productos = static_cast<int>(state.range(0));
    const Familia& familia = FAMILIAS[static_cast<size_t>(state.range(1))];
    Catalogo& c = catalogo(productos);
    Servicios servicios(*c.ctx);
    PrimeraPantallaCruda crudo(c.crudo);
    PaginaStock pagina(servicios);
    pagina.controlador.entrar();
    PaginaCruda cruda(crudo);
    bench::Muestras m_proyecto, m_crudo;
    const int n = muestras(1000);
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < n; ++k, ++i) {
            const std::string texto = familia.textos[static_cast<size_t>(i) % familia.textos.size()];
            m_proyecto.agregar(bench::cronometrar(
                [&] { teclear(*pagina.vista.existencias_busqueda_input, *pagina.vista.tabla_existencias(), texto); }));
            m_crudo.agregar(bench::cronometrar([&] { teclear(cruda.campo, cruda.tabla, texto); }));
        }
    }
    state.counters["filas"] = pagina.vista.tabla_existencias()->model()->rowCount();
    bench::informar(state, m_proyecto, &m_crudo);
    state.SetLabel("Tecla/" + std::to_string(productos) + "/" + familia.nombre);
}

void casos_entrada(benchmark::internal::Benchmark* b) {
    for (int64_t productos : {100000, 1000000}) b->Args({productos});
}

void casos_tecla(benchmark::internal::Benchmark* b) {
    for (int64_t productos : {100000, 1000000})
        for (int64_t f = 0; f < static_cast<int64_t>(FAMILIAS.size()); ++f) b->Args({productos, f});
}

}  // namespace

BENCHMARK(BM_Entrada)->Apply(casos_entrada)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tecla)->Apply(casos_tecla)->Iterations(1)->Unit(benchmark::kMillisecond);

// The page is real widgets on Qt's offscreen platform.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
