/*
 * Exercises the shared save path of the repositories: insert or update, read the row back, and
 * turn a broken uniqueness rule into a message for the user. A tiny repository over its own table
 * supplies the statements, and the tests look at both the error type and the state of the
 * transaction afterwards. A known duplicate rolls back everything staged in the context, while
 * other integrity errors leave the transaction open. The last test checks how a rule's name is
 * recognised in SQLite's error text.
 */
#include "infrastructure/repositories/guardado.h"

#include <gtest/gtest.h>

#include "support/base_temporal.h"
#include "support/filas_minimas.h"

namespace varnel {
namespace {

struct Marca {
    // Empty for a row not yet stored; a value makes guardar update that row.
    std::optional<int64_t> id;
    std::string codigo;
    std::string nombre;
};

// A minimal repository written the way the real ones are.
class MarcasDePrueba {
public:
    explicit MarcasDePrueba(Contexto& ctx) : ctx_(ctx) {}

    Marca guardar(const Marca& m) {
        // The insert returns the new id, the update tells whether exactly one row changed, and the
        // last function reads the row to return. The pairs link a uniqueness rule, named as SQLite
        // reports it, to its message: a column rule by table and column, the rule on lower(nombre)
        // by its index name.
        return guardar_y_releer(
            ctx_, "Marca", m.id,
            [&](Contexto& ctx) {
                ctx.preparar("INSERT INTO marcas_prueba (codigo, nombre) VALUES (?, ?)")
                    .vincular_todos(m.codigo, m.nombre)
                    .ejecutar();
                return ctx.ultimo_id();
            },
            [&](Contexto& ctx, int64_t id) {
                return ctx.preparar("UPDATE marcas_prueba SET codigo = ?, nombre = ? WHERE id = ?")
                           .vincular_todos(m.codigo, m.nombre, id)
                           .ejecutar() == 1;
            },
            [](Contexto& ctx, int64_t id) { return obtener(ctx, id); },
            {{"marcas_prueba.codigo", "Ya existe una marca con el código '" + m.codigo + "'."},
             {"ux_marcas_prueba_nombre", "Ya existe una marca llamada '" + m.nombre + "'."}});
    }

    static std::optional<Marca> obtener(Contexto& ctx, int64_t id) {
        auto s = ctx.preparar("SELECT id, codigo, nombre FROM marcas_prueba WHERE id = ?");
        s.vincular(1, id);
        if (!s.siguiente()) return std::nullopt;
        return Marca{s.entero(0), s.texto(1), s.texto(2)};
    }

private:
    Contexto& ctx_;
};

class GuardadoTest : public ::testing::Test {
protected:
    GuardadoTest() : ctx(base.contexto()), repo(*ctx) {
        // The unique index is on lower(nombre), so "ACME" collides with "Acme". notas_prueba gives
        // the tests an unrelated table to stage rows in, and a foreign key to break.
        ctx->ejecutar_script(
            "CREATE TABLE marcas_prueba (id INTEGER PRIMARY KEY, codigo TEXT NOT NULL UNIQUE,"
            " nombre TEXT NOT NULL);"
            "CREATE UNIQUE INDEX ux_marcas_prueba_nombre ON marcas_prueba (lower(nombre));"
            "CREATE TABLE notas_prueba (id INTEGER PRIMARY KEY, marca_id INTEGER REFERENCES marcas_prueba (id));");
        // Table creation is transactional in SQLite; once committed, the tables outlast the
        // rollbacks that the tests provoke.
        ctx->commit();
    }

