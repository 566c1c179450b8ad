/*
 * Keeps users, roles, permission links and audit rows in ordinary maps, in place of a data base.
 * The repository methods work on the staged copy `datos`; commit copies it whole over
 * `confirmados`, and rollback copies it back. The two fixture helpers go through the same methods
 * and then confirm the result without counting a commit. Users, roles and audit rows draw their
 * ids from one shared counter, so an id is never common to two of them but the ids of one kind may
 * have gaps.
 */
#include "support/usuarios_en_memoria.h"

#include <algorithm>
#include <stdexcept>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"

namespace varnel::pruebas {

namespace {

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which the bytes of an accented UTF-8 letter can be as plain char.
std::string minusculas(std::string_view texto) {
    std::string r(texto);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

// Splits on spaces and tabs and drops empty pieces: "  Ana\tPEREZ " gives "ana" and "perez", and a
// blank text gives no words.
std::vector<std::string> palabras(std::string_view texto) {
    std::vector<std::string> r;
    std::string actual;
    for (char c : texto) {
        if (c == ' ' || c == '\t') {
            if (!actual.empty()) r.push_back(minusculas(actual));
            actual.clear();
        } else {
            actual += c;
        }
    }
    // The last word has no separator after it, so the loop has not stored it yet.
    if (!actual.empty()) r.push_back(minusculas(actual));
    return r;
}

}  // namespace

UsuariosEnMemoria::UsuariosEnMemoria() {
    for (const auto& entrada : permisos::CATALOGO) {
        datos.catalogo[std::string(entrada.codigo)] = std::string(entrada.descripcion);
    }
    // Without this copy a rollback before the first commit would empty the catalogue, and
    // del_catalogo would then drop every code.
    confirmados = datos;
}

Rol UsuariosEnMemoria::agregar_rol(const std::string& nombre, const std::set<std::string>& permisos,
                                   const std::set<std::string>& ocultos) {
    Rol rol = crear(nombre, std::nullopt);
    asignar_permisos(rol.id, permisos);
    asignar_permisos_ocultos(rol.id, ocultos);
    // Copies the whole staged state, so changes left uncommitted before this call become confirmed
    // as well.
    confirmados = datos;
    return rol;
}

Usuario UsuariosEnMemoria::agregar_usuario(const std::string& username, int64_t rol_id,
                                           std::optional<std::string> codigo_supervisor_hash, bool activo) {
    Usuario u;
    u.username = username;
    u.password_hash = "hash";
    u.nombre_completo = "Nombre de " + username;
    u.rol_id = rol_id;
    u.activo = activo;
    u.codigo_supervisor_hash = std::move(codigo_supervisor_hash);
    // No id is set on `u`, so the returned copy is the one that carries it. A repeated username
    // makes guardar throw, and nothing is confirmed.
    Usuario guardado = guardar(u);
    confirmados = datos;
    return guardado;
}

std::optional<Usuario> UsuariosEnMemoria::obtener_por_id(int64_t usuario_id) {
    auto it = datos.usuarios.find(usuario_id);
    if (it == datos.usuarios.end()) return std::nullopt;
    return it->second;
}

std::optional<Usuario> UsuariosEnMemoria::obtener_por_username(std::string_view username) {
    for (const auto& [id, u] : datos.usuarios) {
        if (u.username == username) return u;
    }
    return std::nullopt;
}

std::vector<Usuario> UsuariosEnMemoria::listar_activos() {
    std::vector<Usuario> r;
    for (const auto& [id, u] : datos.usuarios) {
        if (u.activo) r.push_back(u);
    }
    return r;
}

// Each word must appear somewhere in the full name or the username, not all in the same one. With
// no words, all_of is true for an empty range and every user comes back, inactive ones included.
std::vector<Usuario> UsuariosEnMemoria::buscar_por_texto(std::string_view texto) {
    std::vector<Usuario> r;
    const auto buscadas = palabras(texto);
    for (const auto& [id, u] : datos.usuarios) {
        const std::string nombre = minusculas(u.nombre_completo);
        const std::string usuario = minusculas(u.username);
        const bool todas = std::all_of(buscadas.begin(), buscadas.end(), [&](const std::string& p) {
            return nombre.find(p) != std::string::npos || usuario.find(p) != std::string::npos;
        });
        if (todas) r.push_back(u);
    }
    return r;
}

Usuario UsuariosEnMemoria::guardar(const Usuario& usuario) {
    for (const auto& [id, u] : datos.usuarios) {
        // An empty id differs from every stored id, so a new user clashes with any equal username,
        // while a user saved again under its own id does not clash with itself.
        if (u.username == usuario.username && id != usuario.id) {
            // Drops everything staged since the last commit, not just this user, and adds to
            // `rollbacks`. It replaces the map that `u` refers into, so the message is built from
            // the argument.
            rollback();
            throw RegistroDuplicadoError("Ya existe un usuario con el nombre de usuario '" + usuario.username + "'");
        }
    }
    Usuario copia = usuario;
    if (!copia.id) {
        copia.id = ++datos.ultimo_id;
    } else if (!datos.usuarios.contains(*copia.id)) {
        throw std::runtime_error("Usuario " + std::to_string(*copia.id) + " no existe");
    }
    // Done before storing, so the returned copy shows the same value that a later read gives.
    copia.tope_descuento = copia.tope_descuento.cuantizar(2);
    datos.usuarios[*copia.id] = copia;
    return copia;
}

std::vector<Rol> UsuariosEnMemoria::listar() {
    std::vector<Rol> r;
    for (const auto& [id, rol] : datos.roles) r.push_back(rol);
    // The map yields roles by id, and the stable sort keeps that order among equal names.
    std::stable_sort(r.begin(), r.end(), [](const Rol& a, const Rol& b) { return a.nombre < b.nombre; });
    return r;
}

Rol UsuariosEnMemoria::crear(const std::string& nombre, const std::optional<std::string>& descripcion) {
    Rol rol{++datos.ultimo_id, nombre, descripcion};
    datos.roles[rol.id] = rol;
    return rol;
}

Rol UsuariosEnMemoria::actualizar(int64_t rol_id, const std::string& nombre,
                                  const std::optional<std::string>& descripcion) {
    auto it = datos.roles.find(rol_id);
    if (it == datos.roles.end()) {
        throw RegistroNoEncontradoError("El rol " + std::to_string(rol_id) + " no existe");
    }
    it->second.nombre = nombre;
    it->second.descripcion = descripcion;
    return it->second;
}

void UsuariosEnMemoria::eliminar(int64_t rol_id) {
    if (!datos.roles.contains(rol_id)) {
        throw RegistroNoEncontradoError("El rol " + std::to_string(rol_id) + " no existe");
    }
    // Stands in for the data base's foreign key. It comes before the erasures, so a refused role
    // keeps its permission links.
    if (tiene_usuarios_asignados(rol_id)) throw std::runtime_error("FOREIGN KEY constraint failed");
    datos.otorgados.erase(rol_id);
    datos.ocultos.erase(rol_id);
    datos.roles.erase(rol_id);
}

bool UsuariosEnMemoria::tiene_usuarios_asignados(int64_t rol_id) {
    return std::any_of(datos.usuarios.begin(), datos.usuarios.end(),
                       [&](const auto& par) { return par.second.rol_id == rol_id; });
}

std::set<std::string> UsuariosEnMemoria::permisos_de(int64_t rol_id) { return permisos_de_rol(rol_id); }

// Replaces the role's earlier set instead of adding to it, and does not check that the role
// exists.
void UsuariosEnMemoria::asignar_permisos(int64_t rol_id, const std::set<std::string>& codigos) {
    datos.otorgados[rol_id] = del_catalogo(codigos);
}

std::set<std::string> UsuariosEnMemoria::permisos_ocultos_de(int64_t rol_id) {
    auto it = datos.ocultos.find(rol_id);
    return it == datos.ocultos.end() ? std::set<std::string>{} : it->second;
}

void UsuariosEnMemoria::asignar_permisos_ocultos(int64_t rol_id, const std::set<std::string>& codigos) {
    datos.ocultos[rol_id] = del_catalogo(codigos);
}

std::vector<PermisoInfo> UsuariosEnMemoria::listar_catalogo_permisos() {
    std::vector<PermisoInfo> r;
    for (const auto& [codigo, descripcion] : datos.catalogo) r.push_back({codigo, descripcion});
    return r;
}

std::set<std::string> UsuariosEnMemoria::permisos_de_rol(int64_t rol_id) {
    auto it = datos.otorgados.find(rol_id);
    return it == datos.otorgados.end() ? std::set<std::string>{} : it->second;
}

// Only reads through this method are counted; permisos_ocultos_de gives the same set without
// touching the counter.
std::set<std::string> UsuariosEnMemoria::permisos_ocultos_de_rol(int64_t rol_id) {
    ++lecturas_ocultos;
    return permisos_ocultos_de(rol_id);
}

RegistroAuditoria UsuariosEnMemoria::registrar(int64_t usuario_id, const std::string& accion,
                                               const std::string& entidad, int64_t entidad_id,
                                               const std::optional<DetalleAuditoria>& detalle) {
    RegistroAuditoria fila;
    fila.id = ++datos.ultimo_id;
    fila.usuario_id = usuario_id;
    fila.accion = accion;
    fila.entidad = entidad;
    fila.entidad_id = entidad_id;
    fila.detalle_json = detalle_json(detalle);
    datos.auditoria.push_back(fila);
    return fila;
}

std::vector<RegistroAuditoria> UsuariosEnMemoria::listar_por_accion(const std::string& accion, InstanteUtc,
                                                                    InstanteUtc) {
    std::vector<RegistroAuditoria> r;
    for (const auto& fila : datos.auditoria) {
        if (fila.accion == accion) r.push_back(fila);
    }
    return r;
}

void UsuariosEnMemoria::commit() {
    ++commits;
    confirmados = datos;
}

// The id counter goes back too: if 5 was the last id committed and a new role took 6, the next row
// after a rollback gets 6 again.
void UsuariosEnMemoria::rollback() {
    ++rollbacks;
    datos = confirmados;
}

// Codes that the staged catalogue lacks are dropped without an error, so a misspelt code in a
// fixture just leaves the role without it.
std::set<std::string> UsuariosEnMemoria::del_catalogo(const std::set<std::string>& codigos) const {
    std::set<std::string> r;
    for (const auto& c : codigos) {
        if (datos.catalogo.contains(c)) r.insert(c);
    }
    return r;
}

}  // namespace varnel::pruebas
