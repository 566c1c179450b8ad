/*
 * Keeps product rows by id behind one mutex, with a generation counter that rises on each
 * invalidation. A reader takes the generation, calls buscar, reads the missing rows and offers
 * them to agregar with that number.
 */
#include "infrastructure/persistence/cache_productos.h"

namespace varnel {

uint64_t CacheProductos::generacion() const {
    std::lock_guard lock(mutex_);
    return generacion_;
}

std::vector<std::shared_ptr<const Producto>> CacheProductos::buscar(const std::vector<int64_t>& ids) const {
    std::vector<std::shared_ptr<const Producto>> r(ids.size());
    std::lock_guard lock(mutex_);
    if (filas_.empty()) return r;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (auto it = filas_.find(ids[i]); it != filas_.end()) r[i] = it->second;
    return r;
}

void CacheProductos::agregar(uint64_t generacion, const std::vector<std::shared_ptr<const Producto>>& productos) {
    std::lock_guard lock(mutex_);
    // Read at generation 4 and offered at 5, the whole batch is refused: one of its rows may be
    // out of date.
    if (generacion != generacion_) return;
    for (const auto& p : productos) {
        if (filas_.size() >= maximo_) return;
        if (p && p->id) filas_.insert_or_assign(*p->id, p);
    }
}

void CacheProductos::descartar(const std::vector<int64_t>& ids) {
    std::lock_guard lock(mutex_);
    // Rises even if no id is cached, because a reader may be holding one of those rows, not yet
    // offered.
    ++generacion_;
    for (int64_t id : ids) filas_.erase(id);
}

void CacheProductos::vaciar() {
    std::lock_guard lock(mutex_);
    ++generacion_;
    filas_.clear();
}

void CacheProductos::comprobar_esquema(int64_t version) {
    std::lock_guard lock(mutex_);
    if (version == esquema_) return;
    ++generacion_;
    filas_.clear();
    esquema_ = version;
}

void CacheProductos::conexion_abierta() {
    std::lock_guard lock(mutex_);
    ++conexiones_;
}

void CacheProductos::conexion_cerrada() {
    std::lock_guard lock(mutex_);
    // Needs one earlier conexion_abierta per call, or the count reaches zero too soon.
    if (--conexiones_ > 0) return;
    ++generacion_;
    filas_.clear();
}

std::size_t CacheProductos::tamano() const {
    std::lock_guard lock(mutex_);
    return filas_.size();
}

}  // namespace varnel
