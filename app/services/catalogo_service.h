/*
 * Declares the service through which rubros and brands are read and maintained. The write methods
 * return the record as the repository saved it, so callers should go on with that one, which
 * carries any id given on saving. An edit of an unknown id throws and stores nothing.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/comandera.h"
#include "domain/entities/marca.h"
#include "domain/entities/rubro.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/comandera_repository.h"
#include "domain/repositories/marca_repository.h"
#include "domain/repositories/rubro_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "services/autorizacion.h"

namespace varnel {

// Rubros (families and sub-families) and brands. Reads need no permission and come ordered by
// name by character code; every write needs "productos.crear" and commits once.
class CatalogoService {
public:
    // The service keeps references and a plain pointer and owns none of them, so they must all
    // outlive it.
    CatalogoService(IRubroRepository& rubro_repo, IMarcaRepository& marca_repo, Autorizador& autorizador,
                    IUnitOfWork& unit_of_work, IComanderaRepository* comandera_repo = nullptr);

    // Active records only; the `listar_todos` variants also return those that were taken out of
    // use.
    std::vector<Rubro> listar_rubros();
    std::vector<Rubro> listar_todos_rubros();
    // Reserves nothing. To use the code, pass it to `crear_rubro`, which does not ask for one
    // itself.
    std::string proximo_codigo_rubro();
    std::vector<Marca> listar_marcas();
    std::vector<Marca> listar_todos_marcas();
    std::string proximo_codigo_marca();
    // Empty without the kitchen-printer repository.
    std::vector<Comandera> listar_comanderas_activas();

    Rubro crear_rubro(const Usuario& usuario, const std::string& nombre,
                      std::optional<int64_t> padre_id = std::nullopt,
                      std::optional<std::string> codigo = std::nullopt, bool activo = true,
                      std::optional<int64_t> comandera_id = std::nullopt);
    // `padre_id` replaces the stored parent even when left out: the default makes the rubro a
    // top-level one.
    Rubro renombrar_rubro(const Usuario& usuario, int64_t rubro_id, const std::string& nombre,
                          std::optional<int64_t> padre_id = std::nullopt);
    // Has no default on purpose of the call: an explicit empty value is what clears the kitchen
    // printer.
    Rubro fijar_comandera_rubro(const Usuario& usuario, int64_t rubro_id,
                                std::optional<int64_t> comandera_id);
    // Keeps the record and marks it inactive; `reactivar_rubro` reverses it.
    Rubro dar_de_baja_rubro(const Usuario& usuario, int64_t rubro_id);
    Rubro reactivar_rubro(const Usuario& usuario, int64_t rubro_id);

    Marca crear_marca(const Usuario& usuario, const std::string& nombre,
                      std::optional<std::string> codigo = std::nullopt, bool activo = true);
    Marca renombrar_marca(const Usuario& usuario, int64_t marca_id, const std::string& nombre);
    Marca dar_de_baja_marca(const Usuario& usuario, int64_t marca_id);
    Marca reactivar_marca(const Usuario& usuario, int64_t marca_id);

private:
    // Under "productos.crear", in one commit: `trabajo()`'s record.
    template <class Trabajo>
    auto escribir(const Usuario& usuario, Trabajo&& trabajo);
    // Finds the stored record by id among all of `repo`'s, changes and saves it.
    template <class Repo, class Cambio>
    auto cambiar(Repo& repo, const Usuario& usuario, int64_t id, const std::string& no_existe,
                 Cambio&& cambio);

    IRubroRepository& rubros_;
    IMarcaRepository& marcas_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    // May be null, which only affects `listar_comanderas_activas`.
    IComanderaRepository* comanderas_;
};

}  // namespace varnel
