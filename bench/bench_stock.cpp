// Stock moves on 100,000 products with realistic names (their name-index triggers in place):
// the repository's `mover_stock` and the service's `ajustar_manual`, each with its commit, beside
// the same statements run straight on the SQLite API, on the same migrated and seeded file with
// the same connection settings, interleaved in one case. Each raw side is checked once against
// the project's by an SQL trace.
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/funciones_busqueda.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "medicion.h"
#include "services/autorizacion.h"
#include "services/stock_service.h"
#include "traza_sql.h"

namespace {

using namespace varnel;
using bench::cronometrar;
using bench::Muestras;

// medir draws ids from 1 to this count, so the rows that generar inserts must hold exactly the ids
// 1 to 100000; an id outside them matches no row and makes the raw move throw.
constexpr int PRODUCTOS = 100000;
// Pairs of samples in one measure, each with a project run and a raw run; with the direction
// alternating, 2,500 pairs add stock and 2,500 take it away.
constexpr int MUESTRAS = 5000;

// A kind appears in 1 of 40 names; varieties and brands carry accents and capitals.
const std::array<const char*, 40> CLASES = {
    "leche", "yerba", "queso", "arroz", "fideos", "harina", "aceite", "azúcar", "café", "té",
    "galletitas", "gaseosa", "agua", "jugo", "cerveza", "vino", "pan", "manteca", "dulce", "mermelada",
    "atún", "arvejas", "lentejas", "polenta", "sal", "vinagre", "mayonesa", "ketchup", "mostaza",
    "jabón", "champú", "detergente", "lavandina", "papel", "servilletas", "chocolate", "alfajor",
    "caramelos", "chicles", "helado"};
// Kinds, varieties and brands combine into 40 x 20 x 25 = 20,000 texts before generar adds a
// weight.
const std::array<const char*, 20> VARIEDADES = {
    "entera", "descremada", "suave", "intensa", "clásica", "light", "orgánica", "premium", "familiar",
    "extra", "fina", "gruesa", "natural", "saborizada", "sin TACC", "integral", "blanca", "negra",
    "dorada", "roja"};
const std::array<const char*, 25> MARCAS = {
    "Serena", "Andina", "Del Valle", "La Paulina", "Sancor", "Arcoíris", "Pampa", "Litoral", "Norte",
    "Patagonia", "Cuyo", "Delta", "Sierra", "Llanura", "Puna", "Chaco", "Oeste", "Sur", "Centro",
    "Río", "Lago", "Monte", "Campo", "Isla", "Bahía"};

// The repository's statements.
constexpr const char* MOVER =
    "UPDATE productos SET stock_actual = ROUND(stock_actual + ?1, 3), actualizado_en = ?2 "
    "WHERE id = ?3 AND ROUND(stock_actual + ?1, 3) >= 0 AND ROUND(stock_actual + ?1, 3) <= ?4 "
    "RETURNING stock_actual";
// Must stay word for word what the repository runs, since the trace check compares both sides. The
// subqueries give the product's and the user's names in the same step as the insert, with the
// terminal's origin and then an empty text as fallbacks for the user.
constexpr const char* REGISTRAR =
    "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, motivo, referencia_id, "
    "fecha, usuario_id, stock_anterior, stock_resultante) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "RETURNING id, origen, (SELECT nombre FROM productos WHERE id = producto_id), "
    "coalesce((SELECT nombre_completo FROM usuarios WHERE id = usuario_id), terminal_origen, '')";
// Bound as ?4 of MOVER: the highest stock a move may leave, with the same three decimals that the
// statement rounds to.
constexpr double MAXIMO = 999999999.999;

// The file, migrated and seeded as a start leaves it, with the products and a stock keeper whose
// role holds the adjustment permission; the project's context and a raw connection on it.
struct Archivo : bench::CarpetaBench {
    std::shared_ptr<Engine> engine;
    std::unique_ptr<SessionFactory> factory;
    std::unique_ptr<Contexto> ctx;
    sqlite3* crudo = nullptr;
    Usuario encargado;

