// The counter screen as a cashier uses it: the program's main window with every page, on the
// offscreen platform, driven by key and mouse events, on a catalogue of 100,000 and of 1,000,000
// products with a sales history (two sales per product, a year or two long).
//
// Each round fills one cart of 1 to 9 lines (5 on average) by scanning and then collects it in
// cash, so the carts are those of a shop and every scan and every collection is one sample:
// - BM_EscanearHastaFilaPintada/N: the barcode typed as a scanner types it (one key event per
//   digit and Enter, all queued at once as a scanner outpaces any handling) until the cart has
//   painted the new row. Raw side, interleaved: a bare Qt window (a line edit and a table view on a
//   standard item model) that takes the same keys, looks the barcode up with one prepared
//   statement and paints the new row on top.
// - BM_CobrarEnEfectivo/N: a click on "Efectivo" until the sale is stored and the next cart is
//   ready for a scan (the payment dialog built and painted, F10 pressed on it as soon as it has
//   painted, the collection, the cash page's reload and the empty cart painted with the focus in
//   the search field). Raw side, interleaved: one raw SQLite commit of a sale's size (a header
//   and its lines) on the same file, through SQLite's own file system, with the synchronous
//   level of the program's connections and SQLite's default checkpointing: what the device's own
//   synced commit takes. exceso_p99_ms is the project's p99 less the raw p99.
//
// VARNEL_MOSTRADOR_PAGINAS=venta builds the counter and the cash page alone (see below).
// VARNEL_MOSTRADOR_VENTAS sets the rounds (1,000 by default: 1,000 collections and about 5,000
// scans). Every sample is checked: the scanned product on top of the cart, the sale stored.
// rss_antes_de_vender_mb is the process's resident memory with the window up, before the first sale.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <SQLiteCpp/Database.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/apariencia.h"
#include "arranque.h"
#include "carpeta_bench.h"
#include "catalogo_bench.h"
#include "container.h"
#include "dependencias_ventana.h"
#include "medicion.h"
#include "support/contador_pinturas.h"
#include "paginas.h"
#include "infrastructure/logging/configurar_logging.h"
#include "infrastructure/persistence/engine.h"
#include "services/caja_service.h"
#include "services/primer_ingreso_service.h"
#include "ui/main_window/main_window.h"
#include "ui/mensajes.h"
#include "ui/resources/recursos.h"
#include "ui/views/ventas/cobro_dialog.h"
#include "ui/views/ventas/venta_view.h"
#include "ui/widgets/tabla_carrito.h"

