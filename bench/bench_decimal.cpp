/*
 * Times parsing, multiplying, rounding and printing a Decimal, and printing a Dinero, one
 * operation per case. Operands exist before each loop, so their construction is not measured, and
 * DoNotOptimize keeps the compiler from dropping unused results.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"

namespace {

using varnel::Decimal;
using varnel::Dinero;
using varnel::Redondeo;

// Taken in turn by BM_DecimalParse, so its figure is an average over different signs, lengths and
// trailing zeros.
const std::array<const char*, 4> TEXTOS = {"1234.56", "-0.005", "98765432.125", "20.000"};

void BM_DecimalParse(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Decimal::parse(TEXTOS[i++ % TEXTOS.size()]));
    }
}
BENCHMARK(BM_DecimalParse);

void BM_DecimalMultiplicar(benchmark::State& state) {
    const Decimal precio("1234.56");
    const Decimal cantidad("2.125");
    for (auto _ : state) {
        benchmark::DoNotOptimize(precio * cantidad);
    }
}
BENCHMARK(BM_DecimalMultiplicar);

void BM_DecimalCuantizar(benchmark::State& state) {
    // Equals 1234.56 * 2.125, the product timed above; cutting it to two decimals drops only
    // zeros.
    const Decimal valor("2623.4400");
    for (auto _ : state) {
        benchmark::DoNotOptimize(valor.cuantizar(2, Redondeo::MitadArriba));
    }
}
BENCHMARK(BM_DecimalCuantizar);

void BM_DecimalToString(benchmark::State& state) {
    const Decimal valor("-98765432.125");
    for (auto _ : state) {
        benchmark::DoNotOptimize(valor.to_string());
    }
}
BENCHMARK(BM_DecimalToString);

void BM_DineroToString(benchmark::State& state) {
    const Dinero monto("-1234567.89");
    for (auto _ : state) {
        benchmark::DoNotOptimize(monto.to_string());
    }
}
BENCHMARK(BM_DineroToString);

}  // namespace

BENCHMARK_MAIN();
