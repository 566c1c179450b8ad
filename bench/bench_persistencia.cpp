// Our data base layers (Contexto, Sentencia, SqlUnitOfWork) beside the same statements on the raw
// SQLite API, on the same migrated file with the same pragmas, interleaved in one run:
// - a sale-sized transaction with its commit: the sale header, eight lines, one payment, eight
//   stock updates with their moves and the register's ledger entry, the statements of the
//   repositories that write them;
// - a product read by its code.
// Each raw side is checked once against the project's by an SQL trace.
#include <benchmark/benchmark.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "medicion.h"
#include "traza_sql.h"

namespace {

using namespace varnel;
using bench::abrir_crudo;
using bench::cronometrar;
using bench::Muestras;

// Seeds codes P1 to P10000. The read benchmark takes its codes modulo this same number, so each
// code it asks for exists.
constexpr int PRODUCTOS = 10000;
constexpr int LINEAS = 8;
// Sales per side. Both sides sell one unit of the same eight products, so the timed run takes
// about 4000 units of each, far below the 1000000 seeded, and the stock guard does not trip.
constexpr int VENTAS_MEDIDAS = 2000;
constexpr int LECTURAS_MEDIDAS = 20000;

// The repositories' statements for a sale (sale, stock and register repositories).
constexpr const char* INSERTAR_VENTA =
    "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, cliente_id,"
    " caja_id, fecha, subtotal, descuento, impuestos, total, condicion_venta, estado,"
    " motivo_anulacion, mesa_numero, abierta_en, mozo_id, nota_mesa, creado_en,"
    " actualizado_en) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The row's id is known only after the insert, so the header goes in with numero 0 and this second
// statement copies the id over it.
constexpr const char* NUMERAR_VENTA = "UPDATE ventas SET numero = id WHERE id = ?";
constexpr const char* INSERTAR_LINEA =
    "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario,"
    " descuento_pct, alicuota_iva, subtotal, nota, agregado_en, cantidad_enviada,"
    " mesa_origen, incluido_en_menu) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* INSERTAR_PAGO =
    "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto, referencia, cuotas,"
    " coeficiente_aplicado) VALUES (?, ?, ?, ?, ?, ?)";
// The guard and the update are one statement. If the rounded result would fall below 0 or pass ?4,
// no row matches, nothing changes and RETURNING gives no row, which both sides read as a failed
// sale. With 1000000 in stock and ?1 = -1, it stores and returns 999999. Numbered parameters let
// the three uses of ?1 share one binding.
constexpr const char* DESCONTAR_STOCK =
    "UPDATE productos SET stock_actual = ROUND(stock_actual + ?1, 3), actualizado_en = ?2 "
    "WHERE id = ?3 AND ROUND(stock_actual + ?1, 3) >= 0 AND ROUND(stock_actual + ?1, 3) <= ?4 "
    "RETURNING stock_actual";
constexpr const char* INSERTAR_MOVIMIENTO =
    "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, motivo, referencia_id, "
    "fecha, usuario_id, stock_anterior, stock_resultante) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* INSERTAR_MOVIMIENTO_CAJA =
    "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id,"
    " venta_id, anulado_de_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* LEER_PRODUCTO =
    "SELECT id, codigo_interno, nombre, precio_venta, stock_actual FROM productos WHERE codigo_interno = ?";

// A migrated file with the start-up seeds, a user, PRODUCTOS products and an open register.
struct Archivo : bench::CarpetaBench {
    int64_t usuario = 0;
    int64_t caja = 0;
    int64_t efectivo = 0;
    // The eight lowest product ids. Their number sets how many lines and stock updates each sale
    // has.
    std::vector<int64_t> productos;

