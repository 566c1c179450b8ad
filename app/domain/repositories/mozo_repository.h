#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "domain/entities/mozo.h"

namespace varnel {

// Codes are kept only as verifiers, so uniqueness and the suggested code are decided by the
// waiter service by verification, not here.
class IMozoRepository {
public:
    virtual ~IMozoRepository() = default;

    // Active waiters by name.
    virtual std::vector<Mozo> listar_activos() = 0;
    // Active and inactive waiters by name.
    virtual std::vector<Mozo> listar_todos() = 0;
    virtual std::optional<Mozo> obtener_por_id(int64_t mozo_id) = 0;
    // The first active waiter, in name order, whose verifier accepts the trimmed code;
    // none for a blank code or no match.
    virtual std::optional<Mozo> obtener_por_codigo(std::string_view codigo) = 0;
    // Inserts or updates and returns the stored waiter; an unknown id raises a plain error.
    virtual Mozo guardar(const Mozo& mozo) = 0;
};

}  // namespace varnel
