// Current-account balances on 5,000 customers and 200,000 ledger movements: the ledger service
// beside the same statements run straight on the SQLite API, on the same file with the same
// pragmas, interleaved; each raw side is checked once against the service's by an SQL trace.
#include <benchmark/benchmark.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "carpeta_bench.h"
#include "domain/entities/usuario.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "medicion.h"
#include "services/cuenta_corriente_service.h"
#include "traza_sql.h"

namespace {

using namespace varnel;

// At these figures the 195,000 movements left after customer 1's share give each of the other
// 4,999 customers 39 or 40.
constexpr int CLIENTES = 5000;
constexpr int MOVIMIENTOS = 200000;
// Customer 1 holds this many of the movements; the rest are spread over the others.
constexpr int MOVIMIENTOS_CLIENTE_GRANDE = 5000;

// Charges add and every other type subtracts. Rounding inside HAVING matters: summing reals can
// leave a tiny residue, and without it a settled account would still count as owing. Rows come in
// the order of each customer's first movement.
constexpr const char* SALDOS =
    "SELECT cliente_id, ROUND(COALESCE(SUM(CASE WHEN tipo = 'cargo' THEN monto ELSE -monto END), 0), 2)"
    " FROM movimientos_cuenta_corriente GROUP BY cliente_id"
    " HAVING ROUND(COALESCE(SUM(CASE WHEN tipo = 'cargo' THEN monto ELSE -monto END), 0), 2) <> 0"
    " ORDER BY MIN(id)";
// With no GROUP BY the aggregate answers exactly one row, and COALESCE turns the NULL sum of a
// customer without movements into 0.
constexpr const char* SALDO =
    "SELECT ROUND(COALESCE(SUM(CASE WHEN tipo = 'cargo' THEN monto ELSE -monto END), 0), 2)"
    " FROM movimientos_cuenta_corriente WHERE cliente_id = ?";
constexpr const char* CLIENTES_TODOS =
    "SELECT id, razon_social, condicion_iva, tipo_doc, nro_doc, email, telefono, direccion, activo,"
    " limite_credito, es_predeterminado, vende_a_cuenta_corriente, codigo, nombre_fantasia, localidad,"
    " provincia, codigo_postal, tope_descuento, consumidor_final_sistema FROM clientes ORDER BY id";

// The data base, generated once for the whole run.
struct Libro {
    std::filesystem::path carpeta;
    std::unique_ptr<SessionFactory> factory;
    std::unique_ptr<Contexto> ctx;
    std::unique_ptr<SqlCuentaCorrienteRepository> cuentas;
    std::unique_ptr<SqlClienteRepository> clientes;
    std::unique_ptr<SqlCajaRepository> cajas;
    std::unique_ptr<SqlAuditoriaRepository> auditoria;
    std::unique_ptr<SqlAutorizacionRepository> autorizacion;
    std::unique_ptr<SqlUnitOfWork> uow;
    std::unique_ptr<Autorizador> autorizador;
    std::unique_ptr<CajaService> caja_service;
    std::unique_ptr<CuentaCorrienteService> servicio;
    Usuario usuario;
    // Second connection to the same file, owned here and closed by the destructor.
    sqlite3* crudo = nullptr;

    Libro() {
        // mkdtemp writes the final name over the X's, so it needs a writable buffer and not a
        // literal.
        std::string plantilla = (std::filesystem::temp_directory_path() / "bench_cc_XXXXXX").string();
        carpeta = mkdtemp(plantilla.data());
        const std::string ruta = (carpeta / "varnel.db").string();
        factory = std::make_unique<SessionFactory>(crear_engine(ruta));
        ctx = factory->crear();
        Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx);
        sembrar_roles_y_permisos_por_defecto(*ctx);
        generar();
        // Another connection sees only committed rows, so this has to come before the raw side
        // reads anything.
        ctx->commit();
        cuentas = std::make_unique<SqlCuentaCorrienteRepository>(*ctx);
        clientes = std::make_unique<SqlClienteRepository>(*ctx);
        cajas = std::make_unique<SqlCajaRepository>(*ctx);
        auditoria = std::make_unique<SqlAuditoriaRepository>(*ctx);
        autorizacion = std::make_unique<SqlAutorizacionRepository>(*ctx);
        uow = std::make_unique<SqlUnitOfWork>(*ctx);
        autorizador = std::make_unique<Autorizador>(*autorizacion);
        caja_service = std::make_unique<CajaService>(*cajas, *autorizador, *uow, *auditoria);
        servicio = std::make_unique<CuentaCorrienteService>(*cuentas, *clientes, *caja_service, *autorizador, *uow);
        crudo = bench::abrir_crudo(ruta);
    }
    // The raw connection, the context and its factory are let go before the folder is deleted, as
    // they work on the file inside it.
    ~Libro() {
        sqlite3_close(crudo);
        servicio.reset();
        caja_service.reset();
        ctx.reset();
        factory.reset();
        std::filesystem::remove_all(carpeta);
    }