    // The base class is built first, so ruta is ready here. Everything runs on a context local to
    // the constructor, and the final commit is what lets the connections opened later on the same
    // path see these rows.
    Archivo() {
        SessionFactory factory(crear_engine(ruta));
        auto ctx = factory.crear();
        bench::migrar_y_sembrar(*ctx);
        // The order matters: the user takes its role from the seeds and the register takes its
        // user from usuarios, so a missing role would leave both out. The recursive query counts i
        // from 1 to 10000 and builds the products in a single insert, far cheaper than one
        // statement for each.
        ctx->ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
            " SELECT 'u', 'h', 'U', id, 1 FROM roles WHERE nombre = 'Administrador';"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(PRODUCTOS) +
            ") INSERT INTO productos (codigo_interno, nombre, precio_venta, stock_actual)"
            " SELECT 'P' || i, 'Producto ' || i, 1250.5, 1000000 FROM n;"
            "INSERT INTO cajas (usuario_apertura_id, monto_inicial) SELECT id, 1000 FROM usuarios;");
        // Gives the first column of the first row. The query must yield a row, since the result of
        // the step is not looked at.
        auto primero = [&](const char* sql) {
            auto s = ctx->preparar(sql);
            s.siguiente();
            return s.entero(0);
        };
        usuario = primero("SELECT id FROM usuarios");
        caja = primero("SELECT id FROM cajas");
        efectivo = primero("SELECT id FROM formas_pago WHERE tipo = 'efectivo' ORDER BY id LIMIT 1");
        auto s = ctx->preparar("SELECT id FROM productos ORDER BY id LIMIT 8");
        while (s.siguiente()) productos.push_back(s.entero(0));
        ctx->commit();
    }
};

// The amounts of the sale, as the domain gives them.
struct Importes {
    // Built once before the timing starts, so parsing the decimal strings is not part of any
    // sale's time.
    Decimal uno{1};
    Decimal menos_uno{-1};
    Decimal cero{0};
    Decimal precio{"1250.50"};
    Decimal iva{"21"};
    Decimal neto{"8268.10"};
    Decimal impuestos{"1736.30"};
    // Eight lines of one unit at 1250.50.
    Decimal total{"10004.00"};
    Decimal maximo{"999999999.999"};
};

// The header goes first because the lines, the payment, the stock moves and the ledger entry all
// carry its id. Statements and values must stay in step with VentaCruda, or the two sides no
// longer measure the same work. The commit is inside, so its cost is timed too.
void venta_proyecto(Contexto& ctx, SqlUnitOfWork& uow, const Archivo& a, const Importes& i) {
    const InstanteUtc ahora = ctx.ahora_utc();
    // Values are bound by position, so their order must follow the column list of INSERTAR_VENTA.
    // The five nulls in a row run from motivo_anulacion to nota_mesa.
    ctx.preparar(INSERTAR_VENTA)
        .vincular_todos(int64_t{0}, "ticket", 1, a.usuario, std::nullopt, a.caja, ahora, i.neto, i.cero,
                        i.impuestos, i.total, "contado", "confirmada", std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, ahora, ahora)
        .ejecutar();
    // Must be read before the lines are inserted, as each of those inserts replaces the
    // connection's last row id.
    const int64_t venta = ctx.ultimo_id();
    ctx.preparar(NUMERAR_VENTA).vincular(1, venta).ejecutar();
    // One unit with no discount, so the subtotal equals the price and i.precio is bound twice.
    for (int64_t producto : a.productos)
        ctx.preparar(INSERTAR_LINEA)
            .vincular_todos(venta, producto, i.uno, i.precio, i.cero, i.iva, i.precio, std::nullopt,
                            std::nullopt, i.cero, std::nullopt, false)
            .ejecutar();
    ctx.preparar(INSERTAR_PAGO)
        .vincular_todos(venta, a.efectivo, i.total, std::nullopt, std::nullopt, std::nullopt)
        .ejecutar();
    for (int64_t producto : a.productos) {
        Decimal resultante;
        {
            // The inner block ends this statement before the move is inserted, while resultante
            // outlives it.
            auto s = ctx.preparar(DESCONTAR_STOCK);
            s.vincular(1, i.menos_uno).vincular(2, ahora).vincular(3, producto).vincular(4, i.maximo);
            // No row means the guard in the WHERE refused the update. The throw leaves before the
            // commit.
            if (!s.siguiente()) throw std::runtime_error("sin stock");
            resultante = s.decimal(0, 3);
            // Steps past the returned row so that the UPDATE runs to completion. The raw side does
            // the same.
            while (s.siguiente()) {
            }
        }
        // RETURNING gives only the stock after the sale, so the stock before is rebuilt by adding
        // the unit back: 999999 + 1 = 1000000.
        ctx.preparar(INSERTAR_MOVIMIENTO)
            .vincular_todos(producto, "venta", i.uno, std::nullopt, venta, ahora, a.usuario,
                            resultante + i.uno, resultante)
            .ejecutar();
    }
    ctx.preparar(INSERTAR_MOVIMIENTO_CAJA)
        .vincular_todos(a.caja, "venta", "Venta #" + std::to_string(venta), i.total, ahora, a.usuario,
                        venta, std::nullopt)
        .ejecutar();
    uow.commit();
}

