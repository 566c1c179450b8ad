#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/entities/producto.h"

namespace varnel {

// Products as their row reads, by id, shared by every connection of one engine. It is filled
// only by reads and never holds a row older than the latest commit that changed it: the engine's
// connections report the ids each transaction changed once it commits or rolls back
// (`descartar`), and whatever replaces the file without them empties it (`vaciar`), which also
// happens once no connection of the engine is left open. A row read before a change but offered
// after it is refused: `agregar` takes the generation seen before the read.
class CacheProductos {
public:
    explicit CacheProductos(std::size_t maximo) : maximo_(maximo) {}
    CacheProductos(const CacheProductos&) = delete;
    CacheProductos& operator=(const CacheProductos&) = delete;

    // Taken before reading rows that may go to `agregar`.
    uint64_t generacion() const;

    // The cached row of each id (null where missing), in the order of `ids`.
    std::vector<std::shared_ptr<const Producto>> buscar(const std::vector<int64_t>& ids) const;

    // Keeps rows read after `generacion` was taken, unless something was dropped since or the
    // cache is full.
    void agregar(uint64_t generacion, const std::vector<std::shared_ptr<const Producto>>& productos);

    void descartar(const std::vector<int64_t>& ids);
    void vaciar();

    // The schema version a search read before using the cache: a change of schema (a table
    // rebuilt without row changes of its own) empties it.
    void comprobar_esquema(int64_t version);

    // The engine's open connections; the last one to close empties the cache.
    void conexion_abierta();
    void conexion_cerrada();

    std::size_t tamano() const;
    std::size_t maximo() const { return maximo_; }

private:
    const std::size_t maximo_;
    mutable std::mutex mutex_;
    uint64_t generacion_ = 0;
    int conexiones_ = 0;
    int64_t esquema_ = -1;
    std::unordered_map<int64_t, std::shared_ptr<const Producto>> filas_;
};

}  // namespace varnel