    // Needs the roles already seeded: the INSERT ... SELECT adds no user when 'Administrador' is
    // absent. Rows go in by plain SQL, since the services are built later, and the constructor
    // commits them.
    void generar() {
        ctx->ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id)"
            " SELECT 'admin', 'x', 'Admin', id FROM roles WHERE nombre = 'Administrador'");
        usuario.id = ctx->ultimo_id();
        // The role is read back because the raw permission check binds it itself.
        auto s = ctx->preparar("SELECT rol_id FROM usuarios WHERE id = ?");
        s.vincular(1, *usuario.id);
        s.siguiente();
        usuario.rol_id = s.entero(0);
        for (int i = 1; i <= CLIENTES; ++i) {
            ctx->preparar("INSERT INTO clientes (razon_social, tipo_doc, nro_doc, limite_credito) VALUES (?, 'DNI', ?, 50000)")
                .vincular_todos("Cliente " + std::to_string(i), std::to_string(20000000 + i))
                .ejecutar();
        }
        for (int m = 0; m < MOVIMIENTOS; ++m) {
            // Past the first 5,000 the remainder runs from 0 to 4998, giving customers 2 to 5000:
            // m = 5000 leaves 1 and goes to customer 3, m = 9998 leaves 0 and goes to customer 2.
            const int cliente = m < MOVIMIENTOS_CLIENTE_GRANDE ? 1 : 2 + (m % (CLIENTES - 1));
            // Two charges, then a payment. As 4999 leaves 1 when divided by 3, the successive
            // movements of one customer also step through this cycle and are not all of one type.
            const bool cargo = m % 3 != 2;
            // Amounts run from 100.25 (m = 0) to 999.25 (m = 899) and then repeat.
            ctx->preparar(
                   "INSERT INTO movimientos_cuenta_corriente (cliente_id, tipo, monto, concepto, fecha, usuario_id)"
                   " VALUES (?, ?, ?, 'Mov', ?, ?)")
                .vincular_todos(cliente, std::string(cargo ? "cargo" : "pago"),
                                Decimal(std::to_string(100 + m % 900) + ".25"), ctx->ahora_utc(), *usuario.id)
                .ejecutar();
        }
    }
};

// Built on the first call and shared by both cases; they call it before their timed loop, so
// generating the data is in no sample.
Libro& libro() {
    static Libro l;
    return l;
}

// Reads every row of `s` and resets it.
void leer_todo(sqlite3_stmt* s) {
    const int columnas = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        // SQLite converts a column only when it is asked for, so stepping alone would leave out
        // the cost of reading the values.
        for (int c = 0; c < columnas; ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    }
    sqlite3_reset(s);
}

// Times the service and the raw side interleaved, after checking once that both run the same
// statements (on a second call, as every timed one is).
template <class Servicio, class Crudo>
void medir(benchmark::State& state, int veces, Servicio&& servicio, Crudo&& crudo) {
    Libro& l = libro();
    // These untimed calls absorb first-run costs, such as filling SQLite's page cache, which would
    // otherwise distort the check and the first samples.
    servicio();
    crudo();
    if (!bench::mismas_sentencias(state, l.ctx->conexion().getHandle(), servicio, l.crudo, crudo)) return;
    for (auto _ : state) {
        bench::Muestras m_servicio, m_crudo;
        // Alternating the sides lets a slow spell of the machine fall on both alike.
        for (int i = 0; i < veces; ++i) {
            m_servicio.agregar(bench::cronometrar(servicio));
            m_crudo.agregar(bench::cronometrar(crudo));
        }
        bench::informar(state, m_servicio, &m_crudo);
    }
}

void BM_ListarClientesConSaldo(benchmark::State& state) {
    Libro& l = libro();
    sqlite3_stmt* permisos = nullptr;
    sqlite3_stmt* saldos = nullptr;
    sqlite3_stmt* clientes = nullptr;
    // Prepared outside the timed lambda and kept for all the runs, which is what the persistent
    // flag tells SQLite to expect.
    sqlite3_prepare_v3(l.crudo, bench::PERMISO_DEL_ROL, -1, SQLITE_PREPARE_PERSISTENT, &permisos, nullptr);
    sqlite3_prepare_v3(l.crudo, SALDOS, -1, SQLITE_PREPARE_PERSISTENT, &saldos, nullptr);
    sqlite3_prepare_v3(l.crudo, CLIENTES_TODOS, -1, SQLITE_PREPARE_PERSISTENT, &clientes, nullptr);
    medir(
        state, 50, [&] { benchmark::DoNotOptimize(l.servicio->listar_clientes_con_saldo(l.usuario)); },
        [&] {
            // Throwing keeps a denied role from passing as a very fast run.
            if (!bench::rol_tiene_permiso(permisos, "cuentas_corrientes.ver", l.usuario.rol_id))
                throw std::runtime_error("sin permiso");
            leer_todo(saldos);
            leer_todo(clientes);
        });
    // sqlite3_close refuses a connection that still has live statements, so they must be finalized
    // before the Libro is destroyed.
    sqlite3_finalize(permisos);
    sqlite3_finalize(saldos);
    sqlite3_finalize(clientes);
}
// One iteration, because medir repeats the work itself. The library's own time covers both sides
// together; the figures per side come from the samples.
BENCHMARK(BM_ListarClientesConSaldo)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaldoDeClienteCon5000Movimientos(benchmark::State& state) {
    Libro& l = libro();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v3(l.crudo, SALDO, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    // saldo takes no user, and the raw side accordingly checks no permission.
    medir(
        state, 1000, [&] { benchmark::DoNotOptimize(l.servicio->saldo(1)); },
        [&] {
            sqlite3_bind_int64(s, 1, 1);
            // One step is enough for the single aggregate row. Its value must be read before the
            // reset, which ends the read and readies the statement for the next run.
            sqlite3_step(s);
            benchmark::DoNotOptimize(sqlite3_column_double(s, 0));
            sqlite3_reset(s);
        });
    sqlite3_finalize(s);
}
BENCHMARK(BM_SaldoDeClienteCon5000Movimientos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Expands to main, so it stays outside the unnamed namespace.
BENCHMARK_MAIN();
