/*
 * Maps customers to the clientes table and back. Both write statements are generated from
 * CAMPOS_ESCRITOS and bound by vincular_campos, so the column list is kept in one place. guardar
 * returns the customer as como_guardado predicts it, without a second query, and the searches
 * share COLUMNAS and cliente_de_fila.
 */
#include "infrastructure/repositories/sql_cliente_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// cliente_de_fila reads these by position. The order differs from CAMPOS_ESCRITOS, which serves
// only the writes, so a new column has to be added to both lists.
constexpr const char* COLUMNAS =
    "SELECT id, razon_social, condicion_iva, tipo_doc, nro_doc, email, telefono, direccion, activo,"
    " limite_credito, es_predeterminado, vende_a_cuenta_corriente, codigo, nombre_fantasia,"
    " localidad, provincia, codigo_postal, tope_descuento, consumidor_final_sistema FROM clientes ";

// A null tope_descuento is read as 0.00, while a null limite_credito stays empty, so the two cases
// remain distinct for the credit limit.
Cliente cliente_de_fila(const Sentencia& s) {
    return {
        .id = s.entero(0),
        .razon_social = s.texto(1),
        .condicion_iva = s.enumerado<CondicionIva>(2),
        .tipo_doc = s.texto(3),
        .nro_doc = s.texto_opcional(4),
        .email = s.texto_opcional(5),
        .telefono = s.texto_opcional(6),
        .direccion = s.texto_opcional(7),
        .activo = s.bandera(8),
        .limite_credito = s.decimal_opcional(9, 2),
        .es_predeterminado = s.bandera(10),
        .vende_a_cuenta_corriente = s.bandera(11),
        .codigo = s.texto_opcional(12),
        .nombre_fantasia = s.texto_opcional(13),
        .localidad = s.texto_opcional(14),
        .provincia = s.texto_opcional(15),
        .codigo_postal = s.texto_opcional(16),
        .tope_descuento = s.decimal_opcional(17, 2).value_or(Decimal(0).cuantizar(2)),
        .consumidor_final_sistema = s.bandera(18),
    };
}

// The written columns, in the order `vincular_campos` binds them from `desde`.
constexpr const char* CAMPOS_ESCRITOS[] = {"tipo_doc",
                                           "nro_doc",
                                           "razon_social",
                                           "condicion_iva",
                                           "email",
                                           "telefono",
                                           "direccion",
                                           "activo",
                                           "limite_credito",
                                           "es_predeterminado",
                                           "vende_a_cuenta_corriente",
                                           "codigo",
                                           "nombre_fantasia",
                                           "localidad",
                                           "provincia",
                                           "codigo_postal",
                                           "tope_descuento",
                                           "consumidor_final_sistema"};

// Fills placeholders 1 to 18, one for each entry of CAMPOS_ESCRITOS and in the same order. A field
// added to that list needs its value here at the same position; otherwise the values after it land
// in the wrong columns.
void vincular_campos(Sentencia& s, const Cliente& c) {
    // A customer still carrying the legacy code receives the flag.
    s.vincular_todos(c.tipo_doc, c.nro_doc, c.razon_social, c.condicion_iva, c.email, c.telefono,
                     c.direccion, c.activo, c.limite_credito, c.es_predeterminado,
                     c.vende_a_cuenta_corriente, c.codigo, c.nombre_fantasia, c.localidad,
                     c.provincia, c.codigo_postal, c.tope_descuento,
                     c.es_consumidor_final_sistema());
}

// `c` as reading row `id` back would give it.
Cliente como_guardado(Cliente c, int64_t id) {
    c.id = id;
    // Uses the same call that vincular_campos binds, so the returned flag agrees with the written
    // one even if the field passed in did not.
    c.consumidor_final_sistema = c.es_consumidor_final_sistema();
    // Covers the optional text fields; tipo_doc and razon_social are returned as given. The
    // pointers refer to the by-value copy, so the caller's customer is not touched.
    for (auto* texto : {&c.nro_doc, &c.email, &c.telefono, &c.direccion, &c.codigo, &c.nombre_fantasia,
                        &c.localidad, &c.provincia, &c.codigo_postal})
        *texto = almacenado::texto(*texto);
    // Both amounts are read with two decimals by cliente_de_fila, so the same scale is applied
    // here.
    c.limite_credito = almacenado::decimal(c.limite_credito, 2);
    c.tope_descuento = almacenado::decimal(c.tope_descuento, 2);
    return c;
}

// The text is built on the first call and reused. Each loop step leaves a trailing comma, which
// the two timestamp columns and their placeholders then complete, giving 20 placeholders for 18
// fields.
const std::string& sql_insertar() {
    static const std::string sql = [] {
        std::string columnas, marcas;
        for (const char* campo : CAMPOS_ESCRITOS) {
            columnas += std::string(campo) + ", ";
            marcas += "?, ";
        }
        return "INSERT INTO clientes (" + columnas + "creado_en, actualizado_en) VALUES (" +
               marcas + "?, ?)";
    }();
    return sql;
}

