// A waiter's sign-in with the cost that waiter codes are hashed with, against 30 active waiters
// whose codes are verified in name order: the waiter found last (the slowest match) and a code
// that matches nobody, each beside the raw baseline of the same 30 libargon2 verifications. The
// goal: a sign-in well under 200 ms.
#include <argon2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "domain/config/app_config.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_mozo_sesion_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "infrastructure/security/codigos_mozo.h"
#include "infrastructure/security/tokens_sesion.h"
#include "services/mozo_sesion_service.h"

namespace {

using namespace varnel;

constexpr int MOZOS = 30;

// "Mozo 01" .. "Mozo 30", with codes 1001 .. 1030 in the same order.
struct Salon {
    bench::CarpetaBench carpeta;
    SessionFactory factory{crear_engine(carpeta.ruta)};
    std::unique_ptr<Contexto> ctx = factory.crear();
    Argon2PasswordHasher hasher{PARAMETROS_CODIGO_MOZO};
    std::vector<std::string> verificadores;

    Salon() {
        bench::migrar_y_sembrar(*ctx);
        SqlMozoRepository mozos(*ctx, hasher);
        for (int i = 1; i <= MOZOS; ++i) {
            char nombre[16];
            std::snprintf(nombre, sizeof nombre, "Mozo %02d", i);
            verificadores.push_back(
                mozos.guardar(Mozo{.nombre = nombre, .codigo_hash = hasher.hashear(std::to_string(1000 + i))})
                    .codigo_hash);
        }
        ctx->commit();
    }
};

void ingresar(benchmark::State& state, const std::string& codigo) {
    Salon salon;
    AppConfig config;
    TokensSesion tokens;
    SqlMozoRepository mozos(*salon.ctx, salon.hasher);
    SqlMozoSesionRepository sesiones(*salon.ctx);
    SqlUnitOfWork uow(*salon.ctx);
    MozoSesionService servicio(DependenciasMozoSesionService{
        .mozo_sesion_repo = sesiones, .mozo_repo = mozos, .unit_of_work = uow, .config = config, .tokens = tokens});
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(servicio.ingresar(codigo, "Tel"));
        } catch (const DomainError&) {
        }
    }
}

void crudo(benchmark::State& state, const std::string& codigo) {
    Salon salon;
    for (auto _ : state) {
        for (const std::string& v : salon.verificadores)
            if (argon2id_verify(v.c_str(), codigo.data(), codigo.size()) == ARGON2_OK) break;
    }
}

void BM_IngresarUltimoDeTreinta(benchmark::State& state) { ingresar(state, "1030"); }
void BM_IngresarUltimoDeTreinta_Crudo(benchmark::State& state) { crudo(state, "1030"); }
void BM_IngresarCodigoInexistente(benchmark::State& state) { ingresar(state, "9999"); }
void BM_IngresarCodigoInexistente_Crudo(benchmark::State& state) { crudo(state, "9999"); }
BENCHMARK(BM_IngresarUltimoDeTreinta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IngresarUltimoDeTreinta_Crudo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IngresarCodigoInexistente)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IngresarCodigoInexistente_Crudo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