// Owns one raw connection and every statement prepared on it. Statements are compiled once and
// then reset and bound again for each use, so the baseline does not pay for compiling them in each
// sale or read.
class Crudo {
  public:
    explicit Crudo(const std::string& ruta) : db_(abrir_crudo(ruta)) {}
    ~Crudo() {
        // Statements go before the connection: sqlite3_close refuses to close, with SQLITE_BUSY,
        // while any of them is still alive.
        for (sqlite3_stmt* s : sentencias_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    // A copy would hold the same handles, and the second destructor would finalize and close them
    // again.
    Crudo(const Crudo&) = delete;
    Crudo& operator=(const Crudo&) = delete;

    sqlite3* db() const { return db_; }
    // The returned pointer stays owned by this object: callers must not finalize it, nor use it
    // after the object is gone. SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be
    // kept and reused many times.
    sqlite3_stmt* preparar(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sentencias_.push_back(s);
        return s;
    }
    // For statements whose rows do not matter, here BEGIN and COMMIT. sqlite3_exec compiles its
    // text on each call, so these two are not reused like the prepared ones.
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Runs a statement that must give no rows, as a row counts as an error here. sqlite3_reset
    // keeps the bound values, so they are cleared apart and the next use starts from nulls.
    void fin(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }

  private:
    sqlite3* db_;
    std::vector<sqlite3_stmt*> sentencias_;
};

// SQLITE_TRANSIENT makes SQLite take its own copy during the call, so a temporary such as the
// "Venta #" text may be passed.
void texto(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text64(s, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The raw counterpart of venta_proyecto. It only borrows its statements, so the Crudo it is built
// from must outlive it.
struct VentaCruda {
    // Declared first because members are initialised in declaration order and each statement below
    // is prepared through it.
    Crudo& c;
    sqlite3_stmt* venta;
    sqlite3_stmt* numerar;
    sqlite3_stmt* linea;
    sqlite3_stmt* pago;
    sqlite3_stmt* stock;
    sqlite3_stmt* movimiento;
    sqlite3_stmt* caja;

    explicit VentaCruda(Crudo& crudo)
        : c(crudo),
          venta(c.preparar(INSERTAR_VENTA)),
          numerar(c.preparar(NUMERAR_VENTA)),
          linea(c.preparar(INSERTAR_LINEA)),
          pago(c.preparar(INSERTAR_PAGO)),
          stock(c.preparar(DESCONTAR_STOCK)),
          movimiento(c.preparar(INSERTAR_MOVIMIENTO)),
          caja(c.preparar(INSERTAR_MOVIMIENTO_CAJA)) {}

    void operator()(const Archivo& a, const Importes& i) {
        const std::string ahora = bench::ahora_almacenado();
        // Takes the write lock at once. SQLite allows one writer per file, so this relies on the
        // project's side having committed its sale before this one begins.
        c.exec("BEGIN IMMEDIATE");
        // Bind positions start at 1, while the column positions read from a result start at 0.
        sqlite3_bind_int64(venta, 1, 0);
        sqlite3_bind_text(venta, 2, "ticket", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(venta, 3, 1);
        sqlite3_bind_int64(venta, 4, a.usuario);
        sqlite3_bind_null(venta, 5);
        sqlite3_bind_int64(venta, 6, a.caja);
        texto(venta, 7, ahora);
        // Amounts are bound as doubles, converted from the same Decimal values that the project's
        // side binds.
        sqlite3_bind_double(venta, 8, i.neto.a_real());
        sqlite3_bind_double(venta, 9, i.cero.a_real());
        sqlite3_bind_double(venta, 10, i.impuestos.a_real());
        sqlite3_bind_double(venta, 11, i.total.a_real());
        sqlite3_bind_text(venta, 12, "contado", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(venta, 13, "confirmada", -1, SQLITE_TRANSIENT);
        // motivo_anulacion, mesa_numero, abierta_en, mozo_id and nota_mesa.
        for (int p = 14; p <= 18; ++p) sqlite3_bind_null(venta, p);
        texto(venta, 19, ahora);
        texto(venta, 20, ahora);
        c.fin(venta);
        // Kept now, since the inserts that follow change the last row id.
        const int64_t id = sqlite3_last_insert_rowid(c.db());
        sqlite3_bind_int64(numerar, 1, id);
        c.fin(numerar);
        for (int64_t producto : a.productos) {
            sqlite3_bind_int64(linea, 1, id);
            sqlite3_bind_int64(linea, 2, producto);
            sqlite3_bind_double(linea, 3, i.uno.a_real());
            sqlite3_bind_double(linea, 4, i.precio.a_real());
            sqlite3_bind_double(linea, 5, i.cero.a_real());
            sqlite3_bind_double(linea, 6, i.iva.a_real());
            sqlite3_bind_double(linea, 7, i.precio.a_real());
            sqlite3_bind_null(linea, 8);
            sqlite3_bind_null(linea, 9);
            sqlite3_bind_double(linea, 10, i.cero.a_real());
            sqlite3_bind_null(linea, 11);
            sqlite3_bind_int64(linea, 12, 0);
            c.fin(linea);
        }
        sqlite3_bind_int64(pago, 1, id);
        sqlite3_bind_int64(pago, 2, a.efectivo);
        sqlite3_bind_double(pago, 3, i.total.a_real());
        for (int p = 4; p <= 6; ++p) sqlite3_bind_null(pago, p);
        c.fin(pago);
        for (int64_t producto : a.productos) {
            sqlite3_bind_double(stock, 1, i.menos_uno.a_real());
            texto(stock, 2, ahora);
            sqlite3_bind_int64(stock, 3, producto);
            sqlite3_bind_double(stock, 4, i.maximo.a_real());
            // SQLITE_DONE at this point would mean that the guard matched no product.
            if (sqlite3_step(stock) != SQLITE_ROW) throw std::runtime_error("sin stock");
            const double resultante = sqlite3_column_double(stock, 0);
            while (sqlite3_step(stock) == SQLITE_ROW) {
            }
            // fin() cannot be used for this statement: it expects SQLITE_DONE on its first step,
            // and this one yields a row first. Its reset and clearing are therefore done by hand.
            sqlite3_reset(stock);
            sqlite3_clear_bindings(stock);
            sqlite3_bind_int64(movimiento, 1, producto);
            sqlite3_bind_text(movimiento, 2, "venta", -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(movimiento, 3, i.uno.a_real());
            sqlite3_bind_null(movimiento, 4);
            sqlite3_bind_int64(movimiento, 5, id);
            texto(movimiento, 6, ahora);
            sqlite3_bind_int64(movimiento, 7, a.usuario);
            sqlite3_bind_double(movimiento, 8, resultante + 1);
            sqlite3_bind_double(movimiento, 9, resultante);
            c.fin(movimiento);
        }
        sqlite3_bind_int64(caja, 1, a.caja);
        sqlite3_bind_text(caja, 2, "venta", -1, SQLITE_TRANSIENT);
        texto(caja, 3, "Venta #" + std::to_string(id));
        sqlite3_bind_double(caja, 4, i.total.a_real());
        texto(caja, 5, ahora);
        sqlite3_bind_int64(caja, 6, a.usuario);
        sqlite3_bind_int64(caja, 7, id);
        sqlite3_bind_null(caja, 8);
        c.fin(caja);
        c.exec("COMMIT");
    }
};

// Both sides work on one file through separate connections. Each call commits before the other
// side starts, so neither finds the file locked by the other.
void BM_VentaConCommit(benchmark::State& state) {
    Archivo archivo;
    SessionFactory factory(crear_engine(archivo.ruta));
    auto ctx = factory.crear();
    SqlUnitOfWork uow(*ctx);
    Crudo crudo(archivo.ruta);
    VentaCruda venta_cruda(crudo);
    const Importes importes;
    auto proyecto = [&] { venta_proyecto(*ctx, uow, archivo, importes); };
    auto cruda = [&] { venta_cruda(archivo, importes); };
    // If the traced statements differ, the benchmark ends here with no timings, as a comparison of
    // unlike work would mean nothing.
    if (!bench::mismas_sentencias(state, ctx->conexion().getHandle(), proyecto, crudo.db(), cruda)) return;
    for (auto _ : state) {
        Muestras m_proyecto, m_crudo;
        // Taking turns sale by sale lets the growth of the tables and changes in disk speed fall
        // on both sides alike.
        for (int n = 0; n < VENTAS_MEDIDAS; ++n) {
            m_proyecto.agregar(cronometrar(proyecto));
            m_crudo.agregar(cronometrar(cruda));
        }
        bench::informar(state, m_proyecto, &m_crudo);
    }
}
// One iteration already holds all the measured sales. Left free, the library would choose the
// count itself and could repeat the whole pass.
BENCHMARK(BM_VentaConCommit)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LecturaPorCodigo(benchmark::State& state) {
    Archivo archivo;
    SessionFactory factory(crear_engine(archivo.ruta));
    auto ctx = factory.crear();
    Crudo crudo(archivo.ruta);
    // Prepared once for all reads, whereas the project's side calls preparar on its context for
    // each one.
    sqlite3_stmt* leer = crudo.preparar(LEER_PRODUCTO);
    int n = 0;
    std::string codigo;
    // Both lambdas capture codigo by reference, so setting it once before each pair makes them
    // read the same product. DoNotOptimize keeps the compiler from dropping column reads whose
    // results go unused.
    auto proyecto = [&] {
        auto s = ctx->preparar(LEER_PRODUCTO);
        s.vincular(1, codigo);
        if (!s.siguiente()) throw std::runtime_error("fila");
        benchmark::DoNotOptimize(s.entero(0));
        benchmark::DoNotOptimize(s.texto(1));
        benchmark::DoNotOptimize(s.texto(2));
        benchmark::DoNotOptimize(s.decimal(3, 2));
        benchmark::DoNotOptimize(s.decimal(4, 3));
    };
    auto cruda = [&] {
        texto(leer, 1, codigo);
        if (sqlite3_step(leer) != SQLITE_ROW) throw std::runtime_error("fila");
        benchmark::DoNotOptimize(sqlite3_column_int64(leer, 0));
        // Copied into a string because SQLite's pointer is good only until the statement is
        // stepped or reset.
        benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(leer, 1))));
        benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(leer, 2))));
        benchmark::DoNotOptimize(sqlite3_column_double(leer, 3));
        benchmark::DoNotOptimize(sqlite3_column_double(leer, 4));
        // The statement stopped at its row without reaching the end, so the reset is what closes
        // the read and makes it ready for the next code.
        sqlite3_reset(leer);
        sqlite3_clear_bindings(leer);
    };
    // The check needs a code that exists: with the empty initial value both sides would throw.
    codigo = "P1";
    if (!bench::mismas_sentencias(state, ctx->conexion().getHandle(), proyecto, crudo.db(), cruda)) return;
    for (auto _ : state) {
        Muestras m_proyecto, m_crudo;
        for (int i = 0; i < LECTURAS_MEDIDAS; ++i) {
            // Spreads the reads over the table instead of walking it in order: n = 0, 1, 2 give
            // P1, P7920, P5839. As 7919 and 10000 share no factor, each run of 10000 reads visits
            // every code once, and the 20000 reads visit each twice. The string is built outside
            // the timed calls.
            codigo = "P" + std::to_string(1 + (n++ * 7919) % PRODUCTOS);
            m_proyecto.agregar(cronometrar(proyecto));
            m_crudo.agregar(cronometrar(cruda));
        }
        bench::informar(state, m_proyecto, &m_crudo);
    }
}
BENCHMARK(BM_LecturaPorCodigo)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
