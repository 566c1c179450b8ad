/*
 * Seeds the stock customers and two users whose roles differ by one permission, then gives tests
 * ways to add customers and look at them. Writes go through the fixture's ctx; lookups open a
 * fresh context, so they see only what has been committed.
 */
#include "support/base_clientes.h"

#include <stdexcept>

#include "domain/permisos/permisos.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/sentencia.h"

namespace varnel::pruebas {

BaseClientes::BaseClientes() {
    sembrar_cliente_predeterminado_por_defecto(*ctx);
    encargado = agregar_usuario(
        "encargado", agregar_rol("Encargado", {permisos::CLIENTES_VER, permisos::CLIENTES_CREAR,
                                               permisos::CLIENTES_EDITAR, permisos::CLIENTES_DAR_BAJA})
                         .id);
    cajero = agregar_usuario(
        "caja",
        agregar_rol("Caja", {permisos::CLIENTES_VER, permisos::CLIENTES_CREAR, permisos::CLIENTES_EDITAR}).id);
}

Cliente BaseClientes::agregar_cliente(const std::string& razon_social, const std::string& codigo, bool activo,
                                      std::optional<std::string> nro_doc) {
    Cliente c;
    c.razon_social = razon_social;
    c.codigo = codigo;
    c.activo = activo;
    c.nro_doc = std::move(nro_doc);
    Cliente guardado = clientes.guardar(c);
    // Without this commit the new row would be invisible to id_de and the other lookups; it also
    // commits whatever else is pending on ctx.
    ctx->commit();
    return guardado;
}

int64_t BaseClientes::id_de(const std::string& razon_social) const {
    auto otro = base.contexto();
    auto s = otro->preparar("SELECT id FROM clientes WHERE razon_social = ?");
    s.vincular(1, razon_social);
    if (!s.siguiente()) throw std::logic_error("sin cliente " + razon_social);
    return s.entero(0);
}

Cliente BaseClientes::confirmado_cliente(int64_t id) const {
    auto otro = base.contexto();
    // The id must exist, since the result is dereferenced without a check.
    return *SqlClienteRepository(*otro).obtener_por_id(id);
}

std::string BaseClientes::clientes_confirmados() const {
    auto otro = base.contexto();
    auto s = otro->preparar(
        "SELECT id, codigo, tipo_doc, nro_doc, razon_social, nombre_fantasia, condicion_iva, email, telefono,"
        " direccion, activo, limite_credito, es_predeterminado, vende_a_cuenta_corriente, consumidor_final_sistema,"
        " localidad, provincia, codigo_postal, tope_descuento FROM clientes ORDER BY id");
    std::string r;
    while (s.siguiente()) {
        // 19 is the number of columns in the SELECT and must change with it; NULL prints as ∅,
        // which keeps it distinct from an empty text.
        for (int c = 0; c < 19; ++c) r += (s.es_nulo(c) ? std::string("∅") : s.texto(c)) + "|";
        r += "\n";
    }
    return r;
}

}  // namespace varnel::pruebas
