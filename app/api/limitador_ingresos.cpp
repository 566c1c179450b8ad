/*
 * Counts recent failures per address under one mutex and blocks an address that reaches the limit.
 * A caller asks bloqueada before verifying and reports the outcome afterwards.
 */
#include "api/limitador_ingresos.h"

namespace varnel {

namespace {
// Past this many addresses the stale ones are dropped.
constexpr std::size_t PODAR_DESDE = 1024;
}  // namespace

bool LimitadorIngresos::bloqueada(const std::string& direccion) {
    std::lock_guard lock(mutex_);
    const auto it = por_direccion_.find(direccion);
    // The end is exclusive: at bloqueada_hasta itself the address is free again.
    return it != por_direccion_.end() && reloj_.ahora_utc() < it->second.bloqueada_hasta;
}

void LimitadorIngresos::registrar_fallo(const std::string& direccion) {
    std::lock_guard lock(mutex_);
    const InstanteUtc ahora = reloj_.ahora_utc();
    // Pruning comes before the entry is taken, since it could erase the very entry that e refers
    // to.
    if (por_direccion_.size() >= PODAR_DESDE) podar(ahora);
    Estado& e = por_direccion_[direccion];
    while (!e.fallos.empty() && e.fallos.front() <= ahora - VENTANA) e.fallos.pop_front();
    e.fallos.push_back(ahora);
    if (static_cast<int>(e.fallos.size()) >= MAX_FALLOS) {
        // Failures at 0, 10, 20, 30 and 40 s block until 70 s; clearing them makes the count start
        // from zero after that.
        e.bloqueada_hasta = ahora + BLOQUEO;
        e.fallos.clear();
    }
}

void LimitadorIngresos::registrar_exito(const std::string& direccion) {
    std::lock_guard lock(mutex_);
    por_direccion_.erase(direccion);
}

void LimitadorIngresos::podar(InstanteUtc ahora) {
    for (auto it = por_direccion_.begin(); it != por_direccion_.end();) {
        const Estado& e = it->second;
        // Failures are appended in time order, so the last one alone decides.
        const bool reciente = !e.fallos.empty() && e.fallos.back() > ahora - VENTANA;
        if (!reciente && ahora >= e.bloqueada_hasta) {
            it = por_direccion_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace varnel
