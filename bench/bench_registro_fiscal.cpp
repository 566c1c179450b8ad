// The fiscal register with 200,000 operations: `pendientes` and `listar` beside the same SQL run
// straight on the SQLite API, interleaved in one case (bench/medicion.h). Like the register, the
// raw side opens its own connection for each call. The set-up checks with EXPLAIN QUERY PLAN that
// neither read walks the table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "carpeta_bench.h"
#include "domain/entities/cliente.h"
#include "domain/entities/venta.h"
#include "infrastructure/arca/arca_comprobante_mapper.h"
#include "infrastructure/arca/json_fiscal.h"
#include "infrastructure/arca/registro_fiscal.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "medicion.h"

namespace {

using namespace varnel;
using namespace std::chrono;

// Generates a fiscal register once, confirms from the query plans that its two reads use indexes,
// and then times those reads against raw SQLite and the write path alone. All three benchmarks
// share the `Registro` returned by `registro()`, so what the write case adds stays in the
// database; it is registered last so that the reads come before it. The raw side binds its
// parameters through the same static functions that the plan check uses, so the statement timed is
// the one examined.
constexpr int OPERACIONES = 200000;
constexpr int SERIES = 40;         // points of sale 1..40, invoice B
constexpr int PENDIENTES = 12;     // the last request of each of the first series stays unsettled
constexpr int OTRO_CONTEXTO = 10;  // every 10th operation belongs to another environment
constexpr int MUESTRAS = 2000;
const std::string PREFIJO = "homologacion:20-12345678-9:";
const std::string PREFIJO_OTRO = "produccion:20-12345678-9:";

// Maps one small sale with fixed values to a request. Callers keep this single request and
// overwrite only the point of sale and the number, so the mapping is not repeated for each
// operation.
SolicitudCae plantilla() {
    Producto p;
    p.id = 1;
    p.nombre = "Yerba";
    Venta v;
    v.id = 1;
    v.numero = 1;
    v.punto_venta = 1;
    v.tipo_comprobante = TipoComprobante::FACTURA_B;
    v.items = {VentaDetalle{.producto = p,
                            .cantidad = Decimal("1.000"),
                            .precio_unitario = Dinero("1210.00"),
                            .alicuota_iva = Decimal("21")}};
    v.fecha = sys_days{2026y / January / 5} + 15h;
    Cliente c;
    c.razon_social = "Consumidor Final";
    c.tipo_doc = "DNI";
    c.condicion_iva = CondicionIva::CONSUMIDOR_FINAL;
    return ArcaComprobanteMapper::a_solicitud_cae(v, c);
}

// Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. In "ñ", bytes C3
// B1, the first counts and the second does not, giving 1. SQLite's text functions also measure in
// characters, where `size()` would give bytes.
int caracteres(const std::string& texto) {
    int n = 0;
    for (unsigned char c : texto) n += (c & 0xC0) != 0x80;
    return n;
}

// The data base, generated once for the whole run.
struct Registro {
    bench::CarpetaBench carpeta;
    // `registro` is built from this factory, so the factory is declared first and destroyed after
    // it.
    std::unique_ptr<SessionFactory> sesiones;
    std::unique_ptr<RegistroFiscal> registro;
    std::vector<std::string> planes;  // EXPLAIN QUERY PLAN lines of the reads
    bool barrido = false;             // some read walks the table
    size_t abiertas = 0;              // unsettled requests of the prefix

    Registro() {
        sesiones = std::make_unique<SessionFactory>(crear_engine(carpeta.ruta));
        {
            // The inner block ends this context before the register and the plan check open the
            // database.
            auto ctx = sesiones->crear();
            Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx);
            generar(*ctx);
            ctx->commit();
        }
        registro = std::make_unique<RegistroFiscal>(*sesiones);
        explicar();
    }

