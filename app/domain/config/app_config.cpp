/*
 * Copies and compares whole configurations section by section under the one process-wide lock.
 * Both operations walk the list in por_seccion, so a section missing from that list would keep its
 * defaults in a copy and be ignored by a comparison.
 */
#include "domain/config/app_config.h"

namespace varnel {

// A local static is built on first use, so the lock is ready even for callers that run during
// static initialisation.
std::recursive_mutex& mutex_config() {
    static std::recursive_mutex mutex;
    return mutex;
}

namespace {

// Applies `f` to every section pointer pair of two configurations, in model order.
template <class A, class B, class F>
void por_seccion(A& a, B& b, F&& f) {
    f(a.empresa, b.empresa);
    f(a.database, b.database);
    f(a.hardware, b.hardware);
    f(a.facturacion, b.facturacion);
    f(a.mercado_pago, b.mercado_pago);
    f(a.ticket, b.ticket);
    f(a.backups, b.backups);
    f(a.actualizaciones, b.actualizaciones);
    f(a.portal, b.portal);
    f(a.sync, b.sync);
    f(a.terminal, b.terminal);
    f(a.logging, b.logging);
    f(a.apariencia, b.apariencia);
    f(a.mesas, b.mesas);
    f(a.mozos, b.mozos);
    f(a.stock, b.stock);
    f(a.margen, b.margen);
}

}  // namespace

AppConfig AppConfig::instantanea() const {
    AppConfig copia;
    std::lock_guard lock(mutex_config());
    por_seccion(copia, *this, [](auto& destino, const auto& origen) {
        // A new object per section, not a shared pointer, so later in-place changes on either side
        // stay there.
        destino = std::make_shared<std::remove_cvref_t<decltype(*origen)>>(*origen);
    });
    return copia;
}

bool operator==(const AppConfig& a, const AppConfig& b) {
    std::lock_guard lock(mutex_config());
    bool iguales = true;
    por_seccion(a, b, [&](const auto& x, const auto& y) { iguales = iguales && *x == *y; });
    return iguales;
}

}  // namespace varnel