namespace {

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::bench;
using pruebas::ContadorPinturas;
using reloj = std::chrono::steady_clock;

constexpr int LINEAS_MAXIMAS = 9;
constexpr auto ESPERA_MAXIMA = std::chrono::seconds(20);

// VARNEL_MOSTRADOR_PAGINAS=venta builds only the counter and the cash page: the counter's own
// cost, without what the other pages add to every window event (their widgets).
bool solo_venta_y_caja() {
    const char* valor = std::getenv("VARNEL_MOSTRADOR_PAGINAS");
    return valor && std::string(valor) == "venta";
}

int rondas() {
    const char* valor = std::getenv("VARNEL_MOSTRADOR_VENTAS");
    const int n = valor ? std::atoi(valor) : 0;
    return n > 0 ? n : 1000;
}

double ms_desde(reloj::time_point inicio) {
    return std::chrono::duration<double, std::milli>(reloj::now() - inicio).count();
}

// No box is expected on this road: the first one is kept (and answered No) to fail the run.
class MensajesBench final : public IMensajes {
public:
    QString primero;
    void anotar(const QString& titulo, const QString& texto) {
        if (primero.isEmpty()) primero = titulo + QStringLiteral(": ") + texto;
    }
    void informacion(QWidget*, const QString& t, const QString& x) override { anotar(t, x); }
    void advertencia(QWidget*, const QString& t, const QString& x) override { anotar(t, x); }
    void critico(QWidget*, const QString& t, const QString& x) override { anotar(t, x); }
    bool pregunta(QWidget*, const QString& t, const QString& x, bool) override {
        anotar(t, x);
        return false;
    }
    std::optional<QString> pedir_texto(QWidget*, const QString& t, const QString& x, const QString&, bool) override {
        anotar(t, x);
        return std::nullopt;
    }
    std::pair<QString, bool> pedir_motivo(QWidget*, const QString& t, const QString& x) override {
        anotar(t, x);
        return {QString(), false};
    }
    bool pedir_confirmacion_escrita(QWidget*, const QString& t, const QString& x, const QString&) override {
        anotar(t, x);
        return false;
    }
    std::optional<QString> elegir_opcion(QWidget*, const QString& t, const QString& x, const QStringList&,
                                         int) override {
        anotar(t, x);
        return std::nullopt;
    }
    std::optional<QString> elegir_archivo_abrir(QWidget*, const QString& t, const QString&) override {
        anotar(t, QString());
        return std::nullopt;
    }
    std::optional<QString> elegir_archivo_guardar(QWidget*, const QString& t, const QString&,
                                                  const QString&) override {
        anotar(t, QString());
        return std::nullopt;
    }
};

// Handles events until `listo` holds; throws after ESPERA_MAXIMA.
void esperar(const std::function<bool()>& listo, const char* que) {
    const auto inicio = reloj::now();
    while (!listo()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (reloj::now() - inicio > ESPERA_MAXIMA) throw std::runtime_error(std::string("no llegó: ") + que);
    }
}

// A barcode as a scanner types it: every key of the code and Enter arrive at once, ahead of
// whatever the screen does with each (the scanner is faster than any handling); the events are
// then handled in order by the event loop, as the window system's would be.
void escanear(QWidget* campo, const QString& codigo) {
    for (const QChar c : codigo) {
        const int tecla = Qt::Key_0 + (c.unicode() - '0');
        QCoreApplication::postEvent(campo, new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(campo, new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c)));
    }
    QCoreApplication::postEvent(campo, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    QCoreApplication::postEvent(campo, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
}

// Presses F10 on the payment dialog once it has painted its first frame, and hands the activation
// back to the window under it once it closes.
class ConfirmadorCobro : public QObject {
public:
    ConfirmadorCobro() { QCoreApplication::instance()->installEventFilter(this); }
    ~ConfirmadorCobro() override { QCoreApplication::instance()->removeEventFilter(this); }
    int dialogos = 0;

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override {
        // The window system gives the activation back to the window under a closed dialog (the
        // offscreen platform does not).
        if (e->type() == QEvent::Hide) {
            if (auto* cerrado = qobject_cast<CobroDialog*>(objeto); cerrado && cerrado->parentWidget()) {
                QWidget* debajo = cerrado->parentWidget()->window();
                QTimer::singleShot(0, debajo, [debajo] {
                    if (debajo->windowHandle()) debajo->windowHandle()->requestActivate();
                });
            }
            return false;
        }
        if (e->type() == QEvent::Show && qobject_cast<CobroDialog*>(objeto)) {
            abierto_ = objeto;
            return false;
        }
        if (e->type() != QEvent::Paint || objeto != abierto_) return false;
        auto* dialogo = qobject_cast<CobroDialog*>(objeto);
        abierto_ = nullptr;
        ++dialogos;
        QTimer::singleShot(0, dialogo, [dialogo] { QTest::keyClick(dialogo, Qt::Key_F10); });
        return false;
    }

private:
    QObject* abierto_ = nullptr;  // shown, its first frame not painted yet
};

// The bare program of the raw scan: a line edit, a table view on a standard item model, and the
// barcode looked up with one prepared statement; each found product goes on top.
class CarritoCrudo {
public:
    explicit CarritoCrudo(const std::string& ruta) : modelo_(0, 5) {
        db_ = abrir_crudo(ruta);
        if (sqlite3_prepare_v2(db_,
                               "SELECT codigo_interno, nombre, precio_venta FROM productos WHERE codigo_barras = ?",
                               -1, &buscar_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        auto* capa = new QVBoxLayout(&ventana_);
        campo = new QLineEdit(&ventana_);
        tabla = new QTableView(&ventana_);
        tabla->setModel(&modelo_);
        tabla->verticalHeader()->hide();
        tabla->horizontalHeader()->setStretchLastSection(true);
        capa->addWidget(campo);
        capa->addWidget(tabla, 1);
        QObject::connect(campo, &QLineEdit::returnPressed, campo, [this] { agregar(); });
        pinturas = new ContadorPinturas(tabla->viewport());
        ventana_.resize(1366, 768);
        ventana_.show();
    }
    ~CarritoCrudo() {
        sqlite3_finalize(buscar_);
        sqlite3_close(db_);
    }

    void vaciar() { modelo_.removeRows(0, modelo_.rowCount()); }
    int filas() const { return modelo_.rowCount(); }
    QString codigo_arriba() const { return modelo_.rowCount() ? modelo_.item(0, 1)->text() : QString(); }

    QLineEdit* campo;
    QTableView* tabla;
    ContadorPinturas* pinturas;

private:
    void agregar() {
        const QByteArray texto = campo->text().trimmed().toUtf8();
        sqlite3_bind_text(buscar_, 1, texto.constData(), static_cast<int>(texto.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(buscar_) == SQLITE_ROW) {
            QList<QStandardItem*> fila;
            fila << new QStandardItem(QStringLiteral("1"))
                 << new QStandardItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(buscar_, 0))))
                 << new QStandardItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(buscar_, 1))))
                 << new QStandardItem(QString::number(sqlite3_column_double(buscar_, 2), 'f', 2))
                 << new QStandardItem(QString::number(sqlite3_column_double(buscar_, 2), 'f', 2));
            modelo_.insertRow(0, fila);
        }
        sqlite3_reset(buscar_);
        campo->clear();
    }

    QWidget ventana_;
    QStandardItemModel modelo_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* buscar_ = nullptr;
};