    void generar(Contexto& ctx) {
        SolicitudCae s = plantilla();
        const InstanteUtc inicio = sys_days{2026y / January / 1};
        // One counter per series, in two halves: points 1 to 40 use indexes 1 to 40 for the main
        // prefix and 41 to 80 for the other one.
        std::vector<int64_t> numeros(2 * SERIES + 2, 0);
        for (int i = 0; i < OPERACIONES; ++i) {
            // True when `i` ends in 9. As 40 is a multiple of 10, such an `i` always falls on
            // point 10, 20, 30 or 40, so those points belong wholly to the other prefix.
            const bool otro = i % OTRO_CONTEXTO == OTRO_CONTEXTO - 1;
            const int pv = 1 + i % SERIES;
            const int64_t numero = ++numeros[pv + (otro ? SERIES : 0)];
            const std::string serie = (otro ? PREFIJO_OTRO : PREFIJO) + std::to_string(pv) + ":6";
            // Only the last round, `i` from 199960, can stay open. It covers points 1 to 12 except
            // 10, which has the other prefix, so `abiertas` ends at 11, with at most one open
            // request in a series.
            const bool pendiente = !otro && pv <= PENDIENTES && i >= OPERACIONES - SERIES;
            abiertas += pendiente;
            s.FeCabReq.PtoVta = pv;
            s.FeDetReq.front().CbteDesde = s.FeDetReq.front().CbteHasta = numero;
            const std::string id = "op-" + std::to_string(i);
            // The open requests rotate through three states: 199960 leaves 1 when divided by 3 and
            // is uncertain, 199961 is rejected and 199962 is being sent.
            const char* estado = pendiente ? (i % 3 == 0   ? estado_fiscal::ENVIANDO
                                              : i % 3 == 1 ? estado_fiscal::RESULTADO_INCIERTO
                                                           : estado_fiscal::RECHAZADO)
                                           : estado_fiscal::AUTORIZADO;
            // Adding `i` gives each operation its own 14-digit code, from 71000000000000 up.
            const nlohmann::json resultado = {{"cae", std::to_string(71000000000000 + i)},
                                              {"vencimiento", "2026-01-15"},
                                              {"numero", numero}};
            auto op = ctx.preparar(
                "INSERT INTO fiscal_operaciones (id, clave, serie, identidad, serie_activa, estado,"
                " solicitud, resultado, fecha) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            op.vincular_todos(id, serie + ":venta:" + std::to_string(i), serie,
                              serie + ":" + std::to_string(numero));
            // Only an open request names its series here; a settled one stores NULL. The result
            // column does the reverse, being NULL while the request is open.
            if (pendiente)
                op.vincular(5, serie);
            else
                op.vincular(5, std::nullopt);
            op.vincular(6, std::string(estado));
            op.vincular(7, solicitud_a_json(s).dump());
            if (pendiente)
                op.vincular(8, std::nullopt);
            else
                op.vincular(8, resultado.dump());
            // Dates advance one second per operation, so no two share an instant and an order by
            // date has no ties.
            op.vincular(9, inicio + seconds(i));
            op.ejecutar();
            auto evento = ctx.preparar(
                "INSERT INTO fiscal_eventos (id, operacion_id, tipo, detalle, fecha)"
                " VALUES (?, ?, ?, ?, ?)");
            evento.vincular_todos("ev-" + std::to_string(i), id, "SOLICITUD_CAE", "{}",
                                  inicio + seconds(i));
            evento.ejecutar();
        }
    }

    // Records the plan of each read; a line that scans the table without an index, or sorts
    // the whole listing, marks a walk.
    void explicar() {
        sqlite3* db = bench::abrir_crudo(carpeta.ruta);
        // `sin_orden` says whether a temporary sort also counts as a walk. It does for `listar`,
        // where sorting would mean reading all matching rows before returning the first 100, and
        // not for `pendientes`.
        auto plan = [&](const char* nombre, const char* sql, auto&& vincular, bool sin_orden) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str(), -1, &st,
                               nullptr);
            vincular(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Column 3 of EXPLAIN QUERY PLAN holds the readable description of the step.
                const std::string linea = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
                planes.push_back(std::string(nombre) + ": " + linea);
                // A scan that goes through an index names it on the same line, so only a scan of
                // the bare table is caught.
                const bool tabla = linea.starts_with("SCAN fiscal_operaciones") &&
                                   linea.find("INDEX") == std::string::npos;
                if (tabla || (sin_orden && linea.find("TEMP B-TREE") != std::string::npos))
                    barrido = true;
            }
            sqlite3_finalize(st);
        };
        plan(
            "pendientes", sql_registro_fiscal::PENDIENTES,
            [&](sqlite3_stmt* st) { vincular_pendientes(st); }, false);
        plan(
            "listar", sql_registro_fiscal::LISTAR, [&](sqlite3_stmt* st) { vincular_listar(st); },
            true);
        sqlite3_close(db);
        // The plans go to stderr, which keeps them out of the results printed on stdout.
        for (const auto& l : planes) std::fprintf(stderr, "%s\n", l.c_str());
    }

    // Binds three states, then the prefix length and the prefix. The static flag makes SQLite keep
    // the pointers without copying, which holds because `PREFIJO` and the state names outlive each
    // statement.
    static void vincular_pendientes(sqlite3_stmt* st) {
        sqlite3_bind_text(st, 1, estado_fiscal::ENVIANDO, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, estado_fiscal::RESULTADO_INCIERTO, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, estado_fiscal::RECHAZADO, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 4, caracteres(PREFIJO));
        sqlite3_bind_text(st, 5, PREFIJO.c_str(), -1, SQLITE_STATIC);
    }
    static void vincular_listar(sqlite3_stmt* st) {
        sqlite3_bind_int(st, 1, caracteres(PREFIJO));
        sqlite3_bind_text(st, 2, PREFIJO.c_str(), -1, SQLITE_STATIC);
        // Must equal the limit that `BM_Listar` passes to `listar`, or the two sides would read
        // different amounts.
        sqlite3_bind_int(st, 3, 100);
    }
};

