#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Shared reporting of the benchmarks. Each measure is one benchmark case that times the
// project's operation and its raw SQL baseline in the same run, interleaved, and reports both
// as user counters; bench/run.sh turns them into one table.
//
// Counters of a measure (milliseconds):
//   p50_ms, p99_ms              the project's figures (p99_ms becomes max_ms under 1,000 samples)
//   crudo_p50_ms, crudo_p99_ms  the raw baseline's (crudo_max_ms likewise)
//   razon_p50, razon_p99        project / raw
//   muestras                    samples behind each side
// A measure without a raw side reports only its own counters.

namespace varnel::bench {

inline constexpr std::size_t MUESTRAS_PARA_P99 = 1000;

class Muestras {
  public:
    void agregar(double ms) { ms_.push_back(ms); }
    std::size_t cuenta() const { return ms_.size(); }
    bool vacia() const { return ms_.empty(); }

    // The p-th percentile (0..100) by nearest rank.
    double percentil(double p) const {
        if (ms_.empty()) return 0;
        std::vector<double> orden = ms_;
        std::sort(orden.begin(), orden.end());
        const auto rango = static_cast<std::size_t>(p / 100.0 * static_cast<double>(orden.size()));
        return orden[std::min(orden.size() - 1, rango)];
    }
    double maximo() const { return ms_.empty() ? 0 : *std::max_element(ms_.begin(), ms_.end()); }
    const std::vector<double>& valores() const { return ms_; }

  private:
    std::vector<double> ms_;
};

// Times `f` once, in milliseconds.
template <class F>
double cronometrar(F&& f) {
    const auto inicio = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio)
        .count();
}

inline void informar_lado(benchmark::State& state, const std::string& prefijo,
                          const Muestras& m) {
    state.counters[prefijo + "p50_ms"] = m.percentil(50);
    if (m.cuenta() >= MUESTRAS_PARA_P99)
        state.counters[prefijo + "p99_ms"] = m.percentil(99);
    else
        state.counters[prefijo + "max_ms"] = m.maximo();
}

// Reports the project's samples and, when given, the raw baseline's.
inline void informar(benchmark::State& state, const Muestras& proyecto,
                     const Muestras* crudo = nullptr) {
    informar_lado(state, "", proyecto);
    state.counters["muestras"] = static_cast<double>(proyecto.cuenta());
    if (!crudo || crudo->vacia()) return;
    informar_lado(state, "crudo_", *crudo);
    const double c50 = crudo->percentil(50);
    if (c50 > 0) state.counters["razon_p50"] = proyecto.percentil(50) / c50;
    if (proyecto.cuenta() >= MUESTRAS_PARA_P99 && crudo->cuenta() >= MUESTRAS_PARA_P99) {
        const double c99 = crudo->percentil(99);
        if (c99 > 0) state.counters["razon_p99"] = proyecto.percentil(99) / c99;
    }
}

}  // namespace varnel::bench
