/*
 * Declares the supplier store; its public lists all pass through one private query helper.
 */
#pragma once

#include "domain/repositories/proveedor_repository.h"

namespace varnel {

class Contexto;

class SqlProveedorRepository : public IProveedorRepository {
public:
    explicit SqlProveedorRepository(Contexto& ctx) : ctx_(ctx) {}

    std::optional<Proveedor> obtener_por_id(int64_t proveedor_id) override;
    std::vector<Proveedor> buscar_por_texto(const std::string& texto) override;
    std::vector<Proveedor> listar_activos() override;
    std::vector<Proveedor> listar_todos() override;
    std::string proximo_codigo() override;
    Proveedor guardar(const Proveedor& proveedor) override;

private:
    // textos holds the values for the question marks in condicion and stays empty for conditions
    // without any.
    std::vector<Proveedor> listar(const std::string& condicion,
                                  const std::vector<std::string>& textos = {});

    // A plain reference, so the caller keeps the context alive.
    Contexto& ctx_;
};

}  // namespace varnel
