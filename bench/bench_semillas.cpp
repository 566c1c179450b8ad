// The start-up seeds on an installation that already holds them, with many customers and sales:
// what every start pays.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "carpeta_bench.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"

namespace {

using namespace varnel;

struct Instalacion : bench::CarpetaBench {
    explicit Instalacion(int filas) {
        SessionFactory factory(crear_engine(ruta));
        auto ctx = factory.crear();
        Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx);
        sembrar_roles_y_permisos_por_defecto(*ctx);
        sembrar_formas_pago_por_defecto(*ctx);
        sembrar_cliente_predeterminado_por_defecto(*ctx);
        sembrar_denominaciones_por_defecto(*ctx);
        ctx->ejecutar_script(
            "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id)"
            " VALUES ('u', 'h', 'U', 1)");
        for (int i = 0; i < filas; ++i) {
            const std::string n = std::to_string(i + 10);
            ctx->preparar("INSERT INTO clientes (razon_social, codigo, nro_doc) VALUES (?, ?, ?)")
                .vincular_todos("Cliente " + n, n, "D" + n)
                .ejecutar();
            ctx->preparar(
                   "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha,"
                   " subtotal, impuestos, total, creado_en, actualizado_en) VALUES"
                   " (?, 'ticket', 1, 1, '2024-01-01', 10, 0, 10, '2024-01-01', '2024-01-01')")
                .vincular(1, i)
                .ejecutar();
        }
        ctx->commit();
    }
};

void BM_SembrarAlArrancar(benchmark::State& state) {
    Instalacion instalacion(static_cast<int>(state.range(0)));
    SessionFactory factory(crear_engine(instalacion.ruta));
    auto ctx = factory.crear();
    for (auto _ : state) {
        sembrar_roles_y_permisos_por_defecto(*ctx);
        sembrar_formas_pago_por_defecto(*ctx);
        sembrar_cliente_predeterminado_por_defecto(*ctx);
        sembrar_denominaciones_por_defecto(*ctx);
    }
}
BENCHMARK(BM_SembrarAlArrancar)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
