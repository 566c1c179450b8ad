/*
 * Tests how stations are stored and listed, and the rules that span several rows: codes are
 * unique, at most one station is general, and the next free code fills gaps. Tests save through a
 * small helper and then read back through the repository, because saving one station can change
 * another. Two tests commit first, so that what a failed save undoes can be told apart from what
 * was already permanent.
 */
#include "infrastructure/repositories/sql_comandera_repository.h"

#include <gtest/gtest.h>

#include "domain/exceptions/errores.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "support/base_temporal.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

class SqlComanderaRepositoryTest : public ::testing::Test {
protected:
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    SqlComanderaRepository repo{*ctx};

    // Leaves description and code page unset so their defaults can be checked, and returns the
    // station as stored, with its id.
    Comandera guardar(std::string codigo, std::string nombre, bool general = false,
                      bool activo = true) {
        return repo.guardar(Comandera{.codigo = std::move(codigo),
                                      .nombre = std::move(nombre),
                                      .impresora = "EPSON TM-T20",
                                      .es_general = general,
                                      .activo = activo});
    }
};

TEST_F(SqlComanderaRepositoryTest, GuardaConValoresPorOmisionYListaPorNombre) {
    const Comandera cocina = guardar("1", "Cocina");
    ASSERT_TRUE(cocina.id);
    EXPECT_EQ(cocina.codepage, "cp850");
    EXPECT_FALSE(cocina.descripcion);
    EXPECT_FALSE(cocina.es_general);
    EXPECT_TRUE(cocina.activo);

    Comandera barra = guardar("2", "Barra");
    barra.descripcion = "Tragos y cafés";
    barra.codepage = "utf-8";
    barra.activo = false;
    // barra already has its id, so this updates the row instead of adding a second station.
    barra = repo.guardar(barra);
    EXPECT_EQ(repo.obtener_por_id(*barra.id), barra);
    EXPECT_EQ(barra.descripcion, "Tragos y cafés");

    const Comandera parrilla = guardar("3", "Parrilla");
    // Sorted by name, Barra comes before Cocina although it was saved later. The full list
    // includes the inactive station; the active list below drops it.
    ASSERT_EQ(repo.listar_todas().size(), 3u);
    EXPECT_EQ(repo.listar_todas()[0].nombre, "Barra");
    EXPECT_EQ(repo.listar_todas()[2].nombre, "Parrilla");
    const auto activas = repo.listar_activas();
    ASSERT_EQ(activas.size(), 2u);
    EXPECT_EQ(activas[0].id, cocina.id);
    EXPECT_EQ(activas[1].id, parrilla.id);
    EXPECT_FALSE(repo.obtener_por_id(999));
}

TEST_F(SqlComanderaRepositoryTest, UnaSolaGeneral) {
    EXPECT_FALSE(repo.obtener_general());
    const Comandera a = guardar("1", "Cocina", true);
    Comandera b = guardar("2", "Barra");
    EXPECT_EQ(repo.obtener_general()->id, a.id);  // a station that is not general changes nothing

    b.es_general = true;
    // Saving b as general must also clear the flag on a, a row the caller never passed in.
    repo.guardar(b);
    EXPECT_EQ(repo.obtener_general()->id, b.id);
    EXPECT_FALSE(repo.obtener_por_id(*a.id)->es_general);

    // The general one is found even when inactive; a new general one takes the flag over.
    b = *repo.obtener_por_id(*b.id);
    b.activo = false;
    repo.guardar(b);
    EXPECT_EQ(repo.obtener_general()->id, b.id);
    const Comandera c = guardar("3", "Parrilla", true);
    EXPECT_EQ(repo.obtener_general()->id, c.id);
    EXPECT_FALSE(repo.obtener_por_id(*b.id)->es_general);
}

TEST_F(SqlComanderaRepositoryTest, CodigoDeUnaInactivaEsDuplicadoYDeshaceElContexto) {
    guardar("7", "Cocina vieja", false, false);
    // Makes station 7 permanent, while station 8 below stays uncommitted. The failed save then
    // removes only the latter, which leaves one row.
    ctx->commit();
    const Comandera sin_confirmar = guardar("8", "Barra");

    // The existing station 7 is inactive but still holds its code, so the code cannot be used
    // again.
    EXPECT_EQ(test::mensaje_de<RegistroDuplicadoError>([&] { guardar("7", "Cocina"); }),
              "Ya existe una comandera con el código '7'");
    EXPECT_FALSE(repo.obtener_por_id(*sin_confirmar.id));  // the whole context was rolled back
    EXPECT_EQ(repo.listar_todas().size(), 1u);
}

TEST_F(SqlComanderaRepositoryTest, ProximoCodigoLlenaElPrimerHueco) {
    // With no stations at all the first code is 1.
    EXPECT_EQ(repo.proximo_codigo(), "1");
    // 1, 2 and 4 are taken, so 3 is the first gap. A7 is not a number and must neither count nor
    // break the search.
    for (const char* codigo : {"1", "2", "4", "A7"}) guardar(codigo, std::string("C") + codigo);
    EXPECT_EQ(repo.proximo_codigo(), "3");
}

TEST_F(SqlComanderaRepositoryTest, IdInexistenteEsErrorSimpleYNoDejaNada) {
    const Comandera general = guardar("1", "Cocina", true);
    ctx->commit();
    // Marked as general on purpose: if the flag were taken from the others before the id was found
    // missing, station 1 would lose it.
    Comandera fantasma{.id = 99, .codigo = "9", .nombre = "X", .impresora = "P", .es_general = true};
    EXPECT_EQ(test::mensaje_de<RegistroInexistente>([&] { repo.guardar(fantasma); }),
              "Comandera 99 no existe");
    EXPECT_EQ(repo.obtener_general()->id, general.id);
    EXPECT_EQ(repo.listar_todas().size(), 1u);
}

}  // namespace
}  // namespace varnel