// Starts with the same 18 placeholders as the insert, so vincular_campos serves both. After them
// come actualizado_en at 19 and the id at 20; creado_en is not touched by an update.
const std::string& sql_actualizar() {
    static const std::string sql = [] {
        std::string asignaciones;
        for (const char* campo : CAMPOS_ESCRITOS) asignaciones += std::string(campo) + " = ?, ";
        return "UPDATE clientes SET " + asignaciones + "actualizado_en = ? WHERE id = ?";
    }();
    return sql;
}

// Evaluates to 18, which makes 19 and 20 the positions that guardar binds itself. It follows the
// list when a field is added.
constexpr int CANTIDAD_CAMPOS = static_cast<int>(std::size(CAMPOS_ESCRITOS));

}  // namespace

std::optional<Cliente> SqlClienteRepository::obtener_por_id(int64_t cliente_id) {
    return leer_por_id(ctx_, COLUMNAS, cliente_id, cliente_de_fila);
}

std::optional<Cliente> SqlClienteRepository::buscar_por_documento(const std::string& tipo_doc,
                                                                  const std::string& nro_doc) {
    // SQL equality does not match null, so customers without a document number are not found here.
    // If several rows share the document, the lowest id wins.
    auto s = ctx_.preparar(std::string(COLUMNAS) +
                           "WHERE tipo_doc = ? AND nro_doc = ? ORDER BY id LIMIT 1");
    s.vincular_todos(tipo_doc, nro_doc);
    return leer_fila(s, cliente_de_fila);
}

std::vector<Cliente> SqlClienteRepository::buscar_por_texto(const std::string& texto) {
    // The helper returns the condition together with its values. They are bound from position 1
    // because the query has no other placeholder; one added before the condition would shift them.
    const auto condicion = condicion_todas_las_palabras(
        texto, {"razon_social", "nombre_fantasia", "codigo", "nro_doc"});
    auto s = ctx_.preparar(std::string(COLUMNAS) + "WHERE " + condicion.sql + " ORDER BY id");
    s.vincular_textos(1, condicion.valores);
    return leer_filas(s, cliente_de_fila);
}

std::vector<Cliente> SqlClienteRepository::listar_activos() {
    auto s = ctx_.preparar(std::string(COLUMNAS) + "WHERE activo = 1 ORDER BY id");
    return leer_filas(s, cliente_de_fila);
}

std::vector<Cliente> SqlClienteRepository::listar_todos() {
    auto s = ctx_.preparar(std::string(COLUMNAS) + "ORDER BY id");
    return leer_filas(s, cliente_de_fila);
}

std::optional<Cliente> SqlClienteRepository::obtener_predeterminado() {
    // A default customer that is inactive does not count, so the result can be empty even though a
    // row carries the mark.
    auto s = ctx_.preparar(std::string(COLUMNAS) +
                           "WHERE es_predeterminado = 1 AND activo = 1 ORDER BY id LIMIT 1");
    return leer_fila(s, cliente_de_fila);
}

std::string SqlClienteRepository::proximo_codigo() {
    return primer_codigo_libre(ctx_, "clientes", "codigo");
}

// An empty id leads to the insert and a present one to the update. The closing pairs tie an index
// or column name to the message for a duplicate there; the default mark is listed under both its
// index and its column, with the same message.
Cliente SqlClienteRepository::guardar(const Cliente& cliente) {
    const std::string mensaje_predeterminado = "Ya hay otro cliente marcado como predeterminado";
    return guardar_conocido(
        ctx_, "Cliente", cliente.id,
        [&](Contexto& ctx) {
            auto s = ctx.preparar(sql_insertar());
            vincular_campos(s, cliente);
            // Position 19 is creado_en and 20 is actualizado_en.
            s.vincular(CANTIDAD_CAMPOS + 1, ctx.ahora_utc())
                .vincular(CANTIDAD_CAMPOS + 2, ctx.ahora_utc());
            s.ejecutar();
            return ctx.ultimo_id();
        },
        [&](Contexto& ctx, int64_t id) {
            auto s = ctx.preparar(sql_actualizar());
            vincular_campos(s, cliente);
            // Here position 20 is the id of the WHERE clause, not a timestamp as in the insert.
            s.vincular(CANTIDAD_CAMPOS + 1, ctx.ahora_utc()).vincular(CANTIDAD_CAMPOS + 2, id);
            // Zero changed rows means that no customer has this id, reported as false.
            return s.ejecutar() == 1;
        },
        [&](int64_t id) { return como_guardado(cliente, id); },
        {{"idx_clientes_predeterminado_unico", mensaje_predeterminado},
         {"clientes.es_predeterminado", mensaje_predeterminado},
         {"clientes.codigo",
          "Ya existe un cliente con el código '" + cliente.codigo.value_or("") + "'"},
         {"clientes.nro_doc", "Ya existe un cliente con el documento '" + cliente.tipo_doc + " " +
                                  cliente.nro_doc.value_or("") + "'"}});
}

}  // namespace varnel