    // The order matters: the schema and seeds come before the products, and the commit comes
    // before the raw connection is used, because that connection sees only committed rows and its
    // BEGIN IMMEDIATE needs the write lock free.
    Archivo() {
        engine = crear_engine(ruta);
        factory = std::make_unique<SessionFactory>(engine);
        ctx = factory->crear();
        bench::migrar_y_sembrar(*ctx);
        generar();
        ctx->ejecutar_script(
            "INSERT INTO roles (nombre) VALUES ('Depósito');"
            "INSERT INTO rol_permisos (rol_id, permiso_id) SELECT r.id, p.id FROM roles r, permisos p "
            "WHERE r.nombre = 'Depósito' AND p.codigo IN ('stock.ajustar', 'stock.ver', 'productos.ver');"
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id) "
            "SELECT 'stock', 'x', 'Encargado de stock', id FROM roles WHERE nombre = 'Depósito';");
        // Both ids are assigned by the database, so they are read back: the permission check needs
        // the role's and the movement row needs the user's.
        auto s = ctx->preparar("SELECT id, rol_id FROM usuarios WHERE username = 'stock'");
        s.siguiente();
        encargado.id = s.entero(0);
        encargado.rol_id = s.entero(1);
        encargado.username = "stock";
        ctx->commit();
        crudo = abrir_como_el_motor();
    }
    // Every connection goes before the engine, and the base with the folder is destroyed after
    // this body, when nothing here holds the file open any more.
    ~Archivo() {
        sqlite3_close(crudo);
        ctx.reset();
        factory.reset();
        engine.reset();
    }

    // The settings of the engine's connections, in its order, and no checkpoint of its own.
    sqlite3* abrir_como_el_motor() const {
        sqlite3* db = bench::abrir_crudo(ruta);
        // Taken from the engine's default options, so a change of that default reaches the raw
        // side too.
        const std::string mmap = "PRAGMA mmap_size=" + std::to_string(OpcionesEngine{}.mmap_bytes);
        sqlite3_exec(db, mmap.c_str(), nullptr, nullptr, nullptr);
        // With this setting the planner ignores bound values, so a statement keeps one plan
        // whatever product or amount is bound.
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
        // SQL functions belong to a single connection in SQLite, so those registered on the
        // engine's connections do not exist here until they are added.
        registrar_funciones_busqueda(db);
        // SQLite would otherwise checkpoint from inside a commit once the log reaches its page
        // limit, and that cost would land in some raw samples.
        sqlite3_wal_autocheckpoint(db, 0);
        return db;
    }

    // The fixed seed gives the same sequence of draws on each run, so results can be compared
    // between runs. The inserts stay uncommitted until the constructor commits.
    void generar() {
        std::mt19937 azar(42);
        auto s = ctx->preparar(
            "INSERT INTO productos (codigo_interno, nombre, precio_venta, precio_costo, codigo_barras, "
            "stock_actual, creado_en, actualizado_en) "
            "VALUES (?, ?, ?, ?, ?, 1000, '2024-03-15 12:00:00.000000', '2024-03-15 12:00:00.000000')");
        for (int i = 1; i <= PRODUCTOS; ++i) {
            std::string nombre = CLASES[azar() % CLASES.size()];
            // Works on one byte, 'l' to 'L', so each entry of CLASES must begin with an unaccented
            // lowercase letter; an accented one takes two bytes in UTF-8 and would be corrupted.
            nombre[0] = static_cast<char>(nombre[0] - 'a' + 'A');
            nombre += std::string(" ") + VARIEDADES[azar() % VARIEDADES.size()] + " " +
                      MARCAS[azar() % MARCAS.size()] + " " + std::to_string(100 + azar() % 900) + " g";
            // Coefficients with two decimals: prices run from 1.00 to 9000.99 and costs from 0.50
            // to 5000.49, drawn independently. The barcode is 13 digits and unique through i:
            // product 1 gets 7791000000001.
            s.vincular_todos(std::to_string(i), nombre, Decimal::desde_coeficiente(100 + azar() % 900000, 2),
                             Decimal::desde_coeficiente(50 + azar() % 500000, 2),
                             "779" + std::to_string(1000000000 + i));
            s.ejecutar();
            // SQLite refuses new bindings on a statement that was stepped and not reset, and this
            // one serves all the rows.
            sqlite3_reset(s.nativa());
        }
    }

