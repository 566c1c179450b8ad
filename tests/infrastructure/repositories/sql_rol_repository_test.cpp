/*
 * Tests how roles are stored and how their permissions are read, through two repositories over one
 * context: one edits roles and their links, the other answers authorization queries. A role has
 * two separate sets, granted and hidden permissions, and assigning either one replaces that set
 * and leaves the other alone. The fixture must fill the permission catalogue first, because codes
 * that are not in it are dropped on assignment. Other tests pin down what happens with a role that
 * doesn't exist, with one still held by a user, and with work already staged when an operation
 * fails.
 */
#include "infrastructure/repositories/sql_rol_repository.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "support/base_temporal.h"

namespace varnel {
namespace {

namespace p = permisos;
using Codigos = std::set<std::string>;

class SqlRolRepositoryTest : public ::testing::Test {
protected:
    // Without these rows the codes used by the tests would be unknown, and the assigned sets would
    // come back empty.
    SqlRolRepositoryTest() : ctx(base.contexto()), roles(*ctx), autorizacion(*ctx) {
        // The stored catalogue, as the start-up seeding leaves it.
        for (const auto& e : p::CATALOGO)
            ctx->preparar("INSERT INTO permisos (codigo, descripcion, creado_en, actualizado_en) "
                          "VALUES (?, ?, ?, ?)")
                .vincular_todos(e.codigo, e.descripcion, ctx->ahora_utc(), ctx->ahora_utc())
                .ejecutar();
        ctx->commit();
    }

    // Parameters are numbered from 1 and result columns from 0. The statement has to be advanced
    // with siguiente before its column is read.
    int64_t contar(const char* sql, int64_t rol_id) {
        auto s = ctx->preparar(sql);
        s.vincular(1, rol_id);
        s.siguiente();
        return s.entero(0);
    }

    // The username comes from the role id, so users of different roles don't collide; a second
    // call for the same role would repeat the name.
    void asignar_usuario(int64_t rol_id, bool activo) {
        Usuario u;
        u.username = "u" + std::to_string(rol_id);
        u.password_hash = "h";
        u.nombre_completo = "U";
        u.rol_id = rol_id;
        u.activo = activo;
        SqlUsuarioRepository(*ctx).guardar(u);
    }

