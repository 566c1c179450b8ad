/*
 * Declares the customer repository, whose lookups return an empty optional when nothing matches
 * and whose guardar returns the customer with its id set.
 */
#pragma once

#include "domain/repositories/cliente_repository.h"

namespace varnel {

// A forward declaration is enough because the class holds only a reference.
class Contexto;

// Customers on one data base context; never commits (a duplicate rolls the context back).
class SqlClienteRepository : public IClienteRepository {
  public:
    explicit SqlClienteRepository(Contexto& ctx) : ctx_(ctx) {}

    std::optional<Cliente> obtener_por_id(int64_t cliente_id) override;
    std::optional<Cliente> buscar_por_documento(const std::string& tipo_doc,
                                                const std::string& nro_doc) override;
    std::vector<Cliente> buscar_por_texto(const std::string& texto) override;
    std::vector<Cliente> listar_activos() override;
    std::vector<Cliente> listar_todos() override;
    std::optional<Cliente> obtener_predeterminado() override;
    std::string proximo_codigo() override;
    Cliente guardar(const Cliente& cliente) override;

  private:
    // Borrowed, so the context has to live longer than the repository.
    Contexto& ctx_;
};

}  // namespace varnel
