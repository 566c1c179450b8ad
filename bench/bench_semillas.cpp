// The start-up seeds on an installation that already holds them, with many customers and sales,
// as every start pays them: a new connection (the engine's pragmas), the four seeds, closed.
// Beside it, the same statements on a new raw SQLite connection to the same file, opened as a
// careful program opens it (the four settings every connection takes, SQLite's own file system and
// checkpointing), interleaved; the raw side is checked once against the project's by an SQL trace
// of every connection opened, past the settings each side's opening runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "medicion.h"
#include "traza_sql.h"

namespace {

using namespace varnel;

constexpr int ARRANQUES_MEDIDOS = 1000;

struct Instalacion : bench::CarpetaBench {
    explicit Instalacion(int filas) {
        SessionFactory factory(crear_engine(ruta));
        auto ctx = factory.crear();
        Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx);
        sembrar_roles_y_permisos_por_defecto(*ctx);
        sembrar_formas_pago_por_defecto(*ctx);
        sembrar_cliente_predeterminado_por_defecto(*ctx);
        sembrar_denominaciones_por_defecto(*ctx);
        const std::string n = std::to_string(filas);
        ctx->ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id)"
            " VALUES ('u', 'h', 'U', 1);"
            "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + " + 9)"
            " INSERT INTO clientes (razon_social, codigo, nro_doc)"
            " SELECT 'Cliente ' || i, CAST(i AS TEXT), 'D' || i FROM n WHERE " + n + " > 0;"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + " - 1)"
            " INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha, subtotal,"
            " impuestos, total, creado_en, actualizado_en)"
            " SELECT i, 'ticket', 1, 1, '2024-01-01', 10, 0, 10, '2024-01-01', '2024-01-01' FROM n"
            " WHERE " + n + " > 0;");
        ctx->commit();
    }
};

void sembrar_como_al_arrancar(const std::string& ruta) {
    SessionFactory factory(crear_engine(ruta));
    auto ctx = factory.crear();
    sembrar_roles_y_permisos_por_defecto(*ctx);
    sembrar_formas_pago_por_defecto(*ctx);
    sembrar_cliente_predeterminado_por_defecto(*ctx);
    sembrar_denominaciones_por_defecto(*ctx);
}

// The statements the seeds run when nothing is missing, on a raw connection.
class SemillasCrudas {
  public:
    explicit SemillasCrudas(const std::string& ruta) : db_(bench::abrir_crudo(ruta)) {}
    ~SemillasCrudas() { sqlite3_close(db_); }
    SemillasCrudas(const SemillasCrudas&) = delete;
    SemillasCrudas& operator=(const SemillasCrudas&) = delete;

    void sembrar() {
        transaccion([&] {
            leer("SELECT codigo, id FROM permisos", 2);
            std::vector<int64_t> roles;
            leer("SELECT nombre, id FROM roles ORDER BY id", 2, &roles);
            for (std::size_t i = 0; i < 3 && i < roles.size(); ++i)
                leer("SELECT permiso_id FROM rol_permisos WHERE rol_id = ?", 1, nullptr, roles[i]);
        });
        transaccion([&] { leer("SELECT nombre FROM formas_pago", 1); });
        transaccion([&] {
            leer("SELECT id FROM clientes WHERE codigo = ? AND consumidor_final_sistema = 1", 1, nullptr,
                 std::nullopt, CODIGO_CONSUMIDOR_FINAL);
        });
        transaccion([&] {
            leer("SELECT id FROM clientes WHERE razon_social = ? LIMIT 1", 1, nullptr, std::nullopt,
                 RAZON_SOCIAL_EVENTUAL);
        });
        transaccion([&] { leer("SELECT valor, tipo FROM denominaciones", 2); });
    }

  private:
    template <class F>
    void transaccion(F&& trabajo) {
        exec("BEGIN IMMEDIATE");
        trabajo();
        exec("COMMIT");
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Reads every row; `ultimos` collects the last column as an integer.
    void leer(const char* sql, int columnas, std::vector<int64_t>* ultimos = nullptr,
              std::optional<int64_t> entero = std::nullopt, const char* texto = nullptr) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        if (entero) sqlite3_bind_int64(s, 1, *entero);
        if (texto) sqlite3_bind_text(s, 1, texto, -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c + 1 < columnas; ++c)
                benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            const int64_t ultimo = sqlite3_column_int64(s, columnas - 1);
            if (ultimos) ultimos->push_back(ultimo);
        }
        sqlite3_finalize(s);
    }

    sqlite3* db_;
};

void sembrar_crudo(const std::string& ruta) { SemillasCrudas(ruta).sembrar(); }

std::vector<std::string> sin_pragmas(const std::vector<std::string>& sentencias) {
    std::vector<std::string> r;
    for (const std::string& s : sentencias)
        if (s.rfind("PRAGMA", 0) != 0) r.push_back(s);
    return r;
}

void BM_SembrarAlArrancar(benchmark::State& state) {
    Instalacion instalacion(static_cast<int>(state.range(0)));
    const std::string& ruta = instalacion.ruta;
    std::size_t sentencias = 0;
    {
        bench::TrazaSql traza_proyecto;
        traza_proyecto.seguir_conexiones_nuevas();
        sembrar_como_al_arrancar(ruta);
        bench::TrazaSql traza_crudo;
        traza_crudo.seguir_conexiones_nuevas();
        sembrar_crudo(ruta);
        // Each side opens its connection its own way (the engine adds its own settings); the work
        // after that is the same.
        const std::string diferencia =
            bench::diferencia_sql(sin_pragmas(traza_proyecto.sentencias()), sin_pragmas(traza_crudo.sentencias()));
        if (!diferencia.empty()) {
            state.SkipWithError(diferencia.c_str());
            return;
        }
        sentencias = traza_proyecto.sentencias().size();
    }
    for (auto _ : state) {
        bench::Muestras proyecto, crudo;
        for (int i = 0; i < ARRANQUES_MEDIDOS; ++i) {
            proyecto.agregar(bench::cronometrar([&] { sembrar_como_al_arrancar(ruta); }));
            crudo.agregar(bench::cronometrar([&] { sembrar_crudo(ruta); }));
        }
        bench::informar(state, proyecto, &crudo);
        state.counters["sentencias"] = static_cast<double>(sentencias);
    }
}
BENCHMARK(BM_SembrarAlArrancar)->Arg(0)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
