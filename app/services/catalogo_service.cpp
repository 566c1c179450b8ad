/*
 * Lists and edits rubros and brands through their repositories. Reads go straight to a repository
 * and are sorted here. Creations go through `escribir`, which checks the permission and commits;
 * edits go through `cambiar`, which adds a lookup by id and hands the changed record to
 * `escribir`'s transaction. Removing a record only switches its `activo` flag, so it can be
 * reactivated later.
 */
#include "services/catalogo_service.h"

#include <algorithm>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"

namespace varnel {

namespace {

// By name, comparing bytes: UTF-8 keeps the code-point order, capitals before small letters.
template <class T>
std::vector<T> por_nombre(std::vector<T> lista) {
    // Records with equal names keep the order in which the repository gave them.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const T& a, const T& b) { return a.nombre < b.nombre; });
    return lista;
}

// Takes the list by value, so the match can be moved out of it without touching data the caller
// still holds. The scan is linear, and an id that is not in the list throws with the given
// message.
template <class T>
T buscar(std::vector<T> todos, int64_t id, const std::string& no_existe) {
    const auto it = std::find_if(todos.begin(), todos.end(), [&](const T& r) { return r.id == id; });
    if (it == todos.end()) throw RegistroNoEncontradoError(no_existe);
    return std::move(*it);
}

std::string no_existe_rubro(int64_t id) { return "El rubro " + std::to_string(id) + " no existe"; }
std::string no_existe_marca(int64_t id) { return "La marca " + std::to_string(id) + " no existe"; }

}  // namespace

CatalogoService::CatalogoService(IRubroRepository& rubro_repo, IMarcaRepository& marca_repo,
                                 Autorizador& autorizador, IUnitOfWork& unit_of_work,
                                 IComanderaRepository* comandera_repo)
    : rubros_(rubro_repo), marcas_(marca_repo), autorizador_(autorizador), uow_(unit_of_work),
      comanderas_(comandera_repo) {}

std::vector<Rubro> CatalogoService::listar_rubros() { return por_nombre(rubros_.listar_activos()); }
std::vector<Rubro> CatalogoService::listar_todos_rubros() { return por_nombre(rubros_.listar_todos()); }
std::string CatalogoService::proximo_codigo_rubro() { return rubros_.proximo_codigo(); }
std::vector<Marca> CatalogoService::listar_marcas() { return por_nombre(marcas_.listar_activos()); }
std::vector<Marca> CatalogoService::listar_todos_marcas() { return por_nombre(marcas_.listar_todos()); }
std::string CatalogoService::proximo_codigo_marca() { return marcas_.proximo_codigo(); }

std::vector<Comandera> CatalogoService::listar_comanderas_activas() {
    // The kitchen-printer repository is optional; without it callers get an empty list, not an
    // error.
    if (!comanderas_) return {};
    return por_nombre(comanderas_->listar_activas());
}

// The permission is checked inside the transaction but before `trabajo`, so a refused user causes
// no read or write through it. The deduced return type means this and `cambiar` must stay defined
// above their callers.
template <class Trabajo>
auto CatalogoService::escribir(const Usuario& usuario, Trabajo&& trabajo) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario, permisos::PRODUCTOS_CREAR);
        return trabajo();
    });
}

template <class Repo, class Cambio>
auto CatalogoService::cambiar(Repo& repo, const Usuario& usuario, int64_t id,
                              const std::string& no_existe, Cambio&& cambio) {
    return escribir(usuario, [&] {
        // Searches active and inactive records alike, otherwise reactivating could never find its
        // target. Reading inside the transaction means the change is applied to the stored record,
        // and fields that `cambio` leaves alone are saved back as they were read.
        auto registro = buscar(repo.listar_todos(), id, no_existe);
        cambio(registro);
        return repo.guardar(registro);
    });
}

Rubro CatalogoService::crear_rubro(const Usuario& usuario, const std::string& nombre,
                                   std::optional<int64_t> padre_id, std::optional<std::string> codigo,
                                   bool activo, std::optional<int64_t> comandera_id) {
    return escribir(usuario, [&] {
        // The empty id marks a record not yet stored. `codigo` is moved into it, so this lambda is
        // good for one run. A missing code is passed on as missing; `proximo_codigo_rubro` is not
        // consulted here.
        return rubros_.guardar(Rubro{std::nullopt, nombre, padre_id, std::move(codigo), activo, comandera_id});
    });
}

// Sets the parent along with the name. Renaming rubro 7, which hangs from rubro 3, without passing
// `padre_id` leaves it with no parent; pass 3 again to keep it there.
Rubro CatalogoService::renombrar_rubro(const Usuario& usuario, int64_t rubro_id,
                                       const std::string& nombre, std::optional<int64_t> padre_id) {
    return cambiar(rubros_, usuario, rubro_id, no_existe_rubro(rubro_id), [&](Rubro& r) {
        r.nombre = nombre;
        r.padre_id = padre_id;
    });
}

Rubro CatalogoService::fijar_comandera_rubro(const Usuario& usuario, int64_t rubro_id,
                                             std::optional<int64_t> comandera_id) {
    // An empty `comandera_id` removes the assignment.
    return cambiar(rubros_, usuario, rubro_id, no_existe_rubro(rubro_id),
                   [&](Rubro& r) { r.comandera_id = comandera_id; });
}

// Only this record changes; sub-families that point to it keep their own `activo` value. Repeating
// the call saves the same state again.
Rubro CatalogoService::dar_de_baja_rubro(const Usuario& usuario, int64_t rubro_id) {
    return cambiar(rubros_, usuario, rubro_id, no_existe_rubro(rubro_id), [](Rubro& r) { r.activo = false; });
}

Rubro CatalogoService::reactivar_rubro(const Usuario& usuario, int64_t rubro_id) {
    return cambiar(rubros_, usuario, rubro_id, no_existe_rubro(rubro_id), [](Rubro& r) { r.activo = true; });
}

Marca CatalogoService::crear_marca(const Usuario& usuario, const std::string& nombre,
                                   std::optional<std::string> codigo, bool activo) {
    return escribir(usuario, [&] { return marcas_.guardar(Marca{std::nullopt, nombre, std::move(codigo), activo}); });
}

// Unlike a rubro, a brand has no parent, so the name is the only field changed here.
Marca CatalogoService::renombrar_marca(const Usuario& usuario, int64_t marca_id, const std::string& nombre) {
    return cambiar(marcas_, usuario, marca_id, no_existe_marca(marca_id), [&](Marca& m) { m.nombre = nombre; });
}

Marca CatalogoService::dar_de_baja_marca(const Usuario& usuario, int64_t marca_id) {
    return cambiar(marcas_, usuario, marca_id, no_existe_marca(marca_id), [](Marca& m) { m.activo = false; });
}

Marca CatalogoService::reactivar_marca(const Usuario& usuario, int64_t marca_id) {
    return cambiar(marcas_, usuario, marca_id, no_existe_marca(marca_id), [](Marca& m) { m.activo = true; });
}

}  // namespace varnel