    int64_t contar(const char* tabla) {
        return pruebas::contar(*ctx, std::string("SELECT COUNT(*) FROM ") + tabla);
    }

    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    MarcasDePrueba repo;
};

TEST_F(GuardadoTest, InsertarYActualizarDevuelvenLaFilaReleida) {
    Marca nueva{std::nullopt, "1", "Acme"};
    Marca guardada = repo.guardar(nueva);
    ASSERT_TRUE(guardada.id);
    EXPECT_FALSE(nueva.id);  // the caller's record is left as it was
    guardada.nombre = "Acme SA";
    EXPECT_EQ(repo.guardar(guardada).nombre, "Acme SA");
}

TEST_F(GuardadoTest, ActualizarUnIdInexistenteEsErrorPlano) {
    try {
        // The update touches no row, and that has to surface as an error instead of passing for a
        // save.
        repo.guardar({int64_t{42}, "9", "X"});
        FAIL();
    } catch (const DomainError&) {
        FAIL() << "must not be a domain error";
    } catch (const RegistroInexistente& e) {
        EXPECT_STREQ(e.what(), "Marca 42 no existe");
    }
}

TEST_F(GuardadoTest, UnDuplicadoDeshaceTodoElContextoYNombraLaRegla) {
    repo.guardar({std::nullopt, "1", "Acme"});
    // Committed, so this row survives the rollback below and the count of marcas_prueba stays at
    // 1.
    ctx->commit();
    struct Caso {
        Marca marca;
        const char* mensaje;
    } casos[] = {
        {{std::nullopt, "1", "Otra"}, "Ya existe una marca con el código '1'."},
        {{std::nullopt, "2", "ACME"}, "Ya existe una marca llamada 'ACME'."},
    };
    for (const auto& c : casos) {
        ctx->preparar("INSERT INTO notas_prueba (marca_id) VALUES (NULL)").ejecutar();  // unrelated, staged
        try {
            repo.guardar(c.marca);
            FAIL();
        } catch (const RegistroDuplicadoError& e) {
            EXPECT_EQ(e.mensaje(), c.mensaje);
        }
        // The failed save has ended the whole transaction, so the note staged before it is gone
        // too. A caller cannot carry on with its earlier writes after a duplicate.
        EXPECT_FALSE(ctx->en_transaccion());
        EXPECT_EQ(contar("notas_prueba"), 0);
        EXPECT_EQ(contar("marcas_prueba"), 1);
    }
}

TEST_F(GuardadoTest, OtrasRestriccionesSonErrorDeIntegridadSinDeshacer) {
    ctx->preparar("INSERT INTO notas_prueba (marca_id) VALUES (NULL)").ejecutar();
    EXPECT_THROW(ctx->preparar("INSERT INTO notas_prueba (marca_id) VALUES (99)").ejecutar(), ErrorIntegridad);
    try {
        // nombre is left out, which breaks its NOT NULL. The list of rules is empty, and
        // con_unicidad has to let this error through without rolling back.
        con_unicidad(*ctx, {}, [&] { return ctx->preparar("INSERT INTO marcas_prueba (codigo) VALUES ('x')").ejecutar(); });
        FAIL();
    } catch (const ErrorUnicidad&) {
        FAIL();
    } catch (const ErrorIntegridad& e) {  // NOT NULL
        EXPECT_TRUE(ctx->en_transaccion());
    }
    // The first note is still there, staged in the open transaction; the one pointing at brand 99
    // was refused alone.
    EXPECT_EQ(contar("notas_prueba"), 1);
}

// A name has to match whole, not as a prefix: "permiso_id" is found after the dot, but
// "rol_permisos.permiso" is not, because "_id" follows. Otherwise a clash on
// clientes.codigo_barras would be given the message meant for clientes.codigo.
TEST(UnicidadNombra, ReconoceColumnasEIndices) {
    const char* columnas = "UNIQUE constraint failed: rol_permisos.rol_id, rol_permisos.permiso_id";
    EXPECT_TRUE(unicidad_nombra(columnas, "rol_permisos.rol_id, rol_permisos.permiso_id"));
    EXPECT_TRUE(unicidad_nombra(columnas, "rol_permisos.permiso_id"));
    EXPECT_TRUE(unicidad_nombra(columnas, "permiso_id"));
    EXPECT_FALSE(unicidad_nombra(columnas, "rol_permisos.permiso"));
    EXPECT_TRUE(unicidad_nombra("UNIQUE constraint failed: index 'ux_a'", "ux_a"));
    EXPECT_FALSE(unicidad_nombra("UNIQUE constraint failed: index 'ux_ab'", "ux_a"));
    EXPECT_FALSE(unicidad_nombra("UNIQUE constraint failed: clientes.codigo_barras", "clientes.codigo"));
}

}  // namespace
}  // namespace varnel