    // The caller owns the statement and must finalize it before the archive is destroyed, because
    // sqlite3_close refuses to close a connection with live statements.
    sqlite3_stmt* preparar_crudo(const char* sql) const {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(crudo, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(crudo));
        return s;
    }
    void exec_crudo(const char* sql) const {
        if (sqlite3_exec(crudo, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(crudo));
    }
};

// Built on first use and shared by both cases, so the second starts from the stock the first left.
// Products start at 1000 and move by 1.5, so one would need 667 more moves down than up to fall
// below zero and be refused.
Archivo& archivo() {
    static Archivo a;
    return a;
}

// The length is passed explicitly and SQLite takes its own copy, so the string may die before the
// step.
void texto(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text64(s, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The raw move: the repository's statement in its own write transaction, as the first write of
// a unit of work opens it.
double mover_crudo(const Archivo& a, sqlite3_stmt* mover, int64_t producto, double delta,
                   const std::string& ahora) {
    // One binding feeds the three uses of ?1, so the value checked against the limits is the value
    // stored.
    sqlite3_bind_double(mover, 1, delta);
    texto(mover, 2, ahora);
    sqlite3_bind_int64(mover, 3, producto);
    sqlite3_bind_double(mover, 4, MAXIMO);
    // No row means that the id does not exist or that the result would fall outside 0 to MAXIMO;
    // the update then changed nothing.
    if (sqlite3_step(mover) != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(a.crudo));
    const double resultado = sqlite3_column_double(mover, 0);
    // The statement is run to its end and reset because COMMIT fails while a write is still in
    // progress; the result was read before, as a further step invalidates the columns.
    while (sqlite3_step(mover) == SQLITE_ROW) {
    }
    sqlite3_reset(mover);
    sqlite3_clear_bindings(mover);
    return resultado;
}

// The interleaved samples of one measure; before each pair, `elegir` picks the product and
// the direction: both sides move the same products by turns, up then down.
template <class Proyecto, class Cruda>
void medir(benchmark::State& state, int64_t& producto, Decimal& delta, double& delta_crudo,
           Proyecto&& proyecto, Cruda&& cruda, unsigned semilla) {
    std::mt19937 azar(semilla);
    for (auto _ : state) {
        Muestras m_proyecto, m_crudo;
        for (int i = 0; i < MUESTRAS; ++i) {
            // These variables belong to the caller, whose lambdas captured them by reference;
            // assigning them here is how both sides get the same move.
            producto = 1 + static_cast<int64_t>(azar() % PRODUCTOS);
            const bool sube = i % 2 == 0;
            // 1.5 is exact in binary, so the decimal and the double carry the same amount.
            delta = Decimal(sube ? "1.5" : "-1.5");
            delta_crudo = sube ? 1.5 : -1.5;
            m_proyecto.agregar(cronometrar(proyecto));
            m_crudo.agregar(cronometrar(cruda));
        }
        bench::informar(state, m_proyecto, &m_crudo);
    }
}

// One move with its commit.
void BM_MoverStock(benchmark::State& state) {
    Archivo& a = archivo();
    SqlProductoRepository repo(*a.ctx);
    sqlite3_stmt* mover = a.preparar_crudo(MOVER);
    int64_t producto = 1;
    // Starting values for the trace check, which runs before medir assigns its own.
    Decimal delta("-0.5");
    double delta_crudo = -0.5;
    auto proyecto = [&] {
        benchmark::DoNotOptimize(repo.mover_stock(producto, delta, false));
        // Also frees the write lock, without which the raw side's BEGIN IMMEDIATE could not start.
        a.ctx->commit();
    };
    auto cruda = [&] {
        const std::string ahora = bench::ahora_almacenado();
        a.exec_crudo("BEGIN IMMEDIATE");
        benchmark::DoNotOptimize(mover_crudo(a, mover, producto, delta_crudo, ahora));
        a.exec_crudo("COMMIT");
    };
    // Nothing is measured unless both sides ran the same statements; the raw statement is
    // finalized either way.
    if (bench::mismas_sentencias(state, a.ctx->conexion().getHandle(), proyecto, a.crudo, cruda))
        medir(state, producto, delta, delta_crudo, proyecto, cruda, 11);
    sqlite3_finalize(mover);
}
// One iteration is enough, as medir takes all its samples inside it.
BENCHMARK(BM_MoverStock)->Iterations(1)->Unit(benchmark::kMillisecond);

// One manual adjustment as the stock screen makes it: permission check, move, movement, commit.
void BM_AjustarManual(benchmark::State& state) {
    Archivo& a = archivo();
    SqlProductoRepository productos(*a.ctx);
    SqlStockMovimientoRepository movimientos(*a.ctx);
    SqlAutorizacionRepository autorizacion(*a.ctx);
    Autorizador autorizador(autorizacion);
    SqlUnitOfWork uow(*a.ctx);
    StockService stock(productos, movimientos, autorizador, uow);
    sqlite3_stmt* permisos = a.preparar_crudo(bench::PERMISO_DEL_ROL);
    sqlite3_stmt* mover = a.preparar_crudo(MOVER);
    sqlite3_stmt* registrar = a.preparar_crudo(REGISTRAR);
    int64_t producto = 1;
    Decimal delta("1.5");
    double delta_crudo = 1.5;
    const std::string motivo = "Recuento de góndola";
    auto proyecto = [&] {
        // Only the id is filled in. There is no commit here, unlike in BM_MoverStock: the service
        // does it through the unit of work it was given.
        Producto p;
        p.id = producto;
        stock.ajustar_manual(p, delta, motivo, a.encargado);
        benchmark::DoNotOptimize(p.stock_actual);
    };
    auto cruda = [&] {
        // Read before the transaction opens, so the write lock is not held during the check.
        if (!bench::rol_tiene_permiso(permisos, "stock.ajustar", a.encargado.rol_id)) throw std::runtime_error("sin permiso");
        const std::string ahora = bench::ahora_almacenado();
        a.exec_crudo("BEGIN IMMEDIATE");
        const double despues = mover_crudo(a, mover, producto, delta_crudo, ahora);
        sqlite3_bind_int64(registrar, 1, producto);
        sqlite3_bind_text(registrar, 2, delta_crudo < 0 ? "ajuste_negativo" : "ajuste_positivo", -1,
                          SQLITE_STATIC);
        // The quantity is stored without sign and the type carries the direction: -1.5 becomes
        // 'ajuste_negativo' with 1.5.
        sqlite3_bind_double(registrar, 3, delta_crudo < 0 ? -delta_crudo : delta_crudo);
        texto(registrar, 4, motivo);
        sqlite3_bind_null(registrar, 5);
        texto(registrar, 6, ahora);
        sqlite3_bind_int64(registrar, 7, *a.encargado.id);
        // The previous stock is worked out from the returned one, without another read: 1001.5
        // after a move of 1.5 gives 1000.
        sqlite3_bind_double(registrar, 8, despues - delta_crudo);
        sqlite3_bind_double(registrar, 9, despues);
        if (sqlite3_step(registrar) != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(a.crudo));
        benchmark::DoNotOptimize(sqlite3_column_int64(registrar, 0));
        // These three columns must not be NULL, since a std::string cannot be built from a null
        // pointer; the coalesce in REGISTRAR ensures it for the user's name.
        benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(registrar, 1))));
        benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(registrar, 2))));
        benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(registrar, 3))));
        while (sqlite3_step(registrar) == SQLITE_ROW) {
        }
        sqlite3_reset(registrar);
        sqlite3_clear_bindings(registrar);
        a.exec_crudo("COMMIT");
    };
    auto terminar = [&] {
        for (sqlite3_stmt* s : {permisos, mover, registrar}) sqlite3_finalize(s);
    };
    if (bench::mismas_sentencias(state, a.ctx->conexion().getHandle(), proyecto, a.crudo, cruda))
        medir(state, producto, delta, delta_crudo, proyecto, cruda, 13);
    terminar();
}
BENCHMARK(BM_AjustarManual)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