// One raw commit of a sale's size: a header row and its lines, through SQLite's own file system.
class CommitCrudo {
public:
    CommitCrudo(const std::string& ruta, int synchronous) {
        db_ = abrir_crudo(ruta);
        ejecutar_sql(db_, "PRAGMA synchronous=" + std::to_string(synchronous));
        ejecutar_sql(db_, "CREATE TABLE IF NOT EXISTS bench_commit_crudo (id INTEGER PRIMARY KEY, venta INTEGER,"
                          " linea INTEGER, producto INTEGER, cantidad REAL, precio REAL, fecha TEXT)");
        if (sqlite3_prepare_v2(db_, "INSERT INTO bench_commit_crudo (venta, linea, producto, cantidad, precio, fecha)"
                                    " VALUES (?, ?, ?, 1, 100.5, ?)", -1, &insertar_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~CommitCrudo() {
        sqlite3_finalize(insertar_);
        sqlite3_close(db_);
    }
    void commit(int venta, int lineas) {
        ejecutar_sql(db_, "BEGIN IMMEDIATE");
        const std::string fecha = ahora_almacenado();
        for (int l = 0; l <= lineas; ++l) {
            sqlite3_bind_int(insertar_, 1, venta);
            sqlite3_bind_int(insertar_, 2, l);
            sqlite3_bind_int(insertar_, 3, venta * 10 + l);
            sqlite3_bind_text(insertar_, 4, fecha.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insertar_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
            sqlite3_reset(insertar_);
        }
        ejecutar_sql(db_, "COMMIT");
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insertar_ = nullptr;
};

// With VARNEL_MOSTRADOR_CAPTURA naming a folder, the counter with its first cart is saved there
// in the light and the dark look ("mostrador_claro.png", "mostrador_oscuro.png").
void capturar(QWidget& ventana) {
    const char* carpeta = std::getenv("VARNEL_MOSTRADOR_CAPTURA");
    if (!carpeta || !*carpeta) return;
    const AparienciaConfig apariencia;
    const QString color = QString::fromStdString(apariencia.color_principal);
    for (const bool oscuro : {false, true}) {
        aplicar_apariencia(color, oscuro);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ventana.grab().save(QString::fromUtf8(carpeta) + (oscuro ? "/mostrador_oscuro.png" : "/mostrador_claro.png"));
    }
    aplicar_apariencia(color, apariencia.modo_oscuro);
}

struct Resultados {
    Muestras escaneo, escaneo_crudo, cobro, cobro_crudo;
    std::string error;
    int lineas = 0;
    double rss_mb = 0;  // resident memory with the window up, before the first sale
};

// This process's resident memory (VmRSS) in MB, 0 when unknown.
double memoria_residente_mb() {
    std::ifstream estado("/proc/self/status");
    std::string linea;
    while (std::getline(estado, linea))
        if (linea.starts_with("VmRSS:")) return std::atof(linea.c_str() + 6) / 1024.0;
    return 0;
}

// The newest stored sale's id when it is collected, else -1.
int64_t ultima_venta_confirmada(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, estado FROM ventas ORDER BY id DESC LIMIT 1", -1, &s, nullptr);
    int64_t id = -1;
    if (sqlite3_step(s) == SQLITE_ROW && std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))) == "confirmada")
        id = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return id;
}

Resultados medir(int productos) {
    Resultados r;
    CarpetaBench carpeta;
    const fs::path ruta_db = carpeta.carpeta / "tolvek.db";
    auto config = std::make_shared<AppConfig>();
    config->database->ruta = ruta_db.string();
    config->ticket->modo_impresion = "no_imprimir";
    configurar_logging(config->copia(&AppConfig::logging), carpeta.carpeta / "logs", false);
    {
        const auto actual = fs::current_path();
        fs::current_path(VARNEL_SOURCE_DIR);  // the "migrations" folder
        migrar_base(ruta_db);
        fs::current_path(actual);
    }

    MensajesBench mensajes_bench;
    IMensajes* anteriores = fijar_mensajes(&mensajes_bench);
    std::unique_ptr<Container> container;
    std::unique_ptr<MainWindow> ventana;
    try {
        container = std::make_unique<Container>(config, carpeta.carpeta / "config.yaml");
        const Usuario admin = container->primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
        {
            sqlite3* db = abrir_crudo(ruta_db.string());
            // The history goes in table by table, its references complete only at the end.
            ejecutar_sql(db, "PRAGMA foreign_keys=OFF");
            ejecutar_sql(db, "PRAGMA cache_size=-262144");
            ejecutar_sql(db, "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
                             " SELECT 'bench', 'x', 'Bench', id, 1 FROM roles WHERE nombre = 'Administrador'");
            llenar_catalogo(db, productos);
            llenar_ventas(db, 2 * productos, productos >= 1000000 ? 730 : 365, productos);
            ejecutar_sql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
            sqlite3_close(db);
        }
        container->caja_service->abrir_caja(Dinero(Decimal(20000)), admin);

        // The products to scan: sold by the unit, active, with stock for every round.
        std::vector<int> numeros;
        {
            sqlite3* db = abrir_crudo(ruta_db.string());
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT CAST(codigo_interno AS INTEGER) FROM productos WHERE es_pesable = 0 AND activo = 1"
                               " AND codigo_barras IS NOT NULL ORDER BY random() LIMIT ?",
                               -1, &s, nullptr);
            sqlite3_bind_int(s, 1, rondas() * LINEAS_MAXIMAS);
            while (sqlite3_step(s) == SQLITE_ROW) numeros.push_back(sqlite3_column_int(s, 0));
            sqlite3_finalize(s);
            ejecutar_sql(db, "UPDATE productos SET stock_actual = 100000");
            sqlite3_close(db);
        }

        DependenciasVentana d = dependencias_ventana(*container);
        d.hay_conexion = [] { return false; };
        d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
        if (solo_venta_y_caja()) {
            // The counter and the cash page alone, wired as the page builder wires them.
            d.construir_paginas = [&c = *container, admin](MainWindow& w) {
                PaginasVentana paginas;
                ContextoPaginas ctx{c, w, admin, paginas};
                pagina_venta(ctx);
                pagina_caja(ctx);
                paginas.enlaces.venta_al_confirmar(paginas.paginas.at(Modulo::CAJA).acciones.at("recargar"));
                return paginas;
            };
        } else {
            d.construir_paginas = [&c = *container, admin](MainWindow& w) { return construir_paginas(c, w, admin); };
        }
        ventana = std::make_unique<MainWindow>(std::move(d), admin);
        ventana->resize(1366, 768);
        ventana->show();
        auto* vista = ventana->findChild<VentaView*>();
        if (!vista) throw std::runtime_error("sin pantalla de venta");
        esperar([&] { return vista->isVisible() && vista->habilitada(); }, "la pantalla de venta habilitada");
        if (std::getenv("VARNEL_MOSTRADOR_WIDGETS")) {
            std::map<std::string, int> por_clase;
            for (QWidget* w : QApplication::allWidgets()) ++por_clase[w->metaObject()->className()];
            std::vector<std::pair<int, std::string>> orden;
            for (const auto& [clase, n] : por_clase) orden.emplace_back(n, clase);
            std::sort(orden.rbegin(), orden.rend());
            std::fprintf(stderr, "widgets: %d\n", static_cast<int>(QApplication::allWidgets().size()));
            for (std::size_t i = 0; i < std::min<std::size_t>(12, orden.size()); ++i)
                std::fprintf(stderr, "  %6d %s\n", orden[i].first, orden[i].second.c_str());
        }
        CarritoCrudo crudo(ruta_db.string());
        // The counter's window is the active one, as at the shop: its search field takes the focus.
        ventana->activateWindow();
        ventana->windowHandle()->requestActivate();
        QApplication::setActiveWindow(ventana.get());
        if (!QTest::qWaitForWindowActive(ventana.get())) throw std::runtime_error("la ventana no quedó activa");
        r.rss_mb = memoria_residente_mb();

        int synchronous = 1;
        {
            auto conexion = container->engine->abrir_conexion();
            synchronous = conexion->execAndGet("PRAGMA synchronous").getInt();
        }
        CommitCrudo commit(ruta_db.string(), synchronous);
        sqlite3* control = abrir_crudo(ruta_db.string());
        ConfirmadorCobro confirmador;
        auto* pinturas_carrito = new ContadorPinturas(vista->carrito_tabla->viewport());
        QAbstractItemModel* modelo = vista->carrito_tabla->model();
        QLineEdit* campo = vista->busqueda_input;

        // A few rounds first, untimed: caches, statements and code warm, as after the first sale.
        std::mt19937 azar(61);
        std::size_t siguiente = 0;
        const int previas = 20;
        for (int ronda = 0; ronda < previas + rondas(); ++ronda) {
            const bool medida = ronda >= previas;
            const int lineas = 1 + static_cast<int>(azar() % LINEAS_MAXIMAS);
            for (int l = 0; l < lineas; ++l) {
                const int numero = numeros[siguiente++ % numeros.size()];
                const QString codigo = QString::fromStdString(codigo_barras_bench(numero));

                // The program.
                campo->setFocus();
                QCoreApplication::processEvents();
                const int filas_antes = modelo->rowCount();
                const int pinturas_antes = pinturas_carrito->pinturas;
                auto inicio = reloj::now();
                escanear(campo, codigo);
                esperar([&] { return modelo->rowCount() > filas_antes && pinturas_carrito->pinturas > pinturas_antes; },
                        "la fila pintada");
                const double ms = ms_desde(inicio);
                if (modelo->index(0, VentaView::COL_CODIGO).data().toString() != QString::number(numero))
                    throw std::runtime_error("el carrito no muestra arriba el producto escaneado");
                if (medida) r.escaneo.agregar(ms);

                // The raw program.
                crudo.campo->setFocus();
                QCoreApplication::processEvents();
                const int crudo_antes = crudo.filas();
                const int crudo_pinturas = crudo.pinturas->pinturas;
                inicio = reloj::now();
                escanear(crudo.campo, codigo);
                esperar([&] { return crudo.filas() > crudo_antes && crudo.pinturas->pinturas > crudo_pinturas; },
                        "la fila cruda pintada");
                const double crudo_ms = ms_desde(inicio);
                if (crudo.codigo_arriba() != QString::number(numero))
                    throw std::runtime_error("el carrito crudo no muestra el producto escaneado");
                if (medida) r.escaneo_crudo.agregar(crudo_ms);
                if (!mensajes_bench.primero.isEmpty()) throw std::runtime_error(mensajes_bench.primero.toStdString());
            }
            r.lineas += medida ? lineas : 0;
            if (ronda == 0) capturar(*ventana);

            // The program collects in cash.
            const int64_t antes = ultima_venta_confirmada(control);
            const int dialogos = confirmador.dialogos;
            const int pinturas_antes = pinturas_carrito->pinturas;
            campo->setFocus();
            auto inicio = reloj::now();
            QTest::mouseClick(vista->boton_efectivo(), Qt::LeftButton);
            try {
                esperar([&] {
                    return modelo->rowCount() == 0 && campo->hasFocus() && pinturas_carrito->pinturas > pinturas_antes;
                }, "el carrito listo (vacío, pintado y con el foco en la búsqueda)");
            } catch (const std::exception&) {
                const QWidget* foco = QApplication::focusWidget();
                throw std::runtime_error("el carrito no quedó listo: filas " + std::to_string(modelo->rowCount()) +
                                         ", pinturas " + std::to_string(pinturas_carrito->pinturas - pinturas_antes) +
                                         ", cobros " + std::to_string(confirmador.dialogos - dialogos) + ", foco en " +
                                         (foco ? foco->metaObject()->className() : "nada") + " " +
                                         mensajes_bench.primero.toStdString());
            }
            const double ms = ms_desde(inicio);
            if (confirmador.dialogos != dialogos + 1) throw std::runtime_error("no se abrió el cobro");
            if (!mensajes_bench.primero.isEmpty()) throw std::runtime_error(mensajes_bench.primero.toStdString());
            if (ultima_venta_confirmada(control) <= antes) throw std::runtime_error("la venta no quedó guardada");
            if (medida) r.cobro.agregar(ms);

            // The raw commit.
            inicio = reloj::now();
            commit.commit(ronda, lineas);
            if (medida) r.cobro_crudo.agregar(ms_desde(inicio));
            crudo.vaciar();
        }
        delete pinturas_carrito;
        sqlite3_close(control);
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    ventana.reset();
    if (container) container->cerrar();
    fijar_mensajes(anteriores);
    return r;
}

const Resultados& resultados(int productos) {
    static std::map<int, Resultados> hechos;
    auto it = hechos.find(productos);
    if (it == hechos.end()) it = hechos.emplace(productos, medir(productos)).first;
    return it->second;
}

void BM_EscanearHastaFilaPintada(benchmark::State& state) {
    const Resultados& r = resultados(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        informar(state, r.escaneo, &r.escaneo_crudo);
    }
    state.SetLabel(std::to_string(state.range(0)) + " productos" + (solo_venta_y_caja() ? ", solo venta y caja" : ""));
}
BENCHMARK(BM_EscanearHastaFilaPintada)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CobrarEnEfectivo(benchmark::State& state) {
    const Resultados& r = resultados(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        informar(state, r.cobro, &r.cobro_crudo);
        if (r.cobro.cuenta() >= MUESTRAS_PARA_P99 && r.cobro_crudo.cuenta() >= MUESTRAS_PARA_P99)
            state.counters["exceso_p99_ms"] = r.cobro.percentil(99) - r.cobro_crudo.percentil(99);
        state.counters["rss_antes_de_vender_mb"] = r.rss_mb;
        state.counters["lineas_por_venta"] =
            r.cobro.cuenta() ? static_cast<double>(r.lineas) / static_cast<double>(r.cobro.cuenta()) : 0;
    }
    state.SetLabel(std::to_string(state.range(0)) + " productos" + (solo_venta_y_caja() ? ", solo venta y caja" : ""));
}
BENCHMARK(BM_CobrarEnEfectivo)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The log goes to standard error until the run sets up its file: standard output carries the
    // results (JSON for bench/run.sh).
    spdlog::set_default_logger(spdlog::stderr_logger_mt("bench_mostrador"));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("VarnelBench");
    QCoreApplication::setApplicationName("VarnelBench");
    asegurar_recursos();
    cargar_fuentes();
    const AparienciaConfig apariencia;
    aplicar_apariencia(QString::fromStdString(apariencia.color_principal), apariencia.modo_oscuro);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
