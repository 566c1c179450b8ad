/*
 * Checks the SQL repository for suppliers: saving and updating, the errors for missing and
 * duplicate suppliers, text search, listings and the proposal of the next code. Each test starts
 * with no suppliers and creates its own, so counts and codes can be compared exactly. A duplicate
 * differs from the other failures because it also rolls back the shared context, which loses
 * whatever was not yet committed.
 */
#include "infrastructure/repositories/sql_proveedor_repository.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "support/base_temporal.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

class SqlProveedorRepositoryTest : public ::testing::Test {
protected:
    SqlProveedorRepositoryTest() : ctx(base.contexto()), repo(*ctx) {}

    // Code and CUIT are optional, and both must be unique among suppliers that have them. The id
    // stays empty, so guardar inserts.
    static Proveedor proveedor(std::string razon_social, std::optional<std::string> codigo,
                               std::optional<std::string> cuit) {
        Proveedor p;
        p.razon_social = std::move(razon_social);
        p.codigo = std::move(codigo);
        p.cuit = std::move(cuit);
        return p;
    }

    // Reduces a result to its names in the order returned, so one comparison checks both content
    // and order.
    std::vector<std::string> nombres(const std::vector<Proveedor>& lista) {
        std::vector<std::string> r;
        for (const auto& p : lista) r.push_back(p.razon_social);
        return r;
    }

    // The context is built from base and the repository from the context, so this declaration
    // order has to stay.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx;
    SqlProveedorRepository repo;
};

TEST_F(SqlProveedorRepositoryTest, SavesReadsBackAndUpdates) {
    Proveedor p = proveedor("Distribuidora Norte", "1", "30712345678");
    p.condicion_iva = CondicionIva::MONOTRIBUTISTA;
    p.telefono = "351 555-1234";
    p.direccion = "Av. Colón 100";
    p.tipo = "servicios";
    Proveedor guardado = repo.guardar(p);
    ASSERT_TRUE(guardado.id);
    Proveedor esperado = p;
    esperado.id = guardado.id;
    EXPECT_EQ(guardado, esperado);

    guardado.activo = false;
    guardado.telefono = " ";  // blank is stored as NULL
    guardado.codigo = std::nullopt;
    // The id from the first save is still set, so this updates the same row. Optional fields that
    // had a value must be cleared, not left as they were.
    const Proveedor actualizado = repo.guardar(guardado);
    EXPECT_FALSE(actualizado.activo);
    EXPECT_FALSE(actualizado.telefono);
    EXPECT_FALSE(actualizado.codigo);
    EXPECT_EQ(repo.obtener_por_id(*guardado.id), actualizado);
    EXPECT_FALSE(repo.obtener_por_id(*guardado.id + 1));

    // An empty type put in directly by SQL replaces the stored "servicios" and must be read as
    // "productos", the fallback for a row without a type.
    ctx->ejecutar_script("UPDATE proveedores SET tipo = ''");
    EXPECT_EQ(repo.obtener_por_id(*guardado.id)->tipo, "productos");
}

TEST_F(SqlProveedorRepositoryTest, UpdatingAMissingIdIsAPlainError) {
    Proveedor p = proveedor("Nadie", std::nullopt, std::nullopt);
    p.id = 7;
    // A plain error: a DomainError would escape mensaje_de and fail the test.
    EXPECT_EQ(test::mensaje_de<RegistroInexistente>([&] { repo.guardar(p); }), "Proveedor 7 no existe");
}

TEST_F(SqlProveedorRepositoryTest, DuplicateCodeOrCuitRollsBackTheContext) {
    repo.guardar(proveedor("Primero", "10", "30712345678"));
    repo.guardar(proveedor("Sin datos", std::nullopt, std::nullopt));
    repo.guardar(proveedor("Sin datos tampoco", std::nullopt, std::nullopt));  // NULLs never clash
    ctx->commit();
    // Each case clashes on one field only: the first repeats code 10 with a new CUIT, the second
    // repeats the CUIT with the new code 11. The message must therefore name the field that really
    // clashed.
    struct Caso {
        Proveedor proveedor;
        const char* mensaje;
    } casos[] = {
        {proveedor("Otro", "10", "20123456786"), "Ya existe un proveedor con el código '10'"},
        {proveedor("Otro", "11", "30712345678"),
         "Ya existe un proveedor con el CUIT '30712345678'"},
    };
    // Both cases run on the same context, so the second also shows that the repository stays
    // usable after the rollback caused by the first.
    for (const auto& c : casos) {
        repo.guardar(proveedor("Sin confirmar", std::nullopt, std::nullopt));  // staged, lost
        try {
            repo.guardar(c.proveedor);
            FAIL();
        } catch (const RegistroDuplicadoError& e) {
            EXPECT_EQ(e.mensaje(), c.mensaje);
        }
        // The error has already closed the transaction. Only the three committed suppliers remain,
        // without the staged one, which is why callers can't count on earlier uncommitted work
        // after a duplicate.
        EXPECT_FALSE(ctx->en_transaccion());
        EXPECT_EQ(repo.listar_todos().size(), 3u);
    }
}

TEST_F(SqlProveedorRepositoryTest, SearchListsAndNextCode) {
    repo.guardar(proveedor("Lácteos del Sur", "1", std::nullopt));
    Proveedor inactivo = proveedor("Bebidas del Norte", "2", std::nullopt);
    inactivo.activo = false;
    repo.guardar(inactivo);
    repo.guardar(proveedor("Limpieza Sur", "4", std::nullopt));
    repo.guardar(proveedor("Fletes", "A7", std::nullopt));

    using N = std::vector<std::string>;
    // Words match in any order and case, but all must be present: "Limpieza Sur" lacks "del" and
    // "Bebidas del Norte" lacks "sur", which leaves one result.
    EXPECT_EQ(nombres(repo.buscar_por_texto("sur DEL")), N{"Lácteos del Sur"});
    EXPECT_EQ(nombres(repo.buscar_por_texto("norte")), N{"Bebidas del Norte"});  // any status
    // Text made only of blanks sets no filter, so all four suppliers come back.
    EXPECT_EQ(repo.buscar_por_texto("  ").size(), 4u);
    // The inactive supplier is left out. The order is not alphabetical, since "Fletes" would then
    // come first.
    EXPECT_EQ(nombres(repo.listar_activos()), (N{"Lácteos del Sur", "Limpieza Sur", "Fletes"}));
    EXPECT_EQ(repo.listar_todos().size(), 4u);
    // The codes in use are 1, 2, 4 and A7. The result is the first free number, not the highest
    // plus one; the inactive supplier still holds 2, and the non-numeric A7 does no harm.
    EXPECT_EQ(repo.proximo_codigo(), "3");
}

}  // namespace
}  // namespace varnel
