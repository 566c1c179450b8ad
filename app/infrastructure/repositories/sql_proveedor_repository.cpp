/*
 * Reads and saves suppliers in the proveedores table. The list queries differ only in the
 * condition they give to listar, which adds it to the shared SELECT and maps the rows. Saving
 * supplies an insert, an update and a result builder to guardar_conocido, along with the messages
 * for a repeated code or CUIT. An empty tipo is presented as "productos" both when read and in the
 * object a save returns.
 */
#include "infrastructure/repositories/sql_proveedor_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// Ends without a space, unlike a text made for direct appending, so listar starts its own part
// with " WHERE ".
constexpr const char* COLUMNAS =
    "SELECT id, codigo, razon_social, cuit, condicion_iva, tipo, telefono, direccion, activo "
    "FROM proveedores";

Proveedor proveedor_de_fila(const Sentencia& s) {
    Proveedor p;
    p.id = s.entero(0);
    p.codigo = s.texto_opcional(1);
    p.razon_social = s.texto(2);
    p.cuit = s.texto_opcional(3);
    p.condicion_iva = s.enumerado<CondicionIva>(4);
    p.tipo = s.texto(5);
    // The default is applied on reading, so rows stored with an empty tipo need no change in the
    // table.
    if (p.tipo.empty()) p.tipo = "productos";
    p.telefono = s.texto_opcional(6);
    p.direccion = s.texto_opcional(7);
    p.activo = s.bandera(8);
    return p;
}

}  // namespace

// condicion becomes part of the SQL text, so it must be built by code and carry a question mark
// for each entry in textos. Values typed by a user belong in textos, which is bound from position
// 1.
std::vector<Proveedor> SqlProveedorRepository::listar(const std::string& condicion,
                                                      const std::vector<std::string>& textos) {
    auto s = ctx_.preparar(std::string(COLUMNAS) + " WHERE " + condicion);
    s.vincular_textos(1, textos);
    return leer_filas(s, proveedor_de_fila);
}

std::optional<Proveedor> SqlProveedorRepository::obtener_por_id(int64_t proveedor_id) {
    return leer_por_id(ctx_, COLUMNAS, proveedor_id, proveedor_de_fila);
}

std::vector<Proveedor> SqlProveedorRepository::buscar_por_texto(const std::string& texto) {
    // The SQL and its values come as a pair from the same call and have to be passed on together,
    // so that placeholders and values match in number.
    const auto condicion = condicion_todas_las_palabras(texto, {"razon_social"});
    return listar(condicion.sql, condicion.valores);
}

std::vector<Proveedor> SqlProveedorRepository::listar_activos() { return listar("activo = 1"); }

// listar writes WHERE in any case, so a condition that is true for every row stands in for no
// filter.
std::vector<Proveedor> SqlProveedorRepository::listar_todos() { return listar("1=1"); }

std::string SqlProveedorRepository::proximo_codigo() {
    return primer_codigo_libre(ctx_, "proveedores", "codigo");
}

Proveedor SqlProveedorRepository::guardar(const Proveedor& p) {
    // Taken once, so a new row gets the same instant in creado_en and actualizado_en.
    const auto ahora = ctx_.ahora_utc();
    return guardar_conocido(
        ctx_, "Proveedor", p.id,
        [&](Contexto& ctx) {
            ctx.preparar(
                   "INSERT INTO proveedores (codigo, razon_social, cuit, condicion_iva, tipo, "
                   "telefono, direccion, activo, creado_en, actualizado_en) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .vincular_todos(p.codigo, p.razon_social, p.cuit, p.condicion_iva, p.tipo,
                                p.telefono, p.direccion, p.activo, ahora, ahora)
                .ejecutar();
            return ctx.ultimo_id();
        },
        [&](Contexto& ctx, int64_t id) {
            // True only when the id matched one row; guardar_conocido receives this as the outcome
            // of the update.
            return ctx.preparar(
                          "UPDATE proveedores SET codigo = ?, razon_social = ?, cuit = ?, "
                          "condicion_iva = ?, tipo = ?, telefono = ?, direccion = ?, activo = ?, "
                          "actualizado_en = ? WHERE id = ?")
                       .vincular_todos(p.codigo, p.razon_social, p.cuit, p.condicion_iva, p.tipo,
                                       p.telefono, p.direccion, p.activo, ahora, id)
                       .ejecutar() == 1;
        },
        [&](int64_t id) {
            Proveedor guardado = p;
            guardado.id = id;
            guardado.codigo = almacenado::texto(p.codigo);
            guardado.cuit = almacenado::texto(p.cuit);
            // The statements bind p.tipo as given, so the default is repeated here to make the
            // returned object equal to what proveedor_de_fila would read.
            if (guardado.tipo.empty()) guardado.tipo = "productos";
            guardado.telefono = almacenado::texto(p.telefono);
            guardado.direccion = almacenado::texto(p.direccion);
            return guardado;
        },
        {{"proveedores.codigo",
          "Ya existe un proveedor con el código '" + p.codigo.value_or("") + "'"},
         {"proveedores.cuit", "Ya existe un proveedor con el CUIT '" + p.cuit.value_or("") + "'"}});
}

}  // namespace varnel