    // Each member below depends on one above it: the context on base, both repositories on the
    // context. Keep this order.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlRolRepository roles;
    SqlAutorizacionRepository autorizacion;
};

TEST_F(SqlRolRepositoryTest, CrearActualizarYListarPorNombre) {
    const Rol b = roles.crear("Cajero", "Caja del salón");
    const Rol a = roles.crear("Administrador", std::nullopt);
    const Rol b2 = roles.crear("Cajero", std::nullopt);  // names need not be unique
    EXPECT_EQ(b.descripcion, "Caja del salón");
    // Sorted by name, with the two equal names in the order they were created.
    EXPECT_EQ(roles.listar(), (std::vector<Rol>{a, b, b2}));

    // A blank description is stored as none, and the id stays the same. "Caja" still sorts between
    // the other two names, so the role keeps its place in the list.
    const Rol cambiado = roles.actualizar(b.id, "Caja", "  ");
    EXPECT_EQ(cambiado, (Rol{b.id, "Caja", std::nullopt}));
    EXPECT_EQ(roles.listar(), (std::vector<Rol>{a, cambiado, b2}));
}

TEST_F(SqlRolRepositoryTest, RolInexistente) {
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // two would have different types and could not share one initializer list.
    for (auto accion : {+[](SqlRolRepository& r) { r.actualizar(99, "X", std::nullopt); },
                        +[](SqlRolRepository& r) { r.eliminar(99); }}) {
        try {
            accion(roles);
            FAIL() << "se esperaba RegistroNoEncontradoError";
        } catch (const RegistroNoEncontradoError& e) {
            EXPECT_STREQ(e.what(), "El rol 99 no existe");
        }
    }
    // Queries about a missing role answer with empty sets or false, unlike the changes above,
    // which throw.
    EXPECT_EQ(autorizacion.permisos_de_rol(99), Codigos{});
    EXPECT_EQ(autorizacion.permisos_ocultos_de_rol(99), Codigos{});
    EXPECT_FALSE(roles.tiene_usuarios_asignados(99));
}

TEST_F(SqlRolRepositoryTest, AsignarReemplazaElConjuntoEIgnoraCodigosDesconocidos) {
    const int64_t rol = roles.crear("Cajero", std::nullopt).id;
    // The invented code is skipped without an error, and the two known ones are still assigned.
    roles.asignar_permisos(rol, {p::VENTAS_COBRAR, p::CAJA_ABRIR, "ventas.inventado"});
    EXPECT_EQ(roles.permisos_de(rol), (Codigos{p::CAJA_ABRIR, p::VENTAS_COBRAR}));

    roles.asignar_permisos(rol, {p::CLIENTES_VER});  // replaces, never merges
    roles.asignar_permisos_ocultos(rol, {p::REPORTES_VER, p::FISCAL_NOTA_DEBITO, "x.y"});
    EXPECT_EQ(roles.permisos_de(rol), Codigos{p::CLIENTES_VER});
    EXPECT_EQ(roles.permisos_ocultos_de(rol), (Codigos{p::FISCAL_NOTA_DEBITO, p::REPORTES_VER}));
    // Both repositories must report the same sets, since permission checks and role editing would
    // otherwise disagree.
    EXPECT_EQ(autorizacion.permisos_de_rol(rol), roles.permisos_de(rol));
    EXPECT_EQ(autorizacion.permisos_ocultos_de_rol(rol), roles.permisos_ocultos_de(rol));

    // An empty set withdraws all granted permissions. The two hidden ones stay, as the sets are
    // stored apart.
    roles.asignar_permisos(rol, {});
    EXPECT_EQ(roles.permisos_de(rol), Codigos{});
    EXPECT_EQ(roles.permisos_ocultos_de(rol).size(), 2u);
}

TEST_F(SqlRolRepositoryTest, UnPermisoDelRolSeConsultaComoSuConjunto) {
    const int64_t cajero = roles.crear("Cajero", std::nullopt).id;
    const int64_t otro = roles.crear("Encargado", std::nullopt).id;
    roles.asignar_permisos(cajero, {p::VENTAS_COBRAR, p::CAJA_ABRIR});
    roles.asignar_permisos_ocultos(cajero, {p::REPORTES_VER});
    roles.asignar_permisos(otro, {p::CLIENTES_VER, p::REPORTES_VER});
    // Compares the single-permission query with the full set for the whole catalogue, for two
    // roles with different permissions and for a role that doesn't exist.
    for (const int64_t rol : {cajero, otro, int64_t{99}}) {
        const Codigos concedidos = autorizacion.permisos_de_rol(rol);
        for (const auto& e : p::CATALOGO) {
            const std::string codigo(e.codigo);
            SCOPED_TRACE(std::to_string(rol) + " " + codigo);
            EXPECT_EQ(autorizacion.rol_tiene_permiso(rol, codigo), concedidos.contains(codigo));
        }
        EXPECT_FALSE(autorizacion.rol_tiene_permiso(rol, "ventas.inventado"));
    }
    // Fixed answers are needed as well, because the loop only shows that two queries agree and
    // both could be wrong alike. REPORTES_VER is hidden for this role and granted to the other
    // one, so a true result would mean mixing up sets or roles.
    EXPECT_TRUE(autorizacion.rol_tiene_permiso(cajero, p::VENTAS_COBRAR));
    EXPECT_FALSE(autorizacion.rol_tiene_permiso(cajero, p::REPORTES_VER));
}

TEST_F(SqlRolRepositoryTest, AsignarAUnRolInexistenteNoDejaNadaAMedias) {
    const int64_t rol = roles.crear("Cajero", std::nullopt).id;
    roles.asignar_permisos(rol, {p::VENTAS_VER});
    // No role 99 exists for the links to refer to, so the insertion breaks integrity. Unlike a
    // duplicate supplier, this failure must undo only its own work and keep the transaction open.
    EXPECT_THROW(roles.asignar_permisos(99, {p::VENTAS_VER, p::CAJA_ABRIR}), ErrorIntegridad);
    EXPECT_TRUE(ctx->en_transaccion());  // earlier staged work is kept
    EXPECT_EQ(contar("SELECT COUNT(*) FROM rol_permisos WHERE rol_id = ?", 99), 0);
    // This assignment was never committed, so finding it intact proves that the failure did not
    // roll back the whole transaction.
    EXPECT_EQ(roles.permisos_de(rol), Codigos{p::VENTAS_VER});
}

TEST_F(SqlRolRepositoryTest, EliminarBorraSusEnlacesSalvoQueUnUsuarioLoTenga) {
    const int64_t libre = roles.crear("Libre", std::nullopt).id;
    const int64_t ocupado = roles.crear("Ocupado", std::nullopt).id;
    for (int64_t rol : {libre, ocupado}) {
        roles.asignar_permisos(rol, {p::VENTAS_VER});
        roles.asignar_permisos_ocultos(rol, {p::CAJA_ABRIR});
    }
    // An inactive user still refers to the role, so it blocks the deletion just as an active one
    // would.
    asignar_usuario(ocupado, /*activo=*/false);
    EXPECT_TRUE(roles.tiene_usuarios_asignados(ocupado));
    EXPECT_FALSE(roles.tiene_usuarios_asignados(libre));

    roles.eliminar(libre);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM rol_permisos WHERE rol_id = ?", libre), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM rol_permisos_ocultos WHERE rol_id = ?", libre), 0);
    EXPECT_EQ(roles.listar().size(), 1u);

    EXPECT_THROW(roles.eliminar(ocupado), ErrorIntegridad);
    // The refused deletion must leave both sets of links whole, not a role stripped of its
    // permissions.
    EXPECT_EQ(roles.permisos_de(ocupado), Codigos{p::VENTAS_VER});
    EXPECT_EQ(roles.permisos_ocultos_de(ocupado), Codigos{p::CAJA_ABRIR});
}

TEST_F(SqlRolRepositoryTest, CatalogoAlmacenadoOrdenadoPorCodigo) {
    // Clears one description to check that NULL is read as an empty optional and not as an empty
    // string.
    ctx->preparar("UPDATE permisos SET descripcion = NULL WHERE codigo = ?").vincular(1, p::VENTAS_VER).ejecutar();
    const auto catalogo = roles.listar_catalogo_permisos();
    // The exact size ties this test to the catalogue: adding or removing a permission there means
    // changing this number.
    ASSERT_EQ(catalogo.size(), 48u);
    EXPECT_TRUE(std::is_sorted(catalogo.begin(), catalogo.end(),
                               [](const auto& a, const auto& b) { return a.codigo < b.codigo; }));
    // "caja.abrir" has the lowest code in the catalogue, so it comes first whatever order the rows
    // were inserted in.
    EXPECT_EQ(catalogo.front(), (PermisoInfo{"caja.abrir", "Abrir caja"}));
    const auto ver = std::find_if(catalogo.begin(), catalogo.end(),
                                  [](const auto& i) { return i.codigo == p::VENTAS_VER; });
    EXPECT_EQ(ver->descripcion, std::nullopt);
}

}  // namespace
}  // namespace varnel
