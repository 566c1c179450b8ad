/*
 * Declares the waiter store, which needs a hasher besides the context because a typed code cannot
 * be looked up by plain comparison.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "domain/ports/password_hasher.h"
#include "domain/repositories/mozo_repository.h"

namespace varnel {

class Contexto;

// Waiters on one data base context; codes are matched through `hasher`. Never commits.
class SqlMozoRepository : public IMozoRepository {
public:
    // Both arguments are kept as references, so they must outlive the repository.
    SqlMozoRepository(Contexto& contexto, const IPasswordHasher& hasher)
        : ctx_(contexto), hasher_(hasher) {}

    std::vector<Mozo> listar_activos() override;
    std::vector<Mozo> listar_todos() override;
    std::optional<Mozo> obtener_por_id(int64_t mozo_id) override;
    // Inactive waiters are not considered, even when their code matches.
    std::optional<Mozo> obtener_por_codigo(std::string_view codigo) override;
    Mozo guardar(const Mozo& mozo) override;

private:
    std::vector<Mozo> leer(const char* condicion, std::optional<int64_t> id);

    Contexto& ctx_;
    const IPasswordHasher& hasher_;
};

}  // namespace varnel
