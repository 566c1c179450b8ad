#pragma once

#include <initializer_list>
#include <mutex>
#include <vector>

namespace varnel {

// Serialises the writes to a table's order across every data base context of the process (the
// desktop's and each request of the waiters' server), so that a change read and saved under it
// is never overwritten by a concurrent one.
class IBloqueoMesas {
public:
    // Held until destroyed.
    using Bloqueo = std::vector<std::unique_lock<std::mutex>>;

    virtual ~IBloqueoMesas() = default;
    // Waits for and holds the locks of the tables, each once and in ascending order, so that two
    // writers of the same pair of tables never wait for each other.
    [[nodiscard]] virtual Bloqueo bloquear(std::initializer_list<int> mesas) = 0;
};

}  // namespace varnel
