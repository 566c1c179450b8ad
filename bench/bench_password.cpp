// One verification with the default cost of new hashes, and a supervisor-code match over
// several active users (the worst case: no user matches, every verifier is tried).
#include <benchmark/benchmark.h>

#include "domain/entities/usuario.h"
#include "infrastructure/security/argon2_password_hasher.h"

namespace {

void BM_VerificarPassword(benchmark::State& state) {
    const std::string hash = varnel::hashear_password("contraseña segura");
    for (auto _ : state) benchmark::DoNotOptimize(varnel::verificar_password("contraseña segura", hash));
}
BENCHMARK(BM_VerificarPassword)->Unit(benchmark::kMillisecond);

void BM_HashearPassword(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(varnel::hashear_password("contraseña segura"));
}
BENCHMARK(BM_HashearPassword)->Unit(benchmark::kMillisecond);

void BM_CoincideCodigoSupervisorSinCoincidencia(benchmark::State& state) {
    varnel::Argon2PasswordHasher hasher;
    std::vector<varnel::Usuario> usuarios(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < usuarios.size(); ++i)
        usuarios[i].codigo_supervisor_hash = hasher.hashear("codigo" + std::to_string(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(varnel::coincide_codigo_supervisor(usuarios, "otro", hasher));
}
BENCHMARK(BM_CoincideCodigoSupervisorSinCoincidencia)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
