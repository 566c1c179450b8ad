/*
 * Fills the data base with the rows the program expects: permissions and roles, payment methods,
 * two system customers and the cash denominations. Each function runs its work through sembrar,
 * which wraps it in one write transaction, reads what exists, and inserts what is missing. Running
 * them again is therefore harmless to rows already there. The customer part does more than insert:
 * it can also move the default mark and the reserved code between existing customers, in an order
 * that respects their unique indexes.
 */
#include "infrastructure/persistence/bootstrap.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/entities/cliente.h"
#include "domain/entities/forma_pago.h"
#include "domain/permisos/permisos.h"
#include "domain/value_objects/decimal.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "infrastructure/repositories/sql_rol_repository.h"
#include "log/log.h"

namespace varnel {

namespace {

struct RolPorDefecto {
    const char* nombre;
    const char* descripcion;
    std::span<const std::string_view> permisos;
};

// Roles are matched by these names, so changing one here adds a new role and leaves the old one in
// place.
const std::array<RolPorDefecto, 3> ROLES_POR_DEFECTO{{
    {"Administrador", "Acceso completo al sistema", permisos::TODOS},
    {"Cajero", "Cobra, cierra su caja, consulta productos y gestiona clientes durante la venta",
     permisos::PERMISOS_CAJERO},
    {"Inventario", "Alta y gestión de mercadería: productos, stock, compras y proveedores",
     permisos::PERMISOS_INVENTARIO},
}};

struct FormaPagoPorDefecto {
    const char* nombre;
    std::string_view tipo;
};

constexpr std::array<FormaPagoPorDefecto, 6> FORMAS_PAGO_POR_DEFECTO{{
    {"Efectivo", tipo_forma_pago::EFECTIVO},
    {"Tarjeta", tipo_forma_pago::TARJETA},
    {"Transferencia", tipo_forma_pago::TRANSFERENCIA},
    {"Mercado Pago", tipo_forma_pago::MERCADO_PAGO},
    {"Transferencia Mercado Pago", tipo_forma_pago::TRANSFERENCIA_MP},
    {"Cuenta Corriente", tipo_forma_pago::CUENTA_CORRIENTE},
}};

struct DenominacionPorDefecto {
    int valor;
    const char* tipo;
};

// Display order is the position in this table.
constexpr std::array<DenominacionPorDefecto, 14> DENOMINACIONES_POR_DEFECTO{{
    {20000, "billete"}, {10000, "billete"}, {2000, "billete"}, {1000, "billete"},
    {500, "billete"},   {200, "billete"},   {100, "billete"},  {50, "billete"},
    {20, "billete"},    {10, "billete"},    {10, "moneda"},    {5, "moneda"},
    {2, "moneda"},      {1, "moneda"},
}};

// Runs `trabajo` in one write transaction of `ctx` (reads included) and commits it.
template <class F>
void sembrar(Contexto& ctx, F&& trabajo) {
    // An exception from the work leaves en_transaccion before the commit, so a seeding is stored
    // whole or not at all.
    SqlUnitOfWork uow(ctx);
    en_transaccion(uow, [&] {
        // Writing is claimed before the first read, so the check for a missing row and its insert
        // belong to the same transaction.
        ctx.iniciar_escritura();
        std::forward<F>(trabajo)();
    });
}

// Reads column 0 of the first row; nullopt means that no row matched. The query needs one
// placeholder when `parametro` is given and none otherwise.
std::optional<int64_t> primer_id(Contexto& ctx, const char* sql,
                                 std::optional<std::string_view> parametro = std::nullopt) {
    auto s = ctx.preparar(sql);
    if (parametro) s.vincular(1, *parametro);
    if (!s.siguiente()) return std::nullopt;
    return s.entero(0);
}

// For ids just read in the same transaction. A missing row raises RegistroInexistente, which
// undoes the seeding in progress.
Cliente cliente(SqlClienteRepository& repo, int64_t id) {
    auto c = repo.obtener_por_id(id);
    if (!c) throw RegistroInexistente("Cliente", id);
    return std::move(*c);
}

// Built without an id or a code, so saving it creates a customer; sembrar_consumidor_final assigns
// the reserved code in a separate step.
Cliente cliente_del_sistema(const char* razon_social, bool consumidor_final_sistema,
                            bool es_predeterminado) {
    return Cliente{.razon_social = razon_social,
                   .condicion_iva = CondicionIva::CONSUMIDOR_FINAL,
                   .tipo_doc = "DNI",
                   .nro_doc = std::nullopt,
                   .activo = true,
                   .limite_credito = Decimal(0).cuantizar(2),
                   .es_predeterminado = es_predeterminado,
                   .vende_a_cuenta_corriente = false,
                   .codigo = std::nullopt,
                   .consumidor_final_sistema = consumidor_final_sistema};
}

// Id of the current default customer (active or not), or none. The default has a unique index.
std::optional<int64_t> id_predeterminado(Contexto& ctx) {
    return primer_id(ctx, "SELECT id FROM clientes WHERE es_predeterminado = 1");
}

}  // namespace

void sembrar_roles_y_permisos_por_defecto(Contexto& ctx) {
    sembrar(ctx, [&] {
        std::map<std::string, int64_t, std::less<>> permiso_id;
        {
            // The block ends the reading statement before the inserts on the same table begin.
            auto s = ctx.preparar("SELECT codigo, id FROM permisos");
            while (s.siguiente()) permiso_id.emplace(s.texto(0), s.entero(1));
        }
        for (std::string_view codigo : permisos::TODOS) {
            if (permiso_id.contains(codigo)) continue;
            const InstanteUtc ahora = ctx.ahora_utc();
            ctx.preparar(
                   "INSERT INTO permisos (codigo, descripcion, creado_en, actualizado_en)"
                   " VALUES (?, ?, ?, ?)")
                .vincular_todos(codigo, permisos::descripcion(codigo), ahora, ahora)
                .ejecutar();
            // New ids join the map too, so the linking loop below finds old and new permissions
            // the same way.
            permiso_id.emplace(codigo, ctx.ultimo_id());
        }

        // Names need not be unique: the oldest role of a name is the standard one.
        std::map<std::string, int64_t, std::less<>> rol_id;
        {
            // emplace keeps the first entry of a name and the rows come by id: with "Cajero" at
            // ids 2 and 7, the map holds 2 and role 7 is left alone.
            auto s = ctx.preparar("SELECT nombre, id FROM roles ORDER BY id");
            while (s.siguiente()) rol_id.emplace(s.texto(0), s.entero(1));
        }
        SqlRolRepository roles(ctx);
        for (const RolPorDefecto& rol : ROLES_POR_DEFECTO) {
            if (!rol_id.contains(rol.nombre))
                rol_id.emplace(rol.nombre, roles.crear(rol.nombre, std::string(rol.descripcion)).id);
        }

        for (const RolPorDefecto& rol : ROLES_POR_DEFECTO) {
            const int64_t id = rol_id.at(rol.nombre);
            // Links are compared by permission id. Those outside the default list are never
            // touched, so permissions added to a standard role survive.
            std::set<int64_t> vinculados;
            {
                auto s = ctx.preparar("SELECT permiso_id FROM rol_permisos WHERE rol_id = ?");
                s.vincular(1, id);
                while (s.siguiente()) vinculados.insert(s.entero(0));
            }
            for (std::string_view codigo : rol.permisos) {
                const int64_t pid = permiso_id.find(codigo)->second;
                if (vinculados.contains(pid)) continue;
                ctx.preparar("INSERT INTO rol_permisos (rol_id, permiso_id) VALUES (?, ?)")
                    .vincular_todos(id, pid)
                    .ejecutar();
            }
        }
    });
}

void sembrar_formas_pago_por_defecto(Contexto& ctx) {
    sembrar(ctx, [&] {
        // The name is the only key. If "Tarjeta" has been renamed, the next run adds a new
        // "Tarjeta" beside it; a method that was merely switched off is found and stays off.
        std::set<std::string, std::less<>> nombres;
        {
            auto s = ctx.preparar("SELECT nombre FROM formas_pago");
            while (s.siguiente()) nombres.insert(s.texto(0));
        }
        SqlFormaPagoRepository formas(ctx);
        for (const FormaPagoPorDefecto& f : FORMAS_PAGO_POR_DEFECTO) {
            if (nombres.contains(f.nombre)) continue;
            formas.guardar(FormaPago{.nombre = f.nombre,
                                     .tipo = std::string(f.tipo),
                                     .activa = true,
                                     .tipo_aplicacion = TipoAplicacionPago::EFECTIVO});
        }
    });
}

void sembrar_consumidor_final(Contexto& ctx) {
    sembrar(ctx, [&] {
        // The usual start, through the unique code index: the system customer already holds
        // its code, so there is nothing to do.
        if (primer_id(ctx, "SELECT id FROM clientes WHERE codigo = ? AND consumidor_final_sistema = 1",
                      CODIGO_CONSUMIDOR_FINAL))
            return;
        SqlClienteRepository repo(ctx);
        // The system mark goes before the legacy code, and the lowest id wins if several rows
        // carry it. Only when neither search finds a row is a customer created.
        std::optional<int64_t> id = primer_id(
            ctx, "SELECT id FROM clientes WHERE consumidor_final_sistema = 1 ORDER BY id LIMIT 1");
        if (!id)
            id = primer_id(ctx, "SELECT id FROM clientes WHERE codigo = ?",
                           CODIGO_CONSUMIDOR_FINAL_LEGADO);

        Cliente sistema;
        if (id) {
            sistema = cliente(repo, *id);
            // A row found by its legacy code is adopted: it gains the mark and keeps its id, so
            // whatever refers to that id still does.
            if (!sistema.consumidor_final_sistema) {
                sistema.consumidor_final_sistema = true;
                sistema = repo.guardar(sistema);
            }
        } else {
            // The new customer becomes the default if there is none or if the present default is
            // "Eventual (No fiscal)". Another default customer keeps its place.
            bool predeterminado = true;
            if (auto actual = id_predeterminado(ctx)) {
                Cliente c = cliente(repo, *actual);
                if (c.razon_social == RAZON_SOCIAL_EVENTUAL) {
                    c.es_predeterminado = false;  // at most one default: clear it first
                    repo.guardar(c);
                } else {
                    predeterminado = false;  // chosen by the business: keeps its mark
                }
            }
            sistema = repo.guardar(
                cliente_del_sistema(RAZON_SOCIAL_CONSUMIDOR_FINAL, true, predeterminado));
        }

        // From here the code is settled in three saves. Say the system customer has "7" and
        // another has "1": the other is left without a code, the system customer takes "1", and
        // the other then receives a free code.
        if (sistema.codigo == CODIGO_CONSUMIDOR_FINAL) return;
        std::optional<Cliente> otro;
        if (auto otro_id =
                primer_id(ctx, "SELECT id FROM clientes WHERE codigo = ?", CODIGO_CONSUMIDOR_FINAL)) {
            otro = cliente(repo, *otro_id);
            otro->codigo = std::nullopt;  // codes are unique: free "1" first
            otro = repo.guardar(*otro);
        }
        sistema.codigo = CODIGO_CONSUMIDOR_FINAL;
        sistema = repo.guardar(sistema);
        if (otro) {
            // Searched only after the system customer is saved with "1", so that code is already
            // taken and the one it held before is available again.
            otro->codigo = primer_codigo_libre(ctx, "clientes", "codigo");
            otro = repo.guardar(*otro);
            log_info("El cliente '{}' tenía el código 1 (reservado a Consumidor Final): pasa al {}",
                     otro->razon_social, otro->codigo.value_or(""));
        }
    });
}

void sembrar_cliente_predeterminado_por_defecto(Contexto& ctx) {
    // Commits on its own before the second transaction starts, so a failure below does not undo
    // the final consumer. It also has to go first: on an empty table it takes the default mark,
    // and the customer created next goes without it.
    sembrar_consumidor_final(ctx);
    sembrar(ctx, [&] {
        if (primer_id(ctx, "SELECT id FROM clientes WHERE razon_social = ? LIMIT 1",
                      RAZON_SOCIAL_EVENTUAL))
            return;
        // The new row claims the default mark only when no customer has it, since a second one
        // would break the unique index.
        const bool predeterminado = !id_predeterminado(ctx);
        SqlClienteRepository(ctx).guardar(
            cliente_del_sistema(RAZON_SOCIAL_EVENTUAL, false, predeterminado));
    });
}

void sembrar_denominaciones_por_defecto(Contexto& ctx) {
    sembrar(ctx, [&] {
        // The kind is part of the key because a value can repeat: 10 exists both as "billete" and
        // as "moneda".
        std::set<std::pair<Decimal, std::string>> existentes;
        {
            auto s = ctx.preparar("SELECT valor, tipo FROM denominaciones");
            while (s.siguiente()) existentes.emplace(s.decimal(0, 2), s.texto(1));
        }
        int orden = 0;
        for (const DenominacionPorDefecto& d : DENOMINACIONES_POR_DEFECTO) {
            // The position advances for skipped rows too. If only the 10 coin is missing, it is
            // inserted with order 10, its place in the table counted from 0, and existing rows
            // keep the order they have.
            const int orden_visualizacion = orden++;
            if (existentes.contains({Decimal(d.valor), d.tipo})) continue;
            const InstanteUtc ahora = ctx.ahora_utc();
            ctx.preparar(
                   "INSERT INTO denominaciones (valor, tipo, moneda, activo, orden_visualizacion,"
                   " creado_en, actualizado_en) VALUES (?, ?, 'ARS', 1, ?, ?, ?)")
                .vincular_todos(Decimal(d.valor), d.tipo, orden_visualizacion, ahora, ahora)
                .ejecutar();
        }
    });
}

}  // namespace varnel