// Built at the first call and kept until the program ends, so only the first benchmark to run
// waits for the 200,000 inserts.
Registro& registro() {
    static Registro r;
    return r;
}

// One raw call: its own connection, the statement, every column of every row read.
template <class Vincular>
int64_t crudo(const std::string& ruta, const char* sql, Vincular&& vincular) {
    sqlite3* db = bench::abrir_crudo(ruta);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    vincular(st);
    int64_t filas = 0;
    const int columnas = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Asking for text makes SQLite fetch and convert each value; stepping alone could leave
        // columns unread.
        for (int c = 0; c < columnas; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++filas;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return filas;
}

// A false result means the case is already marked as failed, and the caller must return before its
// timing loop.
bool preparar(benchmark::State& state, Registro& r) {
    if (!r.barrido) return true;
    state.SkipWithError("Una lectura del registro fiscal recorre la tabla entera");
    return false;
}

void BM_Pendientes(benchmark::State& state) {
    Registro& r = registro();
    if (!preparar(state, r)) return;
    bench::Muestras proyecto, base;
    size_t filas = 0;
    for (auto _ : state) {
        proyecto.agregar(
            bench::cronometrar([&] { filas = r.registro->pendientes(PREFIJO).size(); }));
        base.agregar(bench::cronometrar([&] {
            benchmark::DoNotOptimize(crudo(r.carpeta.ruta, sql_registro_fiscal::PENDIENTES,
                                           &Registro::vincular_pendientes));
        }));
    }
    // Compares the last count with the one kept while generating, so a read that returns too
    // little cannot pass as a fast one. The zero test covers a database generated with nothing
    // open.
    if (filas != r.abiertas || filas == 0)
        state.SkipWithError("pendientes no encontró las operaciones abiertas");
    bench::informar(state, proyecto, &base);
}

void BM_Listar(benchmark::State& state) {
    Registro& r = registro();
    if (!preparar(state, r)) return;
    bench::Muestras proyecto, base;
    size_t filas = 0;
    for (auto _ : state) {
        // Nine in ten operations, 180,000, carry this prefix, so a limit of 100 is always filled
        // and the check after the loop can demand exactly that many.
        proyecto.agregar(
            bench::cronometrar([&] { filas = r.registro->listar(100, PREFIJO).size(); }));
        base.agregar(bench::cronometrar([&] {
            benchmark::DoNotOptimize(
                crudo(r.carpeta.ruta, sql_registro_fiscal::LISTAR, &Registro::vincular_listar));
        }));
    }
    if (filas != 100) state.SkipWithError("listar no devolvió 100 filas");
    bench::informar(state, proyecto, &base);
}

// The write path on top of the 200,000 operations: a request reserved and authorised.
void BM_ReservarYAutorizar(benchmark::State& state) {
    Registro& r = registro();
    SolicitudCae s = plantilla();
    // Point 99 lies outside the generated 1 to 40, so numbering can start at 1 without meeting an
    // existing operation.
    s.FeCabReq.PtoVta = 99;
    const std::string serie = PREFIJO + "99:6";
    bench::Muestras proyecto;
    int64_t numero = 0;
    for (auto _ : state) {
        ++numero;
        s.FeDetReq.front().CbteDesde = s.FeDetReq.front().CbteHasta = numero;
        const std::string clave = serie + ":venta:" + std::to_string(numero);
        // Only the two register calls are timed; the number and the key are prepared before. Each
        // request is authorised before the next is reserved, so the series never holds two open
        // ones.
        proyecto.agregar(bench::cronometrar([&] {
            r.registro->reservar(clave, serie, s);
            r.registro->autorizar(clave, {"71999999999999", year{2026} / 1 / 15, numero});
        }));
    }
    // No second set of samples is passed, since this case has no raw counterpart.
    bench::informar(state, proyecto);
}

}  // namespace

BENCHMARK(BM_Pendientes)->Iterations(MUESTRAS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listar)->Iterations(MUESTRAS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReservarYAutorizar)->Iterations(MUESTRAS)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
